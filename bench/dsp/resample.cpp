// Time to bring 30 s of stereo audio from 48000 Hz to the analysis rate of 44100 Hz, as the analysis
// job does for every decoded sample of that rate, beside soxr's HQ setting in the same run (soxr is
// linked by this benchmark only, as the yardstick).

#include "engine/dsp/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

int main()
{
    constexpr double inRate = 48000.0;
    constexpr double outRate = 44100.0;
    constexpr int seconds = 30;
    constexpr int runs = 5;
    const int n = (int) inRate * seconds;

    std::vector<float> left ((size_t) n), right ((size_t) n);
    uint32_t state = 0x12345678u;
    for (int i = 0; i < n; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double t = (double) i / inRate;
        left[(size_t) i] = (float) (0.5 * std::sin (2.0 * M_PI * 220.0 * t));
        right[(size_t) i] = (float) ((double) state / 4294967296.0 - 0.5);
    }

    std::vector<float> outLeft, outRight;
    double best = 1e30, total = 0.0;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        qmx::resample (left, inRate, outLeft, outRate);
        qmx::resample (right, inRate, outRight, outRate);
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        best = std::min (best, ms);
        total += ms;
    }
    std::printf ("resample %d s stereo %.0f Hz -> %.0f Hz: best %.1f ms, mean %.1f ms over %d runs (%zu samples per channel)\n",
                 seconds, inRate, outRate, best, total / runs, runs, outLeft.size());

    // soxr, high quality, one channel at a time like ours.
    std::vector<float> soxrOut ((size_t) (n * outRate / inRate) + 16);
    const soxr_quality_spec_t quality = soxr_quality_spec (SOXR_HQ, 0);
    const soxr_io_spec_t io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    double soxrBest = 1e30;
    size_t produced = 0;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const auto* channel : { &left, &right })
            soxr_oneshot (inRate, outRate, 1, channel->data(), (size_t) n, nullptr, soxrOut.data(), soxrOut.size(), &produced,
                          &io, &quality, nullptr);
        soxrBest = std::min (soxrBest, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::printf ("soxr HQ, the same work: best %.1f ms (%zu samples per channel); ours / soxr %.2f\n", soxrBest, produced,
                 best / soxrBest);
    return 0;
}
