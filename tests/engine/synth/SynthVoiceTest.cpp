#include "engine/synth/SynthVoice.h"

#include "engine/synth/SpectralProgram.h"
#include "AllocationCounter.h"
#include "SteadyProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Signals.h"

using namespace qmx;

namespace
{
struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;

    bool operator== (const Stereo& other) const
    {
        return left.size() == other.left.size()
               && std::memcmp (left.data(), other.left.data(), left.size() * sizeof (float)) == 0
               && std::memcmp (right.data(), other.right.data(), right.size() * sizeof (float)) == 0;
    }
};

Stereo renderNote (SynthVoice& voice, const Patch& patch, int note, int count, int noteOffAt = -1, double rate = 44100.0)
{
    Stereo out { std::vector<float> (static_cast<size_t> (count)), std::vector<float> (static_cast<size_t> (count)) };
    voice.render (patch, note, out.left.data(), out.right.data(), count, noteOffAt, rate);
    return out;
}

using testsupport::peakOf;

void setValue (Patch& p, int index, float value)
{
    p.continuous[static_cast<size_t> (index)] = continuousParams[static_cast<size_t> (index)].toNormalised (value);
}

// Everything switched on: seven detuned unison voices, oscillator B with FM and sync, sub, noise,
// drive, a resonant 4-pole ladder, both envelopes and the LFO on every destination.
Patch densePatch()
{
    Patch p;
    p[DParam::oscA_uni_voices] = 3;
    p[DParam::oscA_table] = 4;
    p[DParam::oscB_table] = 7;
    p[DParam::oscB_semi] = 6;
    p[DParam::sub_shape] = 2;
    p[DParam::lfo_shape] = 4;
    p[DParam::hard_sync] = 1;
    setValue (p, cp::oscA_shape, 0.4f);
    setValue (p, cp::oscA_uni_detune, 20.0f);
    setValue (p, cp::oscB_level, 0.6f);
    setValue (p, cp::fm_amount, 0.3f);
    setValue (p, cp::sub_level, 0.5f);
    setValue (p, cp::noise_level, 0.2f);
    setValue (p, cp::noise_color, 0.3f);
    setValue (p, cp::filter_cutoff, 2000.0f);
    setValue (p, cp::filter_reso, 6.0f);
    setValue (p, cp::filter_drive, 12.0f);
    setValue (p, cp::feg_depth, 24.0f);
    setValue (p, cp::pitch_env_depth, 2.0f);
    setValue (p, cp::lfo_rate, 7.0f);
    setValue (p, cp::lfo_to_pitch, 0.3f);
    setValue (p, cp::lfo_to_cutoff, 5.0f);
    setValue (p, cp::lfo_to_amp, 20.0f);
    setValue (p, cp::lfo_to_table, 30.0f);
    return p;
}

