/*
 * Checks the kit's LookAndFeel and drawNineSlice against fixed numbers: the colours derived from
 * one accent, popup item sizes, nine-slice corners shrunk on a short area, dimmed button text, and
 * the loaded art and typeface. Each test builds its own LookAndFeel from the same accent. The
 * drawing tests render into transparent ARGB images and read pixels back, so any change to the
 * palette or to the drawing maths shows up here as changed expected values.
 */
#include "kit/LookAndFeel.h"
#include "kit/NineSlice.h"

#include <gtest/gtest.h>

namespace
{
using orvanta::context::LookAndFeel;

// The expected colours below are computed from this accent, so changing it means recomputing them.
constexpr juce::uint32 editorAccent = 0xff1fd69b;

TEST (KitLookAndFeel, ColoursDeriveFromTheAccent)
{
    LookAndFeel lf { juce::Colour (editorAccent) };

    // HSB brightness 214/255 x 0.78 at the accent's hue and saturation: (24, 167, 121).
    EXPECT_EQ (lf.headerColour.getARGB(), 0xff18a779u);

    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] {
        { juce::PopupMenu::highlightedBackgroundColourId, 0x1f1fd69b }, // alpha 0.12 -> 31
        { juce::TextEditor::highlightColourId, 0x471fd69b },            // alpha 0.28 -> 71
        { juce::PopupMenu::headerTextColourId, 0xff18a779 },
        { juce::PopupMenu::backgroundColourId, 0xff080e17 },
        { juce::ListBox::backgroundColourId, 0xff0b1119 },
        { juce::Label::textColourId, editorAccent },
    };
    // The colour id is printed in hex so that a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.argb) << "colour id 0x" << juce::String::toHexString (c.id);
}

TEST (KitLookAndFeel, IdealPopupItemSizesIgnoreTheStandardHeight)
{
    LookAndFeel lf { juce::Colour (editorAccent) };
    const juce::String longLine ("Replace the current patch with the closest factory sound and keep the locks");
    const int longWidth =
        juce::roundToInt (juce::GlyphArrangement::getStringWidth (lf.makeFont (18.0f), longLine)) + 80;
    // The long line must be wider than the widest fixed width in the cases, or its rows would not
    // show that the width grows with the text.
    ASSERT_GT (longWidth, 580);

    const struct
    {
        juce::String text;
        bool separator;
        int width, height;
    } cases[] {
        { "Init", false, 340, 38 },
        { "Save preset...\nWrites a .sylvern file", false, 580, 74 },
        { longLine, false, longWidth, 38 },
        { longLine + "\nshort", false, longWidth, 74 }, // only the first line counts for the width
        { {}, true, 340, 12 },
    };
    for (const auto& c : cases)
    {
        // Each case runs with a standard height of 0 and of 25 and must give the same size both
        // times.
        for (int standardHeight : { 0, 25 })
        {
            int width = 0, height = 0;
            lf.getIdealPopupMenuItemSizeWithOptions (c.text, c.separator, standardHeight, width, height, {});
            // The width comes from rounded glyph measurements, so it may differ by one pixel.
            EXPECT_NEAR (width, c.width, 1) << c.text;
            EXPECT_EQ (height, c.height) << c.text;
        }
    }
}

// A 60 x 60 image whose 20-pixel corners each have their own colour, grey elsewhere.
juce::Image codedImage()
{
    // The last argument clears the image, so anything not filled stays transparent.
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::grey);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 20, 20);
    g.setColour (juce::Colours::lime);
    g.fillRect (40, 0, 20, 20);
    g.setColour (juce::Colours::blue);
    g.fillRect (0, 40, 20, 20);
    g.setColour (juce::Colours::yellow);
    g.fillRect (40, 40, 20, 20);
    return image;
}

