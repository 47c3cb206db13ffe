#include "ui/layout/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace layout = sv::ui::layout;

TEST (LayoutGeometry, KeyboardWhiteKeysTileTheKeyboardArea)
{
    const auto& keys = layout::keyboardKeys;
    EXPECT_FLOAT_EQ (keys.front().x, 38.0f);
    EXPECT_NEAR (keys.back().right(), 966.0f, 1e-3);
    for (size_t k = 0; k < keys.size(); ++k)
    {
        SCOPED_TRACE (k);
        const float expectedWidth = (k == 10 || k == 31) ? 22.0f : 22.1f;
        EXPECT_NEAR (keys[k].w, expectedWidth, 1e-3);
        EXPECT_EQ (keys[k].y, 902.0f);
        EXPECT_EQ (keys[k].h, 79.0f);
        if (k > 0)
        {
            EXPECT_NEAR (keys[k - 1].right(), keys[k].x, 1e-3);
        }
    }
}

TEST (LayoutGeometry, KeyboardNotesAndBlackKeys)
{
    const struct { int white; int note; bool black; } cases[] {
        { 0, 12, true }, { 2, 16, false }, { 3, 17, true }, { 6, 23, false }, { 7, 24, true }, { 40, 81, true }, { 41, 83, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.white);
        EXPECT_EQ (layout::whiteKeyNote (c.white), c.note);
        EXPECT_EQ (layout::hasBlackKeyAfter (c.white), c.black);
    }
    int blackKeys = 0;
    for (int k = 0; k < layout::keyboardWhiteKeys; ++k)
        blackKeys += layout::hasBlackKeyAfter (k) ? 1 : 0;
    EXPECT_EQ (blackKeys, 30);

    const auto black = layout::blackKeyAfter ({ 38, 902, 22.1f, 79 });
    EXPECT_NEAR (black.x, 38 + 0.7f * 22.1f, 1e-4);
    EXPECT_NEAR (black.w, 0.6f * 22.1f, 1e-4);
    EXPECT_NEAR (black.h, 0.62f * 79, 1e-4);
}

TEST (LayoutGeometry, ModulationRowsRunInTwoColumns)
{
    const struct { int slot; layout::Rect source, dest, bar, value; } cases[] {
        { 0, { 377, 579, 178, 26 }, { 563, 579, 210, 26 }, { 781, 588, 99.5f, 8 }, { 880.5f, 579, 62, 26 } },
        { 7, { 377, 831, 178, 26 }, { 563, 831, 210, 26 }, { 781, 840, 99.5f, 8 }, { 880.5f, 831, 62, 26 } },
        { 8, { 985.5f, 579, 178, 26 }, { 1171.5f, 579, 210, 26 }, { 1389.5f, 588, 99.5f, 8 }, { 1489, 579, 62, 26 } },
        { 15, { 985.5f, 831, 178, 26 }, { 1171.5f, 831, 210, 26 }, { 1389.5f, 840, 99.5f, 8 }, { 1489, 831, 62, 26 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        EXPECT_EQ (layout::modSourceRects[(size_t) c.slot], c.source);
        EXPECT_EQ (layout::modDestRects[(size_t) c.slot], c.dest);
        EXPECT_EQ (layout::modAmountBars[(size_t) c.slot], c.bar);
        EXPECT_EQ (layout::modAmountValues[(size_t) c.slot], c.value);
    }
}

TEST (LayoutGeometry, UniteAndGrow)
{
    EXPECT_EQ (layout::unite (layout::depthKeys[0], layout::depthKeys[2]).x, layout::depthKeysArea.x);
    EXPECT_NEAR (layout::unite (layout::depthKeys[0], layout::depthKeys[2]).w, layout::depthKeysArea.w, 1e-3);
    EXPECT_EQ (layout::unite ({}, layout::muteKey), layout::muteKey);
    EXPECT_EQ (layout::unite (layout::muteKey, { 5, 5, 0, 10 }), layout::muteKey);
    EXPECT_EQ (layout::lockRects[6].grown (layout::lockRepaintGrowth), (layout::Rect { 1522, 516, 34, 34 }));
    EXPECT_EQ (layout::lockRects[0].grown (layout::lockKeyGrowth), (layout::Rect { 240, 519, 28, 28 }));
    EXPECT_EQ ((layout::Rect { 0, 0, 4, 4 }).grown (-3), (layout::Rect { 3, 3, 0, 0 }));
}