// Mean frequency between the first and the last upward zero crossing of [from, to).
double measuredHz (const std::vector<float>& x, size_t from, size_t to, double rate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double> (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// A voice at the start of a held note, for tests that step the synthesis path tick by tick.
void startNote (SynthVoice& v, const Patch& p, int note)
{
    v.loadPatch (p, note, true);
    v.ampEnv.stage = 1;
    v.filterEnv.stage = 1;
    v.active = true;
}
} // namespace

TEST (SynthVoice, OfflineRenderIsReproducible)
{
    auto used = std::make_unique<SynthVoice>();
    const Patch dense = densePatch();
    const Stereo first = renderNote (*used, dense, 48, 6000, 4000);

    // Other notes, patches and rates in between must leave no trace.
    Patch other;
    other[DParam::filter_type] = 2;
    setValue (other, cp::noise_level, 1.0f);
    renderNote (*used, other, 90, 3000, 100, 48000.0);
    used->glideSeconds = 0.0f;
    used->noteOn (other, 70);
    std::vector<float> scratchL (512, 0.0f), scratchR (512, 0.0f);
    used->renderAdd (scratchL.data(), scratchR.data(), 512);
    renderNote (*used, densePatch(), 30, 2000, -1);

    const Stereo again = renderNote (*used, dense, 48, 6000, 4000);
    auto fresh = std::make_unique<SynthVoice>();
    const Stereo fromFresh = renderNote (*fresh, dense, 48, 6000, 4000);

    EXPECT_GT (peakOf (first.left), 0.01f);
    EXPECT_TRUE (first == again);
    EXPECT_TRUE (first == fromFresh);
}

TEST (SynthVoice, RenderMatchesTheSampleBySamplePath)
{
    // The render decimates stretches of samples at once; it must give the bits of the plain
    // sample-by-sample chain of tick, decimator and DC blocker.
    const Patch dense = densePatch();
    const int count = 1000; // not a whole number of stretches
    auto blockVoice = std::make_unique<SynthVoice>();
    const Stereo block = renderNote (*blockVoice, dense, 52, count);

    auto plain = std::make_unique<SynthVoice>();
    plain->render (dense, 52, nullptr, nullptr, 0, -1, 44100.0); // the same start, no samples
    Stereo reference { std::vector<float> (count), std::vector<float> (count) };
    for (size_t i = 0; i < count; ++i)
    {
        const auto a = plain->tick();
        const auto b = plain->tick();
        reference.left[i] = plain->dcBlocker[0].process (plain->decimator[0].process (a.left, b.left));
        reference.right[i] = plain->dcBlocker[1].process (plain->decimator[1].process (a.right, b.right));
    }
    EXPECT_TRUE (block == reference);
    EXPECT_EQ (blockVoice->decimator[0].history, plain->decimator[0].history);
    EXPECT_EQ (blockVoice->decimator[1].writeIndex, plain->decimator[1].writeIndex);
}

TEST (SynthVoice, NoteOffPosition)
{
    Patch p;
    setValue (p, cp::amp_r, 0.001f);
    struct Case
    {
        int noteOffAt;
        size_t loudUntil; // samples before this are sounding
        size_t silentFrom; // samples from this on are (nearly) silent
    };
    const Case cases[] = {
        { -1, 8192, 8192 }, // held to the end
        { 0, 0, 0 },        // released before the first sample
        { 3000, 3000, 6000 }, // the DC blocker lets the last of the release settle
    };
    for (const auto& c : cases)
    {
        auto voice = std::make_unique<SynthVoice>();
        const Stereo out = renderNote (*voice, p, 69, 8192, c.noteOffAt);
        if (c.loudUntil > 0)
        {
            EXPECT_GT (peakOf (out.left, c.loudUntil - 200, c.loudUntil), 0.5f) << c.noteOffAt;
        }
        if (c.silentFrom == 0)
        {
            EXPECT_EQ (peakOf (out.left), 0.0f) << c.noteOffAt;
        }
        else if (c.silentFrom < 8192)
        {
            EXPECT_LT (peakOf (out.left, c.silentFrom), 1e-3f) << c.noteOffAt;
        }
    }
}

TEST (SynthVoice, HardSyncRestartsOscillatorBOnEveryWrapOfA)
{
    Patch p;
    p[DParam::hard_sync] = 1;
    p[DParam::oscB_semi] = 6; // +7 semitones: B runs faster than A and wraps on its own as well
    setValue (p, cp::oscB_level, 1.0f);
    auto v = std::make_unique<SynthVoice>();
    startNote (*v, p, 57);

    int wraps = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const float before = v->unisonOsc[0].phase;
        const float bBefore = v->oscB.phase;
        v->tick();
        if (v->unisonOsc[0].phase < before)
        {
            ++wraps;
            ASSERT_EQ (v->oscB.phase, 0.0f) << "tick " << i;
        }
        else
            ASSERT_NE (v->oscB.phase, bBefore) << "tick " << i;
    }
    EXPECT_GE (wraps, 8);

    // Oscillator A falls silent right after a wrap: oscillator B must run on, not stick at 0.
    for (float before = v->unisonOsc[0].phase; ! (v->unisonOsc[0].phase < before);)
    {
        before = v->unisonOsc[0].phase;
        v->tick();
    }
    Patch silentA = p;
    setValue (silentA, cp::oscA_level, 0.0f);
    v->setPatch (silentA);
    float lastB = v->oscB.phase;
    for (int i = 0; i < 200; ++i)
    {
        v->tick();
        ASSERT_NE (v->oscB.phase, lastB) << "tick " << i;
        lastB = v->oscB.phase;
    }
}

