/*
 * Tests the skin's drawing helpers: which knob ticks light for a value, where a bar's fill starts
 * and how long it is, which value-text colours glow, and how layer images are looked up, cached
 * and released. The last two tests go through detail::fillSlot and skin::layerImage, which keep
 * decoded pixels shared until skin::releaseImages frees them.
 */
#include "ui/skin/Skin.h"

#include <gtest/gtest.h>

namespace
{
namespace skin = sv::ui::skin;
namespace detail = sv::ui::skin::detail;
} // namespace

TEST (Skin, KnobLightsTheTicksBetweenItsRestAndItsValue)
{
    const struct
    {
        float value;
        bool bipolar;
        int first, last; // last < first: no tick lit
    } cases[] = {
        { 0.0f, false, 0, 0 },   // the first tick marks the start even at zero
        { 1.0f, false, 0, 20 },  // all 21
        { 0.5f, false, 0, 10 },  { -3.0f, false, 0, 0 }, { 7.0f, false, 0, 20 },
        { 0.5f, true, 0, -1 },   { 0.52f, true, 0, -1 }, // rounds to the centre: nothing
        { 0.75f, true, 10, 15 }, { 0.25f, true, 5, 10 }, { 0.0f, true, 0, 10 }, { 1.0f, true, 10, 20 },
    };
    for (const auto& c : cases)
    {
        const auto span = detail::litTicks (c.value, c.bipolar);
        SCOPED_TRACE (testing::Message() << "value " << c.value << (c.bipolar ? " bipolar" : ""));
        // A case with last below first stands for an empty span, so only emptiness is checked
        // there.
        if (c.last < c.first)
            EXPECT_TRUE (span.empty());
        else
        {
            EXPECT_EQ (span.first, c.first);
            EXPECT_EQ (span.last, c.last);
        }
    }
}

// A unipolar fill starts at the inner left edge: 0.5 of 80 gives 40 from 101.5. A bipolar fill
// starts at the middle, 141.5. So -0.5 gives 20 ending there, starting at 121.5. Out-of-range
// values clamp, so -9 fills the whole left half.
TEST (Skin, BarFillSpansFromTheInnerEdgeOrTheMiddle)
{
    const juce::Rectangle<float> bar (100, 10, 83, 8); // inner box from x 101.5, 80 wide
    const struct
    {
        float value;
        bool bipolar;
        float start, length;
    } cases[] = {
        { 0.5f, false, 101.5f, 40.0f }, { 1.5f, false, 101.5f, 80.0f }, { 0.005f, false, 101.5f, 0.4f },
        { -1.0f, true, 101.5f, 40.0f }, { 1.0f, true, 141.5f, 40.0f },  { 0.25f, true, 141.5f, 10.0f },
        { -0.5f, true, 121.5f, 20.0f }, { -9.0f, true, 101.5f, 40.0f },
    };
    for (const auto& c : cases)
    {
        const auto span = detail::barFill (bar, c.value, c.bipolar);
        EXPECT_FLOAT_EQ (span.start, c.start) << c.value;
        EXPECT_FLOAT_EQ (span.length, c.length) << c.value;
    }

    // A fill under half a pixel draws nothing at all.
    juce::Image image (juce::Image::ARGB, 200, 30, true);
    {
        // The Graphics is scoped so it is gone before the image's pixels are read.
        juce::Graphics g (image);
        skin::drawBarFill (g, bar, 0.005f, juce::Colour (0xff79f8c2), false);
    }
    // Row 14 runs through the bar's middle (top 10, height 8). A value of 0.005 of 80 px is a 0.4
    // px fill.
    for (int x = 0; x < image.getWidth(); ++x)
        ASSERT_EQ (image.getPixelAt (x, 14).getAlpha(), 0) << x;
}

TEST (Skin, OnlyLightValueTextsGlow)
{
    EXPECT_FALSE (detail::valueTextGlows (juce::Colour (0xff26312f))); // ink
    EXPECT_TRUE (detail::valueTextGlows (juce::Colour (0xff79f8c2)));  // jade
    EXPECT_FALSE (detail::valueTextGlows (juce::Colour (0xff59605f))); // brightness 0.37
    EXPECT_TRUE (detail::valueTextGlows (juce::Colour (0xffc03166)));  // rose, brightness 0.42
    // The alpha of 0x80 is kept while the colour is lightened.
    EXPECT_EQ (detail::lightened (juce::Colour (0x8079f8c2), 0.7692308f), juce::Colour (0x8097f9d0));
}

TEST (Skin, MissingLayerStaysEmptyAndIsLookedUpAgain)
{
    static int calls = 0;
    static const char* served = nullptr;
    static int servedSize = 0;
    // The lookup counts calls and serves whatever the statics hold, so the test can change what it
    // serves between calls.
    const auto lookup = [] (const char*, int& size) -> const char* {
        ++calls;
        size = servedSize;
        return served;
    };
    juce::Image slot;
    EXPECT_FALSE (detail::fillSlot (slot, "lampJade0_png", lookup).isValid());
    EXPECT_FALSE (detail::fillSlot (slot, "lampJade0_png", lookup).isValid());
    // A failed lookup leaves the slot empty, so each call asks again.
    EXPECT_EQ (calls, 2);

    // Once the resource is there it decodes, and the slot keeps it without asking again.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, 6, 4, true), png);
    served = static_cast<const char*> (png.getData());
    servedSize = (int) png.getDataSize();
    EXPECT_EQ (detail::fillSlot (slot, "lampJade0_png", lookup).getWidth(), 6);
    detail::fillSlot (slot, "lampJade0_png", lookup);
    // The fourth call finds the slot filled and does no lookup, so the count stays at 3.
    EXPECT_EQ (calls, 3);
}

TEST (Skin, LayersDecodeOnceAndAreReleased)
{
    // Tells when the decoded pixels are freed.
    struct Freed : juce::ImagePixelData::Listener
    {
        bool freed = false;
        void imageDataChanged (juce::ImagePixelData*) override {}
        void imageDataBeingDeleted (juce::ImagePixelData*) override { freed = true; }
    } watch;

    auto& first = skin::layerImage (sv::ui::layout::lampJade0);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 44);
    EXPECT_TRUE (first == skin::layerImage (sv::ui::layout::lampJade0)); // the same shared pixels
    auto* pixels = first.getPixelData().get();
    pixels->listeners.add (&watch);
    skin::releaseImages();
    EXPECT_TRUE (watch.freed); // neither the skin nor the image cache keeps them
    // If the pixels survived, the listener is taken off so the live pixel data does not keep a
    // pointer to this stack object.
    if (! watch.freed)
        pixels->listeners.remove (&watch);
    EXPECT_TRUE (skin::layerImage (sv::ui::layout::lampJade0).isValid()); // decoded again on use
}
