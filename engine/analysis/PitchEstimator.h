#pragma once
// Fundamental-frequency estimation: a time-domain period search (cumulative-mean-normalised difference
// function) over the loudest stretch of a signal, followed by a spectral check for octave errors.

#include <cstdint>
#include <vector>

namespace qmx
{
// The fundamental of samples[0 .. count - 1] at sampleRate in Hz, 0 when none is found. confidence
// receives 0..1 (0 when none). Safe to call from several threads at once.
float estimatePitch (const float* samples, int32_t count, double sampleRate, float& confidence);

// How strong a magnitude spectrum (bins 0 .. size - 1, binHz apart) is half-way between the first
// harmonics of f compared with on them; 0 when f is below 15 Hz or nothing could be measured.
float halfHarmonicRatio (const std::vector<float>& spectrum, double binHz, double f);

// MIDI note of a frequency in Hz, rounded to the nearest note and clamped to 12 .. 108.
int32_t midiNoteOfFrequency (float hz);
} // namespace qmx
