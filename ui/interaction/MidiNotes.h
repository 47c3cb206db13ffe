#pragma once

// The notes a sample's note can be: their range and their names.

#include "engine/analysis/NoteRange.h"

#include <juce_core/juce_core.h>

namespace sv::ui
{

// The MIDI note range the processor accepts; a note box gesture asks only for a different note.
using qmx::lowestMatchNote;
using qmx::highestMatchNote;

// "C4" for 60: sharps only, octave number note / 12 - 1.
juce::String noteName (int note);

} // namespace sv::ui
