#pragma once

// What text typed into a value box means, for the boxes whose value is not a parameter's.

#include <optional>
#include <juce_core/juce_core.h>

namespace sv::ui
{

// The NOTE box: a note name ("C4", "c#3") or a MIDI number ("60", "midi 60") within 12..108;
// nothing for anything else (fractions, notes out of range, stray text).
std::optional<int> parseNoteText (const juce::String& text);

// A bipolar amount box: a percentage within -100..100 ("-35", "-35 %", "-35,0") as the box's
// normalised value 0..1 (-100 % is 0, 0 % is 0.5); nothing for anything else.
std::optional<float> parseBipolarPercentText (const juce::String& text);

} // namespace sv::ui