TEST (SynthVoice, PitchEnvelopeDepthInSemitones)
{
    // Filter envelope: instant attack to 1, then a 3 s decay toward sustain 0, so its excursion
    // above the sustain stays close to 1 at the start of the note.
    Patch p;
    setValue (p, cp::feg_s, 0.0f);
    setValue (p, cp::feg_d, 3.0f);
    const int note = 60;
    const double rate = 44100.0;
    const size_t from = 60;
    const size_t to = 1200;

    Patch flat = p;
    setValue (flat, cp::pitch_env_depth, 0.0f);
    auto voice = std::make_unique<SynthVoice>();
    const double flatHz = measuredHz (renderNote (*voice, flat, note, 2048).left, from, to, rate);
    ASSERT_NEAR (flatHz, 261.6256, 0.3);

    for (const float depth : { 12.0f, -12.0f, 7.0f })
    {
        Patch q = p;
        setValue (q, cp::pitch_env_depth, depth);
        // The expected mean pitch factor over the window, from the envelope the voice runs.
        Envelope env;
        env.setup (2.0 * rate, continuousValue (q, cp::feg_a), continuousValue (q, cp::feg_d),
                   continuousValue (q, cp::feg_s), continuousValue (q, cp::feg_r));
        env.stage = 1;
        double sum = 0.0;
        int n = 0;
        for (size_t t = 0; t < 2 * to; ++t)
        {
            const float level = env.next();
            if (t >= 2 * from)
            {
                sum += std::exp2 (std::max (level - env.sustain, 0.0f) * continuousValue (q, cp::pitch_env_depth) / 12.0);
                ++n;
            }
        }
        const double expected = sum / n;
        const double ratio = measuredHz (renderNote (*voice, q, note, 2048).left, from, to, rate) / flatHz;
        EXPECT_NEAR (ratio, expected, expected * 0.004) << depth;
        EXPECT_NEAR (ratio, std::exp2 (depth / 12.0), std::exp2 (depth / 12.0) * 0.03) << depth;
    }
}

TEST (SynthVoice, RandomPatchesRenderFiniteBoundedAudio)
{
    uint32_t rng = 0x1234567u;
    auto next = [&rng] { return testsupport::xorshift32 (rng); };
    auto voice = std::make_unique<SynthVoice>();
    float loudest = 0.0f;
    for (int i = 0; i < 320; ++i)
    {
        Patch p;
        for (auto& c : p.continuous)
            c = static_cast<float> (next() % 10001) / 10000.0f;
        for (auto& d : p.discrete)
            d = static_cast<int32_t> (next() % 12);
        p.sanitise();
        p[DParam::filter_type] = i % 4;
        if (i % 3 == 0)
            p.continuous[cp::filter_reso] = 1.0f; // resonance at its top
        const int note = 12 + static_cast<int> (next() % 97);
        const Stereo out = renderNote (*voice, p, note, 3000, 1500);
        bool finite = true;
        for (size_t s = 0; s < out.left.size(); ++s)
            finite = finite && std::isfinite (out.left[s]) && std::isfinite (out.right[s]);
        ASSERT_TRUE (finite) << "patch " << i << " note " << note;
        const float peak = std::max (peakOf (out.left), peakOf (out.right));
        ASSERT_LT (peak, 32.0f) << "patch " << i << " note " << note;
        loudest = std::max (loudest, peak);
    }
    EXPECT_GT (loudest, 0.1f);
}

TEST (SynthVoice, OutOfRangeClassesAreClamped)
{
    Patch wild;
    wild[DParam::oscA_table] = 99;
    wild[DParam::oscB_table] = -5;
    wild[DParam::filter_type] = 17;
    setValue (wild, cp::oscB_level, 1.0f);
    Patch tame = wild;
    tame.sanitise();

    auto voice = std::make_unique<SynthVoice>();
    const Stereo a = renderNote (*voice, wild, 60, 1024);
    EXPECT_EQ (voice->oscATable, 11);
    EXPECT_EQ (voice->oscBTable, 0);
    EXPECT_EQ (voice->filterType, FilterType::highPass12);
    EXPECT_TRUE (a == renderNote (*voice, tame, 60, 1024));
}

