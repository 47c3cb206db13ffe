#include "engine/match/Dressing.h"

#include "engine/match/Matcher.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/dsp/ExactlyEqual.h"
#include "engine/synth/SynthVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include "Signals.h"

using namespace qmx;

namespace
{
constexpr int windowLength = 99840;
constexpr int blockLength = 256;
constexpr double blockSeconds = 256.0 / 44100.0;
constexpr int testNote = 60;

void setValue (Patch& p, int index, float value)
{
    p.continuous[(size_t) index] = continuousParams[(size_t) index].toNormalised (value);
}

// A short plucked note: everything after its first 0.3 s that a source adds stands out as excess.
Patch pluckPatch()
{
    Patch p;
    setValue (p, cp::amp_a, 0.0005f);
    setValue (p, cp::amp_d, 0.08f);
    p.continuous[cp::amp_s] = 0.0f;
    setValue (p, cp::amp_r, 0.08f);
    return p;
}

// A held note at a steady level.
Patch heldPatch()
{
    return Patch();
}

// A held note of seven detuned voices spread across the stereo field: wide, and its image moves.
Patch widePatch()
{
    Patch p;
    p[DParam::oscA_uni_voices] = 3;
    setValue (p, cp::oscA_uni_detune, 30.0f);
    setValue (p, cp::oscA_uni_spread, 100.0f);
    return p;
}

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
};

// The render the dressing makes of the patch, at the same -1 dB peak.
Stereo dryRender (const Patch& patch, int releaseAt)
{
    Stereo out { std::vector<float> ((size_t) windowLength), std::vector<float> ((size_t) windowLength) };
    SynthVoice voice;
    voice.prepare (44100.0);
    voice.render (patch, testNote, out.left.data(), out.right.data(), windowLength, releaseAt, 44100.0);
    const float gain = 0.891251f / testsupport::peakOf (out.left, out.right);
    for (int i = 0; i < windowLength; ++i)
    {
        out.left[(size_t) i] *= gain;
        out.right[(size_t) i] *= gain;
    }
    return out;
}

SourceAnalysis analysisOf (const Stereo& source, int releaseAt)
{
    SourceAnalysis a;
    a.left = source.left;
    a.right = source.right;
    a.releaseAt = releaseAt;
    a.sustained = releaseAt < 0;
    return a;
}

MatchResult resultOf (const Patch& patch)
{
    MatchResult r;
    r.patch = patch;
    r.midiNote = testNote;
    return r;
}

struct Noise
{
    uint32_t state = 0x2545f491u;
    float next()
    {
        return (float) ((double) (int32_t) testsupport::xorshift32 (state) * 0x1p-31);
    }
};

// Everything but the routes at its default, no findings.
void expectNoEffects (const Dressing& d)
{
    const Dressing none;
    EXPECT_FALSE (d.room);
    EXPECT_FALSE (d.delay);
    EXPECT_FALSE (d.width);
    EXPECT_EQ (d.rt60, 0.0f);
    EXPECT_EQ (d.chorusMix, none.chorusMix);
    EXPECT_EQ (d.chorusRate, none.chorusRate);
    EXPECT_EQ (d.chorusDepth, none.chorusDepth);
    EXPECT_EQ (d.delayMix, none.delayMix);
    EXPECT_EQ (d.delayTime, none.delayTime);
    EXPECT_EQ (d.delayFeedback, none.delayFeedback);
    EXPECT_EQ (d.reverbMix, none.reverbMix);
    EXPECT_EQ (d.reverbSize, none.reverbSize);
    EXPECT_EQ (d.reverbDamp, none.reverbDamp);
}

TEST (Dressing, DefaultsAreTheProposedNeutralSettings)
{
    const Dressing d;
    EXPECT_EQ (d.chorusMix, 0.0f);
    EXPECT_EQ (d.chorusRate, 0.3f);
    EXPECT_EQ (d.chorusDepth, 0.35f);
    EXPECT_EQ (d.delayMix, 0.0f);
    EXPECT_EQ (d.delayTime, 0.35f);
    EXPECT_EQ (d.delayFeedback, 0.35f);
    EXPECT_EQ (d.reverbMix, 0.0f);
    EXPECT_EQ (d.reverbSize, 0.6f);
    EXPECT_EQ (d.reverbDamp, 0.4f);
    EXPECT_EQ (d.modulation, ModTable {});
}

