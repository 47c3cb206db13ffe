#include "engine/synth/WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

using namespace qmx;

namespace
{
constexpr int N = WavetableBank::frameLength;

// Highest harmonic a band may hold: the ones that stay below 22050 Hz at the top of the band.
constexpr int bandLimit[WavetableBank::numBands] = { 674, 337, 168, 84, 42, 21, 10, 5, 2, 1, 1 };

// Sine amplitude of harmonics 0..N/2 of one stored cycle: x[t] = sum a[n] sin (2 pi n t / N).
// For real x, the inverse transform is the conjugate of the forward one, so a[n] = 2 Im (X+[n]) / N.
std::vector<double> sineAmplitudes (const float* frame, std::vector<double>* cosine = nullptr)
{
    std::vector<std::complex<double>> x (N);
    for (int t = 0; t < N; ++t)
        x[static_cast<size_t> (t)] = { frame[t], 0.0 };
    inverseFft (x);
    std::vector<double> a (N / 2 + 1);
    if (cosine != nullptr)
        cosine->assign (N / 2 + 1, 0.0);
    for (int n = 0; n <= N / 2; ++n)
    {
        a[static_cast<size_t> (n)] = 2.0 * x[static_cast<size_t> (n)].imag() / N;
        if (cosine != nullptr)
            (*cosine)[static_cast<size_t> (n)] = 2.0 * x[static_cast<size_t> (n)].real() / N;
    }
    return a;
}
} // namespace

