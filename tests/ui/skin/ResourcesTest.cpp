/*
 * Checks the embedded binary resources against the layout tables. Each layer and piano-key image
 * must decode as a PNG exactly twice the size of its design rectangle. Layer names and fixed
 * rectangles must match their table, and the stacked state images of one key must share a column.
 * The typefaces and the separate kit set must load. Lookups of unknown names must give null and a
 * size of 0.
 */
#include "BinaryData.h"
#include "KitResources.h"
#include "ui/layout/Layers.h"
#include "ui/skin/Skin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
namespace layout = sv::ui::layout;

// Every image decodes as a PNG of exactly twice its design rectangle.
void expectImage (const char* name, juce::Rectangle<float> rect)
{
    // The 8-byte comparison is the standard PNG signature, checked before the decoder runs.
    SCOPED_TRACE (name);
    int size = -1;
    const char* data = BinaryData::getNamedResource (name, size);
    ASSERT_NE (data, nullptr);
    ASSERT_GT (size, 8);
    EXPECT_EQ (std::memcmp (data, "\x89PNG\r\n\x1a\n", 8), 0);
    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    ASSERT_TRUE (image.isValid());
    // Twice the design size, rounded: a 62.5-wide layer needs a 125-pixel-wide image.
    EXPECT_EQ (image.getWidth(), juce::roundToInt (rect.getWidth() * 2.0f));
    EXPECT_EQ (image.getHeight(), juce::roundToInt (rect.getHeight() * 2.0f));
}
} // namespace

TEST (EmbeddedResources, EveryLayerAndPianoKeyIsAnImageOfTwiceItsRectangle)
{
    for (int i = 0; i < layout::layerCount; ++i)
        expectImage (layout::layerNames[(size_t) i], layout::layerRects[(size_t) i]);
    for (const auto& key : layout::keyImages)
        expectImage (key.name, key.rect);
    // Three named resources beyond the layer and key images; any extra or missing entry changes
    // this count.
    EXPECT_EQ (BinaryData::namedResourceListSize, 3 + layout::layerCount + layout::keyImageCount);
}

TEST (EmbeddedResources, LayerNamesFollowTheirTable)
{
    EXPECT_STREQ (layout::layerNames[layout::plate], "plate_png");
    EXPECT_STREQ (layout::layerNames[layout::lampAmber5], "lampAmber5_png");
    EXPECT_STREQ (layout::layerNames[layout::goOnDown], "goOnDown_png");
    EXPECT_EQ (layout::layerRects[layout::plate], juce::Rectangle<float> (0, 0, 1597, 1103));
    // Key images are indexed by note - 12, so notes 12 through 83 fill 72 entries in order.
    for (int note = 12; note <= 83; ++note)
        EXPECT_EQ (juce::String (layout::keyImages[(size_t) (note - 12)].name), "pianoDown" + juce::String (note) + "_png");
}

TEST (EmbeddedResources, FixedPlacesOfLayersAndKeys)
{
    using R = juce::Rectangle<float>;
    const struct
    {
        layout::Layer layer;
        R rect;
    } layers[] = {
        { layout::pointerSmall, { 80.5f, 639, 37, 37 } }, { layout::pointerBig, { 835, 637, 51, 51 } },
        { layout::ticksSmall, { 66.5f, 625, 65, 65 } },   { layout::ticksBig, { 821, 623, 79, 79 } },
        { layout::rowMod, { 27, 501, 1543, 389 } },        { layout::rowFx, { 27, 501, 1543, 389 } },
        { layout::save, { 994, 19, 91, 78 } },             { layout::sizeLatched0, { 1330.5f, 24, 62.5f, 62.5f } },
        { layout::sizeDown0, { 1330.5f, 23, 62.5f, 56 } }, { layout::sizeOnDown0, { 1330.5f, 23, 62.5f, 63.5f } },
        { layout::go, { 991, 290, 266, 52 } },             { layout::goOnDown, { 991, 290, 266, 52 } },
        { layout::lockClosed0, { 239, 518, 30, 30 } },     { layout::lockClosed1, { 733, 518, 28, 30 } },
        { layout::lfoSelOnDown1, { 1445, 553, 119.5f, 80 } }, { layout::lampAmber0, { 219, 522, 22, 22 } },
        { layout::lampJade5, { 1504, 522, 22, 22 } },
    };
    for (const auto& l : layers)
        EXPECT_EQ (layout::layerRects[(size_t) l.layer], l.rect) << layout::layerNames[(size_t) l.layer];

    const struct
    {
        int note;
        R rect;
        int black;
    } keys[] = { { 12, { 38, 901, 22.5f, 82 }, 0 },   { 13, { 53.5f, 901, 13.5f, 52 }, 1 }, { 14, { 60, 901, 22.5f, 82 }, 0 },
                 { 20, { 141.5f, 901, 14, 52 }, 1 }, { 29, { 259, 901, 22, 82 }, 0 },       { 83, { 943.5f, 901, 22.5f, 82 }, 0 } };
    for (const auto& k : keys)
    {
        EXPECT_EQ (layout::keyImages[(size_t) (k.note - 12)].rect, k.rect) << k.note;
        EXPECT_EQ (layout::keyImages[(size_t) (k.note - 12)].black, k.black) << k.note;
    }
}

