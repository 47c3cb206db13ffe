#pragma once
// Test signals and their measures: a sine, seeded noise, peak and RMS, as small free functions.
// Each is computed in one fixed way (the formula beside it), so a test that switches to it sees the
// same numbers as before; a test that needs another rounding or phase convention keeps its own.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport
{
// One xorshift32 step: advances the state and returns it (a state of 0 stays 0).
uint32_t xorshift32 (uint32_t& state);

// count samples of amplitude * sin (2 pi hz i / rate + phase), computed in double and rounded once.
std::vector<float> sine (int count, double hz, double amplitude = 1.0, double rate = 44100.0, double phase = 0.0);

// count samples uniform in [-amplitude, amplitude): xorshift32 from seed (the first sample is after
// one step), the state s read as amplitude * (s / 2^31 - 1) in double and rounded once.
std::vector<float> noise (int count, uint32_t seed, double amplitude = 1.0);

// Every sample times gain, in float.
std::vector<float> scaled (std::vector<float> x, float gain);

// The largest magnitude over [from, to), cut at the end of x; 0 for an empty span. NaNs are passed over.
float peakOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX);
// The largest magnitude of either channel.
float peakOf (const std::vector<float>& left, const std::vector<float>& right);

// The RMS of a stereo pair over [from, to), cut at the end of left: the root of the mean of
// (l^2 + r^2) / 2, summed in double. right is at least as long as left.
double stereoRms (const std::vector<float>& left, const std::vector<float>& right, size_t from = 0, size_t to = SIZE_MAX);
} // namespace testsupport
