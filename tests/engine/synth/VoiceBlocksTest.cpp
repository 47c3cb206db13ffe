#include "engine/synth/VoiceBlocks.h"

#include "engine/dsp/ExactlyEqual.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace qmx;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float inf = std::numeric_limits<float>::infinity();

// Runs an envelope until its stage leaves `stage`; returns the number of calls that took.
int samplesInStage (Envelope& e, int stage, std::vector<float>* levels = nullptr, int limit = 10000000)
{
    int n = 0;
    while (e.stage == stage && n < limit)
    {
        const float v = e.next();
        if (levels != nullptr)
            levels->push_back (v);
        ++n;
    }
    return n;
}

// The value the oscillator should read at phase p: the bank's frames interpolated directly.
float tableRead (int table, float hz, float position, float p)
{
    const WavetableBank& bank = wavetableBank();
    const int band = WavetableBank::octaveFor (std::max (hz, 1.0f));
    const float fp = position * 7.0f;
    const int h = std::clamp (static_cast<int> (fp), 0, 6);
    const float t = fp - h;
    const float x = p * 2048.0f;
    const int i = static_cast<int> (x);
    const float f = x - i;
    const float* v0 = bank.frame (table, band, h);
    const float* v1 = bank.frame (table, band, h + 1);
    const float a = v0[i] + (v0[i + 1] - v0[i]) * f;
    const float b = v1[i] + (v1[i + 1] - v1[i]) * f;
    return a + (b - a) * t;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Envelope

TEST (VoiceBlocksEnvelope, AttackReachesExactlyOneAfterItsTime)
{
    struct Case { double rate; float attack; int samples; };
    const Case cases[] = {
        { 88200.0, 0.0005f, 45 },  // 44.1 samples
        { 44100.0, 0.0101f, 446 }, // 445.41 samples
        { 1000.0, 0.2505f, 251 },
    };
    for (const auto& c : cases)
    {
        Envelope e;
        e.setup (c.rate, c.attack, 1.0f, 0.5f, 1.0f);
        e.stage = 1;
        std::vector<float> levels;
        EXPECT_EQ (samplesInStage (e, 1, &levels), c.samples) << c.attack;
        EXPECT_EQ (levels.back(), 1.0f);
        EXPECT_EQ (e.level, 1.0f);
        EXPECT_EQ (e.stage, 2);
        for (size_t i = 0; i + 1 < levels.size(); ++i)
            ASSERT_LT (levels[i], 1.0f);
    }
}

TEST (VoiceBlocksEnvelope, DecayAndReleaseEndOnTime)
{
    // Sustain 1: the decay ends on its first sample.
    Envelope full;
    full.setup (88200.0, 0.001f, 0.5f, 1.0f, 0.1f);
    full.stage = 2;
    full.level = 1.0f;
    EXPECT_EQ (full.next(), 1.0f);
    EXPECT_EQ (full.stage, 3);

    // Sustain 0: falls toward -0.0002 and stops at 0 as a sustain, not idle, after `decay` seconds.
    Envelope e;
    e.setup (44100.0, 0.001f, 0.0101f, 0.0f, 0.0101f);
    e.stage = 2;
    e.level = 1.0f;
    EXPECT_EQ (samplesInStage (e, 2), 446);
    EXPECT_EQ (e.stage, 3);
    EXPECT_EQ (e.level, 0.0f);
    EXPECT_EQ (e.next(), 0.0f);

    // Sustain follows a later change while sustaining; setup leaves stage and level alone.
    e.setup (44100.0, 0.001f, 0.0101f, 1.0f, 0.0101f);
    EXPECT_EQ (e.stage, 3);
    EXPECT_EQ (e.level, 0.0f);
    EXPECT_EQ (e.next(), 1.0f);

    // Release from 1 ends in stage 0 at exactly 0 after `release` seconds, then stays there.
    e.stage = 4;
    std::vector<float> levels;
    EXPECT_EQ (samplesInStage (e, 4, &levels), 446);
    EXPECT_EQ (levels.back(), 0.0f);
    EXPECT_EQ (e.level, 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (e.next(), 0.0f);
    EXPECT_EQ (e.stage, 0);
}

TEST (VoiceBlocksEnvelope, RetriggerRisesFromCurrentLevel)
{
    Envelope e;
    e.setup (1000.0, 0.1f, 0.1f, 0.5f, 0.1f);
    e.level = 0.6f;
    e.stage = 1;
    const float first = e.next();
    EXPECT_GT (first, 0.6f);
    EXPECT_EQ (first, e.attackCoef * 0.6f + e.attackBase);
}

// ---------------------------------------------------------------------------------------------
// LFO

TEST (VoiceBlocksLfo, ShapesStartValuesAndRange)
{
    // Shapes by the patch's class index; a class outside the list reads 0.
    struct Case { int shape; float start; };
    const Case cases[] = { { 0, 0.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 0.25f }, { 9, 0.0f }, { -1, 0.0f } };
    for (const auto& c : cases)
    {
        Lfo lfo { 0.0f, 0.25f, 777u };
        EXPECT_EQ (lfo.next (100.0f, lfoShapeOfClass (c.shape), 1000.0), c.start) << c.shape;
        for (int i = 0; i < 1000; ++i)
        {
            const float v = lfo.next (3.0f, lfoShapeOfClass (c.shape), 997.0);
            ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << c.shape << " " << v;
        }
    }

    // Values through one cycle of 8 steps.
    Lfo tri {};
    const float expectedTri[] = { 1.0f, 0.0f, -1.0f, 0.0f, 1.0f };
    for (float v : expectedTri)
        EXPECT_FLOAT_EQ (tri.next (250.0f, LfoShape::triangle, 1000.0), v);
}

TEST (VoiceBlocksLfo, SampleAndHoldDrawsOnWrapOnly)
{
    Lfo lfo { 0.0f, 0.5f, 777u };
    std::vector<float> values;
    for (int i = 0; i < 10; ++i)
        values.push_back (lfo.next (100.0f, LfoShape::sampleAndHold, 1000.0)); // wraps after every 10 samples
    for (float v : values)
        EXPECT_EQ (v, 0.5f);
    // After the first wrap: one xorshift32 step of 777, read as signed and scaled by 2^-31.
    uint32_t x = 777u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ (lfo.next (100.0f, LfoShape::sampleAndHold, 1000.0), static_cast<float> (static_cast<int32_t> (x)) / 2147483648.0f);
    EXPECT_EQ (lfo.rngState, x);
}

// ---------------------------------------------------------------------------------------------
// Wavetable oscillator

TEST (VoiceBlocksOscillator, ReadsTheBankAtPhasePlusOffset)
{
    struct Case { float phase; float offset; float readAt; };
    const Case cases[] = {
        { 0.75f, 0.5f, 0.25f },
        { 0.1f, -0.25f, 0.85f },
        { 0.3f, 2.5f, 0.8f },
        { 0.0f, 0.0f, 0.0f },
    };
    const float hz = 440.0f;
    for (int table : { 0, 4, 11 })
        for (float position : { 0.0f, 0.4f, 1.0f })
            for (const auto& c : cases)
            {
                WavetableOscillator osc { c.phase, false };
                const float readAt = blocks::wrapPhase (c.phase + c.offset);
                EXPECT_NEAR (readAt, c.readAt, 1e-6f);
                EXPECT_EQ (osc.next (hz, table, position, 88200.0, c.offset), tableRead (table, hz, position, readAt));
                EXPECT_EQ (osc.phase, c.phase + static_cast<float> (440.0 / 88200.0)); // the offset never moves the phase
                EXPECT_FALSE (osc.wrapped);
            }
}

// phase + a tiny negative offset rounds to exactly 1 after the wrap; the read must stay inside the
// frame (it used to read sample 2049, one past the end of the frame, past the bank for the last one).
TEST (VoiceBlocksOscillator, NegativeOffsetRoundingToOneReadsPhaseZero)
{
    EXPECT_EQ (blocks::wrapPhase (-1e-9f), 0.0f);
    EXPECT_EQ (blocks::wrapPhase (-3.0f - 1e-7f * 0.5f), 0.0f);
    EXPECT_EQ (blocks::wrapPhase (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (blocks::wrapPhase (1.0f), 0.0f);
    EXPECT_EQ (blocks::wrapPhase (1e30f), 0.0f);

    const float* lastFrame = wavetableBank().frame (11, 10, 7);
    WavetableOscillator osc {};
    EXPECT_EQ (osc.next (20000.0f, 11, 1.0f, 88200.0, -1e-9f), lastFrame[0]);
}

TEST (VoiceBlocksOscillator, WrapFlagAndHardSyncConsumption)
{
    WavetableOscillator osc { 0.9f, false };
    osc.next (20.0f, 0, 0.0f, 100.0, 0.0f); // 0.9 + 0.2 passes 1
    EXPECT_TRUE (osc.wrapped);
    EXPECT_NEAR (osc.phase, 0.1f, 1e-6f);
    // Reading the flag for a sync clears it: an oscillator that then stops advancing (silent)
    // does not keep restarting the synced oscillator.
    EXPECT_TRUE (osc.takeWrapped());
    EXPECT_FALSE (osc.wrapped);
    EXPECT_FALSE (osc.takeWrapped());
    osc.next (20.0f, 0, 0.0f, 100.0, 0.0f);
    EXPECT_FALSE (osc.wrapped);
}

// The oscillator keeps band, table and step from the previous call; any change of frequency,
// table or rate must give exactly what a fresh oscillator gives.
TEST (VoiceBlocksOscillator, CachedTuningMatchesFreshOscillator)
{
    struct Step { float hz; int table; double rate; float offset; };
    const Step steps[] = {
        { 440.0f, 0, 88200.0, 0.0f }, { 440.0f, 0, 88200.0, 0.0f }, { 441.0f, 0, 88200.0, 0.0f },
        { 5000.0f, 0, 88200.0, 0.1f }, { 5000.0f, 3, 88200.0, 0.0f }, { 5000.0f, 3, 96000.0, 0.0f },
        { 0.5f, 3, 96000.0, 0.0f }, { 0.25f, 3, 96000.0, 0.0f }, { 32.71f, 7, 96000.0, -0.3f },
        { 32.7f, 7, 96000.0, 0.0f }, { 32.71f, 7, 96000.0, 0.0f }, { 12000.0f, 11, 44100.0, 0.0f },
        // Gliding across band edges (16.3516 * 2^b) in small steps.
        { 32.7031f, 7, 96000.0, 0.0f }, { 32.7032f, 7, 96000.0, 0.0f }, { 32.70321f, 7, 96000.0, 0.0f },
        { 32.7033f, 7, 96000.0, 0.0f }, { 32.7032f, 7, 96000.0, 0.0f }, { 16.3516f, 7, 96000.0, 0.0f },
        { 16.35161f, 7, 96000.0, 0.0f }, { 16744.03f, 7, 96000.0, 0.0f }, { 16744.04f, 7, 96000.0, 0.0f },
        { 16744.02f, 7, 96000.0, 0.0f }, { 1e30f, 7, 96000.0, 0.0f }, { 8372.0f, 7, 96000.0, 0.0f },
    };
    WavetableOscillator cached { 0.3f, false };
    for (const auto& s : steps)
    {
        WavetableOscillator fresh { cached.phase, cached.wrapped };
        const float a = cached.next (s.hz, s.table, 0.37f, s.rate, s.offset);
        const float b = fresh.next (s.hz, s.table, 0.37f, s.rate, s.offset);
        EXPECT_EQ (a, b) << s.hz << " " << s.table << " " << s.rate;
        EXPECT_EQ (cached.phase, fresh.phase);
        EXPECT_EQ (cached.wrapped, fresh.wrapped);
        EXPECT_EQ (cached.bandBase, wavetableBank().frame (s.table, WavetableBank::octaveFor (std::max (s.hz, 1.0f)), 0)) << s.hz;
    }
}

// ---------------------------------------------------------------------------------------------
// Filters

namespace
{
float ladderG (double fc, double fs) { return static_cast<float> (std::tan (pi * fc / fs)); }

// Drives one filter type with a signal; returns the largest |output| and whether all were finite.
struct FilterRun { float peak = 0.0f; bool finite = true; float last = 0.0f; };

template <typename Signal>
FilterRun runFilter (int type, float g, float resonance, Signal signal, int samples)
{
    LadderFilter ladder;
    StateVariableFilter svf;
    ladder.setCoefficients (g, resonance);
    svf.setCoefficients (g, resonance);
    FilterRun r;
    for (int i = 0; i < samples; ++i)
    {
        const float x = signal (i);
        float y = 0.0f;
        switch (type)
        {
            case 0: y = ladder.process4Pole (x); break;
            case 1: y = ladder.process2Pole (x); break;
            case 2: y = svf.processBandPass (x); break;
            default: y = svf.processHighPass (x); break;
        }
        r.finite = r.finite && std::isfinite (y);
        r.peak = std::max (r.peak, std::fabs (y));
        r.last = y;
    }
    return r;
}
} // namespace

TEST (VoiceBlocksFilter, DcResponses)
{
    // Low-pass ladders pass DC at 1 / (1 + k); band-pass and high-pass block it.
    for (float k : { 0.0f, 1.0f, 3.0f })
    {
        const auto one = [] (int) { return 1.0f; };
        EXPECT_NEAR (runFilter (0, ladderG (2000, 88200), k, one, 20000).last, 1.0f / (1.0f + k), 1e-4f) << k;
        EXPECT_NEAR (runFilter (1, ladderG (2000, 88200), k, one, 20000).last, 1.0f / (1.0f + k), 1e-4f) << k;
    }
    const auto one = [] (int) { return 1.0f; };
    EXPECT_NEAR (runFilter (2, ladderG (2000, 88200), 0.707f, one, 20000).last, 0.0f, 1e-5f);
    EXPECT_NEAR (runFilter (3, ladderG (2000, 88200), 0.707f, one, 20000).last, 0.0f, 1e-5f);
}

// The top of the resonance range asks the 4-pole ladder for a feedback of 4.2, where a linear
// ladder is unstable: the output grew without bound to infinity and NaN. The feedback is capped
// just below 4, so the filter rings at its cutoff but decays.
TEST (VoiceBlocksFilter, FourPoleLadderAtTopResonanceRingsButStaysFinite)
{
    const auto impulse = [] (int i) { return i == 0 ? 1.0f : 0.0f; };
    const auto square = [] (int i) { return (i / 40) % 2 == 0 ? 1.0f : -1.0f; };
    for (double fc : { 50.0, 1000.0, 10000.0, 40000.0, 43000.0 })
    {
        const float g = ladderG (fc, 88200.0);
        const FilterRun fullScale = runFilter (0, g, 4.2f, square, 88200);
        EXPECT_TRUE (fullScale.finite) << fc;
        EXPECT_LT (fullScale.peak, 100.0f) << fc;

        // Same as the capped feedback, and the impulse response dies away.
        LadderFilter a, b;
        a.setCoefficients (g, 4.2f);
        b.setCoefficients (g, LadderFilter::maxStableFeedback);
        float head = 0.0f, tail = 0.0f; // largest output of the first and the last 2000 samples
        for (int i = 0; i < 400000; ++i)
        {
            const float ya = a.process4Pole (impulse (i));
            ASSERT_EQ (ya, b.process4Pole (impulse (i)));
            if (i < 2000)
                head = std::max (head, std::fabs (ya));
            else if (i >= 398000)
                tail = std::max (tail, std::fabs (ya));
        }
        if (fc >= 1000.0) // lower cutoffs ring for seconds
        {
            EXPECT_LT (tail, head * 0.1f) << fc;
        }
    }

    // The 2-pole ladder is stable at any positive feedback and keeps the full 4.2.
    LadderFilter two;
    two.setCoefficients (ladderG (1000.0, 88200.0), 4.2f);
    EXPECT_NEAR (runFilter (1, ladderG (1000.0, 88200.0), 4.2f, [] (int) { return 1.0f; }, 20000).last, 1.0f / 5.2f, 1e-4f);
}

// Every block under extreme settings and inputs: outputs finite and bounded.
TEST (VoiceBlocksProperty, ExtremeSettingsStayFiniteAndBounded)
{
    const double rate = 88200.0;
    // Input signals at full scale after the heaviest drive (tanh of 14.85 x, make-up 1).
    const float drive = std::pow (10.0f, 24.0f * 0.05f) - 0.9999f;
    uint32_t rng = 12345u;
    std::vector<float> noise (8192);
    for (auto& v : noise)
    {
        rng = blocks::xorshift32 (rng);
        v = std::tanh (blocks::signedUnit (rng) * drive);
    }
    std::vector<std::function<float (int)>> signals = {
        [] (int i) { return i == 0 ? 1.0f : 0.0f; },
        [] (int) { return 1.0f; },
        [] (int i) { return (i & 1) ? 1.0f : -1.0f; },               // Nyquist
        [] (int i) { return (i / 7) % 2 == 0 ? 1.0f : -1.0f; },
        [] (int i) { return (i / 400) % 2 == 0 ? 1.0f : -1.0f; },
        [&noise] (int i) { return noise[static_cast<size_t> (i) % noise.size()]; },
        [drive] (int i) { return std::tanh (std::sin (static_cast<float> (i) * 0.07f) * drive); },
    };
    const double cutoffs[] = { 5.0, 20.0, 1000.0, 20000.0, rate * 0.49 };
    const float resonances[][2] = { // ladder k, SVF Q
        { 0.0f, 0.0f }, { 0.0f, 0.35f }, { 2.0f, 0.5f }, { 4.0f, 18.0f }, { 4.2f, 18.0f }, { 1e6f, 1e-6f },
    };
    for (int type = 0; type < 4; ++type)
        for (double fc : cutoffs)
            for (const auto& res : resonances)
                for (size_t s = 0; s < signals.size(); ++s)
                {
                    const float resonance = type < 2 ? res[0] : res[1];
                    if (type == 1 && resonance > 5.0f)
                        continue; // the 2-pole ladder only ever sees k up to 4.2
                    const FilterRun r = runFilter (type, static_cast<float> (std::tan (pi * fc / rate)), resonance, signals[s], 30000);
                    EXPECT_TRUE (r.finite) << "type " << type << " fc " << fc << " res " << resonance << " signal " << s;
                    EXPECT_LT (r.peak, 100.0f) << "type " << type << " fc " << fc << " res " << resonance << " signal " << s;
                }

    // Oscillators: any table, position, frequency and FM offset.
    for (int table : { -1, 0, 5, 11, 12 })
        for (float position : { -0.2f, 0.0f, 0.5f, 1.0f, 1.2f })
            for (float hz : { -500.0f, 0.0f, 1.0f, 16.0f, 440.0f, 20000.0f, 44099.0f, 1e9f, inf })
            {
                WavetableOscillator osc { 0.999999f, false };
                for (int i = 0; i < 64; ++i)
                {
                    const float v = osc.next (hz, table, position, rate, (i % 5 - 2) * 0.5f - 1e-9f);
                    ASSERT_TRUE (std::isfinite (v)) << table << " " << position << " " << hz;
                    ASSERT_LE (std::fabs (v), position < 0.0f || position > 1.0f ? 6.0f : 1.0f) << table << " " << position << " " << hz;
                    ASSERT_TRUE (osc.phase >= 0.0f && osc.phase < 1.0f);
                }
            }

    // LFO at any rate, noise at any colour, envelopes at any times.
    for (int shape = 0; shape < 6; ++shape)
        for (float lfoRate : { 0.0f, 0.05f, 30.0f, 44100.0f, 88199.0f })
        {
            Lfo lfo { 0.0f, 0.0f, 0x47786461u };
            for (int i = 0; i < 1000; ++i)
            {
                const float v = lfo.next (lfoRate, lfoShapeOfClass (shape), rate);
                ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << shape << " " << lfoRate;
            }
        }
    for (float colour : { 0.0f, 0.5f, 1.0f })
    {
        NoiseGenerator n { 0x9e6d6071u };
        for (int i = 0; i < 200000; ++i)
        {
            const float v = n.next (colour);
            ASSERT_TRUE (std::isfinite (v) && std::fabs (v) < 12.0f);
        }
    }
    for (float time : { 0.0f, 1e-9f, 0.0005f, 3.0f, 1e9f })
        for (float sustain : { 0.0f, 0.5f, 1.0f })
        {
            Envelope e;
            e.setup (rate, time, time, sustain, time);
            e.stage = 1;
            for (int i = 0; i < 20000; ++i)
            {
                if (i == 10000)
                    e.stage = 4;
                const float v = e.next();
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << time << " " << sustain << " " << v;
            }
        }

    // Decimator and DC blocker on full-scale alternating input.
    Decimator d;
    DcBlocker dc;
    for (int i = 0; i < 10000; ++i)
    {
        const float v = dc.process (d.process (1.0f, -1.0f));
        ASSERT_TRUE (std::isfinite (v) && std::fabs (v) < 2.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Noise, decimator, DC blocker

TEST (VoiceBlocksNoise, WhiteFollowsTheStatePinkIsDarker)
{
    NoiseGenerator white { 12345u };
    uint32_t x = 12345u;
    for (int i = 0; i < 4; ++i)
    {
        x = blocks::xorshift32 (x);
        EXPECT_NEAR (white.next (1.0f), static_cast<float> (static_cast<int32_t> (x)) / 2147483648.0f, 1e-6f);
    }

    // Pink keeps its power at low frequencies: the sample-to-sample difference carries much less
    // of it than for white noise (where the ratio is 2).
    for (float colour : { 0.0f, 1.0f })
    {
        NoiseGenerator n { 0x9e6d6071u };
        double power = 0.0, diffPower = 0.0;
        float previous = 0.0f;
        for (int i = 0; i < 200000; ++i)
        {
            const float v = n.next (colour);
            power += v * v;
            diffPower += (v - previous) * (v - previous);
            previous = v;
        }
        const double ratio = diffPower / power;
        if (qmx::exactlyEqual (colour, 0.0f))
            EXPECT_LT (ratio, 0.5);
        else
            EXPECT_NEAR (ratio, 2.0, 0.05);
    }
}

TEST (VoiceBlocksDecimator, TapsAndResponse)
{
    const auto& taps = decimatorTaps();
    // Reference values from an independent double-precision design.
    EXPECT_FLOAT_EQ (taps[0], -4.4317708670860156e-05f);
    EXPECT_FLOAT_EQ (taps[5], 0.0008693677955307066f);
    EXPECT_FLOAT_EQ (taps[11], -0.001487042405642569f);
    EXPECT_FLOAT_EQ (taps[20], -0.07335785031318665f);
    EXPECT_FLOAT_EQ (taps[23], 0.43221402168273926f);
    double sum = 0.0;
    for (int i = 0; i < decimatorTapCount; ++i)
    {
        EXPECT_EQ (taps[static_cast<size_t> (i)], taps[static_cast<size_t> (47 - i)]) << i;
        sum += taps[static_cast<size_t> (i)];
    }
    EXPECT_NEAR (sum, 1.0, 1e-6);

    std::array<float, decimatorTapCount> designed {};
    designDecimatorFir (designed);
    EXPECT_EQ (designed, taps);
    Decimator fresh;
    EXPECT_EQ (fresh.taps, taps);

    // Constant 1 settles at 1.
    Decimator d;
    float out = 0.0f;
    for (int i = 0; i < 30; ++i)
        out = d.process (1.0f, 1.0f);
    EXPECT_NEAR (out, 1.0f, 1e-6f);

    // The j-th most recent sample meets taps[j]: an impulse walks through the taps in order.
    d.reset();
    EXPECT_EQ (d.writeIndex, 0);
    EXPECT_EQ (d.taps, taps);
    EXPECT_EQ (d.process (1.0f, 0.0f), taps[1]);
    for (int k = 1; k < 23; ++k)
        EXPECT_EQ (d.process (0.0f, 0.0f), taps[static_cast<size_t> (2 * k + 1)]) << k;

    // A slow sine comes out delayed by 23.5 oversampled samples; one above the output Nyquist
    // frequency is strongly attenuated.
    const auto respond = [] (double cyclesPerSample, double delay)
    {
        Decimator dec;
        double worst = 0.0;
        for (int i = 0; i < 2000; ++i)
        {
            const float a = static_cast<float> (std::sin (2.0 * pi * cyclesPerSample * (2 * i)));
            const float b = static_cast<float> (std::sin (2.0 * pi * cyclesPerSample * (2 * i + 1)));
            const float y = dec.process (a, b);
            if (i > 50)
                worst = std::max (worst, std::fabs (y - (delay < 0.0 ? 0.0 : std::sin (2.0 * pi * cyclesPerSample * (2 * i + 1 - delay)))));
        }
        return worst;
    };
    EXPECT_LT (respond (0.01, 23.5), 1e-3);
    EXPECT_LT (respond (0.33, -1.0), 1e-3); // 29 kHz at 88.2 kHz: at least 60 dB down
}

TEST (VoiceBlocksDcBlocker, ConstantSettlesAtZero)
{
    DcBlocker dc;
    float y = 0.0f;
    for (int i = 0; i < 20000; ++i)
        y = dc.process (0.8f);
    EXPECT_NEAR (y, 0.0f, 1e-6f);
    dc.reset();
    EXPECT_EQ (dc.process (0.5f), 0.5f);
}
