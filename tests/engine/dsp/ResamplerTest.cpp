/*
 * Checks qmx::resample and besselI0 against a slow reference that evaluates the interpolation
 * kernel tap by tap for every output sample. The reference is a sine-over-distance kernel shaped
 * by a Bessel I0 window, reaching 24 input samples on each side. Its cutoff is lowered when the
 * output rate is below the input rate, and each output is divided by the sum of the weights
 * actually used. The remaining tests fix output lengths, exact reproduction of a constant signal,
 * pass-band amplitude and phase, removal of tones above the new Nyquist frequency, in-place use
 * and rejection of bad rates.
 */
#include "engine/dsp/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>
#include "Signals.h"

using namespace qmx;

namespace
{
// The interpolator written out term by term, one output sample at a time, with no tables.
std::vector<float> resampleByFormula (const std::vector<float>& in, double inRate, double outRate)
{
    // r is output samples per input sample, and step is the input distance between outputs. c caps
    // the cutoff at 0.5, so 48000 → 44100 gives 0.5 × 0.91875 ≈ 0.459, while upsampling keeps 0.5.
    const double r = outRate / inRate;
    const double step = 1.0 / r;
    const double c = std::min (0.5 * r, 0.5);
    // Dividing by I0(8) scales the window to 1 at w = 0.
    const double K = besselI0 (8.0);
    const int64_t n = (int64_t) in.size();
    std::vector<float> out ((size_t) std::floor ((double) n * outRate / inRate));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double p = (double) i * step;
        const int64_t b = (int64_t) std::floor (p);
        double sum = 0.0, weight = 0.0;
        // Because p − b lies in [0, 1), this range covers every j with |p − j| ≤ 24. The tap at j
        // = b − 24 passes the check below only when p lands exactly on b.
        for (int64_t j = b - 24; j <= b + 24; ++j)
        {
            // Taps beyond either end are dropped. Dividing by the summed weight afterwards keeps a
            // constant input exact near the ends.
            if (j < 0 || j >= n)
                continue;
            const double w = p - (double) j;
            if (std::abs (w) > 24.0)
                continue;
            // A fixed value replaces the division when w is near zero, so there is no division by
            // zero.
            const double s = std::abs (w) < 1e-9 ? 1.88 * c : std::sin (c * 5.9061941887488105 * w) * 0.3183098861837907 / w;
            // The max with 0 keeps the square root from seeing a negative argument.
            const double k = besselI0 (8.0 * std::sqrt (std::max (1.0 - w * w * 0.001736111111111111, 0.0))) / K;
            sum += in[(size_t) j] * s * k;
            weight += s * k;
        }
        // If the weights sum to almost nothing, the raw sum is kept rather than divided.
        out[i] = (float) (weight > 1e-9 ? sum / weight : sum);
    }
    return out;
}

using testsupport::noise;
using testsupport::sine;
} // namespace

TEST (Resampler, BesselSeries)
{
    EXPECT_EQ (besselI0 (0.0), 1.0);
    EXPECT_NEAR (besselI0 (1.0), 1.2660658777520082, 1e-15);
    EXPECT_NEAR (besselI0 (8.0), 427.56411572180478, 1e-10);
}

TEST (Resampler, OutputLengths)
{
    struct Case { size_t n; double inRate, outRate; size_t expected; };
    // Lengths are floor(n × outRate / inRate). For example, 1000 × 48000 / 44100 ≈ 1088.4 gives
    // 1088, 3 × 44100 / 96000 ≈ 1.38 gives 1, and one sample at 48000 → 44100 gives 0.92, which is
    // an empty output.
    const Case cases[] = {
        { 48000, 48000.0, 44100.0, 44100 },
        { 1000, 44100.0, 48000.0, 1088 },
        { 1, 22050.0, 44100.0, 2 },
        { 7, 44100.0, 22050.0, 3 },
        { 3, 96000.0, 44100.0, 1 },
        { 1, 48000.0, 44100.0, 0 },
        { 500, 44100.0, 44100.5, 500 },
    };
    for (const auto& c : cases)
    {
        // out starts non-empty, so each case also checks that resample replaces its contents
        // rather than appending.
        std::vector<float> out { 9.0f };
        resample (std::vector<float> (c.n, 0.25f), c.inRate, out, c.outRate);
        EXPECT_EQ (out.size(), c.expected) << c.n << " samples " << c.inRate << " -> " << c.outRate;
    }

    std::vector<float> out { 1.0f, 2.0f };
    resample ({}, 48000.0, out, 44100.0);
    EXPECT_TRUE (out.empty());

    // Rates within 1e-6 copy the input unchanged.
    const auto x = noise (300, 7);
    resample (x, 44100.0, out, 44100.0000001);
    EXPECT_EQ (out, x);
}

