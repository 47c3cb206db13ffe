#pragma once

// Where an envelope picture puts its three handles and how dragging one moves its parameters.
// Handles: 0 attack peak, 1 decay/sustain corner, 2 release start.

#include <array>
#include <juce_graphics/juce_graphics.h>

namespace sv::ui
{

// The drawing frame inside an envelope control's bounds.
struct EnvelopeFrame
{
    float x0, x1, width, top, bottom;
};
EnvelopeFrame envelopeFrame (juce::Rectangle<float> bounds);

// a, d, s, r: the normalised values of the envelope's four parameters.
std::array<juce::Point<float>, 3> envelopeHandlePoints (juce::Rectangle<float> bounds, float a, float d, float s, float r);

// A press grabs the first handle (0, 1, 2) closer than this many pixels; -1 none.
inline constexpr float handleGrabRadius = 14.0f;
int envelopeHandleAt (const std::array<juce::Point<float>, 3>& handles, juce::Point<float> pointer);

// New values of a handle's horizontal and vertical parameters (not clamped) after a drag of
// (dx, dy) pixels from the press point, from their values at the press. Handle 2 has no vertical
// parameter; its vertical value stays at the start.
struct HandleValues
{
    float horizontal, vertical;
};
HandleValues draggedHandleValues (int handle, const EnvelopeFrame&, HandleValues start, int dx, int dy);

} // namespace sv::ui
