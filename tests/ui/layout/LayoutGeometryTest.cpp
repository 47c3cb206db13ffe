/*
 * Checks the panel's fixed layout tables: the white keys tile the keyboard area, note numbers and
 * black keys follow the octave pattern, the modulation rows sit in two columns, and the rectangle
 * helpers unite and grow correctly. The second half gathers each page's rectangles into named
 * lists and checks rules across the whole surface. Every rectangle has area and lies on the
 * surface, page controls stay in the page area, and no two controls on a page overlap, except a
 * knob reaching into the top of its own value box.
 */
#include "ui/layout/Geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace layout = sv::ui::layout;

TEST (LayoutGeometry, KeyboardWhiteKeysTileTheKeyboardArea)
{
    const auto& keys = layout::keyboardKeys;
    // 42 white keys run from x 38 to 966, which is 928 pixels: 40 keys of 22.1 and two of 22.0
    // give 884 + 44 = 928.
    EXPECT_FLOAT_EQ (keys.front().x, 38.0f);
    EXPECT_NEAR (keys.back().right(), 966.0f, 1e-3);
    for (size_t k = 0; k < keys.size(); ++k)
    {
        SCOPED_TRACE (k);
        // Keys 10 and 31 are 0.1 narrower so that the row ends exactly on 966.
        const float expectedWidth = (k == 10 || k == 31) ? 22.0f : 22.1f;
        EXPECT_NEAR (keys[k].w, expectedWidth, 1e-3);
        EXPECT_EQ (keys[k].y, 902.0f);
        EXPECT_EQ (keys[k].h, 79.0f);
        if (k > 0)
        {
            // Each key starts where the one before it ends, so the row has no gaps and no
            // overlaps.
            EXPECT_NEAR (keys[k - 1].right(), keys[k].x, 1e-3);
        }
    }
}

TEST (LayoutGeometry, KeyboardNotesAndBlackKeys)
{
    // Seven white keys make an octave of twelve notes, so white 7 is note 24 and white 41 is 12 +
    // 60 + 11 = 83. A black key follows white keys 0, 1, 3, 4 and 5 of each octave, but not 2 or
    // 6.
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
    // 42 white keys make six octaves with five black keys each, which gives 30.
    EXPECT_EQ (blackKeys, 30);

    // A black key starts 0.7 of the white key's width along, and is 0.6 as wide and 0.62 as tall,
    // so here x = 38 + 0.7 × 22.1 = 53.47.
    const auto black = layout::blackKeyAfter ({ 38, 902, 22.1f, 79 });
    EXPECT_NEAR (black.x, 38 + 0.7f * 22.1f, 1e-4);
    EXPECT_NEAR (black.w, 0.6f * 22.1f, 1e-4);
    EXPECT_NEAR (black.h, 0.62f * 79, 1e-4);
}

TEST (LayoutGeometry, ModulationRowsRunInTwoColumns)
{
    // Slot 7 lies 831 − 579 = 252 below slot 0 in the same column, and slot 8 opens the second
    // column 608.5 to the right. The 8-high bar starts 9 below the 26-high row's top, so it is
    // centred, and the value box starts where the bar ends: 781 + 99.5 = 880.5.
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
    // Uniting the first and third depth keys spans the whole depth-key area, so those two keys sit
    // at its two ends.
    EXPECT_EQ (layout::unite (layout::depthKeys[0], layout::depthKeys[2]).x, layout::depthKeysArea.x);
    EXPECT_NEAR (layout::unite (layout::depthKeys[0], layout::depthKeys[2]).w, layout::depthKeysArea.w, 1e-3);
    // An empty rectangle, or one of zero width, leaves the other rectangle unchanged in a union.
    EXPECT_EQ (layout::unite ({}, layout::muteKey), layout::muteKey);
    EXPECT_EQ (layout::unite (layout::muteKey, { 5, 5, 0, 10 }), layout::muteKey);
    EXPECT_EQ (layout::lockRects[6].grown (layout::lockRepaintGrowth), (layout::Rect { 1522, 516, 34, 34 }));
    EXPECT_EQ (layout::lockRects[0].grown (layout::lockKeyGrowth), (layout::Rect { 240, 519, 28, 28 }));
    // Shrinking past empty keeps the moved origin and stops the size at 0, where 4 − 2 × 3 would
    // give −2.
    EXPECT_EQ ((layout::Rect { 0, 0, 4, 4 }).grown (-3), (layout::Rect { 3, 3, 0, 0 }));
}

// ---------------------------------------------------------------- invariants of the whole surface