TEST (EmbeddedResources, StatesOfOneKeyShareItsColumn)
{
    // Down, Latched and OnDown images of a key are drawn over one another: same x and width.
    std::map<juce::String, juce::Rectangle<float>> firstOfKey;
    // Starts at the save layer and skips lamps and locks, so only key state images are grouped.
    for (int i = layout::save; i < layout::layerCount; ++i)
    {
        const juce::String name (layout::layerNames[(size_t) i]);
        if (name.startsWith ("lamp") || name.startsWith ("lock"))
            continue;
        // "OnDown" must be removed before "Down": otherwise "goOnDown_png" would become "goOn_png"
        // and not group with "go_png".
        const auto key = name.replace ("OnDown", "").replace ("Latched", "").replace ("Down", "");
        const auto r = layout::layerRects[(size_t) i];
        const auto [it, fresh] = firstOfKey.emplace (key, r);
        if (! fresh)
        {
            // Half a unit of tolerance on x and width; y and height may differ between the states.
            EXPECT_NEAR (r.getX(), it->second.getX(), 0.5f) << name;
            EXPECT_NEAR (r.getWidth(), it->second.getWidth(), 0.5f) << name;
        }
    }
    // Distinct key names left after the state words are stripped.
    EXPECT_EQ (firstOfKey.size(), 49u); // keys with a pressed or lit image
}

TEST (EmbeddedResources, TypefacesAreEmbeddedAndLoad)
{
    for (const char* name : { "SpaceGroteskRegular_ttf", "SpaceGroteskMedium_ttf", "SpaceGroteskBold_ttf" })
    {
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_GT (size, 10000) << name;
    }
    // Each typeface from the skin must be non-null, i.e. must have loaded.
    for (const auto& face : sv::ui::skin::typefaces())
        EXPECT_NE (face, nullptr);
}

TEST (EmbeddedResources, KitSetHoldsItsImagesAndTheSameMediumFace)
{
    namespace kit = orvanta::context::KitResources;
    const struct
    {
        const char* data;
        int size, width, height;
    } images[] = { { kit::context_png, kit::context_pngSize, 800, 640 },
                   { kit::context_button_up_png, kit::context_button_up_pngSize, 480, 112 },
                   { kit::context_button_down_png, kit::context_button_down_pngSize, 480, 112 } };
    for (const auto& i : images)
    {
        const auto image = juce::ImageFileFormat::loadFrom (i.data, (size_t) i.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), i.width);
        EXPECT_EQ (image.getHeight(), i.height);
    }
    // The kit carries its own copy of the medium face, which must be byte-for-byte the same as the
    // main set's.
    ASSERT_EQ (kit::SpaceGroteskMedium_ttfSize, BinaryData::SpaceGroteskMedium_ttfSize);
    EXPECT_EQ (std::memcmp (kit::SpaceGroteskMedium_ttf, BinaryData::SpaceGroteskMedium_ttf, (size_t) kit::SpaceGroteskMedium_ttfSize), 0);
    EXPECT_STREQ (kit::originalFilenames[3], "SpaceGrotesk-Medium.ttf");
}

TEST (EmbeddedResources, UnknownNamesGiveNullAndZero)
{
    // "plate_poH" has the hash of "plate_png": a hash hit alone must not return the plate.
    const char* names[] = { nullptr, "", "plate.png", "Plate_png", "context_png", "plate_poH", "plate_pn" };
    for (const char* name : names)
    {
        // Size starts non-zero, so a lookup that leaves it untouched fails the zero check.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name ? name : "null");
        EXPECT_EQ (size, 0) << (name ? name : "null");
    }
    int plateSize = 0;
    // The correct name must return the plate_png symbol itself, with its size.
    EXPECT_EQ (BinaryData::getNamedResource ("plate_png", plateSize), BinaryData::plate_png);
    EXPECT_EQ (plateSize, BinaryData::plate_pngSize);
}
