#pragma once
// Puts an overlay over a target component so that it covers the target exactly, scale included.

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanta::context
{
// Shows the overlay as the front child of the target's parent (of the target itself when it has
// none), over (0, 0, target width, target height) with the target's transform. The target is
// expected at its parent's origin.
void attachOverlay (juce::Component& overlay, juce::Component& target);

// Gives every overlay attached to the target the target's current size and transform again; call
// after the target's transform changed (an interface scale step), or open overlays keep the old one.
void reapplyOverlayTransforms (juce::Component& target);
} // namespace orvanta::context
