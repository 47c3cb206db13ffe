/*
 * Makes test signals (a sine, seeded noise, a scaled copy) and measures them (peak, stereo RMS).
 */
#include "Signals.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{
uint32_t xorshift32 (uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// A negative count gives an empty vector. Sample i is amplitude · sin(2π · hz · i / rate + phase).
std::vector<float> sine (int count, double hz, double amplitude, double rate, double phase)
{
    std::vector<float> x (static_cast<size_t> (std::max (count, 0)));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * hz * static_cast<double> (i) / rate + phase));
    return x;
}

std::vector<float> noise (int count, uint32_t seed, double amplitude)
{
    std::vector<float> x (static_cast<size_t> (std::max (count, 0)));
    // The seed is a local copy that each sample advances. A state over 2^31 minus 1 spans [-1, 1),
    // and a seed of 0 stays 0, so every sample is -amplitude.
    for (auto& v : x)
        v = static_cast<float> (amplitude * (static_cast<double> (xorshift32 (seed)) / 2147483648.0 - 1.0));
    return x;
}

std::vector<float> scaled (std::vector<float> x, float gain)
{
    for (auto& v : x)
        v *= gain;
    return x;
}

float peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    float peak = 0.0f;
    // The range stops at the vector's end, so too large a to is safe.
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        peak = std::max (peak, std::fabs (x[i]));
    return peak;
}

float peakOf (const std::vector<float>& left, const std::vector<float>& right)
{
    return std::max (peakOf (left), peakOf (right));
}

double stereoRms (const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to)
{
    to = std::min (to, left.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += 0.5 * (static_cast<double> (left[i]) * left[i] + static_cast<double> (right[i]) * right[i]);
    // Averages the two channels' squares: left all 1 and right all 0 give sqrt(0.5) ≈ 0.707. Only
    // to is clamped, against the left channel; from equal to to gives 0/0.
    return std::sqrt (sum / static_cast<double> (to - from));
}
} // namespace testsupport