TEST (Dressing, BlockRmsEnvelopeCountsWholeBlocksOfTheMid)
{
    // 99840 samples are 390 blocks; a partial block at the end is dropped; the shorter channel decides.
    struct Case
    {
        size_t left, right, blocks;
    };
    for (const Case c : { Case { 99840, 99840, 390 }, Case { 1000, 1000, 3 }, Case { 768, 5000, 3 }, Case { 255, 255, 0 }, Case { 0, 512, 0 } })
        EXPECT_EQ (blockRmsEnvelope (std::vector<float> (c.left, 0.25f), std::vector<float> (c.right, 0.25f)).size(), c.blocks)
            << c.left << " / " << c.right;

    // Values: the RMS of (l + r) / 2 per block; opposite channels cancel.
    std::vector<float> left (3 * blockLength), right (3 * blockLength);
    for (int i = 0; i < blockLength; ++i)
    {
        left[(size_t) i] = 0.5f; // block 0: mid 0.5
        right[(size_t) i] = 0.5f;
        left[(size_t) (blockLength + i)] = 0.8f; // block 1: mid 0
        right[(size_t) (blockLength + i)] = -0.8f;
        left[(size_t) (2 * blockLength + i)] = (i % 2 == 0) ? 1.0f : -1.0f; // block 2: mid +-0.5 -> RMS 0.5
        right[(size_t) (2 * blockLength + i)] = 0.0f;
    }
    const auto env = blockRmsEnvelope (left, right);
    ASSERT_EQ (env.size(), 3u);
    EXPECT_FLOAT_EQ (env[0], 0.5f);
    EXPECT_EQ (env[1], 0.0f);
    EXPECT_FLOAT_EQ (env[2], 0.5f);
}

std::vector<float> exponentialEnvelope (size_t blocks, double rt60, double level = 0.5)
{
    std::vector<float> env (blocks);
    for (size_t k = 0; k < blocks; ++k)
        env[k] = (float) (level * std::pow (10.0, -3.0 * (double) k * blockSeconds / rt60));
    return env;
}

TEST (Dressing, FitDecayReadsTheSixtyDecibelTimeOfAnExponential)
{
    for (const double rt60 : { 0.4, 2.0, 5.0 })
    {
        float quality = -1.0f;
        const float d = fitDecay (exponentialEnvelope (390, rt60), 51, quality);
        EXPECT_NEAR (d, rt60, rt60 * 1e-4) << rt60;
        EXPECT_NEAR (quality, 1.0f, 1e-5f) << rt60;
    }

    // A rise before the first block is not part of the fit.
    auto env = exponentialEnvelope (390, 1.5);
    for (size_t k = 0; k < 51; ++k)
        env[k] = 0.001f * (float) k;
    float quality = 0.0f;
    EXPECT_NEAR (fitDecay (env, 51, quality), 1.5f, 1.5e-4f);
    EXPECT_NEAR (quality, 1.0f, 1e-5f);

    // A fast decay falls below -70 dB: only the points above it count, so the fit stays exact.
    EXPECT_NEAR (fitDecay (exponentialEnvelope (390, 0.3), 0, quality), 0.3f, 3e-5f);
    EXPECT_NEAR (quality, 1.0f, 1e-5f);

    // A noisy decay still fits, with a quality below 1.
    env = exponentialEnvelope (390, 2.0);
    Noise noise;
    for (auto& v : env)
        v *= 1.0f + 0.3f * noise.next();
    const float noisy = fitDecay (env, 0, quality);
    EXPECT_NEAR (noisy, 2.0f, 0.1f);
    EXPECT_GT (quality, 0.8f);
    EXPECT_LT (quality, 1.0f);
}

TEST (Dressing, FitDecayFindsNoDecayWhereThereIsNone)
{
    struct Case
    {
        const char* what;
        std::vector<float> env;
        int first;
    };
    std::vector<float> holds (390, 0.3f);
    std::vector<float> rising (390);
    for (size_t k = 0; k < rising.size(); ++k)
        rising[k] = 0.001f + 0.001f * (float) k;
    std::vector<float> spike (390, 0.0f); // one point within 70 dB of the top
    spike[100] = 0.5f;
    std::vector<float> infinite = exponentialEnvelope (390, 1.0);
    infinite[200] = INFINITY;

    const Case cases[] = {
        { "decaying below 0.00001", exponentialEnvelope (390, 1.0, 0.0000099), 0 },
        { "empty", {}, 0 },
        { "holds its level", holds, 0 },
        { "rises", rising, 0 },
        { "slower than 4 dB/s", exponentialEnvelope (390, 16.0), 0 },
        { "seven points", exponentialEnvelope (7, 1.0), 0 },
        { "first block past the end", exponentialEnvelope (390, 1.0), 390 },
        { "seven points after the first block", exponentialEnvelope (390, 5.0), 383 },
        { "one point above the floor", spike, 0 },
        { "an infinite value", infinite, 0 },
    };
    for (const auto& c : cases)
    {
        float quality = -1.0f;
        EXPECT_EQ (fitDecay (c.env, c.first, quality), 0.0f) << c.what;
        EXPECT_EQ (quality, 0.0f) << c.what;
    }

    // Eight points are enough.
    float quality = 0.0f;
    EXPECT_NEAR (fitDecay (exponentialEnvelope (390, 5.0), 382, quality), 5.0f, 5e-3f);
}