TEST (SynthVoice, ChoiceTypesCoverThePatchClasses)
{
    // The patch's class lists and the types the voice switches on must not drift apart.
    EXPECT_EQ (discreteParams[static_cast<size_t> (DParam::lfo_shape)].count, lfoShapeCount);
    EXPECT_EQ (discreteParams[static_cast<size_t> (DParam::filter_type)].count, filterTypeCount);
    for (int32_t c = 0; c < filterTypeCount; ++c)
        EXPECT_EQ (static_cast<int32_t> (filterTypeOfClass (c)), c);
    for (int32_t c = 0; c < lfoShapeCount; ++c)
        EXPECT_EQ (static_cast<int32_t> (lfoShapeOfClass (c)), c);
}

TEST (SynthVoice, PatchChangeWhileModulatedStaysModulated)
{
    // MACRO 1 at 1 pulls oscillator A's level to 0: the note is silent as long as the slot applies.
    ModTable table;
    table.slots[0] = { static_cast<int32_t> (ModSource::macro1), cp::oscA_level, -1.0f, false };
    table.activeCount = 1;
    ControllerState controllers;
    controllers.macro[0] = 1.0f;

    auto v = std::make_unique<SynthVoice>();
    v->modTable = &table;
    v->controllers = &controllers;
    const Patch p;
    v->noteOn (p, 60);
    float l[1];
    float r[1];
    float peak = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        l[0] = r[0] = 0.0f;
        v->renderAdd (l, r, 1);
        peak = std::max (peak, std::fabs (l[0]));
        if (i % 7 == 3)
            v->setPatch (p); // a knob moving: a new patch for every few samples
        if (i % 50 == 10)
            v->glideTo (p, 60 + i / 50);
    }
    EXPECT_EQ (peak, 0.0f);

    // A table whose count says it has no live slot is never applied.
    table.activeCount = 0;
    for (int i = 0; i < 200; ++i)
    {
        l[0] = r[0] = 0.0f;
        v->renderAdd (l, r, 1);
        peak = std::max (peak, std::fabs (l[0]));
    }
    EXPECT_GT (peak, 0.1f);
}

TEST (SynthVoice, ModulationShapesSourcesAndClampsEachSlot)
{
    // Destination "oscA_level" is linear 0..1, so the derived level is the modulated normalised value.
    const int dest = cp::oscA_level;
    const auto slot = [dest] (ModSource s, float amount, bool bipolar) { return ModSlot { static_cast<int32_t> (s), dest, amount, bipolar }; };
    struct Case
    {
        const char* what;
        ModSlot first;
        ModSlot second;
        float polyAftertouch;
        float expected;
    };
    const ModSlot none {};
    const Case cases[] = {
        { "unipolar source, unipolar slot", slot (ModSource::modWheel, 0.4f, false), none, -1.0f, 0.6f },
        { "unipolar source, bipolar slot", slot (ModSource::modWheel, 0.4f, true), none, -1.0f, 0.3f },
        { "bipolar source, unipolar slot", slot (ModSource::pitchWheel, 0.4f, false), none, -1.0f, 0.5f },
        { "key track of note 84", slot (ModSource::keyTrack, 0.4f, true), none, -1.0f, 0.7f },
        { "channel aftertouch", slot (ModSource::aftertouch, 0.4f, false), none, -1.0f, 0.8f },
        { "the note's own aftertouch", slot (ModSource::aftertouch, 0.4f, false), none, 0.1f, 0.54f },
        { "clamped after each slot", slot (ModSource::macro2, 1.0f, false), slot (ModSource::macro2, -0.3f, false), -1.0f, 0.7f },
        { "a NaN amount is no route", slot (ModSource::macro2, NAN, false), none, -1.0f, 0.5f },
    };
    ControllerState controllers;
    controllers.modWheel = 0.25f;
    controllers.pitchBend = -1.0f;
    controllers.aftertouch = 0.75f;
    controllers.macro[1] = 1.0f;
    Patch p;
    p.continuous[static_cast<size_t> (dest)] = 0.5f;
    for (const auto& c : cases)
    {
        ModTable table;
        table.slots[0] = c.first;
        table.slots[1] = c.second;
        table.activeCount = 2;
        auto v = std::make_unique<SynthVoice>();
        v->modTable = &table;
        v->controllers = &controllers;
        v->loadPatch (p, 84, true);
        v->polyAftertouch = c.polyAftertouch;
        v->applyModulation();
        EXPECT_NEAR (v->oscALevel, c.expected, 1e-6f) << c.what;
        EXPECT_EQ (v->patch, p) << c.what; // the stored patch is never modulated in place
    }
}

