#pragma once
// Nine-slice drawing of the kit's panel and button images.

#include <juce_graphics/juce_graphics.h>

namespace orvanta::context
{
// Draws the image over the area as a 3 x 3 grid: the corners keep their shape at `corner` pixels
// (fewer when the area is smaller than two corners), the edges and the centre stretch. The kit's
// images carry twice the resolution they are drawn at, so a source corner is twice the destination's.
void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, int corner);
} // namespace orvanta::context