TEST (Dressing, DecorrelationCurveWindows)
{
    std::vector<float> left (windowLength), right (windowLength), opposite (windowLength);
    Noise noise;
    for (int i = 0; i < windowLength; ++i)
    {
        left[(size_t) i] = noise.next();
        // Correlated in the first half, independent in the second.
        right[(size_t) i] = i < windowLength / 2 ? left[(size_t) i] : noise.next();
        opposite[(size_t) i] = -left[(size_t) i];
    }

    // The dressing's curve: windows of 1411 ending at 8026, 8555, ... 99840 at most: 174 points.
    const auto same = decorrelationCurve (left, left, 6615, 99840, 1411, 529);
    ASSERT_EQ (same.size(), 174u);
    for (float v : same)
        EXPECT_NEAR (v, 0.0f, 1e-6f);
    for (float v : decorrelationCurve (left, opposite, 6615, 99840, 1411, 529))
        EXPECT_NEAR (v, 2.0f, 1e-6f);

    // The last window ends exactly at end when the steps land there.
    EXPECT_EQ (decorrelationCurve (left, right, 0, 1000, 100, 100).size(), 10u);
    EXPECT_EQ (decorrelationCurve (left, right, 0, 99, 100, 100).size(), 0u);
    EXPECT_EQ (decorrelationCurve (left, right, 0, 1000, 100, 0).size(), 0u); // a step that never advances

    const auto mixed = decorrelationCurve (left, right, 0, windowLength, 1000, 1000);
    ASSERT_EQ (mixed.size(), 99u);
    EXPECT_NEAR (mixed[10], 0.0f, 1e-6f);
    EXPECT_NEAR (mixed[90], 1.0f, 0.1f);

    // Silent windows count as fully correlated.
    const std::vector<float> silence (4000, 0.0f);
    for (float v : decorrelationCurve (silence, silence, 0, 4000, 1000, 500))
        EXPECT_EQ (v, 0.0f);
}

std::vector<float> periodicCurve (size_t points, double rate, double hz, double depth = 1.0)
{
    std::vector<float> curve (points);
    for (size_t j = 0; j < points; ++j)
        curve[j] = (float) (0.4 + 0.2 * depth * std::sin (2.0 * M_PI * hz * (double) j / rate));
    return curve;
}

TEST (Dressing, FindModulationPeriodOfAPeriodicCurve)
{
    constexpr float rate = 83.36484f;
    // A sine at 3 Hz: period 27.8 points, found at lag 28.
    float found = 0.0f;
    const float strength = findModulationPeriod (periodicCurve (174, rate, 3.0), rate, found);
    EXPECT_NEAR (found, rate / 28.0f, 1e-5f);
    EXPECT_GT (strength, 0.5f);

    // Other rates within 1 to 8 Hz come out at the lag nearest the period.
    for (const double hz : { 1.2, 2.0, 5.0, 7.5 })
    {
        found = 0.0f;
        EXPECT_GT (findModulationPeriod (periodicCurve (174, rate, hz), rate, found), 0.12f) << hz;
        EXPECT_NEAR (found, hz, hz * hz / rate) << hz;
    }

    // Strength and rate are independent of the curve's level and scale.
    float scaledRate = 0.0f;
    EXPECT_NEAR (findModulationPeriod (periodicCurve (174, rate, 3.0, 0.01), rate, scaledRate), strength, 1e-3f);
    EXPECT_EQ (scaledRate, rate / 28.0f);
}

