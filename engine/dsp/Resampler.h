#pragma once
// Sample-rate conversion of one channel with a Kaiser-windowed sinc interpolator. Offline only: it
// allocates its output and any kernel tables, and runs on whichever thread calls it.

#include "engine/dsp/Bessel.h"

#include <vector>

namespace qmx
{

// Resamples input (at inRate) into output (at outRate); output is replaced. Empty input gives an empty
// output; rates closer than 1e-6 copy. Otherwise the output holds floor (n * outRate / inRate) samples.
// Throws std::invalid_argument when a rate is not a finite positive number.
void resample (const std::vector<float>& input, double inRate, std::vector<float>& output, double outRate);
} // namespace qmx
