#include "ui/panel/Control.h"

namespace sv::ui
{

Control makeControl (int kind, juce::Rectangle<float> bounds, juce::String hint, juce::uint32 colour)
{
    Control c;
    c.kind = kind;
    c.bounds = bounds;
    c.hint = std::move (hint);
    c.colour = colour;
    return c;
}

juce::String noteName (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int pitchClass = ((note % 12) + 12) % 12;
    return juce::String (names[pitchClass]) + juce::String (note / 12 - 1);
}

std::array<juce::String, 4> envelopeParameterIds (bool filter)
{
    if (filter)
        return { "feg_a", "feg_d", "feg_s", "feg_r" };
    return { "amp_a", "amp_d", "amp_s", "amp_r" };
}

} // namespace sv::ui
