/*
 * Paints the interface's text elements: a plain shadowed line, a value readout with an optional
 * left-hand caption and a glow behind light colours, and rounded plates that sit behind a text so
 * it reads over a picture. drawValueText and drawValueTextBacking share the same three helpers for
 * the box, the font and the justification, so a backing drawn first lines up with the value drawn
 * over it.
 */
#include "ui/skin/Skin.h"

#include <cmath>

namespace sv::ui::skin
{
namespace
{
// The caption is drawn at a fixed height and kerning, whatever height the value text is given.
constexpr float captionHeight = 18.33f;
constexpr float captionKerning = 0.029f;
constexpr float valueKerning = 0.01f;
constexpr float glowLightening = 0.7692308f;
} // namespace

// The threshold is 0.4 on that scale: white gives sqrt(0.241 + 0.691 + 0.068) = 1 and glows, while
// pure blue gives sqrt(0.068), about 0.26, and does not.
bool detail::valueTextGlows (juce::Colour colour)
{
    // Perceived brightness on the raw 0..255 channels: sqrt(0.241 r^2 + 0.691 g^2 + 0.068 b^2) / 255.
    const float r = colour.getRed(), g = colour.getGreen(), b = colour.getBlue();
    return std::sqrt (3.7062673e-6f * r * r + 1.0626683e-5f * g * g + 1.0457518e-6f * b * b) > 0.4f;
}

void drawShadowedText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour,
                       float height, juce::Justification justification, float kerning)
{
    if (text.isEmpty())
        return;
    // Face 1 is the medium weight. Kerning is applied only when positive, so 0 or a negative value
    // keeps the font's own spacing.
    auto f = font (1, height);
    if (kerning > 0.0f)
        f = withKerning (f, kerning);
    g.setFont (f);
    // The dark copy goes one pixel above the text at alpha 191, and the real text is drawn over
    // it.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 191));
    g.drawText (text, area.translated (0.0f, -1.0f), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

namespace
{
// The box a value text is laid into: the area less 4 % of its width (at most 10 px) on each side.
juce::Rectangle<float> valueTextBox (juce::Rectangle<float> area)
{
    // For a 100 px area the pad is 4, leaving a 92 px box. From 250 px upward the pad stays at 10,
    // so a 400 px area leaves 380.
    const float pad = juce::jmin (area.getWidth() * 0.04f, 10.0f);
    return { area.getX() + pad, area.getY(), juce::jmax (area.getWidth() - 2.0f * pad, 0.0f), juce::jmax (area.getHeight(), 0.0f) };
}

// The value font, squeezed across when the text is wider than its box.
juce::Font valueTextFont (const juce::String& text, float height, float boxWidth)
{
    auto f = withKerning (font (1, height), valueKerning);
    // A text 120 px wide in a 96 px box gets a horizontal scale of 0.8. A zero-width box is left
    // unscaled, which avoids dividing into nothing.
    const float textWidth = juce::GlyphArrangement::getStringWidth (f, text);
    if (textWidth > boxWidth && boxWidth > 0.0f)
        f.setHorizontalScale (boxWidth / textWidth);
    return f;
}

juce::Justification valueJustification (int align)
{
    return align == 0 ? juce::Justification::centredLeft : align == 2 ? juce::Justification::centredRight : juce::Justification::centred;
}
} // namespace

void drawTextBacking (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, const juce::Font& f,
                      juce::Justification justification, juce::Colour fill)
{
    if (text.isEmpty())
        return;
    constexpr float padding = 5.0f, corner = 3.0f;
    // The plate never grows wider than the area. Its left edge follows the justification's
    // horizontal flag, and any justification that is neither right nor centred counts as left.
    const float w = juce::jmin (juce::GlyphArrangement::getStringWidth (f, text), area.getWidth());
    const float x = justification.testFlags (juce::Justification::right)                  ? area.getRight() - w
                    : justification.testFlags (juce::Justification::horizontallyCentred) ? area.getCentreX() - w * 0.5f
                                                                                         : area.getX();
    g.setColour (fill);
    // Five pixels of padding go on each side. The height is clamped at 0 so an area under 2 px
    // draws no negative rectangle.
    g.fillRoundedRectangle (x - padding, area.getY() + 1.0f, w + 2.0f * padding, juce::jmax (area.getHeight() - 2.0f, 0.0f), corner);
}

void drawValueTextBacking (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, float height, int align,
                           juce::Colour fill)
{
    const auto box = valueTextBox (area);
    // The font is squeezed to the whole box, because no caption narrows it here.
    drawTextBacking (g, box, text, valueTextFont (text, height, box.getWidth()), valueJustification (align), fill);
}

void drawValueText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour,
                    float height, int align, const juce::String& caption)
{
    // Either part alone is enough to draw; an empty value with a caption still draws the caption.
    if (text.isEmpty() && caption.isEmpty())
        return;
    const auto box = valueTextBox (area);
    auto valueBox = box;
    if (caption.isNotEmpty())
    {
        g.setFont (withKerning (font (1, captionHeight), captionKerning));
        g.setColour (colour);
        g.drawText (caption, box, juce::Justification::centredLeft, false);
        // The caption claims 40 % of the box, at most 34 px: a 60 px box gives 24 px, and a 100 px
        // box gives 34 px. The value is laid into what is left.
        const float left = box.getX() + juce::jmin (box.getWidth() * 0.4f, 34.0f);
        valueBox = juce::Rectangle<float> (left, box.getY(), juce::jmax (box.getRight() - left, 0.0f), box.getHeight());
    }

    g.setFont (valueTextFont (text, height, valueBox.getWidth()));
    const auto justification = valueJustification (align);
    if (detail::valueTextGlows (colour))
    {
        // Four faint copies, one pixel left, right, up and down, make the glow. The text itself is
        // then drawn over them in a lightened colour.
        g.setColour (colour.withAlpha ((juce::uint8) 56));
        for (const auto d : { juce::Point<float> (-1, 0), juce::Point<float> (1, 0), juce::Point<float> (0, -1), juce::Point<float> (0, 1) })
            g.drawText (text, valueBox + d, justification, false);
        colour = detail::lightened (colour, glowLightening);
    }
    g.setColour (colour);
    g.drawText (text, valueBox, justification, false);
}
} // namespace sv::ui::skin

namespace sv::ui
{
void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, juce::Colour colour)
{
    // The shadow goes one pixel below the text at alpha 140, where drawShadowedText puts its
    // shadow one pixel above.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    g.drawText (text, area.translated (0.0f, 1.0f), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}
} // namespace sv::ui
