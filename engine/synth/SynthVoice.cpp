#include "engine/synth/SynthVoice.h"

#include "engine/dsp/Clamp.h"
#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/ExactlyEqual.h"
#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/Tanh.h"
#include "engine/synth/OscillatorLanes.h"
#include "engine/synth/SpectralProgram.h"
#include "engine/synth/WavetableBank.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace qmx
{
namespace
{
    using namespace simd;
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float oneTwelfth = 1.0f / 12.0f;
    constexpr float monoGain = std::numbers::sqrt2_v<float> / 2.0f; // mono sources sit in the middle at equal power
    constexpr float keyTrackSpan = 1.0f / 48.0f; // key tracking reaches +-1 four octaves from middle C
    constexpr float centreAngle = pi / 4.0f; // pan angle of the middle: equal power on both sides
    constexpr int modulationInterval = 32;   // oversampled samples between modulation passes
    constexpr int filterUpdateInterval = 8;  // oversampled samples between filter coefficient updates
    constexpr float glideSnap = 0.00001f;
    constexpr float bendSmoothing = 0.0015f;
    constexpr float spectralBendSmoothing = 0.003f;
    constexpr float minGlideSeconds = 0.0001f;
    constexpr float spectralFadeSeconds = 0.005f;

    constexpr uint32_t phaseSeed = 5904840u;
    constexpr uint32_t randomSourceSeed = 0x2545f491u;
    constexpr uint32_t lfo1ResetRng = 0x47786461u;
    constexpr float lfo1ResetHeld = 0.5583616f;
    constexpr uint32_t lfo2ResetRng = 0x56f8c336u;
    constexpr float lfo2ResetHeld = 0.6794666f;
    constexpr uint32_t noiseResetRng = 0x9e6d6071u;

    constexpr int decimationChunk = 64; // output samples decimated together

    constexpr int lastTable = 11;

    using blocks::signedUnit;
    using blocks::xorshift32;

    // The RANDOM modulation source: one generator per thread, shared by the voices of that thread.
    thread_local uint32_t randomSourceState = randomSourceSeed;

    int classOf (const Patch& p, DParam d, int last)
    {
        return std::clamp (static_cast<int> (p[d]), 0, last);
    }

    float classValue (const Patch& p, DParam d)
    {
        const auto& row = discreteParams[static_cast<size_t> (d)];
        return row.values[static_cast<size_t> (classOf (p, d, row.count - 1))];
    }

    float noteHz (int n) { return 440.0f * std::exp2 (static_cast<float> (n - 69) / 12.0f); }

    // Triangle fold of a table position into 0..1.
    // Runs every tick while an LFO moves the position: below 2^24 the remainder is formed inline
    // (halving, truncation, doubling and the difference are all exact, so the bits are fmod's);
    // larger values, infinity and NaN take fmod.
    float fold (float x)
    {
        const float a = std::fabs (x);
        float r;
        if (a < 2.0f)
            r = a;
        else if (a < 16777216.0f)
            r = a - 2.0f * std::trunc (a * 0.5f);
        else
            r = std::fmod (a, 2.0f);
        return r <= 1.0f ? r : 2.0f - r;
    }

    float sourceValue (const SynthVoice& v, int source)
    {
        const ControllerState* c = v.controllers;
        switch (static_cast<ModSource> (source))
        {
            case ModSource::lfo1: return v.lfo1Value;
            case ModSource::lfo2: return v.lfo2Value;
            case ModSource::ampEnv: return v.ampEnv.level;
            case ModSource::filterEnv: return v.filterEnv.level;
            case ModSource::velocity: return v.velocity;
            case ModSource::keyTrack: return std::clamp (static_cast<float> (v.note - 60) * keyTrackSpan, -1.0f, 1.0f);
            case ModSource::modWheel: return c != nullptr ? c->modWheel : 0.0f;
            case ModSource::pitchWheel: return c != nullptr ? c->pitchBend : 0.0f;
            case ModSource::aftertouch:
                if (v.polyAftertouch >= 0.0f)
                    return v.polyAftertouch;
                return c != nullptr ? c->aftertouch : 0.0f;
            case ModSource::random: return v.randomValue;
            case ModSource::macro1: return c != nullptr ? c->macro[0] : 0.0f;
            case ModSource::macro2: return c != nullptr ? c->macro[1] : 0.0f;
            case ModSource::macro3: return c != nullptr ? c->macro[2] : 0.0f;
            case ModSource::macro4: return c != nullptr ? c->macro[3] : 0.0f;
            default: return 0.0f; // none, and any number outside the source list
        }
    }


    // acc += tap * p[0 .. 8), lane by lane (passed by reference: no vector crosses a call boundary).
    [[gnu::always_inline]] inline void multiplyAdd (Float8& acc, const Float8& tap, const float* p)
    {
        Float8 v;
        std::memcpy (&v, p, sizeof v);
        acc += tap * v;
    }

    // Decimator::process for count output samples at once, from 2 * count oversampled inputs, with
    // the same sums in the same order (so the same bits), leaving the decimator's ring exactly as
    // count single calls would. Each output's sum over the 48 taps stays in tap order; only
    // different outputs are computed side by side.
    [[gnu::always_inline]] inline void decimateBlockBody (Decimator& d, const float* in, float* out, int count)
    {
        constexpr int taps = decimatorTapCount;
        constexpr int lanes = 16;
        // line holds the 48 samples before this block, oldest first, then the new samples;
        // even and odd hold its even and odd positions, so that a tap meets consecutive outputs
        // at consecutive addresses.
        std::array<float, taps + 2 * decimationChunk> line;
        const int oldest = d.writeIndex;
        std::copy (d.history.begin() + oldest, d.history.end(), line.begin());
        std::copy (d.history.begin(), d.history.begin() + oldest, line.begin() + (taps - oldest));
        std::copy (in, in + 2 * count, line.begin() + taps);
        std::array<float, taps / 2 + decimationChunk + lanes> even;
        std::array<float, taps / 2 + decimationChunk + lanes> odd;
        const int used = taps / 2 + count;
        for (int m = 0; m < used; ++m)
        {
            even[static_cast<size_t> (m)] = line[static_cast<size_t> (2 * m)];
            odd[static_cast<size_t> (m)] = line[static_cast<size_t> (2 * m + 1)];
        }
        for (int m = used; m < used + lanes; ++m) // read by the lanes past the last output
            even[static_cast<size_t> (m)] = odd[static_cast<size_t> (m)] = 0.0f;

        // Output k ends at the new sample 2k + 1, position taps + 2k + 1 of line; tap j meets
        // position taps + 2k + 1 - j: odd for even j, even for odd j.
        for (int k0 = 0; k0 < count; k0 += lanes)
        {
            Float8 acc0 = {};
            Float8 acc1 = {};
            for (int j = 0; j < taps; j += 2)
            {
                const float* src0 = odd.data() + (taps - j) / 2 + k0;
                const float t0 = d.taps[static_cast<size_t> (j)];
                const Float8 tap0 = { t0, t0, t0, t0, t0, t0, t0, t0 };
                multiplyAdd (acc0, tap0, src0);
                multiplyAdd (acc1, tap0, src0 + 8);
                const float* src1 = even.data() + (taps - j) / 2 + k0;
                const float t1 = d.taps[static_cast<size_t> (j + 1)];
                const Float8 tap1 = { t1, t1, t1, t1, t1, t1, t1, t1 };
                multiplyAdd (acc0, tap1, src1);
                multiplyAdd (acc1, tap1, src1 + 8);
            }
            float sums[lanes];
            std::memcpy (sums, &acc0, sizeof acc0);
            std::memcpy (sums + 8, &acc1, sizeof acc1);
            for (int lane = 0; lane < lanes && k0 + lane < count; ++lane)
                out[k0 + lane] = sums[lane];
        }

        // The ring afterwards: the latest 48 samples, the oldest at writeIndex.
        const float* latest = line.data() + 2 * count;
        d.writeIndex = (oldest + 2 * count) % taps;
        const int w = d.writeIndex;
        std::copy (latest, latest + (taps - w), d.history.begin() + w);
        std::copy (latest + (taps - w), latest + taps, d.history.begin());
    }

    // Built twice: with 256-bit vector instructions where the processor has them, and plain.
    [[gnu::target ("avx2")]] void decimateBlockAvx2 (Decimator& d, const float* in, float* out, int count)
    {
        decimateBlockBody (d, in, out, count);
    }

    void decimateBlockPlain (Decimator& d, const float* in, float* out, int count)
    {
        decimateBlockBody (d, in, out, count);
    }

    void decimateBlock (Decimator& d, const float* in, float* out, int count)
    {
        static const auto build = chooseBuild (&decimateBlockAvx2, &decimateBlockPlain);
        build (d, in, out, count);
    }

    // Two blocks of the same type hold the same bits (all their members are floats and ints).
    template <typename Block>
    bool sameBits (const Block& a, const Block& b)
    {
        return std::memcmp (&a, &b, sizeof (Block)) == 0;
    }

    uint32_t bitsOf (float x)
    {
        return std::bit_cast<uint32_t> (x);
    }
} // namespace

SynthVoice::SynthVoice()
{
    wavetableBank(); // the bank is built before any voice plays
    noise.rngState = 12345u;
    lfo1.rngState = 777u;
    lfo2.rngState = 777u;
    prepare (44100.0);
}

void SynthVoice::prepare (double rate)
{
    sampleRate = rate;
    oversampledRate = 2.0 * rate;
    resetSignalPath();
    glideFactor = 1.0f;
    bendRatio = 1.0f;
    velGain = velGainTarget;
    active = false;
    player.start (nullptr, sampleRate, 60);
    fadingPlayer.start (nullptr, sampleRate, 60);
    fadeGain = 0.0f;
    velGainCoef = 1.0f - std::exp (static_cast<float> (-249.99998 / oversampledRate)); // 4 ms smoother
}

void SynthVoice::resetSignalPath()
{
    for (auto& f : ladder)
        f.reset();
    for (auto& f : svf)
        f.reset();
    for (auto& d : decimator)
        d.reset();
    for (auto& b : dcBlocker)
        b.reset();
    ampEnv.stage = 0;
    ampEnv.level = 0.0f;
    filterEnv.stage = 0;
    filterEnv.level = 0.0f;
    filterCounter = 0;
}

void SynthVoice::loadPatch (const Patch& p, int n, bool reset)
{
    patch = p;
    if (reset)
    {
        lfo1.phase = 0.0f;
        lfo1.heldValue = lfo1ResetHeld;
        lfo1.rngState = lfo1ResetRng;
        lfo2.phase = 0.0f;
        lfo2.heldValue = lfo2ResetHeld;
        lfo2.rngState = lfo2ResetRng;
        noise.rngState = noiseResetRng;
        noise.b0 = noise.b1 = noise.b2 = 0.0f;
        resetSignalPath();
        modCounter = 0;
        lfo1Value = 0.0f;
        lfo2Value = 0.0f;
    }
    applyPatch (patch, n, reset);
}

void SynthVoice::applyPatch (const Patch& p, int n, bool reset)
{
    note = n;
    baseHz = noteHz (n);

    // Unison: a fixed generator hands out the start phases, so every fresh note starts alike.
    const int count = std::clamp (static_cast<int> (classValue (p, DParam::oscA_uni_voices)), 1, maxUnison);
    const bool newPhases = reset || count != unisonCount;
    unisonCount = count;
    const float detune = continuousValue (p, cp::oscA_uni_detune);
    const float spread = continuousValue (p, cp::oscA_uni_spread);
    const float panNorm = std::numbers::sqrt2_v<float> / std::sqrt (static_cast<float> (count));
    uint32_t rng = phaseSeed;
    for (int i = 0; i < count; ++i)
    {
        const float m = count == 1 ? 0.0f : 2.0f * static_cast<float> (i) / static_cast<float> (count - 1) - 1.0f;
        unisonRatio[static_cast<size_t> (i)] = std::exp2 (m * detune / 1200.0f);
        unisonHz[static_cast<size_t> (i)] = unisonRatio[static_cast<size_t> (i)] * baseHz;
        const float angle = spread * (centreAngle / 100.0f) * m + centreAngle; // spread in %
        unisonGainL[static_cast<size_t> (i)] = std::cos (angle) * panNorm;
        unisonGainR[static_cast<size_t> (i)] = std::sin (angle) * panNorm;
        rng = xorshift32 (rng);
        if (newPhases)
        {
            unisonOsc[static_cast<size_t> (i)].phase = static_cast<float> (rng >> 8) * 5.9604645e-8f;
            unisonOsc[static_cast<size_t> (i)].wrapped = false;
        }
    }

    for (size_t k = static_cast<size_t> (count); k < unisonHz.size(); ++k)
        unisonHz[k] = unisonGainL[k] = unisonGainR[k] = 0.0f;

    const float semitones = classValue (p, DParam::oscB_semi);
    oscBHz = std::exp2 ((semitones + continuousValue (p, cp::oscB_fine) * 0.01f) / 12.0f) * baseHz;
    if (newPhases)
    {
        rng = xorshift32 (rng);
        oscB.phase = static_cast<float> (rng >> 8) * 5.9604645e-8f;
        oscB.wrapped = false;
    }

    subShape = classOf (p, DParam::sub_shape, 2);
    subHz = std::exp2 (classValue (p, DParam::sub_octave)) * baseHz;
    if (newPhases)
    {
        subOsc.phase = 0.0f;
        subOsc.wrapped = false;
    }

    oscALevel = continuousValue (p, cp::oscA_level);
    oscBLevel = continuousValue (p, cp::oscB_level);
    subLevel = continuousValue (p, cp::sub_level);
    noiseLevel = continuousValue (p, cp::noise_level);
    oscAPosition = continuousValue (p, cp::oscA_shape);
    oscBPosition = continuousValue (p, cp::oscB_shape);
    // Classes arrive from hosts and files; out-of-range ones must not index outside the bank.
    oscATable = classOf (p, DParam::oscA_table, lastTable);
    oscBTable = classOf (p, DParam::oscB_table, lastTable);
    fmDepth = continuousValue (p, cp::fm_amount) * 0.5f;
    hardSync = p[DParam::hard_sync] != 0;
    noiseColour = continuousValue (p, cp::noise_color);
    filterType = filterTypeOfClass (p[DParam::filter_type]);

    // Key tracking of 100 % follows the keyboard fully around note 60.
    cutoffHz = continuousValue (p, cp::filter_cutoff)
               * std::exp2 (continuousValue (p, cp::filter_keytrack) * static_cast<float> (n - 60) / 1200.0f);
    resonanceQ = continuousValue (p, cp::filter_reso);
    ladderK = clamp01 (p.continuous[cp::filter_reso]) * 4.2f;
    driveGain = std::pow (10.0f, continuousValue (p, cp::filter_drive) * 0.05f) - 0.9999f;
    driveMakeup = 1.0f / std::tanh (driveGain);

    ampEnv.setup (oversampledRate, continuousValue (p, cp::amp_a), continuousValue (p, cp::amp_d),
                  continuousValue (p, cp::amp_s), continuousValue (p, cp::amp_r));
    filterEnv.setup (oversampledRate, continuousValue (p, cp::feg_a), continuousValue (p, cp::feg_d),
                     continuousValue (p, cp::feg_s), continuousValue (p, cp::feg_r));

    filterEnvDepth = continuousValue (p, cp::feg_depth);
    pitchEnvDepth = continuousValue (p, cp::pitch_env_depth);
    lfoRate = continuousValue (p, cp::lfo_rate);
    lfoShape = lfoShapeOfClass (p[DParam::lfo_shape]);
    lfoToPitch = continuousValue (p, cp::lfo_to_pitch);
    lfoToCutoff = continuousValue (p, cp::lfo_to_cutoff);
    lfoToAmp = continuousValue (p, cp::lfo_to_amp) * 0.01f;
    lfoToPosition = continuousValue (p, cp::lfo_to_table) * 0.01f;
}

void SynthVoice::setPatch (const Patch& p)
{
    patch = p;
    if (program != nullptr)
        return;
    applyPatch (patch, note == -1 ? 60 : note, false);
    // The unmodulated values just applied must not play until the next regular pass.
    modCounter = 0;
}

void SynthVoice::noteOn (const Patch& p, int n)
{
    if (program != nullptr)
    {
        if (player.playing)
        {
            fadingPlayer = player;
            fadingPlayer.release (spectralFadeSeconds);
            fadeGain = velGain;
        }
        player.start (program, sampleRate, n);
        patch = p;
        note = n;
        baseHz = noteHz (n);
        polyAftertouch = -1.0f;
        glideFactor = 1.0f;
    }
    else
    {
        const bool wasActive = active;
        polyAftertouch = -1.0f;
        if (! wasActive)
            unisonCount = 0; // restart the unison phases
        randomSourceState = xorshift32 (randomSourceState);
        randomValue = signedUnit (randomSourceState);
        const float previousHz = baseHz * glideFactor; // the pitch now sounding, mid-glide included
        loadPatch (p, n, ! wasActive);
        if (wasActive && glideSeconds > minGlideSeconds && previousHz > 1.0f && baseHz > 1.0f)
            glideFactor = previousHz / baseHz;
        else
            glideFactor = 1.0f;
        ampEnv.stage = 1; // attack from the current level
        filterEnv.stage = 1;
        modCounter = 0; // the new note's settings are modulated from its first sample
    }
    active = true;
    released = false;
}

void SynthVoice::noteOff()
{
    if (program != nullptr)
        player.release (continuousValue (patch, cp::amp_r));
    else
    {
        if (ampEnv.stage != 0)
            ampEnv.stage = 4;
        if (filterEnv.stage != 0)
            filterEnv.stage = 4;
    }
    released = true;
}

void SynthVoice::glideTo (const Patch& p, int n)
{
    const float previousHz = baseHz * glideFactor; // the pitch now sounding, mid-glide included
    if (program != nullptr)
    {
        patch = p;
        note = n;
        baseHz = noteHz (n);
        player.setNote (n);
        glideFactor = glideSeconds <= minGlideSeconds ? 1.0f : previousHz / baseHz;
        return;
    }
    if (n != note)
        polyAftertouch = -1.0f;
    patch = p;
    applyPatch (patch, n, false);
    modCounter = 0; // the new note's settings are modulated from its first sample
    if (glideSeconds > minGlideSeconds && previousHz > 1.0f && baseHz > 1.0f)
        glideFactor = previousHz / baseHz;
    else
        glideFactor = 1.0f;
}

void SynthVoice::applyModulation()
{
    Patch modulated = patch;
    for (const ModSlot& slot : modTable->slots)
    {
        if (! isLiveSlot (slot))
            continue;
        float v = sourceValue (*this, slot.source);
        const bool bipolarSource = isBipolarSource (slot.source);
        if (slot.bipolar && ! bipolarSource)
            v = 2.0f * v - 1.0f;
        else if (! slot.bipolar && bipolarSource)
            v = (v + 1.0f) * 0.5f;
        float& dest = modulated.continuous[static_cast<size_t> (slot.dest)];
        const float x = slot.amount * v + dest;
        dest = clamp01 (x);
    }
    applyPatch (modulated, note, false);
}

void SynthVoice::updateLfoReads()
{
    // An LFO whose value nothing reads only advances (its phase and random state move on alike);
    // every use multiplies the value by a depth of 0 when it is skipped. None of this changes during
    // a render except through modulation, and with modulation both LFOs are always read.
    const bool modulated = modTable != nullptr && modTable->activeCount >= 1;
    lfo1Read = modulated || ! exactlyEqual (lfoToPosition, 0.0f) || lfoToPitch > 0.0f || lfoToCutoff > 0.0f || ! exactlyEqual (lfoToAmp, 0.0f);
    lfo2Read = modulated || ! exactlyEqual (lfo2Settings.toPosition, 0.0f) || lfo2Settings.toPitch > 0.0f || lfo2Settings.toCutoff > 0.0f
               || ! exactlyEqual (lfo2Settings.toAmp, 0.0f);
}

void SynthVoice::skipUnreadLfos (int ticks)
{
    // Neither the rates nor whether an LFO is read change during a render without modulation, and
    // with modulation both are read; so an unread LFO may take a stretch's steps at once.
    if (! lfo1Read)
        lfo1.skip (lfoRate, oversampledRate, ticks);
    if (! lfo2Read)
        lfo2.skip (lfo2Settings.rateHz, oversampledRate, ticks);
}

SynthVoice::Frame SynthVoice::tick()
{
    updateLfoReads();
    skipUnreadLfos (1);
    PreFilter x;
    synthesise (x);
    saturate (x);
    return filterAndScale<false> (x);
}

// The parts of a tick are inlined into the render loop so the compiler can interleave them.
// Writes straight into out: a whole record built aside and copied over stalls on its overlapping
// stores and loads.
[[gnu::always_inline]] inline void SynthVoice::synthesise (PreFilter& out)
{
    const float a = ampEnv.next();
    const float f = filterEnv.next();
    // An LFO nobody reads has been moved on over the whole stretch already (skipUnreadLfos).
    const float l1 = lfo1Read ? lfo1.next (lfoRate, lfoShape, oversampledRate) : 0.0f;
    const float l2 = lfo2Read ? lfo2.next (lfo2Settings.rateHz, lfo2Settings.shape, oversampledRate) : 0.0f;
    stepModulation (l1, l2);

    float posA = oscAPosition;
    float posB = oscBPosition;
    if (lfoToPosition > 0.0f || lfo2Settings.toPosition > 0.0f)
    {
        const float d = lfo2Settings.toPosition * l2 + lfoToPosition * l1;
        posA = fold (d + oscAPosition);
        posB = fold (d + oscBPosition);
    }
    const float pitch = pitchFactor (f, l1, l2);

    // Oscillator B's value feeds only FM and its own level; without either it just moves on.
    float b = 0.0f;
    if (fmDepth > 0.0f || oscBLevel > 0.0f)
        b = oscB.next (pitch * oscBHz, oscBTable, posB, oversampledRate, 0.0f);
    else
        oscB.advance (pitch * oscBHz, oscBTable, oversampledRate);

    float left = 0.0f;
    float right = 0.0f;
    if (oscALevel > 0.0f)
        oscillatorA (pitch, posA, fmDepth > 0.0f ? fmDepth * b : 0.0f, left, right);

    // Hard sync consumes the wrap of oscillator A's first voice once, so a flag left standing while
    // oscillator A is silent cannot hold oscillator B at phase 0.
    if (hardSync && unisonCount >= 1 && (lanesActive ? unisonLanes.takeWrapped (0) : unisonOsc[0].takeWrapped()))
        oscB.phase = 0.0f;

    const float mono = monoSources (pitch, b);

    // A centred mono sound drives both channels alike; tanh is then needed once.
    out.left = (mono + left) * driveGain;
    out.right = (mono + right) * driveGain;
    out.makeup = driveMakeup;
    filterCoefficients (f, l1, l2, out);

    velGain += (velGainTarget - velGain) * velGainCoef;

    // The LFOs only lower the level: full level at LFO value 1, 1 - depth at -1. When neither LFO
    // is read, both depths are 0 and both values are 0, so both factors are exactly 1.
    if (lfo1Read || lfo2Read)
        out.gain = (1.0f - lfoToAmp * (1.0f - l1) * 0.5f) * (1.0f - lfo2Settings.toAmp * (1.0f - l2) * 0.5f) * a * velGain;
    else
        out.gain = a * velGain;
}

// The modulation table's pass, every modulationInterval ticks while any slot is live.
[[gnu::always_inline]] inline void SynthVoice::stepModulation (float l1, float l2)
{
    if (modTable == nullptr || modTable->activeCount < 1)
        return;
    lfo1Value = l1;
    lfo2Value = l2;
    const int c = modCounter;
    modCounter = c - 1;
    if (c <= 1)
    {
        modCounter = modulationInterval;
        applyModulation();
    }
}

// This tick's frequency factor: glide, pitch bend, the pitch envelope and both LFOs.
[[gnu::always_inline]] inline float SynthVoice::pitchFactor (float f, float l1, float l2)
{
    if (! exactlyEqual (glideFactor, 1.0f))
    {
        if (! exactlyEqual (glideSeconds, cachedGlideSeconds) || ! exactlyEqual (oversampledRate, cachedGlideRate))
        {
            cachedGlideSeconds = glideSeconds;
            cachedGlideRate = oversampledRate;
            glideCoef = std::exp (-1.0f / static_cast<float> (glideSeconds * oversampledRate * 0.35 + 1.0));
        }
        glideFactor = (1.0f - glideCoef) * (1.0f - glideFactor) + glideFactor;
        if (std::fabs (glideFactor - 1.0f) < glideSnap)
            glideFactor = 1.0f;
    }

    if (! exactlyEqual (bendSemitones, cachedBendSemitones))
    {
        cachedBendSemitones = bendSemitones;
        bendTarget = ! exactlyEqual (bendSemitones, 0.0f) ? std::exp2 (bendSemitones * oneTwelfth) : 1.0f;
    }
    bendRatio += (bendTarget - bendRatio) * bendSmoothing;

    float pitch = bendRatio * glideFactor;
    if (! exactlyEqual (pitchEnvDepth, 0.0f))
        pitch *= pitchEnvPower (std::max (f - filterEnv.sustain, 0.0f) * pitchEnvDepth * oneTwelfth);
    if (lfoToPitch > 0.0f)
        pitch *= lfoPitchPower (lfoToPitch * l1 * oneTwelfth);
    if (lfo2Settings.toPitch > 0.0f)
        pitch *= lfo2PitchPower (lfo2Settings.toPitch * l2 * oneTwelfth);
    return pitch;
}

// Oscillator A's unison voices summed into left and right, at its level.
[[gnu::always_inline]] inline void SynthVoice::oscillatorA (float pitch, float position, float offset, float& left, float& right)
{
    if (lanesActive)
    {
        const Float4 p4 = { pitch, pitch, pitch, pitch };
        alignas (16) float hz[OscillatorLanes::width];
        store4 (hz, load4 (unisonHz.data()) * p4);
        store4 (hz + 4, load4 (unisonHz.data() + 4) * p4);
        alignas (16) float voices[OscillatorLanes::width];
        unisonLanes.next (hz, oscATable, position, oversampledRate, offset, voices);
        // Every voice's products at once, then the sums in voice order as below.
        alignas (16) float l[OscillatorLanes::width];
        alignas (16) float r[OscillatorLanes::width];
        for (int q = 0; q < unisonCount; q += 4)
        {
            store4 (l + q, load4 (voices + q) * load4 (unisonGainL.data() + q));
            store4 (r + q, load4 (voices + q) * load4 (unisonGainR.data() + q));
        }
        for (int i = 0; i < unisonCount; ++i)
        {
            left += l[i];
            right += r[i];
        }
    }
    else
    {
        for (int i = 0; i < unisonCount; ++i)
        {
            const auto k = static_cast<size_t> (i);
            const float s = unisonOsc[k].next (unisonHz[k] * pitch, oscATable, position, oversampledRate, offset);
            left += s * unisonGainL[k];
            right += s * unisonGainR[k];
        }
    }
    left *= oscALevel;
    right *= oscALevel;
}

// The centred sources: oscillator B at its level, the sub oscillator and the noise.
[[gnu::always_inline]] inline float SynthVoice::monoSources (float pitch, float b)
{
    float mono = oscBLevel > 0.0f ? oscBLevel * b * monoGain : 0.0f;
    if (subLevel > 0.0f)
    {
        static constexpr float subPositions[3] = { 0.0f, 1.0f / 3.0f, 1.0f }; // sine, triangle, square
        const float position = subPositions[std::clamp (subShape, 0, 2)];
        mono += subOsc.next (pitch * subHz, 0, position, oversampledRate, 0.0f) * subLevel * monoGain;
    }
    if (noiseLevel > 0.0f)
        mono += noise.next (noiseColour) * noiseLevel * monoGain;
    return mono;
}

// The filter's coefficients, due every filterUpdateInterval ticks: cutoff from the filter envelope
// and both LFOs.
[[gnu::always_inline]] inline void SynthVoice::filterCoefficients (float f, float l1, float l2, PreFilter& out)
{
    out.newCoefficients = filterCounter == 0;
    if (out.newCoefficients)
    {
        float fc = ! exactlyEqual (filterEnvDepth, 0.0f) ? cutoffEnvPower (f * filterEnvDepth * oneTwelfth) * cutoffHz : cutoffHz;
        if (lfoToCutoff > 0.0f)
            fc *= lfoCutoffPower (lfoToCutoff * l1 * oneTwelfth);
        if (lfo2Settings.toCutoff > 0.0f)
            fc *= lfo2CutoffPower (lfo2Settings.toCutoff * l2 * oneTwelfth);
        if (! exactlyEqual (fc, cachedCutoff) || ! exactlyEqual (oversampledRate, cachedCutoffRate))
        {
            cachedCutoff = fc;
            cachedCutoffRate = oversampledRate;
            const float rate = static_cast<float> (oversampledRate);
            cachedG = std::tan (std::clamp (fc, 5.0f, static_cast<float> (oversampledRate * 0.49)) * pi / rate);
        }
        out.g = cachedG;
        out.feedback = filterType >= FilterType::bandPass12 ? resonanceQ : ladderK;
    }
    else
    {
        out.g = 0.0f;
        out.feedback = 0.0f;
    }
    filterCounter = filterCounter + 1 == filterUpdateInterval ? 0 : filterCounter + 1; // stays 0 .. 7
}

// The drive's saturation of one tick. A centred mono sound drives both channels alike; tanh is then
// needed once.
[[gnu::always_inline]] inline void SynthVoice::saturate (PreFilter& x)
{
    const float left = fastTanh (x.left) * x.makeup;
    x.right = bitsOf (x.right) == bitsOf (x.left) ? left : fastTanh (x.right) * x.makeup;
    x.left = left;
}

// The saturation of a whole stretch, both channels in vector lanes: the same bits as saturate on
// every tick (tanh of equal inputs is equal).
[[gnu::always_inline]] inline void SynthVoice::saturateStretch (PreFilter* pre, int ticks, bool centred)
{
    // The lanes are filled from the records directly: values stored one by one and read back as a
    // vector would stall on the store forwarding.
    int k = 0;
    if (centred) // every right input holds the left one's bits, so its tanh is the left one's
    {
        for (; k + 4 <= ticks; k += 4)
        {
            PreFilter* x = pre + k;
            const Float4 left = fastTanh4 (Float4 { x[0].left, x[1].left, x[2].left, x[3].left });
            for (int lane = 0; lane < 4; ++lane)
                x[lane].left = x[lane].right = left[lane] * x[lane].makeup;
        }
        for (; k < ticks; ++k)
            pre[k].left = pre[k].right = fastTanh (pre[k].left) * pre[k].makeup;
        return;
    }
    for (; k + 4 <= ticks; k += 4)
    {
        PreFilter* x = pre + k;
        const Float4 left = fastTanh4 (Float4 { x[0].left, x[1].left, x[2].left, x[3].left });
        const Float4 right = fastTanh4 (Float4 { x[0].right, x[1].right, x[2].right, x[3].right });
        for (int lane = 0; lane < 4; ++lane)
        {
            x[lane].left = left[lane] * x[lane].makeup;
            x[lane].right = right[lane] * x[lane].makeup;
        }
    }
    for (; k < ticks; ++k)
    {
        pre[k].left = fastTanh (pre[k].left) * pre[k].makeup;
        pre[k].right = fastTanh (pre[k].right) * pre[k].makeup;
    }
}

// With mono set only the left channel's filter runs and the right output repeats the left; the
// caller makes sure that both channels' filters and inputs hold the same bits.
template <bool mono>
[[gnu::always_inline]] inline SynthVoice::Frame SynthVoice::filterAndScale (const PreFilter& x)
{
    constexpr size_t channels = mono ? 1 : 2;
    float left = x.left;
    float right = x.right;
    // New coefficients first, then each channel through its own filter.
    const auto run = [&] (auto& filters, auto process) __attribute__ ((always_inline))
    {
        if (x.newCoefficients)
        {
            for (size_t c = 0; c < channels; ++c)
                filters[c].setCoefficients (x.g, x.feedback);
        }
        left = process (filters[0], left);
        if (! mono)
            right = process (filters[1], right);
    };
    switch (filterType)
    {
        case FilterType::lowPass24:
            run (ladder, [] (auto& f, float v) __attribute__ ((always_inline)) { return f.process4Pole (v); });
            break;
        case FilterType::lowPass12:
            run (ladder, [] (auto& f, float v) __attribute__ ((always_inline)) { return f.process2Pole (v); });
            break;
        case FilterType::bandPass12:
            run (svf, [] (auto& f, float v) __attribute__ ((always_inline)) { return f.processBandPass (v); });
            break;
        case FilterType::highPass12:
        default:
            run (svf, [] (auto& f, float v) __attribute__ ((always_inline)) { return f.processHighPass (v); });
            break;
    }
    if (mono)
        right = left;
    return { x.gain * left, x.gain * right };
}

// Built twice: the loop runs with 256-bit vector instructions where the processor has them. The
// arithmetic is IEEE single precision either way, without contraction, so the bits are the same.
void SynthVoice::renderSynthesis (float* left, float* right, int count, bool add)
{
    static const auto build = chooseBuild (&SynthVoice::renderSynthesisAvx2, &SynthVoice::renderSynthesisPlain);
    (this->*build) (left, right, count, add);
}

[[gnu::target ("avx2")]] void SynthVoice::renderSynthesisAvx2 (float* left, float* right, int count, bool add)
{
    renderSynthesisBody (left, right, count, add);
}

void SynthVoice::renderSynthesisPlain (float* left, float* right, int count, bool add)
{
    renderSynthesisBody (left, right, count, add);
}

// The work runs in stretches of output samples, software-pipelined: three stretches are in flight,
// the newest being synthesised while the one before is saturated and the one before that is
// filtered. The parts of a step are independent of each other, so the filter's long sample-to-sample
// chain and the saturation's calls overlap other work. Then the filtered stretch's decimator sums run
// side by side. Every part still sees its ticks in order, so the bits are those of tick().
//
// A centred sound (one unison voice, no stereo spread) is driven with the same bits in both channels.
// While the two channels' filters, decimators and DC blockers also hold the same bits, they would
// compute the same bits from there on, so only the left one runs and the right one is made a copy of it.
struct SynthVoice::Pipeline
{
    struct Stretch
    {
        PreFilter* pre;
        int start = 0;
        int ticks = 0;
        bool centred = false; // every tick was driven with left == right, bit for bit
    };
    std::array<std::array<PreFilter, 2 * decimationChunk>, 3> buffers;
    Stretch syn { buffers[0].data() };
    Stretch sat { buffers[1].data() };
    Stretch fil { buffers[2].data() };
    std::array<float, 2 * decimationChunk> tickL;
    std::array<float, 2 * decimationChunk> tickR;
    std::array<float, decimationChunk> outL;
    std::array<float, decimationChunk> outR;

    bool empty() const { return syn.ticks == 0 && sat.ticks == 0 && fil.ticks == 0; }

    // Each stretch moves on to the next part; the filtered one's buffer takes the next new stretch.
    void rotate()
    {
        const Stretch done = fil;
        fil = sat;
        sat = syn;
        syn = done;
    }
};

[[gnu::always_inline]] inline void SynthVoice::renderSynthesisBody (float* left, float* right, int count, bool add)
{
    // Two or more unison voices advance side by side for the whole call. Only applyModulation
    // changes settings in between, and it never changes the number of voices or their phases.
    updateLfoReads();
    lanesActive = unisonCount >= 2;
    if (lanesActive)
        unisonLanes.begin (unisonOsc.data(), unisonCount);

    Pipeline pipe;
    for (int start = 0;; start += decimationChunk)
    {
        pipe.syn.start = start;
        pipe.syn.ticks = start < count ? 2 * std::min (decimationChunk, count - start) : 0;
        if (pipe.empty())
            break;
        const bool monoFilter = pipe.fil.ticks > 0 && pipe.fil.centred && filtersAlike();
        pipe.syn.centred = monoFilter ? advancePipeline<true> (pipe) : advancePipeline<false> (pipe);
        if (pipe.fil.ticks > 0)
        {
            if (monoFilter)
                copyLeftFilter();
            finishStretch (pipe, left, right, add, monoFilter);
        }
        pipe.rotate();
    }
    if (lanesActive)
        unisonLanes.end (unisonOsc.data());
    lanesActive = false;
}

bool SynthVoice::filtersAlike() const
{
    return filterType <= FilterType::lowPass12 ? sameBits (ladder[0], ladder[1]) : sameBits (svf[0], svf[1]);
}

void SynthVoice::copyLeftFilter()
{
    if (filterType <= FilterType::lowPass12)
        ladder[1] = ladder[0];
    else
        svf[1] = svf[0];
}

// One step of each of the three parts for every tick; returns whether the synthesised stretch is
// centred. With mono only the left filter runs.
template <bool mono>
[[gnu::always_inline]] inline bool SynthVoice::advancePipeline (Pipeline& pipe)
{
    Pipeline::Stretch& syn = pipe.syn;
    const Pipeline::Stretch& sat = pipe.sat;
    const Pipeline::Stretch& fil = pipe.fil;
    skipUnreadLfos (syn.ticks);
    saturateStretch (sat.pre, sat.ticks, sat.centred);
    uint32_t differences = 0;
    auto filterTick = [&] (int k)
    {
        const Frame x = filterAndScale<mono> (fil.pre[k]);
        pipe.tickL[static_cast<size_t> (k)] = x.left;
        pipe.tickR[static_cast<size_t> (k)] = x.right;
    };
    if (syn.ticks == sat.ticks && sat.ticks == fil.ticks)
    {
        for (int k = 0; k < syn.ticks; ++k)
        {
            synthesise (syn.pre[k]);
            differences |= bitsOf (syn.pre[k].left) ^ bitsOf (syn.pre[k].right);
            filterTick (k);
        }
    }
    else
    {
        const int most = std::max ({ syn.ticks, sat.ticks, fil.ticks });
        for (int k = 0; k < most; ++k)
        {
            if (k < syn.ticks)
            {
                synthesise (syn.pre[k]);
                differences |= bitsOf (syn.pre[k].left) ^ bitsOf (syn.pre[k].right);
            }
            if (k < fil.ticks)
                filterTick (k);
        }
    }
    return differences == 0;
}

// Decimates the filtered stretch and writes (or adds) it out; centred: tickL and tickR are the same.
[[gnu::always_inline]] inline void SynthVoice::finishStretch (Pipeline& pipe, float* left, float* right, bool add, bool centred)
{
    const int n = pipe.fil.ticks / 2;
    const bool mono = centred && sameBits (decimator[0], decimator[1]) && sameBits (dcBlocker[0], dcBlocker[1]);
    decimateBlock (decimator[0], pipe.tickL.data(), pipe.outL.data(), n);
    if (mono)
        decimator[1] = decimator[0];
    else
        decimateBlock (decimator[1], pipe.tickR.data(), pipe.outR.data(), n);
    float* l = left + pipe.fil.start;
    float* r = right + pipe.fil.start;
    for (int i = 0; i < n; ++i)
    {
        const float dl = dcBlocker[0].process (pipe.outL[static_cast<size_t> (i)]);
        const float dr = mono ? dl : dcBlocker[1].process (pipe.outR[static_cast<size_t> (i)]);
        if (add)
        {
            l[i] += dl;
            r[i] += dr;
        }
        else
        {
            l[i] = dl;
            r[i] = dr;
        }
    }
    if (mono)
        dcBlocker[1] = dcBlocker[0];
}

void SynthVoice::renderSpectral (float* left, float* right, int count)
{
    const float c = static_cast<float> (std::exp (-1.0 / (std::max (glideSeconds, minGlideSeconds) * sampleRate)));
    const float target = std::exp2 (bendSemitones * oneTwelfth);
    for (int i = 0; i < count; ++i)
    {
        glideFactor = (1.0f - glideFactor) * (1.0f - c) + glideFactor;
        bendRatio += (target - bendRatio) * spectralBendSmoothing;
        float l = 0.0f;
        float r = 0.0f;
        player.render (l, r, static_cast<double> (bendRatio * glideFactor));
        velGain += 2.0f * velGainCoef * (velGainTarget - velGain);
        left[i] += velGain * l;
        right[i] += velGain * r;
        if (fadingPlayer.playing)
        {
            fadingPlayer.render (l, r, static_cast<double> (bendRatio));
            left[i] += l * fadeGain;
            right[i] += r * fadeGain;
        }
    }
}

void SynthVoice::endIfFinished()
{
    const bool finished = program != nullptr ? ! player.playing && ! fadingPlayer.playing : ampEnv.stage == 0;
    if (finished)
    {
        note = -1;
        active = false;
        released = false;
    }
}

void SynthVoice::scaleOutput (float factor)
{
    if (! std::isfinite (factor))
        return;
    // The gain stands after the filters; only the decimator and the DC blocker hold what came after it.
    velGain *= factor;
    velGainTarget *= factor;
    fadeGain *= factor;
    for (size_t c = 0; c < 2; ++c)
    {
        for (float& x : decimator[c].history)
            x *= factor;
        dcBlocker[c].previousInput *= factor;
        dcBlocker[c].previousOutput *= factor;
    }
}

void SynthVoice::renderAdd (float* left, float* right, int count)
{
    if (! active)
        return;
    if (program != nullptr)
        renderSpectral (left, right, count);
    else
        renderSynthesis (left, right, count, true);
}

void SynthVoice::render (const Patch& p, int n, float* left, float* right, int count, int noteOffAt, double rate)
{
    if (! exactlyEqual (rate, sampleRate))
        prepare (rate);

    if (program != nullptr)
    {
        player.start (program, sampleRate, n);
        for (int i = 0; i < count; ++i)
            player.render (left[i], right[i], 1.0);
        return;
    }

    unisonCount = 0;
    modTable = nullptr;
    controllers = nullptr;
    velGain = velGainTarget = 1.0f;
    glideFactor = 1.0f;
    bendSemitones = 0.0f;
    bendRatio = 1.0f;
    velocity = 1.0f;
    randomValue = 0.0f;
    loadPatch (p, n, true);
    ampEnv.stage = 1;
    filterEnv.stage = 1;
    released = false;

    int i = 0;
    while (i < count)
    {
        // Run up to the note-off in one stretch, release once, then run the rest.
        int end = count;
        if (! released && noteOffAt >= 0 && noteOffAt < count)
            end = std::max (noteOffAt, i);
        if (end > i)
        {
            renderSynthesis (left + i, right + i, end - i, false);
            i = end;
        }
        if (! released && noteOffAt >= 0 && i >= noteOffAt)
        {
            if (ampEnv.stage != 0)
                ampEnv.stage = 4;
            if (filterEnv.stage != 0)
                filterEnv.stage = 4;
            released = true;
        }
    }
}

} // namespace qmx
