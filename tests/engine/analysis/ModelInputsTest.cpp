#include "engine/analysis/MelAnalyser.h"
#include "engine/analysis/ModelInputs.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>
#include "Signals.h"

using namespace qmx;

namespace
{
constexpr int32_t windowLength = 99840;

// Every field set to something no analysis produces, to show that the call fills all of them.
ModelInputs spoiltInputs()
{
    ModelInputs in;
    std::fill (in.mel.begin(), in.mel.end(), -3.0f);
    in.rms.fill (-3.0f);
    in.pitchCond = in.pitchConfidence = in.stereoSpread = in.f0Hz = -3.0f;
    in.midiNote = -3;
    in.weakPitch = true;
    return in;
}

using testsupport::scaled;
using testsupport::sine;

// Noise in [-0.5, 0.5) computed in float: it differs from the shared noise (computed in double) in
// the last bits, and these tests keep the inputs they were written with.
std::vector<float> noise (uint32_t seed, int32_t count)
{
    std::vector<float> x (static_cast<size_t> (count));
    for (auto& v : x)
        v = float (testsupport::xorshift32 (seed)) / 4294967296.0f - 0.5f;
    return x;
}

MelAnalyser& analyser()
{
    static MelAnalyser shared;
    return shared;
}
} // namespace

TEST (ModelInputs, SilenceAndCancellingChannelsGiveAnEmptyPictureAndNoPitch)
{
    const std::vector<float> zero (windowLength, 0.0f);
    const std::vector<float> tone = scaled (sine (windowLength, 440.0), 0.5f);
    std::vector<float> inverted (tone);
    for (auto& v : inverted)
        v = -v;

    struct Case { const char* what; const std::vector<float>& left; const std::vector<float>& right; float spread; };
    const Case cases[] = {
        { "silence", zero, zero, 0.0f },
        { "opposite channels", tone, inverted, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ModelInputs in = spoiltInputs();
        computeModelInputs (analyser(), c.left.data(), c.right.data(), windowLength, in);
        for (float v : in.mel)
            ASSERT_EQ (v, 0.0f);
        for (float v : in.rms)
            ASSERT_EQ (v, 0.0f);
        EXPECT_EQ (in.f0Hz, 0.0f);
        EXPECT_EQ (in.pitchCond, 0.0f);
        EXPECT_EQ (in.pitchConfidence, 0.0f);
        EXPECT_EQ (in.midiNote, 60);
        EXPECT_FALSE (in.weakPitch);
        EXPECT_FLOAT_EQ (in.stereoSpread, c.spread);
    }
}

TEST (ModelInputs, PictureIsThatOfTheMonoMix)
{
    const std::vector<float> left = scaled (sine (windowLength, 330.0), 0.6f);
    const std::vector<float> right = noise (7, windowLength);
    ModelInputs in = spoiltInputs();
    computeModelInputs (analyser(), left.data(), right.data(), windowLength, in);

    std::vector<float> mono (windowLength);
    for (int32_t i = 0; i < windowLength; ++i)
        mono[size_t (i)] = (left[size_t (i)] + right[size_t (i)]) * 0.5f;
    std::vector<float> expected (melPictureSize);
    analyser().logMelFrames (mono.data(), windowLength, expected);
    EXPECT_EQ (in.mel, expected);

    // A sine against noise is nearly unrelated; identical channels are not spread at all.
    EXPECT_NEAR (in.stereoSpread, 0.5f, 0.02f);
    computeModelInputs (analyser(), left.data(), left.data(), windowLength, in);
    EXPECT_EQ (in.stereoSpread, 0.0f);
}

TEST (ModelInputs, FrameLevelsSpanEightyDecibelsOverTheSamplesPresent)
{
    struct Case { float rms; float level; };
    const Case cases[] = { { 1.0f, 1.0f }, { 0.1f, 0.75f }, { 0.01f, 0.5f }, { 0.0001f, 0.0f }, { 0.00001f, 0.0f } };
    for (const auto& c : cases)
    {
        // Alternating signs give exactly this RMS over any stretch of even length. The window ends
        // 420 samples into frame 190 and before frame 191 starts.
        const int32_t count = 190 * 512 + 420;
        std::vector<float> x (static_cast<size_t> (count));
        for (int32_t i = 0; i < count; ++i)
            x[size_t (i)] = (i % 2 == 0) ? c.rms : -c.rms;
        ModelInputs in = spoiltInputs();
        computeModelInputs (analyser(), x.data(), x.data(), count, in);
        for (int t = 0; t <= 190; ++t)
            ASSERT_NEAR (in.rms[size_t (t)], c.level, 1e-5f) << "rms " << c.rms << " frame " << t;
        EXPECT_EQ (in.rms[191], 0.0f);
    }
}

TEST (ModelInputs, PitchGivesNoteConditionAndWeakFlag)
{
    const std::vector<float> a4 = scaled (sine (windowLength, 440.0), 0.5f);
    ModelInputs in = spoiltInputs();
    computeModelInputs (analyser(), a4.data(), a4.data(), windowLength, in);
    EXPECT_NEAR (in.f0Hz, 440.0f, 1.0f);
    EXPECT_EQ (in.midiNote, 69);
    EXPECT_NEAR (in.pitchCond, 0.0f, 0.004f);
    EXPECT_EQ (in.pitchCond, std::log2 (in.f0Hz * 0.0022727272f));
    EXPECT_GT (in.pitchConfidence, 0.45f);
    EXPECT_FALSE (in.weakPitch);

    // Noise has some best period, but no confidence in it.
    const std::vector<float> hiss = noise (99, windowLength);
    computeModelInputs (analyser(), hiss.data(), hiss.data(), windowLength, in);
    ASSERT_GT (in.f0Hz, 0.0f);
    EXPECT_LT (in.pitchConfidence, 0.45f);
    EXPECT_TRUE (in.weakPitch);
}