TEST (WavetableBank, OctaveForGoldens)
{
    struct Case { double hz; int band; };
    const Case cases[] = {
        { 16.3516, 0 }, { 16.36, 0 }, { 32.71, 1 }, { 261.63, 4 }, { 440.0, 4 }, { 20000.0, 10 },
        { 0.0, 0 }, { -5.0, 0 }, { std::numeric_limits<double>::quiet_NaN(), 0 },
        { std::numeric_limits<double>::infinity(), 10 }, { 16.3516 * 64.0 * 1.001, 6 }, { 16.3516 * 64.0 * 0.999, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WavetableBank::octaveFor (c.hz), c.band) << c.hz;
}

TEST (WavetableBank, HarmonicAmplitudeGoldens)
{
    // Hand-derived values for the shape morphs, reference values computed independently for the rest.
    struct Case { int table; double x; int n; double amplitude; };
    const Case cases[] = {
        { 0, 0.0, 1, 1.0 }, { 0, 0.0, 3, 0.0 },                          // sine
        { 0, 1.0 / 3.0, 1, 2.4674 }, { 0, 1.0 / 3.0, 3, -2.4674 / 9.0 },  // triangle
        { 0, 1.0 / 3.0, 5, 2.4674 / 25.0 }, { 0, 1.0 / 3.0, 2, 0.0 },
        { 0, 2.0 / 3.0, 2, -0.5 }, { 0, 2.0 / 3.0, 3, 1.0 / 3.0 },         // saw
        { 0, 1.0, 3, 1.2732 / 3.0 }, { 0, 1.0, 4, 0.0 },                  // square
        { 0, 0.5, 3, 1.0 / 3.0 + (-2.4674 / 9.0 - 1.0 / 3.0) * 0.5 },     // triangle to saw halfway
        { 1, 0.0, 1, 1.0 }, { 1, 0.0, 2, 0.0 },
        { 2, 0.0, 1, 1.0 }, { 2, 0.0, 2, 0.0 }, { 2, 1.0, 32, 1.0 / 32.0 }, { 2, 1.0, 33, 0.0 }, { 2, 0.5, 17, 0.5 / 17.0 },
        { 3, 0.0, 4, 0.0 }, { 3, 0.5, 4, 0.125 }, { 3, 0.5, 5, 0.2 },
        { 5, 0.0, 1, 1.0 }, { 5, 0.0, 6, 0.35 * (1.0 - 4.0 / 6.0) }, { 5, 0.0, 5, 0.0 },
        { 1, 0.42857142857142855, 5, -0.19994964698850132 },
        { 4, 0.0, 7, 1.2351284211637461 },
        { 4, 0.3, 14, 0.16972464791173431 },
        { 4, 1.0, 8, 0.57256940087353414 },
        { 5, 0.5714285714285714, 6, 0.24047619047619051 },
        { 6, 0.2857142857142857, 5, 0.99867998400548652 },
        { 6, 0.2857142857142857, 6, 0.23456927849109788 },
        { 7, 0.7142857142857143, 7, 0.80158573916578157 },
        { 7, 0.7142857142857143, 4, 0.0625 },
        { 8, 0.42857142857142855, 1, 1.0 }, { 8, 0.42857142857142855, 3, 0.25 }, { 8, 1.0, 5, 0.25 },
        { 9, 0.0, 1, 0.94126779236194125 },
        { 9, 0.5, 17, 0.064490841952895603 },
        { 9, 1.0, 100, 0.10963378101169209 },
        { 10, 0.5, 8, 0.99598851035963454 },
        { 10, 1.0, 40, 0.11249207747087897 },
        { 11, 0.0, 1, 0.98912209697459075 },
        { 11, 1.0, 10, 0.12578671473947414 },
        { 12, 1.0, 10, 0.12578671473947414 }, // beyond the last table reads the last table
    };
    for (const auto& c : cases)
        EXPECT_NEAR (WavetableBank::harmonicAmplitude (c.table, c.x, c.n), c.amplitude, 1e-9)
            << "table " << c.table << " x " << c.x << " n " << c.n;
}

TEST (WavetableBank, InverseFftMatchesDirectSum)
{
    for (int n : { 2, 8, 64 })
    {
        std::vector<std::complex<double>> x (static_cast<size_t> (n));
        uint32_t state = 99;
        for (auto& v : x)
        {
            state = state * 1664525u + 1013904223u;
            const double re = static_cast<double> (state >> 8) / 16777216.0 - 0.5;
            state = state * 1664525u + 1013904223u;
            v = { re, static_cast<double> (state >> 8) / 16777216.0 - 0.5 };
        }
        std::vector<std::complex<double>> expected (x.size());
        for (int t = 0; t < n; ++t)
            for (int k = 0; k < n; ++k)
                expected[static_cast<size_t> (t)] += x[static_cast<size_t> (k)] * std::polar (1.0, 2.0 * M_PI * k * t / n);
        inverseFft (x);
        for (int t = 0; t < n; ++t)
            EXPECT_LT (std::abs (x[static_cast<size_t> (t)] - expected[static_cast<size_t> (t)]), 1e-12) << n << " " << t;
    }

    std::vector<std::complex<double>> odd (6, { 1.0, 0.0 });
    inverseFft (odd); // not a power of two: left alone
    EXPECT_EQ (odd[0], std::complex<double> (1.0, 0.0));
}

// Every stored frame: peak exactly 1, loop sample equal to sample 0, and a spectrum that holds the
// formula's harmonics (one common scale) up to the band limit and nothing above it.
TEST (WavetableBank, EveryFrameIsNormalisedAndBandLimited)
{
    const WavetableBank& bank = wavetableBank();
    ASSERT_EQ (bank.samples.size(), 2163744u);
    for (int table = 0; table < WavetableBank::numTables; ++table)
        for (int frame = 0; frame < WavetableBank::numFrames; ++frame)
            for (int band = 0; band < WavetableBank::numBands; ++band)
            {
                SCOPED_TRACE (testing::Message() << "table " << table << " frame " << frame << " band " << band);
                const float* v = bank.frame (table, band, frame);
                float peak = 0.0f;
                for (int t = 0; t < N; ++t)
                    peak = std::max (peak, std::fabs (v[t]));
                ASSERT_EQ (peak, 1.0f);
                ASSERT_EQ (v[N], v[0]);

                std::vector<double> cosine;
                const std::vector<double> a = sineAmplitudes (v, &cosine);
                const int limit = bandLimit[band];
                double dot = 0.0, norm = 0.0;
                for (int n = 1; n <= limit; ++n)
                {
                    const double f = WavetableBank::harmonicAmplitude (table, frame / 7.0, n);
                    dot += f * a[static_cast<size_t> (n)];
                    norm += f * f;
                }
                const double scale = dot / norm;
                ASSERT_GT (scale, 0.0);
                double worst = std::fabs (a[0]) + std::fabs (cosine[0]);
                for (int n = 1; n <= N / 2; ++n)
                {
                    const double expected = n <= limit ? scale * WavetableBank::harmonicAmplitude (table, frame / 7.0, n) : 0.0;
                    worst = std::max (worst, std::fabs (a[static_cast<size_t> (n)] - expected) + std::fabs (cosine[static_cast<size_t> (n)]));
                }
                ASSERT_LT (worst, 1e-6);
            }
}

TEST (WavetableBank, SpecialFrames)
{
    const WavetableBank& bank = wavetableBank();
    // The top two bands keep only the fundamental, which is positive everywhere: the same sine.
    for (int table = 0; table < WavetableBank::numTables; ++table)
        for (int frame = 0; frame < WavetableBank::numFrames; ++frame)
            for (int band : { 9, 10 })
            {
                const float* v = bank.frame (table, band, frame);
                EXPECT_NEAR (v[0], 0.0f, 1e-7f);
                EXPECT_EQ (v[512], 1.0f);
                EXPECT_EQ (v[1536], -1.0f);
            }

    for (int band = 0; band < WavetableBank::numBands; ++band)
    {
        // Classic at position 0 is a sine in every band.
        const float* sine = bank.frame (0, band, 0);
        for (int t = 0; t < N; t += 37)
            ASSERT_NEAR (sine[t], std::sin (2.0 * M_PI * t / N), 1e-6) << band << " " << t;
        // Digital frames 0 and 1 share the same step count.
        for (int t = 0; t <= N; ++t)
            ASSERT_EQ (bank.frame (8, band, 0)[t], bank.frame (8, band, 1)[t]) << band << " " << t;
    }

    // Odd/Even at position 0 holds only odd harmonics.
    const std::vector<double> oddOnly = sineAmplitudes (bank.frame (3, 0, 0));
    for (int n = 2; n <= 674; n += 2)
        ASSERT_LT (std::fabs (oddOnly[static_cast<size_t> (n)]), 1e-7) << n;
    EXPECT_GT (oddOnly[675 - 2], 1e-5);

    // Organ at position 0: 1 at full weight, then 2, 3, 4, 6, 8 at 0.35 (1 - i/6); nothing else.
    const std::vector<double> organ = sineAmplitudes (bank.frame (5, 0, 0));
    const double unit = organ[1];
    const int partials[] = { 2, 3, 4, 6, 8 };
    for (int i = 1; i <= 5; ++i)
        EXPECT_NEAR (organ[static_cast<size_t> (partials[i - 1])] / unit, 0.35 * (1.0 - i / 6.0), 1e-6);
    for (int n : { 5, 7, 9, 10, 12, 100 })
        EXPECT_NEAR (organ[static_cast<size_t> (n)], 0.0, 1e-7) << n;
}

TEST (WavetableBank, OneBankForAllThreads)
{
    const WavetableBank* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &wavetableBank(); });
    for (auto& t : threads)
        t.join();
    for (const auto* b : seen)
        EXPECT_EQ (b, &wavetableBank());
}
