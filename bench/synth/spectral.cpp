// Costs of the spectral side: one real FFT at the sizes the analysis uses, building a program from
// 30 s of stereo source, and one player rendering (what a sounding spectral voice costs per sample).

#include "engine/dsp/Fft.h"
#include "engine/synth/SpectralPlayer.h"
#include "engine/synth/SpectralProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double elapsedMs (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// A rich stereo note: 40 decaying harmonics of 110 Hz, slightly detuned between the channels, plus noise.
void makeSource (int n, std::vector<float>& left, std::vector<float>& right)
{
    left.assign ((size_t) n, 0.0f);
    right.assign ((size_t) n, 0.0f);
    uint32_t state = 0x12345678u;
    for (int i = 0; i < n; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double t = (double) i / 44100.0;
        const double noise = 0.002 * ((double) state / 4294967296.0 - 0.5);
        double l = noise, r = noise;
        for (int h = 1; h <= 40; ++h)
        {
            const double a = 0.3 / h * std::exp (-t * 0.05 * h);
            l += a * std::sin (2.0 * M_PI * 110.0 * h * t);
            r += a * std::sin (2.0 * M_PI * 110.3 * h * t + 0.1 * h);
        }
        left[(size_t) i] = (float) l;
        right[(size_t) i] = (float) r;
    }
}
} // namespace

int main()
{
    // FFT: magnitudes of one windowed real frame.
    for (const int size : { 512, 2048, 4096, 8192 })
    {
        qmx::Fft fft (size);
        std::vector<float> x ((size_t) size), mag ((size_t) size / 2 + 1);
        qmx::hannWindow (x.data(), size);
        const int runs = 2000000 / size * 10;
        double best = 1e30;
        for (int rep = 0; rep < 5; ++rep)
        {
            const auto start = Clock::now();
            for (int r = 0; r < runs; ++r)
                fft.magnitudes (x.data(), 1.0f, mag.data());
            best = std::min (best, elapsedMs (start) * 1000.0 / runs);
        }
        std::printf ("fft magnitudes %5d points: %8.2f us per frame (best of 5 x %d)\n", size, best, runs);
    }

    // Builder over the longest source.
    const int length = qmx::SpectralProgram::maxLength;
    std::vector<float> left, right;
    makeSource (length, left, right);
    double bestBuild = 1e30;
    std::shared_ptr<const qmx::SpectralProgram> program;
    for (int rep = 0; rep < 3; ++rep)
    {
        const auto start = Clock::now();
        program = qmx::buildSpectralProgram (left.data(), right.data(), length, 45, {});
        bestBuild = std::min (bestBuild, elapsedMs (start));
    }
    if (program == nullptr)
    {
        std::printf ("build failed\n");
        return 1;
    }
    std::printf ("build program from %d s stereo: best %.0f ms of 3 (%zu frames)\n", length / 44100, bestBuild,
                 program->frames.size());

    // Player: one voice rendering at 48000 Hz, a fifth above the root, with a slight bend.
    qmx::SpectralPlayer player;
    constexpr int block = 48000 * 10;
    std::vector<float> outL ((size_t) block), outR ((size_t) block);
    double bestPlay = 1e30;
    for (int rep = 0; rep < 5; ++rep)
    {
        player.start (program.get(), 48000.0, 52);
        const auto start = Clock::now();
        for (int i = 0; i < block; ++i)
            player.render (outL[(size_t) i], outR[(size_t) i], 1.001);
        bestPlay = std::min (bestPlay, elapsedMs (start));
    }
    double check = 0.0;
    for (float v : outL)
        check += std::abs (v);
    std::printf ("player: %.1f ns per stereo sample, %.2f %% of one core per voice at 48 kHz (best of 5 x 10 s; sum %.1f)\n",
                 bestPlay * 1e6 / block, bestPlay / 10000.0 * 100.0, check);
    return 0;
}