TEST (Resampler, ConstantSignalIsExactEverywhere)
{
    const double ratios[][2] = { { 48000, 44100 }, { 44100, 48000 }, { 22050, 44100 }, { 44100, 96000 },
                                 { 96000, 44100 }, { 44100, 44100.5 }, { 8000, 44100 } };
    for (const auto& r : ratios)
    {
        std::vector<float> out;
        // Exact equality on a constant input needs each output normalised by its own weights, as
        // the reference does.
        resample (std::vector<float> (2000, 0.5f), r[0], out, r[1]);
        ASSERT_FALSE (out.empty());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.5f) << r[0] << " -> " << r[1] << " at " << i << " of " << out.size();
    }

    // One sample doubled keeps its value in both outputs.
    std::vector<float> out;
    // With one input sample, every output has that sample as its only tap, so normalisation
    // returns −0.75.
    resample ({ -0.75f }, 22050.0, out, 44100.0);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0], -0.75f);
    EXPECT_EQ (out[1], -0.75f);
}

// The tabulated kernels must give what the formula gives, including at the positions that land exactly
// on an input sample (where a tap 24 samples away still counts) and within 24 samples of either end.
TEST (Resampler, MatchesTheFormulaSampleForSample)
{
    const double ratios[][2] = { { 48000, 44100 }, { 44100, 48000 }, { 44100, 96000 }, { 96000, 44100 },
                                 { 44100, 22050 }, { 8000, 44100 }, { 44100, 44100.5 }, { 32000, 44100 } };
    const auto x = noise (3000, 12345);
    for (const auto& r : ratios)
    {
        std::vector<float> fast;
        resample (x, r[0], fast, r[1]);
        const auto slow = resampleByFormula (x, r[0], r[1]);
        ASSERT_EQ (fast.size(), slow.size());
        double worst = 0.0;
        size_t at = 0;
        // Records the largest difference and where it occurs, for the failure message.
        for (size_t i = 0; i < fast.size(); ++i)
            if (std::abs ((double) fast[i] - slow[i]) > worst)
            {
                worst = std::abs ((double) fast[i] - slow[i]);
                at = i;
            }
        EXPECT_LE (worst, 1e-6) << r[0] << " -> " << r[1] << " worst at " << at;
    }
}

TEST (Resampler, PassBandKeepsAmplitudeAndPhaseStopBandIsRemoved)
{
    struct Case { double inRate, outRate, hz; };
    const Case cases[] = {
        { 48000.0, 44100.0, 1000.0 },
        { 48000.0, 44100.0, 15000.0 },
        { 44100.0, 48000.0, 440.0 },
        { 44100.0, 96000.0, 12000.0 },
        { 22050.0, 44100.0, 3000.0 },
    };
    for (const auto& c : cases)
    {
        const double phase = 0.3;
        std::vector<float> x (8000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) (0.8 * std::sin (2.0 * M_PI * c.hz * (double) i / c.inRate + phase));
        std::vector<float> out;
        resample (x, c.inRate, out, c.outRate);
        double worst = 0.0;
        // The first and last 100 outputs are skipped, because there the kernel's taps fall outside
        // the input.
        for (size_t i = 100; i + 100 < out.size(); ++i)
        {
            // The expected sine uses output time i / outRate and the same phase, so any delay
            // added by resampling counts as error.
            const double expected = 0.8 * std::sin (2.0 * M_PI * c.hz * (double) i / c.outRate + phase);
            worst = std::max (worst, std::abs (out[i] - expected));
        }
        EXPECT_LT (worst, 5e-4) << c.hz << " Hz, " << c.inRate << " -> " << c.outRate;
    }

    // A tone above the new Nyquist frequency does not fold back into the output.
    std::vector<float> out;
    // 23000 Hz lies above 22050 Hz, which is half the 44100 output rate.
    resample (sine (8000, 23000.0, 1.0, 48000.0), 48000.0, out, 44100.0);
    float loudest = 0.0f;
    for (size_t i = 100; i + 100 < out.size(); ++i)
        loudest = std::max (loudest, std::abs (out[i]));
    EXPECT_LT (loudest, 0.01f);
}

TEST (Resampler, SameVectorAndBadRates)
{
    const auto x = noise (1200, 99);
    std::vector<float> expected;
    resample (x, 48000.0, expected, 44100.0);
    auto inPlace = x;
    // Using one vector as both input and output must give what separate vectors give.
    resample (inPlace, 48000.0, inPlace, 44100.0);
    EXPECT_EQ (inPlace, expected);

    std::vector<float> out;
    for (double bad : { 0.0, -44100.0, std::nan (""), (double) INFINITY })
    {
        EXPECT_THROW (resample (x, bad, out, 44100.0), std::invalid_argument) << bad;
        EXPECT_THROW (resample (x, 44100.0, out, bad), std::invalid_argument) << bad;
    }
    // A rate read from a broken file must not ask for an output of billions of samples.
    EXPECT_THROW (resample (x, 0.001, out, 44100.0), std::invalid_argument);
}
