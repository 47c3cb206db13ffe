#pragma once
// Where the device rate counts as the analysis rate: the sample then plays as it was analysed, and
// the rebuild's level is that of its render at 44100 Hz.

#include "engine/analysis/MelAnalyser.h"

#include <cmath>

// Whether a device rate lies far enough from 44100 Hz for what was made at 44100 Hz to be played,
// or measured, at that rate instead.
inline bool differsFromAnalysisRate (double rate)
{
    constexpr double sameRateTolerance = 1.0; // Hz
    return std::abs (rate - qmx::analysisRate) >= sameRateTolerance;
}
