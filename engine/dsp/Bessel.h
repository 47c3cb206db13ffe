#pragma once
// The Kaiser window's Bessel function, shared by the resampler's and the decimator's windowed-sinc kernels.

namespace qmx
{
// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x);
} // namespace qmx