TEST (KitNineSlice, CornersShrinkToHalfTheAreaHeight)
{
    // Corner 16 asked, but the area is 20 high: 10-pixel corners from 20-pixel source corners.
    juce::Image out (juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g (out);
        orvanta::context::drawNineSlice (g, codedImage(), { 0, 0, 100, 20 }, 16);
    }

    // With 10-pixel corners, columns 0 to 9 and 90 to 99 and rows 0 to 9 and 10 to 19 are corner
    // pixels. So (8, 8) is still red, while (12, 4) and (87, 4) fall in the grey stretched edges.
    const struct
    {
        int x, y;
        juce::Colour expected;
    } cases[] {
        { 1, 1, juce::Colours::red },    { 8, 8, juce::Colours::red },      { 12, 4, juce::Colours::grey },
        { 91, 1, juce::Colours::lime },  { 87, 4, juce::Colours::grey },    { 1, 18, juce::Colours::blue },
        { 12, 15, juce::Colours::grey }, { 98, 18, juce::Colours::yellow }, { 50, 10, juce::Colours::grey },
    };
    for (const auto& c : cases)
        EXPECT_EQ (out.getPixelAt (c.x, c.y).toString(), c.expected.toString()) << "at " << c.x << ", " << c.y;
}

TEST (KitNineSlice, DrawsNothingForAnEmptyAreaOrImage)
{
    juce::Image out (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (out);
        // A zero width, a negative height and an empty image are each tried on the same image.
        orvanta::context::drawNineSlice (g, codedImage(), { 0, 0, 0, 40 }, 12);
        orvanta::context::drawNineSlice (g, codedImage(), { 0, 0, 40, -1 }, 12);
        orvanta::context::drawNineSlice (g, {}, { 0, 0, 40, 40 }, 12);
    }
    // After all three calls, every pixel must still be fully transparent.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (out.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

// The strongest pixel of a button's text, drawn on a transparent image.
juce::Colour strongestTextPixel (LookAndFeel& lf, juce::TextButton& button)
{
    juce::Image out (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g (out);
        lf.drawButtonText (g, button, false, false);
    }
    // The search starts at alpha 0, so the first visible pixel replaces it; on equal alpha the
    // earlier pixel is kept.
    juce::Colour strongest (0x00000000);
    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x)
            if (out.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = out.getPixelAt (x, y);
    return strongest;
}

TEST (KitLookAndFeel, ButtonTextDimsWhenTheButtonOrAParentIsDisabled)
{
    LookAndFeel lf { juce::Colour (editorAccent) };
    const auto dimmed = lf.headerColour.withAlpha (0.55f); // alpha byte 140

    const struct
    {
        bool parentEnabled, buttonEnabled;
        juce::Colour expected;
    } cases[] {
        { true, true, lf.accentColour },
        { false, true, dimmed },
        { true, false, dimmed },
    };
    // An enabled button draws in the full accent; a disabled button or a disabled parent draws in
    // the dimmed header colour.
    for (const auto& c : cases)
    {
        juce::Component parent;
        juce::TextButton button ("MENU");
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 160, 56);
        // Disabling only the parent must dim the button too, because JUCE's isEnabled also looks
        // at the parents.
        parent.setEnabled (c.parentEnabled);
        button.setEnabled (c.buttonEnabled);

        const auto pixel = strongestTextPixel (lf, button);
        // Alpha must match exactly; each colour channel may be off by 2 for rounding in the
        // blended text edges.
        EXPECT_EQ (pixel.getAlpha(), c.expected.getAlpha()) << c.parentEnabled << c.buttonEnabled;
        EXPECT_NEAR (pixel.getRed(), c.expected.getRed(), 2);
        EXPECT_NEAR (pixel.getGreen(), c.expected.getGreen(), 2);
        EXPECT_NEAR (pixel.getBlue(), c.expected.getBlue(), 2);
    }
}

TEST (KitLookAndFeel, LoadsTheKitArtAndTypeface)
{
    LookAndFeel lf { juce::Colour (editorAccent) };
    EXPECT_EQ (lf.panelImage.getBounds(), juce::Rectangle<int> (0, 0, 800, 640));
    EXPECT_EQ (lf.makeFont (18.0f).getHeight(), 18.0f);
    EXPECT_EQ (lf.makeFont (18.0f).getTypefacePtr()->getName(), "Space Grotesk");
}
} // namespace