TEST (SynthVoice, GlideStartsFromTheSoundingPitch)
{
    const Patch p;
    std::vector<float> l (400, 0.0f), r (400, 0.0f);
    auto sounding = [] (const SynthVoice& v) { return v.baseHz * v.glideFactor; };

    auto v = std::make_unique<SynthVoice>();
    v->glideSeconds = 0.2f;
    v->noteOn (p, 60);
    EXPECT_EQ (v->glideFactor, 1.0f); // an idle voice starts at its note
    v->renderAdd (l.data(), r.data(), 400);
    v->noteOn (p, 72);
    EXPECT_FLOAT_EQ (v->glideFactor, 0.5f);
    v->renderAdd (l.data(), r.data(), 400); // part of the way up

    const float midGlide = sounding (*v);
    ASSERT_GT (midGlide, 262.0f);
    ASSERT_LT (midGlide, 520.0f);
    v->noteOn (p, 67);
    EXPECT_NEAR (sounding (*v), midGlide, midGlide * 1e-6f);
    v->renderAdd (l.data(), r.data(), 400);
    const float midGlide2 = sounding (*v);
    v->glideTo (p, 64);
    EXPECT_NEAR (sounding (*v), midGlide2, midGlide2 * 1e-6f);

    v->glideSeconds = 0.0f;
    v->noteOn (p, 48);
    EXPECT_EQ (v->glideFactor, 1.0f);
}

// A voice scaled while it sounds comes out that many times as loud from the next sample on, what its
// filters already held included: nothing steps. Both modes, and the fading note of a spectral retrigger.
TEST (SynthVoice, ScaledOutputCarriesOnWithoutAStep)
{
    const SpectralProgram program = steadyProgram (8000, 220.0f, 0.4f, 0.4f);

    for (const bool spectral : { false, true })
    {
        SCOPED_TRACE (spectral ? "spectral" : "synthesis");
        Patch p;
        setValue (p, cp::filter_cutoff, 800.0f);
        const std::array<std::unique_ptr<SynthVoice>, 2> voices { std::make_unique<SynthVoice>(),
                                                                  std::make_unique<SynthVoice>() };
        std::array<Stereo, 2> out;
        for (size_t v = 0; v < 2; ++v)
        {
            voices[v]->program = spectral ? &program : nullptr;
            voices[v]->noteOn (p, 45);
            out[v] = { std::vector<float> (1500, 0.0f), std::vector<float> (1500, 0.0f) };
            voices[v]->renderAdd (out[v].left.data(), out[v].right.data(), 500);
        }
        constexpr float factor = 4.0f;
        voices[1]->scaleOutput (factor);
        for (size_t v = 0; v < 2; ++v)
        {
            voices[v]->noteOn (p, 52); // a retrigger: the spectral note before fades out beside it
            voices[v]->renderAdd (out[v].left.data() + 500, out[v].right.data() + 500, 1000);
        }
        ASSERT_GT (peakOf (out[0].left, 500, 1500), 0.01f);
        for (size_t i = 500; i < 1500; ++i)
            ASSERT_NEAR (out[1].left[i], factor * out[0].left[i], 1.0e-5f) << i;
    }
}