TEST (Dressing, FindModulationPeriodFindsNothingWithoutAPeriod)
{
    constexpr float rate = 83.36484f;
    std::vector<float> noiseCurve (174);
    Noise noise;
    for (auto& v : noiseCurve)
        v = 0.3f + 0.1f * noise.next();
    std::vector<float> ramp (174);
    for (size_t j = 0; j < ramp.size(); ++j)
        ramp[j] = 0.002f * (float) j;

    struct Case
    {
        const char* what;
        std::vector<float> curve;
        float rate;
    };
    const Case cases[] = {
        { "39 points", periodicCurve (39, rate, 6.0), rate },
        { "flat", std::vector<float> (174, 0.5f), rate },
        { "a ramp", ramp, rate },
        { "no rate", periodicCurve (174, rate, 3.0), 0.0f },
        { "a non-finite rate", periodicCurve (174, rate, 3.0), NAN },
    };
    for (const auto& c : cases)
    {
        float found = -1.0f;
        EXPECT_EQ (findModulationPeriod (c.curve, c.rate, found), 0.0f) << c.what;
        EXPECT_EQ (found, 0.0f) << c.what;
    }

    // Noise, and a movement slower than the longest lag, stay below the width rule's 0.12.
    float found = -1.0f;
    EXPECT_LT (findModulationPeriod (noiseCurve, rate, found), 0.12f);
    EXPECT_LT (findModulationPeriod (periodicCurve (174, rate, 0.5), rate, found), 0.12f);

    // 40 points are enough.
    EXPECT_GT (findModulationPeriod (periodicCurve (40, rate, 6.0), rate, found), 0.0f);
    EXPECT_NEAR (found, 6.0f, 0.5f);
}

// Slot 5 depends on the patch; everything else in the table is fixed.
void expectRoutes (const ModTable& table, int slot5Dest, float slot5Amount)
{
    struct Route
    {
        ModSource source;
        int dest;
        float amount;
        bool bipolar;
    };
    const Route routes[] = {
        { ModSource::velocity, cp::feg_depth, 0.18f, true },
        { ModSource::modWheel, cp::lfo_to_pitch, 0.3f, false },
        { ModSource::aftertouch, cp::filter_cutoff, 0.2f, false },
        { ModSource::macro1, cp::filter_cutoff, 0.4f, false },
        { ModSource::macro2, cp::lfo_to_table, 0.35f, false },
        { ModSource::macro3, slot5Dest, slot5Amount, false },
        { ModSource::macro4, cp::amp_r, 0.35f, false },
    };
    for (size_t i = 0; i < numModSlots; ++i)
    {
        const ModSlot expected = i < 7 ? ModSlot { (int32_t) routes[i].source, routes[i].dest, routes[i].amount, routes[i].bipolar } : ModSlot {};
        EXPECT_EQ (table.slots[i], expected) << "slot " << i;
    }
    EXPECT_EQ (table.activeCount, 7);
}

TEST (Dressing, TheDryRenderItselfGivesNoFindings)
{
    // Plucked and released, and held wide: the sample is exactly what the patch plays.
    for (const int releaseAt : { 44100, -1 })
    {
        const Patch patch = releaseAt < 0 ? widePatch() : pluckPatch();
        const Dressing d = buildDressing (analysisOf (dryRender (patch, releaseAt), releaseAt), resultOf (patch), testNote);
        expectNoEffects (d);
        expectRoutes (d.modulation, cp::filter_drive, 0.35f);
    }
}

TEST (Dressing, ShortOrSilentSourcesGiveTheDefaultDressing)
{
    const Patch patch = pluckPatch();
    const Dressing none;

    // One sample short.
    Stereo shortSource { std::vector<float> (windowLength - 1, 0.1f), std::vector<float> (windowLength - 1, 0.1f) };
    Dressing d = buildDressing (analysisOf (shortSource, 44100), resultOf (patch), testNote);
    expectNoEffects (d);
    EXPECT_EQ (d.modulation, none.modulation);

    // Silent for the first 34 blocks, loud afterwards.
    Stereo late { std::vector<float> (windowLength, 0.0f), std::vector<float> (windowLength, 0.0f) };
    Noise noise;
    for (int i = 34 * blockLength; i < windowLength; ++i)
        late.left[(size_t) i] = late.right[(size_t) i] = 0.5f * noise.next();
    d = buildDressing (analysisOf (late, 44100), resultOf (patch), testNote);
    expectNoEffects (d);
    EXPECT_EQ (d.modulation, none.modulation);
}