namespace
{
// One rectangle of the layout with a name a failure can show.
struct Placed
{
    // The name carries the table name and index, so a failing check can say which rectangle
    // failed.
    std::string name;
    layout::Rect rect;
    int knobOfValue = -1; // a value box: the index, in the same list, of the knob it sits under
};

using Page = std::vector<Placed>;

void add (Page& page, const char* name, layout::Rect r) { page.push_back ({ name, r }); }

template <size_t N>
void add (Page& page, const char* name, const std::array<layout::Rect, N>& rects)
{
    for (size_t i = 0; i < N; ++i)
        page.push_back ({ std::string (name) + "[" + std::to_string (i) + "]", rects[i] });
}

// A knob's pointer reaches over the top of its own value box; nothing else may touch it.
template <size_t N>
void add (Page& page, const char* name, const std::array<layout::KnobSpot, N>& knobs)
{
    for (size_t i = 0; i < N; ++i)
    {
        // The knob's index is taken before it is pushed, so the value pushed next records where
        // its knob sits.
        const auto knob = (int) page.size();
        page.push_back ({ std::string (name) + ".knob[" + std::to_string (i) + "]", knobs[i].knob });
        page.push_back ({ std::string (name) + ".value[" + std::to_string (i) + "]", knobs[i].value, knob });
    }
}

template <size_t N>
void add (Page& page, const char* name, const std::array<layout::BarSpot, N>& bars)
{
    for (size_t i = 0; i < N; ++i)
    {
        // A bar and its value carry no link, so they must not overlap at all.
        page.push_back ({ std::string (name) + ".bar[" + std::to_string (i) + "]", bars[i].bar });
        page.push_back ({ std::string (name) + ".value[" + std::to_string (i) + "]", bars[i].value });
    }
}

// The global list includes pageArea itself, so the overlap check also keeps every global control
// off the page area.
Page globalStrip()
{
    Page p;
    add (p, "pageKeys", layout::pageKeys);
    add (p, "muteKey", layout::muteKey);
    add (p, "saveKey", layout::saveKey);
    add (p, "loadKey", layout::loadKey);
    add (p, "menuKey", layout::menuKey);
    add (p, "sizeKeys", layout::sizeKeys);
    add (p, "presetPrevKey", layout::presetPrevKey);
    add (p, "presetNextKey", layout::presetNextKey);
    add (p, "presetNameField", layout::presetNameField);
    add (p, "sampleField", layout::sampleField);
    add (p, "ejectKey", layout::ejectKey);
    add (p, "notePrevKey", layout::notePrevKey);
    add (p, "noteBox", layout::noteBox);
    add (p, "noteNextKey", layout::noteNextKey);
    add (p, "auditionKeys", layout::auditionKeys);
    add (p, "specimenField", layout::specimenField);
    add (p, "matchKey", layout::matchKey);
    add (p, "depthKeys", layout::depthKeys);
    add (p, "matchField", layout::matchField);
    add (p, "keyboardArea", layout::keyboardArea);
    add (p, "outputBox", layout::outputBox);
    add (p, "glideBox", layout::glideBox);
    add (p, "bendRangeBox", layout::bendRangeBox);
    add (p, "voicesField", layout::voicesField);
    add (p, "playKeys", layout::playKeys);
    add (p, "traceBounds", layout::traceBounds);
    add (p, "lossText", layout::lossText);
    add (p, "lossMeter", layout::lossMeter);
    add (p, "bandBars", layout::bandBars);
    add (p, "hintBar", layout::hintBar);
    add (p, "versionText", layout::versionText);
    add (p, "pageArea", layout::pageArea);
    return p;
}

Page synthPage()
{
    Page p;
    add (p, "oscATableField", layout::oscATableField);
    add (p, "oscAKnobs", layout::oscAKnobs);
    add (p, "uniVoiceKeys", layout::uniVoiceKeys);
    add (p, "oscBTableField", layout::oscBTableField);
    add (p, "oscBKnobs", layout::oscBKnobs);
    add (p, "coarsePrevKey", layout::coarsePrevKey);
    add (p, "semiField", layout::semiField);
    add (p, "coarseNextKey", layout::coarseNextKey);
    add (p, "syncKey", layout::syncKey);
    // A single knob is wrapped in a one-element array to use the knob overload, which adds its
    // value box too.
    add (p, "subLevelKnob", std::array { layout::subLevelKnob });
    add (p, "subOctaveKeys", layout::subOctaveKeys);
    add (p, "subShapeKeys", layout::subShapeKeys);
    add (p, "noiseBars", layout::noiseBars);
    add (p, "filterTypeKeys", layout::filterTypeKeys);
    add (p, "filterKnobs", layout::filterKnobs);
    add (p, "envelopeGraphs", layout::envelopeGraphs);
    add (p, "ampEnvelopeBoxes", layout::ampEnvelopeBoxes);
    add (p, "filterEnvelopeBoxes", layout::filterEnvelopeBoxes);
    add (p, "pitchEnvBar", std::array { layout::pitchEnvBar });
    add (p, "lfoSelectKeys", layout::lfoSelectKeys);
    add (p, "lfoShapeKeys", layout::lfoShapeKeys);
    p.push_back ({ "lfoRateKnob", layout::lfoRateKnob });
    // The rate knob and its value are not a KnobSpot, so the link is written by hand to the entry
    // just pushed.
    p.push_back ({ "lfoRateValue", layout::lfoRateValue, (int) p.size() - 1 });
    add (p, "lfoDepthBars", layout::lfoDepthBars);
    add (p, "lfoDepthValues", layout::lfoDepthValues);
    add (p, "lockRects", layout::lockRects);
    return p;
}

Page modPage()
{
    Page p;
    add (p, "macroKnobs", layout::macroKnobs);
    add (p, "modSourceRects", layout::modSourceRects);
    add (p, "modDestRects", layout::modDestRects);
    add (p, "modAmountBars", layout::modAmountBars);
    add (p, "modAmountValues", layout::modAmountValues);
    return p;
}

Page fxPage()
{
    Page p;
    add (p, "fxSectionRects", layout::fxSectionRects);
    // Knob and value tables are paired by index, so fxValueRects must be at least as long as
    // fxKnobRects.
    for (size_t i = 0; i < layout::fxKnobRects.size(); ++i)
    {
        const auto knob = (int) p.size();
        p.push_back ({ "fxKnobRects[" + std::to_string (i) + "]", layout::fxKnobRects[i] });
        p.push_back ({ "fxValueRects[" + std::to_string (i) + "]", layout::fxValueRects[i], knob });
    }
    return p;
}

bool inside (layout::Rect inner, layout::Rect outer)
{
    // Edges may coincide, so a rectangle equal to the outer one counts as inside.
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

bool overlap (layout::Rect a, layout::Rect b)
{
    // The comparisons are strict, so rectangles that only share an edge, where a.right() equals
    // b.x, do not overlap.
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

void expectNoOverlaps (const Page& page)
{
    for (size_t i = 0; i < page.size(); ++i)
        for (size_t j = i + 1; j < page.size(); ++j)
        {
            // The link is tested both ways because either rectangle of the pair may be the value
            // box.
            const bool knobAndItsValue = page[j].knobOfValue == (int) i || page[i].knobOfValue == (int) j;
            if (! knobAndItsValue)
            {
                EXPECT_FALSE (overlap (page[i].rect, page[j].rect)) << page[i].name << " overlaps " << page[j].name;
            }
        }
}
} // namespace

TEST (LayoutGeometry, EveryRectangleHasAreaAndLiesOnTheSurface)
{
    for (const auto& page : { globalStrip(), synthPage(), modPage(), fxPage() })
        for (const auto& placed : page)
        {
            EXPECT_FALSE (placed.rect.isEmpty()) << placed.name;
            EXPECT_TRUE (inside (placed.rect, layout::surface)) << placed.name;
        }
    for (const auto& key : layout::keyboardKeys)
        EXPECT_TRUE (inside (key, layout::keyboardArea));
}

TEST (LayoutGeometry, EveryPageKeepsItsControlsOnThePlate)
{
    // The global strip is left out because it holds pageArea itself and controls that lie outside
    // it.
    for (const auto& page : { synthPage(), modPage(), fxPage() })
        for (const auto& placed : page)
            EXPECT_TRUE (inside (placed.rect, layout::pageArea)) << placed.name;
}

TEST (LayoutGeometry, NoControlsOverlapButAKnobOverItsValue)
{
    const struct { const char* name; Page page; } pages[] {
        { "global", globalStrip() }, { "SYNTH", synthPage() }, { "MOD", modPage() }, { "FX", fxPage() },
    };
    for (const auto& p : pages)
    {
        SCOPED_TRACE (p.name);
        expectNoOverlaps (p.page);
    }
    // The knobs' pointers reach over the values' top edge only, never past their middle.
    for (const auto& page : { synthPage(), modPage(), fxPage() })
        for (const auto& placed : page)
            if (placed.knobOfValue >= 0)
            {
                // For a value box at y 579 that is 26 high, the centre is 592, so its knob must
                // end above 592.
                EXPECT_LT (page[(size_t) placed.knobOfValue].rect.bottom(), placed.rect.centreY()) << placed.name;
            }
}

TEST (LayoutGeometry, TheTraceFieldAndProfilesSitInsideTheTrace)
{
    // The field and the profiles are in the trace's own coordinates, so the trace is taken at the
    // origin with its own size.
    const layout::Rect trace { 0, 0, layout::traceBounds.w, layout::traceBounds.h };
    EXPECT_TRUE (inside (layout::traceField, trace));
    EXPECT_TRUE (inside (layout::traceProfiles, trace));
    EXPECT_FALSE (overlap (layout::traceField, layout::traceProfiles));
}
