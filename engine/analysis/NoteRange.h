#pragma once
// The MIDI notes a sound is analysed, matched and auditioned at, C0 .. C8: pitch estimates are clamped
// to them, the matcher tries other octaves only inside them and the note box takes no other.

namespace qmx
{
constexpr int lowestMatchNote = 12;
constexpr int highestMatchNote = 108;
} // namespace qmx