TEST (Dressing, RawWindowIsPreferredOverTheFadedOne)
{
    // The faded window is short (as if cut), the raw one is the full dry render: the raw one is used.
    const Patch patch = pluckPatch();
    const Stereo dry = dryRender (patch, 44100);
    SourceAnalysis a = analysisOf (dry, 44100);
    a.rawLeft = dry.left;
    a.rawRight = dry.right;
    a.left.assign (100, 0.0f);
    a.right.assign (100, 0.0f);
    const Dressing d = buildDressing (a, resultOf (patch), testNote);
    expectNoEffects (d);
    EXPECT_EQ (d.modulation.activeCount, 7);
}

TEST (Dressing, AnEchoOfTheRenderFiresTheEchoRule)
{
    // The dry pluck plus echoes every 52 blocks (0.30186 s), each half as loud as the one before.
    const Patch patch = pluckPatch();
    const Stereo dry = dryRender (patch, 44100);
    constexpr int delaySamples = 52 * blockLength;
    Stereo source = dry;
    float gain = 0.5f;
    for (int echo = 1; echo * delaySamples < windowLength; ++echo, gain *= 0.5f)
    {
        for (int i = echo * delaySamples; i < windowLength; ++i)
        {
            source.left[(size_t) i] += gain * dry.left[(size_t) (i - echo * delaySamples)];
            source.right[(size_t) i] += gain * dry.right[(size_t) (i - echo * delaySamples)];
        }
    }
    const Dressing d = buildDressing (analysisOf (source, 44100), resultOf (patch), testNote);
    ASSERT_TRUE (d.delay);
    EXPECT_NEAR (d.delayTime, 0.2876f, 1e-4f); // (0.30186 - 0.02) / 0.98
    EXPECT_GT (d.delayFeedback, 0.3f);
    EXPECT_LE (d.delayFeedback, 0.8f);
    EXPECT_GE (d.delayMix, 0.08f);
    EXPECT_LE (d.delayMix, 0.55f);
    EXPECT_FALSE (d.width);
    EXPECT_EQ (d.chorusMix, 0.0f);
    expectRoutes (d.modulation, cp::filter_drive, 0.35f);

    // The same echoes in a slowly decaying room: both rules fire, and the room gives way to the echo. The
    // delay mix is 0.9 v here (unclamped), which gives the room's mix before and after.
    Noise noise;
    for (int i = 0; i < windowLength; ++i)
    {
        const float tail = 0.1f * noise.next() * (float) std::pow (10.0, -3.0 * i / 44100.0 / 3.0);
        source.left[(size_t) i] += tail;
        source.right[(size_t) i] += tail;
    }
    const Dressing both = buildDressing (analysisOf (source, 44100), resultOf (patch), testNote);
    ASSERT_TRUE (both.delay);
    ASSERT_TRUE (both.room);
    EXPECT_NEAR (both.delayTime, 0.2876f, 1e-4f);
    EXPECT_NEAR (both.rt60, 3.0f, 0.3f);
    ASSERT_GT (both.delayMix, 0.08f);
    ASSERT_LT (both.delayMix, 0.55f);
    const float v = both.delayMix / 0.9f;
    EXPECT_NEAR (both.reverbMix, 0.6f * std::clamp (1.1f * v, 0.06f, 0.6f), 1e-5f);
}

// The dry pluck plus a noise tail that falls 60 dB in rt60 seconds. With a separate highRt60, the tail is
// a deep rumble (about 35 Hz) dying in rt60 and a hiss (second differences) dying in highRt60.
Stereo roomSource (const Stereo& dry, double rt60, double highRt60, float level)
{
    Stereo source = dry;
    Noise noise;
    float rumble = 0.0f, previous = 0.0f, beforePrevious = 0.0f;
    for (int i = 0; i < windowLength; ++i)
    {
        const double t = i / 44100.0;
        const float white = noise.next();
        const float lowDecay = (float) std::pow (10.0, -3.0 * t / rt60);
        float tail = white * lowDecay;
        if (! qmx::exactlyEqual (highRt60, rt60))
        {
            rumble = 0.005f * white + 0.995f * rumble;
            const float hiss = 0.25f * (white - 2.0f * previous + beforePrevious);
            tail = 0.3f * rumble * lowDecay + hiss * (float) std::pow (10.0, -3.0 * t / highRt60);
        }
        beforePrevious = previous;
        previous = white;
        source.left[(size_t) i] += level * tail;
        source.right[(size_t) i] += level * tail;
    }
    return source;
}

