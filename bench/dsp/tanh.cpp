// The drive's tanh beside the C library's tanhf: the largest distance in ulp over every float below
// 11 (tanh rounds to 1 above), from tanhf and from tanh computed in double and rounded, and the CPU
// time per call of both.

#include "bench/BenchSupport.h"
#include "engine/dsp/Tanh.h"
#include "engine/dsp/ExactlyEqual.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Maps a float's sign-and-magnitude bits to a signed integer that grows by one from each float to
// the next, across zero too, since both zeros map to 0. The difference of two ordinals is
// therefore their distance in ulp: 1.0f and the next float above it differ by 1.
int64_t ordinal (float f)
{
    int32_t i;
    std::memcpy (&i, &f, sizeof i);
    return i < 0 ? -static_cast<int64_t> (i & 0x7fffffff) : i;
}

template <typename Function>
double nanosecondsPerCall (const std::vector<float>& xs, Function f)
{
    // The sum of all results is printed below only as a space or as nothing. That makes every
    // call's result used, so the timed loop cannot be dropped. The time covers 20 passes over xs.
    float sink = 0.0f;
    const double t0 = bench::threadSeconds();
    for (int round = 0; round < 20; ++round)
        for (float x : xs)
            sink += f (x);
    const double seconds = bench::threadSeconds() - t0;
    std::printf ("%s", qmx::exactlyEqual (sink, 12345.0f) ? " " : "");
    return 1e9 * seconds / (20.0 * (double) xs.size());
}
} // namespace

int main()
{
    int64_t fromLibrary = 0, fromExact = 0;
    float worstLibrary = 0.0f, worstExact = 0.0f;
    // Bit patterns from 0 upward walk the non-negative floats in increasing order, zero and
    // subnormals included, so the worst case is found by trying every one.
    for (uint32_t bits = 0; bits < 0x41300000u; ++bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        const int64_t ours = ordinal (qmx::fastTanh (x));
        const int64_t library = std::llabs (ours - ordinal (std::tanh (x)));
        // The reference here is tanh computed in double and then rounded once to float.
        const int64_t exact = std::llabs (ours - ordinal (static_cast<float> (std::tanh (static_cast<double> (x)))));
        if (library > fromLibrary)
        {
            fromLibrary = library;
            worstLibrary = x;
        }
        if (exact > fromExact)
        {
            fromExact = exact;
            worstExact = x;
        }
    }
    std::printf ("every float in [0, 11): at most %lld ulp from tanhf (at %g), %lld ulp from the rounded exact tanh (at %g)\n",
                 static_cast<long long> (fromLibrary), worstLibrary, static_cast<long long> (fromExact), worstExact);

    std::vector<float> xs (4096);
    // There are 4096 points, evenly spaced from -6 up to just below 6, in steps of 12/4096.
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = -6.0f + 12.0f * static_cast<float> (i) / static_cast<float> (xs.size());
    const double ours = nanosecondsPerCall (xs, [] (float x) { return qmx::fastTanh (x); });
    const double library = nanosecondsPerCall (xs, [] (float x) { return std::tanh (x); });
    std::printf ("per call: fastTanh %.2f ns, tanhf %.2f ns\n", ours, library);
    return 0;
}
