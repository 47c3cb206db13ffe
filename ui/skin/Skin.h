#pragma once

#include "ui/layout/Layers.h"

#include <array>

// The skin: the interface's typefaces, the cache of embedded layer images and the small painters every
// drawing part of the interface uses. All geometry is in design pixels; message thread only.
namespace sv::ui::skin
{
// The three weights, made once per process from the embedded typefaces: 0 regular, 1 medium, 2 bold.
const std::array<juce::Typeface::Ptr, 3>& typefaces();
// A font of one of the three faces at a pixel height.
juce::Font font (int face, float height);
juce::Font withKerning (const juce::Font& f, float extraKerning);

// The layer's decoded image, decoded on first use; a null image while its resource is missing (the
// lookup is tried again on the next call).
juce::Image& layerImage (layout::Layer layer);
// Drops every cached layer image and lets JUCE's image cache release what nobody holds any more.
void releaseImages();

void drawPlate (juce::Graphics& g, juce::Rectangle<float> area);
void drawLayer (juce::Graphics& g, layout::Layer layer, juce::Point<float> offset);
void drawKnob (juce::Graphics& g, juce::Point<float> centre, float value, bool big, bool bipolar);
void drawBarFill (juce::Graphics& g, juce::Rectangle<float> area, float value, juce::Colour colour, bool bipolar);
void drawLockIcon (juce::Graphics& g, juce::Rectangle<float> area, bool locked);
void drawShadowedText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour,
                       float height, juce::Justification justification, float kerning);
// align: 0 left, 2 right, anything else centred.
void drawValueText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour,
                    float height, int align, const juce::String& caption);
// A plate behind a one-line text laid into area in font f, so it reads over a busy picture: the
// text's extent grown by a few pixels across, the area's height less a pixel above and below.
void drawTextBacking (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, const juce::Font& f,
                      juce::Justification justification, juce::Colour fill);
// The same behind a value text laid out as drawValueText lays it (without a caption).
void drawValueTextBacking (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, float height, int align,
                           juce::Colour fill);

// The pieces of the painters that decide what is drawn, for the painters and their tests.
namespace detail
{
// Lit ticks of a knob's ring of 21 (0 at -135 degrees, 20 at +135); empty when none is lit.
struct TickSpan
{
    int first = 0, last = -1;
    bool empty() const { return last < first; }
};
TickSpan litTicks (float value, bool bipolar);

// The filled part of a value bar along x; nothing is drawn when length is under half a pixel.
struct BarSpan
{
    float start = 0, length = 0;
};
BarSpan barFill (juce::Rectangle<float> area, float value, bool bipolar);

// Light text colours get a glow behind them.
bool valueTextGlows (juce::Colour colour);

// Each of red, green and blue c becomes 255 - (255 - c) x factor, truncated; alpha unchanged.
juce::Colour lightened (juce::Colour colour, float factor);

// Fills an empty slot from an embedded resource; a missing resource leaves the slot null, so the next
// call looks again.
using ResourceLookup = const char* (*) (const char* name, int& size);
juce::Image& fillSlot (juce::Image& slot, const char* resourceName, ResourceLookup lookup);
} // namespace detail
} // namespace sv::ui::skin

namespace sv::ui
{
// Text with a dark copy one pixel below, in the current font.
void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, juce::Colour colour);
// The grey box of a draggable handle with its grip.
void drawHandleBox (juce::Graphics& g, juce::Rectangle<float> area, bool hover);
} // namespace sv::ui