TEST (Dressing, ADecayingTailFiresTheRoomRule)
{
    const Patch patch = pluckPatch();
    const Stereo dry = dryRender (patch, 44100);

    // An even tail: the decay time is found, and highs and lows die together (no damping).
    Dressing d = buildDressing (analysisOf (roomSource (dry, 1.2, 1.2, 0.15f), 44100), resultOf (patch), testNote);
    ASSERT_TRUE (d.room);
    EXPECT_NEAR (d.rt60, 1.2f, 0.1f);
    EXPECT_FLOAT_EQ (d.reverbSize, (d.rt60 - 0.3f) * 0.3125f);
    EXPECT_GE (d.reverbMix, 0.06f);
    EXPECT_LE (d.reverbMix, 0.6f);
    EXPECT_LT (d.reverbDamp, 0.15f);
    EXPECT_FALSE (d.delay);
    EXPECT_FALSE (d.width);
    expectRoutes (d.modulation, cp::filter_drive, 0.35f);

    // A note that dies away by itself, exactly as the patch plays it, with a burst of noise in its first
    // 0.25 s that the patch lacks: the excess does not decay after the attack, so there is no room, however
    // the sample as a whole decays.
    Patch slow = pluckPatch();
    setValue (slow, cp::amp_d, 2.0f);
    Stereo burst = dryRender (slow, -1);
    Noise hiss;
    for (int i = 0; i < 11025; ++i)
    {
        const float h = 0.4f * hiss.next();
        burst.left[(size_t) i] += h;
        burst.right[(size_t) i] += h;
    }
    d = buildDressing (analysisOf (burst, -1), resultOf (slow), testNote);
    EXPECT_FALSE (d.room) << d.rt60;
    EXPECT_FALSE (d.delay);

    // Highs dying twice as fast as lows: a damped room, 1 - 0.8 / 1.6.
    d = buildDressing (analysisOf (roomSource (dry, 1.6, 0.8, 0.15f), 44100), resultOf (patch), testNote);
    ASSERT_TRUE (d.room);
    EXPECT_NEAR (d.reverbDamp, 0.5f, 0.1f);
}

TEST (Dressing, APeriodicallyMovingStereoImageFiresTheWidthRule)
{
    // The held note with a side signal whose level swings at 3 Hz: the mid (and so the excess) is the dry
    // render's, the stereo image moves.
    const Patch patch = heldPatch();
    Stereo source = dryRender (patch, -1);
    Noise noise;
    for (int i = 0; i < windowLength; ++i)
    {
        const double t = i / 44100.0;
        const float w = (float) (0.4 * (1.0 + std::sin (2.0 * M_PI * 3.0 * t)));
        const float side = w * 0.8f * noise.next();
        source.left[(size_t) i] += side;
        source.right[(size_t) i] -= side;
    }
    const Dressing d = buildDressing (analysisOf (source, -1), resultOf (patch), testNote);
    ASSERT_TRUE (d.width);
    EXPECT_GE (d.chorusMix, 0.1f);
    EXPECT_LE (d.chorusMix, 0.4f);
    EXPECT_EQ (d.chorusRate, 0.3f);
    EXPECT_EQ (d.chorusDepth, 0.35f);
    EXPECT_FALSE (d.room);
    EXPECT_FALSE (d.delay);
}

TEST (Dressing, MacroThreeFollowsThePatch)
{
    // Routes need only a loud enough source; the sample need not match the patch.
    Stereo source { std::vector<float> (windowLength), std::vector<float> (windowLength) };
    Noise noise;
    for (int i = 0; i < windowLength; ++i)
        source.left[(size_t) i] = source.right[(size_t) i] = 0.3f * noise.next();

    struct Case
    {
        float fm, drive;
        int dest;
        float amount;
    };
    for (const Case c : { Case { 0.3f, 0.9f, cp::fm_amount, 0.35f },
                          Case { 0.02f, 0.9f, cp::filter_drive, -0.35f },
                          Case { 0.05f, 0.5f, cp::filter_drive, 0.35f },
                          Case { 0.0f, 0.8f, cp::filter_drive, 0.35f } })
    {
        Patch patch = pluckPatch();
        patch.continuous[cp::fm_amount] = c.fm;
        patch.continuous[cp::filter_drive] = c.drive;
        SCOPED_TRACE (testing::Message() << "fm " << c.fm << " drive " << c.drive);
        expectRoutes (buildDressing (analysisOf (source, 44100), resultOf (patch), testNote).modulation, c.dest, c.amount);
    }
}
} // namespace
