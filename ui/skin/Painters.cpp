/*
 * Paints skin pieces from the layer images: the plate scaled to design size, single layers
 * stretched into their layout rectangles shifted by an offset, knobs built from a tick ring
 * clipped to the lit ticks plus a rotated pointer, and value bars. The detail helpers turn a value
 * into the lit tick span, the bar span and a lightened colour, and the painters draw from those
 * results. drawPlate, drawLayer and drawKnob keep their clips and transforms inside
 * ScopedSaveState, and drawHandleBox paints its grip from gradients alone.
 */
#include "ui/skin/Skin.h"

#include <cmath>

namespace sv::ui::skin
{
namespace
{
constexpr float plateScale = 0.5f;            // the plate is stored at twice the design size
constexpr float tickStep = 0.23561944f;       // 13.5 degrees between ticks
constexpr float tickFirstEdge = -2.4740043f;  // tick 0 at -135 degrees, less half a step
constexpr float tickLastEdge = -2.2383847f;   // tick 0 at -135 degrees, plus half a step
constexpr int ticks = 20;                     // 21 ticks, 0 to 20
constexpr int centreTick = 10;

// Draws nothing when the image is invalid or the clip is empty; opaque white makes the image
// appear in its own colours at full opacity.
bool drawImageFitted (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    if (! image.isValid() || g.isClipEmpty())
        return false;
    g.setColour (juce::Colours::white);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, transform);
    return true;
}

// Shifts the layer's layout rectangle so its centre lands on the given centre, letting one knob
// picture serve every knob position.
juce::Point<float> layerOffsetFor (layout::Layer layer, juce::Point<float> centre)
{
    const auto r = layout::layerRects[(size_t) layer];
    return centre - r.getCentre();
}
} // namespace

detail::TickSpan detail::litTicks (float value, bool bipolar)
{
    // With value 0.62 the tick count is round(12.4) = 12, so a unipolar knob lights {0, 12}; a
    // bipolar one lights from the tick to the centre, {10, 12} for 12 and {7, 10} for 7, and
    // nothing at exactly 10.
    const float v = juce::jlimit (0.0f, 1.0f, value);
    const int n = juce::jlimit (0, ticks, juce::roundToInt (v * (float) ticks));
    if (! bipolar)
        return { 0, n };
    if (n == centreTick)
        return {};
    return { juce::jmin (n, centreTick), juce::jmax (n, centreTick) };
}

detail::BarSpan detail::barFill (juce::Rectangle<float> area, float value, bool bipolar)
{
    // With x 10 and width 103, x0 is 11.5, w 100, half 50 and mid 61.5; bipolar 0.4 fills 61.5 to
    // 81.5 and -0.4 fills 41.5 to 61.5, growing left from the middle.
    const float v = bipolar ? juce::jlimit (-1.0f, 1.0f, value) : juce::jlimit (0.0f, 1.0f, value);
    const float x0 = area.getX() + 1.5f;
    const float w = juce::jmax (area.getWidth() - 3.0f, 0.0f);
    if (! bipolar)
        return { x0, juce::jmax (w * v, 0.0f) };
    const float half = w / 2.0f, mid = x0 + half;
    return v >= 0.0f ? BarSpan { mid, half * v } : BarSpan { mid + half * v, -half * v };
}

