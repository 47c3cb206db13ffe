#include "engine/match/MatchLoss.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>
#include "Signals.h"

namespace
{
using qmx::AnalyserBank;

constexpr int length = 99840;

// A decaying two-partial tone over a little noise: energy in every mel band, a moving envelope.
std::vector<float> richSignal (int count, float level = 0.5f, double decay = 1.5)
{
    std::vector<float> x ((size_t) count);
    uint32_t state = 0x1234567u;
    for (int i = 0; i < count; ++i)
    {
        const double t = i / 44100.0;
        const double noise = (double) (int32_t) testsupport::xorshift32 (state) * 0x1p-31;
        const double tone = std::sin (2.0 * M_PI * 220.0 * t) + 0.5 * std::sin (2.0 * M_PI * 1330.0 * t);
        x[(size_t) i] = (float) (level * std::exp (-decay * t) * (0.7 * tone + 0.3 * noise));
    }
    return x;
}

using testsupport::scaled;

TEST (MatchLoss, IdenticalCandidateScoresExactlyZero)
{
    const auto reference = richSignal (length);
    AnalyserBank bank ({ 2048, 512 }, 0.1f);
    bank.setReference (reference.data(), length);
    EXPECT_EQ (bank.resolutions[0].frames, 96);
    EXPECT_EQ (bank.resolutions[1].frames, 389);
    EXPECT_EQ (bank.refEnvelope.size(), 779u);
    EXPECT_EQ (bank.loss (reference.data(), length), 0.0f);

    // Twice, so that the work buffers carry nothing over.
    const auto other = richSignal (length, 0.2f);
    EXPECT_GT (bank.loss (other.data(), length), 0.0f);
    EXPECT_EQ (bank.loss (reference.data(), length), 0.0f);

    // A truncated copy: only the common frames count.
    EXPECT_EQ (bank.loss (reference.data(), 30000), 0.0f);
}

// A tail in the denormal range changes nothing (the loss reads it as silence, so its transforms never
// run on denormal numbers), and the thread's flush and rounding modes are the same afterwards.
TEST (MatchLoss, DenormalTailReadsAsSilence)
{
    auto reference = richSignal (length);
    auto withTail = reference;
    for (int i = 60000; i < length; ++i)
    {
        reference[(size_t) i] = 0.0f;
        withTail[(size_t) i] = (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e-39f * (float) (1 + i % 7);
    }
    constexpr unsigned int modeBits = 0xe040u; // flush to zero, rounding, denormals are zero
    const unsigned int modeBefore = _mm_getcsr() & modeBits;
    AnalyserBank bank ({ 2048, 512 }, 0.1f);
    bank.setReference (reference.data(), length);
    EXPECT_EQ (bank.loss (withTail.data(), length), 0.0f);
    EXPECT_EQ (_mm_getcsr() & modeBits, modeBefore);
}

// Without resolutions only the envelope term is left: 3 x the dB excess when louder, 1 x when quieter.
TEST (MatchLoss, EnvelopeTermInIsolation)
{
    const auto reference = richSignal (length);
    AnalyserBank bank ({}, 0.1f);
    bank.setReference (reference.data(), length);

    const float up = std::pow (10.0f, 6.0f / 20.0f);
    const auto louder = scaled (reference, up);
    const auto quieter = scaled (reference, 1.0f / up);
    EXPECT_NEAR (bank.loss (louder.data(), length), 1.8f, 1e-4f);
    EXPECT_NEAR (bank.loss (quieter.data(), length), 0.6f, 1e-4f);
    EXPECT_EQ (bank.loss (reference.data(), length), 0.0f);

    // The same excess on top of the spectral terms in a full bank, with a candidate shorter than the
    // smallest FFT (no spectral term at all) but two envelope frames.
    AnalyserBank full ({ 2048, 512 }, 0.1f);
    full.setReference (reference.data(), length);
    EXPECT_NEAR (full.loss (louder.data(), 400), 1.8f, 1e-4f);
    EXPECT_EQ (full.loss (louder.data(), 255), 0.0f); // shorter than one envelope frame
}

// A copy of a steady sound at half the level: spectral convergence 0.5 per resolution and a log-mel
// mean of about ln 2 (a little less where a band is near the 0.0001 floor).
TEST (MatchLoss, HalfLevelCopyGivesKnownTerms)
{
    const auto reference = richSignal (length, 0.9f, 0.0);
    const auto half = scaled (reference, 0.5f);
    AnalyserBank bank ({ 512 }, 0.0f);
    bank.setReference (reference.data(), length);
    EXPECT_NEAR (bank.loss (half.data(), length), 0.5f + std::log (2.0f), 0.01f);

    AnalyserBank two ({ 2048, 512 }, 0.0f);
    two.setReference (reference.data(), length);
    EXPECT_NEAR (two.loss (half.data(), length), 2.0f * (0.5f + std::log (2.0f)), 0.02f);
}

TEST (MatchLoss, SilentReference)
{
    const std::vector<float> silence ((size_t) length, 0.0f);
    AnalyserBank bank ({ 2048, 512 }, 0.1f);
    EXPECT_EQ (bank.resolutions[0].refNorm, 1.0f);
    EXPECT_THROW (AnalyserBank ({ 2048, 1000 }, 0.1f), std::invalid_argument);
    bank.setReference (silence.data(), length);
    EXPECT_EQ (bank.resolutions[0].refNorm, 1.0e-9f);
    EXPECT_EQ (bank.resolutions[1].refNorm, 1.0e-9f);
    EXPECT_EQ (bank.loss (silence.data(), length), 0.0f); // empty bands compare as |ln 1| = 0
    const auto sound = richSignal (length);
    EXPECT_GT (bank.loss (sound.data(), length), 1.0e6f);
}

TEST (MatchLoss, RmsEnvelopeDb)
{
    std::vector<float> out { 1.0f, 2.0f };
    const std::vector<float> half (1000, 0.5f);
    qmx::rmsEnvelopeDb (half.data(), 1000, 128, 256, out);
    ASSERT_EQ (out.size(), 6u); // (1000 - 256) / 128 + 1
    for (float v : out)
        EXPECT_NEAR (v, -6.0206f, 1e-4f);

    const std::vector<float> silence (300, 0.0f);
    qmx::rmsEnvelopeDb (silence.data(), 300, 128, 256, out);
    EXPECT_EQ (out, std::vector<float> { -90.0f });
    qmx::rmsEnvelopeDb (silence.data(), 255, 128, 256, out);
    EXPECT_TRUE (out.empty());
}

TEST (SpectralDistance, SilentAndBrokenCandidatesScoreOneMillion)
{
    const auto reference = richSignal (length);
    std::vector<float> silent ((size_t) length, 0.0f);
    EXPECT_EQ (qmx::spectralDistance (reference.data(), reference.data(), silent.data(), silent.data(), length), 1000000.0f);

    // Below the 1e-7 threshold is silence too; a single NaN or infinity anywhere makes the render broken.
    silent[500] = 9.0e-8f;
    EXPECT_EQ (qmx::spectralDistance (reference.data(), reference.data(), silent.data(), silent.data(), length), 1000000.0f);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        auto left = reference;
        left[70000] = bad;
        EXPECT_EQ (qmx::spectralDistance (reference.data(), reference.data(), left.data(), reference.data(), length), 1000000.0f);
        EXPECT_EQ (qmx::spectralDistance (reference.data(), reference.data(), reference.data(), left.data(), length), 1000000.0f);
    }

    const auto copy = scaled (reference, 0.891251f / testsupport::peakOf (reference));
    EXPECT_EQ (qmx::spectralDistance (copy.data(), copy.data(), reference.data(), reference.data(), length), 0.0f);
    EXPECT_GT (qmx::spectralDistance (copy.data(), copy.data(), reference.data(), silent.data(), length), 0.0f);
}

TEST (MatchLoss, StereoPeakCountsNonFiniteSamples)
{
    std::vector<float> l { 0.1f, -0.4f, 0.2f }, r { 0.0f, 0.3f, -0.25f };
    EXPECT_EQ (qmx::stereoPeak (l.data(), r.data(), 3), 0.4f);
    r[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isinf (qmx::stereoPeak (l.data(), r.data(), 3)));
    EXPECT_EQ (qmx::stereoPeak (l.data(), r.data(), 0), 0.0f);
}

TEST (NormalisedCorrelation, RangesAndSilence)
{
    const std::vector<float> a { 1.0f, 2.0f, -1.0f, 0.5f };
    const std::vector<float> negated { -1.0f, -2.0f, 1.0f, -0.5f };
    const std::vector<float> zeros (4, 0.0f);
    struct Case
    {
        const std::vector<float>* x;
        const std::vector<float>* y;
        int start, end;
        float expected;
    };
    const Case cases[] = {
        { &a, &a, 0, 4, 1.0f },
        { &a, &negated, 0, 4, -1.0f },
        { &a, &a, 2, 2, 1.0f },   // empty range
        { &a, &a, 3, 1, 1.0f },   // reversed range
        { &zeros, &zeros, 0, 4, 1.0f },
        { &a, &zeros, 0, 4, 1.0f },
        { &a, &negated, -3, 4, -1.0f }, // starts at 0
        { &a, &negated, 0, 100, -1.0f }, // ends with the signals
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (qmx::normalisedCorrelation (*c.x, *c.y, c.start, c.end), c.expected) << c.start << " " << c.end;

    // The shorter signal bounds the range, whichever side it is on (values left beyond its size
    // in its storage must not be read).
    std::vector<float> shortB { 1.0f, 2.0f, 5.0f, -7.0f };
    shortB.resize (2);
    EXPECT_FLOAT_EQ (qmx::normalisedCorrelation (a, shortB, 0, 4), 1.0f);
    EXPECT_FLOAT_EQ (qmx::normalisedCorrelation (shortB, a, 0, 4), 1.0f);
}
} // namespace
