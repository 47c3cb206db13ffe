/*
 * Checks the resources compiled into the plug-in. Each layer and piano-key image is a PNG at twice
 * its layout rectangle, the layer table's names match its enum, and the three typefaces exist and
 * load. The kit's own resource set decodes and carries the same medium face byte for byte, and
 * lookups by unknown names give a null pointer and a size of 0.
 */
#include "BinaryData.h"
#include "KitResources.h"
#include "ui/layout/Layers.h"
#include "ui/skin/Skin.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
namespace layout = sv::ui::layout;

// Every image decodes as a PNG of exactly twice its design rectangle.
void expectImage (const char* name, juce::Rectangle<float> rect)
{
    SCOPED_TRACE (name);
    int size = -1;
    const char* data = BinaryData::getNamedResource (name, size);
    ASSERT_NE (data, nullptr);
    ASSERT_GT (size, 8);
    // The first eight bytes must be the PNG signature before decoding is tried.
    EXPECT_EQ (std::memcmp (data, "\x89PNG\r\n\x1a\n", 8), 0);
    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    ASSERT_TRUE (image.isValid());
    // Images are drawn at double resolution, so a rectangle 99.5 wide needs an image 199 pixels
    // wide after rounding.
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
    // The list may hold exactly three entries besides the layers and key images, and the typeface
    // test below finds three TTF resources.
    EXPECT_EQ (BinaryData::namedResourceListSize, 3 + layout::layerCount + layout::keyImageCount);
}

TEST (EmbeddedResources, LayerNamesFollowTheirTable)
{
    EXPECT_STREQ (layout::layerNames[layout::plate], "plate_png");
    EXPECT_STREQ (layout::layerNames[layout::lampAmber5], "lampAmber5_png");
    EXPECT_STREQ (layout::layerNames[layout::goOnDown], "goOnDown_png");
    EXPECT_EQ (layout::layerRects[layout::plate], juce::Rectangle<float> (0, 0, 1597, 1103));
    // Key images cover notes 12 to 83 at index note − 12, so note 60 sits at index 48 and is named
    // pianoDown60_png.
    for (int note = 12; note <= 83; ++note)
        EXPECT_EQ (juce::String (layout::keyImages[(size_t) (note - 12)].name), "pianoDown" + juce::String (note) + "_png");
}

TEST (EmbeddedResources, TypefacesAreEmbeddedAndLoad)
{
    for (const char* name : { "SpaceGroteskRegular_ttf", "SpaceGroteskMedium_ttf", "SpaceGroteskBold_ttf" })
    {
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (name, size), nullptr) << name;
        // 10000 bytes is only a floor that catches an empty or truncated font.
        EXPECT_GT (size, 10000) << name;
    }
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
    ASSERT_EQ (kit::SpaceGroteskMedium_ttfSize, BinaryData::SpaceGroteskMedium_ttfSize);
    // Equal sizes and equal bytes mean the kit set and the main set carry the same medium face.
    EXPECT_EQ (std::memcmp (kit::SpaceGroteskMedium_ttf, BinaryData::SpaceGroteskMedium_ttf, (size_t) kit::SpaceGroteskMedium_ttfSize), 0);
    EXPECT_STREQ (kit::originalFilenames[3], "SpaceGrotesk-Medium.ttf");
}

TEST (EmbeddedResources, UnknownNamesGiveNullAndZero)
{
    // "plate_poH" has the hash of "plate_png": a hash hit alone must not return the plate.
    const char* names[] = { nullptr, "", "plate.png", "Plate_png", "context_png", "plate_poH", "plate_pn" };
    for (const char* name : names)
    {
        // The size starts non-zero, so the check proves that a failed lookup resets it.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name ? name : "null");
        EXPECT_EQ (size, 0) << (name ? name : "null");
    }
    int plateSize = 0;
    // The exact name still returns the very address of the plate_png symbol.
    EXPECT_EQ (BinaryData::getNamedResource ("plate_png", plateSize), BinaryData::plate_png);
    EXPECT_EQ (plateSize, BinaryData::plate_pngSize);
}