juce::Colour detail::lightened (juce::Colour colour, float factor)
{
    // Moves each channel toward white by the factor: 1 keeps the colour, 0 gives white, and
    // channel 100 at 0.714 becomes 144; alpha is kept.
    const auto channel = [factor] (juce::uint8 c) { return (juce::uint8) (int) (255.0f - (255.0f - (float) c) * factor); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}

void drawPlate (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Graphics::ScopedSaveState save (g);
    // Clipped to the area, so only that part of the whole plate is painted.
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    drawImageFitted (g, layerImage (layout::plate), juce::AffineTransform::scale (plateScale));
}

void drawLayer (juce::Graphics& g, layout::Layer layer, juce::Point<float> offset)
{
    juce::Graphics::ScopedSaveState save (g);
    const auto& image = layerImage (layer);
    if (! image.isValid())
        return;
    // Stretched to fit, so the picture's pixel size does not matter, only its layout rectangle.
    const auto target = layout::layerRects[(size_t) layer] + offset;
    drawImageFitted (g, image, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                   .getTransformToFit (image.getBounds().toFloat(), target));
}

void drawKnob (juce::Graphics& g, juce::Point<float> centre, float value, bool big, bool bipolar)
{
    juce::Graphics::ScopedSaveState save (g);
    const float v = juce::jlimit (0.0f, 1.0f, value);
    const auto ticksLayer = big ? layout::ticksBig : layout::ticksSmall;
    const auto pointerLayer = big ? layout::pointerBig : layout::pointerSmall;

    // The ring image shows every tick lit; a pie segment over the lit ones lets just those through.
    if (const auto span = detail::litTicks (v, bipolar); ! span.empty())
    {
        // The pie clip ends with this block, so the pointer drawn after it is never clipped.
        juce::Graphics::ScopedSaveState clip (g);
        const auto r = layout::layerRects[(size_t) ticksLayer];
        // The larger side as radius makes the pie cover the whole ring.
        const float radius = juce::jmax (r.getWidth(), r.getHeight());
        juce::Path pie;
        pie.addPieSegment (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f,
                           (float) span.first * tickStep + tickFirstEdge, (float) span.last * tickStep + tickLastEdge, 0.0f);
        g.reduceClipRegion (pie);
        if (! g.isClipEmpty())
            drawLayer (g, ticksLayer, layerOffsetFor (ticksLayer, centre));
    }

    juce::Graphics::ScopedSaveState turn (g);
    // Value 0 turns the pointer to -135 degrees and 1 to +135, the sweep of the ticks; 0.5 leaves
    // it upright as drawn.
    g.addTransform (juce::AffineTransform::rotation (v * 4.712389f - 2.3561945f, centre.x, centre.y));
    drawLayer (g, pointerLayer, layerOffsetFor (pointerLayer, centre));
}

void drawBarFill (juce::Graphics& g, juce::Rectangle<float> area, float value, juce::Colour colour, bool bipolar)
{
    const auto span = detail::barFill (area, value, bipolar);
    // Spans under half a pixel, such as value 0, draw nothing.
    if (span.length < 0.5f)
        return;
    const float y0 = area.getY() + 1.5f;
    const float h = juce::jmax (area.getHeight() - 3.0f, 0.0f);
    // A faint halo 1.5 px wider on each side and 1 px taller sits behind the lightened core.
    g.setColour (colour.withAlpha ((juce::uint8) 76));
    g.fillRoundedRectangle (span.start - 1.5f, y0 - 1.0f, juce::jmax (span.length + 3.0f, 0.0f), juce::jmax (h + 2.0f, 0.0f), 2.0f);
    g.setColour (detail::lightened (colour, 0.71428573f));
    g.fillRoundedRectangle (span.start, y0, span.length, h, 1.5f);
}

} // namespace sv::ui::skin

namespace sv::ui
{
// Hovering lightens every colour of the gradient; the grip grooves run along the longer side,
// across when width is at least height.
void drawHandleBox (juce::Graphics& g, juce::Rectangle<float> area, bool hover)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::ColourGradient fill (juce::Colour (hover ? 0xfff1f6f6u : 0xffe1e7e7u), 0.0f, y,
                               juce::Colour (hover ? 0xff8a9597u : 0xff7c8789u), 0.0f, y + h, false);
    fill.addColour (0.46, juce::Colour (hover ? 0xffbcc6c8u : 0xffaeb8bau));
    g.setGradientFill (fill);
    g.fillRect (area);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 184)); // shadow under the box
    // The shadow falls just below the area, outside its bounds.
    g.fillRect (x, y + h, w, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 158)); // top highlight
    g.fillRect (x, y, w, 1.0f);

    if (w >= h)
    {
        // Rounding the centre to a whole pixel keeps the 2 px groove on the grid: y 10 and h 15
        // give 17.5, rounded 18, so the groove covers 17 to 19 and the highlight 19 to 20.
        const float m = std::round (y + h / 2.0f) - 1.0f;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 107));
        g.fillRect (x + 3.0f, m, w - 6.0f, 2.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 82));
        g.fillRect (x + 3.0f, m + 2.0f, w - 6.0f, 1.0f);
    }
    else
    {
        const float m = std::round (x + w / 2.0f) - 1.0f;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 107));
        g.fillRect (m, y + 3.0f, 2.0f, h - 6.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
        g.fillRect (m - 1.0f, y + 3.0f, 1.0f, h - 6.0f);
        g.fillRect (m + 2.0f, y + 3.0f, 1.0f, h - 6.0f);
    }
}
} // namespace sv::ui
