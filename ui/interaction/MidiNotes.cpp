/*
 * Names a MIDI note from its pitch class and octave: 61 is pitch class 1 in octave 61 / 12 - 1 =
 * 4, giving C#4.
 */
#include "ui/interaction/MidiNotes.h"

namespace sv::ui
{

juce::String noteName (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Adding 12 before the second modulo keeps the index within 0..11 for negative notes.
    const int pitchClass = ((note % 12) + 12) % 12;
    return juce::String (names[pitchClass]) + juce::String (note / 12 - 1);
}

} // namespace sv::ui
