// Speed of the engine's FFT beside FFTW's (single precision, measured plans) in the same run, at the
// sizes the analysis uses: the complex transform, and the real-input magnitudes as the loss and the
// mel picture ask for them. FFTW is linked by this benchmark only, as the yardstick.

#include "bench/BenchSupport.h"
#include "engine/dsp/Fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
// Best CPU time per call over several rounds, in microseconds.
template <typename Call>
double microsecondsPerCall (int calls, Call call)
{
    double best = 1e30;
    for (int round = 0; round < 7; ++round)
    {
        const double t0 = bench::threadSeconds();
        for (int i = 0; i < calls; ++i)
            call();
        best = std::min (best, (bench::threadSeconds() - t0) / calls);
    }
    return 1e6 * best;
}

void compare (int n)
{
    std::vector<float> signal ((size_t) n);
    uint32_t state = 0x9e3779b9u;
    for (auto& x : signal)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        x = (float) state * 2.3283064e-10f - 0.5f;
    }
    const int calls = std::max (20, (1 << 21) / n);

    // Complex transform of n points.
    qmx::Fft fft (n);
    std::vector<float> re (signal), im ((size_t) n, 0.0f);
    const double ours = microsecondsPerCall (calls, [&] { fft.transform (re.data(), im.data()); });

    fftwf_complex* in = fftwf_alloc_complex ((size_t) n);
    fftwf_complex* out = fftwf_alloc_complex ((size_t) n);
    const fftwf_plan plan = fftwf_plan_dft_1d (n, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
    {
        in[i][0] = signal[(size_t) i];
        in[i][1] = 0.0f;
    }
    const double theirs = microsecondsPerCall (calls, [&] { fftwf_execute (plan); });

    // Magnitudes of a real frame.
    std::vector<float> magnitudes ((size_t) (n / 2 + 1));
    const double oursReal = microsecondsPerCall (calls, [&] { fft.magnitudes (signal.data(), 0.0f, magnitudes.data()); });
    float* realIn = fftwf_alloc_real ((size_t) n);
    fftwf_complex* halfOut = fftwf_alloc_complex ((size_t) (n / 2 + 1));
    const fftwf_plan realPlan = fftwf_plan_dft_r2c_1d (n, realIn, halfOut, FFTW_MEASURE);
    std::copy (signal.begin(), signal.end(), realIn);
    const double theirsReal = microsecondsPerCall (calls, [&]
    {
        fftwf_execute (realPlan);
        for (int k = 0; k <= n / 2; ++k)
            magnitudes[(size_t) k] = std::sqrt (halfOut[k][0] * halfOut[k][0] + halfOut[k][1] * halfOut[k][1]);
    });

    std::printf ("%5d points: complex %7.2f us (FFTW %7.2f us, ratio %.2f); real magnitudes %7.2f us (FFTW r2c + sqrt %7.2f us, ratio %.2f)\n",
                 n, ours, theirs, ours / theirs, oursReal, theirsReal, oursReal / theirsReal);

    fftwf_destroy_plan (plan);
    fftwf_destroy_plan (realPlan);
    fftwf_free (in);
    fftwf_free (out);
    fftwf_free (realIn);
    fftwf_free (halfOut);
}
} // namespace

int main()
{
    std::printf ("CPU time per transform, best of 7 rounds (target: within 1.5 x FFTW)\n");
    for (int n : { 512, 2048, 4096, 8192 })
        compare (n);
    return 0;
}