TEST (SynthVoice, DerivedSettings)
{
    Patch p;
    setValue (p, cp::filter_cutoff, 1000.0f);
    setValue (p, cp::filter_keytrack, 100.0f);
    auto v = std::make_unique<SynthVoice>();
    v->applyPatch (p, 60, true);
    EXPECT_NEAR (v->cutoffHz, 1000.0f, 0.5f);
    v->applyPatch (p, 72, false);
    EXPECT_NEAR (v->cutoffHz, 2000.0f, 1.0f);

    // Without a note, a patch change derives everything for note 60.
    auto idle = std::make_unique<SynthVoice>();
    idle->setPatch (p);
    EXPECT_NEAR (idle->baseHz, 261.6256f, 0.01f);
    EXPECT_NEAR (idle->cutoffHz, 1000.0f, 0.5f);

    // One unison voice sits in the middle whatever the spread.
    setValue (p, cp::oscA_uni_spread, 100.0f);
    v->applyPatch (p, 60, false);
    EXPECT_EQ (v->unisonCount, 1);
    EXPECT_NEAR (v->unisonGainL[0], 1.0f, 1e-6f);
    EXPECT_NEAR (v->unisonGainR[0], 1.0f, 1e-6f);

    // Fresh notes start alike, except for the RANDOM source.
    const Patch dense = densePatch();
    auto a = std::make_unique<SynthVoice>();
    auto b = std::make_unique<SynthVoice>();
    a->noteOn (dense, 50);
    b->noteOn (dense, 50);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (a->unisonOsc[static_cast<size_t> (i)].phase, b->unisonOsc[static_cast<size_t> (i)].phase);
    EXPECT_NE (a->unisonOsc[0].phase, a->unisonOsc[1].phase);
    EXPECT_EQ (a->oscB.phase, b->oscB.phase);
    EXPECT_EQ (a->lfo1.phase, b->lfo1.phase);
    EXPECT_EQ (a->lfo1.heldValue, b->lfo1.heldValue);
    EXPECT_NE (a->randomValue, b->randomValue);
}

TEST (SynthVoice, SpectralProgramPlaysWithoutTheSynthesisPath)
{
    const SpectralProgram program = steadyProgram (2000, 1000.0f, 0.5f, 0.25f);
    ASSERT_TRUE (isValidProgram (program));

    auto v = std::make_unique<SynthVoice>();
    v->program = &program;
    const Stereo out = renderNote (*v, Patch(), 60, 2500, 10); // the note-off is ignored
    SpectralPlayer reference;
    reference.start (&program, 44100.0, 60);
    for (size_t i = 0; i < 2500; ++i)
    {
        float l = 0.0f;
        float r = 0.0f;
        reference.render (l, r, 1.0);
        ASSERT_EQ (out.left[i], l) << i;
        ASSERT_EQ (out.right[i], r) << i;
    }
    EXPECT_GT (peakOf (out.left, 500, 1500), 0.4f);
    EXPECT_EQ (peakOf (out.left, 2000), 0.0f);

    // Played live, the voice ends when its owner next asks after the program has ended.
    std::vector<float> l (1500, 0.0f), r (1500, 0.0f);
    v->noteOn (Patch(), 72);
    v->renderAdd (l.data(), r.data(), 1500);
    v->endIfFinished();
    EXPECT_TRUE (v->active);
    EXPECT_GT (peakOf (l), 0.3f);
    v->renderAdd (l.data(), r.data(), 1500);
    v->endIfFinished();
    EXPECT_FALSE (v->active);
    EXPECT_EQ (v->note, -1);
}

TEST (SynthVoice, RenderingAllocatesNothing)
{
    auto v = std::make_unique<SynthVoice>();
    std::vector<float> l (1024, 0.0f), r (1024, 0.0f);
    ModTable table;
    table.slots[0] = { static_cast<int32_t> (ModSource::lfo1), cp::filter_cutoff, -0.3f, true };
    table.activeCount = 1;
    const Patch dense = densePatch();

    const AllocationCounter counter;
    v->render (dense, 40, l.data(), r.data(), 1024, 500, 44100.0);
    v->modTable = &table;
    v->noteOn (dense, 40);
    v->renderAdd (l.data(), r.data(), 512);
    v->setPatch (Patch());
    v->glideTo (dense, 45);
    v->noteOff();
    v->renderAdd (l.data(), r.data(), 512);
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.deallocations(), 0);
}
