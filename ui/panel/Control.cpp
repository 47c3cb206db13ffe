/*
 * Builds Control records with their common fields filled in, and names the four envelope parameter
 * ids in attack, decay, sustain, release order.
 */
#include "ui/panel/Control.h"

namespace sv::ui
{

Control makeControl (ControlKind kind, juce::Rectangle<float> bounds, juce::String hint, juce::uint32 colour)
{
    Control c;
    c.kind = kind;
    c.bounds = bounds;
    c.hint = std::move (hint);
    c.colour = colour;
    return c;
}

std::array<juce::String, 4> envelopeParameterIds (bool filter)
{
    if (filter)
        return { "feg_a", "feg_d", "feg_s", "feg_r" };
    return { "amp_a", "amp_d", "amp_s", "amp_r" };
}

} // namespace sv::ui
