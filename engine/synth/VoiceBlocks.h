#pragma once
// The sample-by-sample generators and filters a synthesis voice is built from: envelope, LFO,
// wavetable oscillator, ladder and state-variable filters, noise, the 2:1 decimator and the DC
// blocker. Plain records owned by value, no allocation and no virtual functions; the per-sample
// calls are inline because they run for every oversampled sample of every sounding voice.
// Arithmetic is single precision unless noted.

#include "engine/dsp/ExactlyEqual.h"
#include "engine/synth/VoiceChoices.h"
#include "engine/synth/WavetableBank.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qmx
{
namespace blocks
{
    // One xorshift32 step (13, 17, 5).
    inline uint32_t xorshift32 (uint32_t x)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }

    // The state read as a signed 32-bit value, scaled into -1..1.
    inline float signedUnit (uint32_t x)
    {
        return static_cast<float> (static_cast<int32_t> (x)) * 4.656612873077393e-10f; // 2^-31
    }

    // p minus its integer part, plus 1 when negative: 0 <= result < 1. A tiny negative p rounds
    // to exactly 1 after adding 1, and NaN stays NaN; both read as phase 0 so a table read never
    // leaves the frame.
    inline float wrapPhase (float p)
    {
        if (p >= 0.0f && p < 1.0f)
            return p;
        if (std::fabs (p) < 8388608.0f) // 2^23: above it every float is a whole number
            p -= static_cast<float> (static_cast<int32_t> (p));
        else
            p = 0.0f;
        if (p < 0.0f)
            p += 1.0f;
        return p < 1.0f ? p : 0.0f;
    }

    // 2^x remembered for the last argument: a modulation value that holds still (an envelope at its
    // sustain, a square or stepped LFO) costs no library call. Equal arguments give equal bits.
    struct Exp2Memo
    {
        float argument = std::numeric_limits<float>::quiet_NaN(); // equal to nothing: the first call computes
        float value = 1.0f;

        float operator() (float x)
        {
            if (! exactlyEqual (x, argument))
            {
                argument = x;
                value = std::exp2 (x);
            }
            return value;
        }
    };
} // namespace blocks

// ADSR with one-pole segments.
struct Envelope
{
    int32_t stage = 0; // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    float level = 0.0f;
    float sustain = 1.0f;
    float attackCoef = 0.0f;
    float attackBase = 0.0f;
    float decayCoef = 0.0f;
    float decayBase = 0.0f;
    float releaseCoef = 0.0f;
    float releaseBase = 0.0f;

    // Times in seconds, sustain 0..1. Never touches stage or level, so it may run on a sounding
    // envelope.
    void setup (double sampleRate, float attack, float decay, float sustainLevel, float release);

    float next()
    {
        switch (stage)
        {
            case 1:
                level = attackCoef * level + attackBase;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = 2;
                }
                return level;
            case 2:
                level = decayCoef * level + decayBase;
                if (level > sustain)
                    return level;
                level = sustain;
                stage = 3;
                return level;
            case 3:
                level = sustain;
                return level;
            case 4:
                level = releaseCoef * level + releaseBase;
                if (level > 0.0f)
                    return level;
                level = 0.0f;
                stage = 0;
                return 0.0f;
            default:
                return level;
        }
    }
};

struct Lfo
{
    float phase = 0.0f; // 0..1
    float heldValue = 0.0f; // sample-and-hold output
    uint32_t rngState = 0;

    // The value of the shape at the current phase, then the phase advances by rate / sampleRate.
    float next (float rate, LfoShape shape, double sampleRate)
    {
        float value;
        switch (shape)
        {
            case LfoShape::sine: value = std::sin (6.2831855f * phase); break;
            case LfoShape::triangle: value = std::fabs (phase - 0.5f) * 4.0f - 1.0f; break;
            case LfoShape::sawDown: value = 1.0f - 2.0f * phase; break;
            case LfoShape::square: value = phase < 0.5f ? 1.0f : -1.0f; break;
            case LfoShape::sampleAndHold: value = heldValue; break;
            case LfoShape::silent:
            default: value = 0.0f; break;
        }
        if (! exactlyEqual (rate, cachedRate) || ! exactlyEqual (sampleRate, cachedSampleRate))
        {
            cachedRate = rate;
            cachedSampleRate = sampleRate;
            increment = static_cast<float> (static_cast<double> (rate) / sampleRate);
        }
        phase += increment;
        if (phase >= 1.0f)
            wrap();
        return value;
    }

    void wrap()
    {
        phase -= 1.0f;
        rngState = blocks::xorshift32 (rngState);
        heldValue = blocks::signedUnit (rngState);
    }

    // `count` calls of next whose values nobody reads, in one tight loop. After the first call the
    // step is up to date and stays so, the rate being the same.
    void skip (float rate, double sampleRate, int count)
    {
        if (count <= 0)
            return;
        next (rate, LfoShape::silent, sampleRate);
        for (int i = 1; i < count; ++i)
        {
            phase += increment;
            if (phase >= 1.0f)
                wrap();
        }
    }

    // Cache of the per-sample phase step; derived, never part of the state the owner sets.
    float cachedRate = -1.0f;
    double cachedSampleRate = 0.0;
    float increment = 0.0f;
};

// Reads one table of the wavetable bank, morphing between neighbouring frames.
struct WavetableOscillator
{
    float phase = 0.0f; // 0..1
    bool wrapped = false; // the phase passed 1 during the last advance

    // One sample at `frequency` Hz from table 0..11 at morph position 0..1; phaseOffset (cycles)
    // shifts only the read position, never the stored phase.
    float next (float frequency, int table, float position, double sampleRate, float phaseOffset)
    {
        tune (frequency, table, sampleRate);

        const float fp = position * 7.0f;
        const int h = fp >= 1.0f ? (fp < 6.0f ? static_cast<int> (fp) : 6) : 0;
        const float t = fp - static_cast<float> (h);

        const float x = blocks::wrapPhase (phase + phaseOffset) * 2048.0f;
        const int i = static_cast<int> (x);
        const float f = x - static_cast<float> (i);

        const float* v0 = bandBase + h * WavetableBank::frameStride + i;
        const float* v1 = v0 + WavetableBank::frameStride;
        const float a = v0[0] + (v0[1] - v0[0]) * f;
        const float b = v1[0] + (v1[1] - v1[0]) * f;
        const float out = a + (b - a) * t;
        step();
        return out;
    }

    // next for a sample whose value nobody reads: the same state afterwards, without the table read.
    void advance (float frequency, int table, double sampleRate)
    {
        tune (frequency, table, sampleRate);
        step();
    }

    // Reads the wrap flag for hard sync and clears it, so an oscillator that stops advancing
    // (its level turned to 0 just after a wrap) does not keep restarting the synced one.
    bool takeWrapped()
    {
        const bool w = wrapped;
        wrapped = false;
        return w;
    }

    // Derived from the last frequency, table and rate so that an unchanged pitch costs no
    // division and a pitch that stays inside its octave band costs no logarithm; never part of the
    // state the owner sets.
    float cachedFrequency = -1.0f;
    int32_t cachedTable = -1;
    double cachedSampleRate = 0.0;
    float increment = 0.0f;
    int32_t tableIndex = 0; // cachedTable clamped to the bank
    double bandLow = 0.0; // frequencies in bandLow..bandHigh are surely in the current band
    double bandHigh = -1.0;
    const float* bandBase = nullptr; // frame 0 of (table, band)

private:
    void tune (float frequency, int table, double sampleRate)
    {
        if (table != cachedTable || ! exactlyEqual (sampleRate, cachedSampleRate))
            retune (frequency, table, sampleRate);
        else if (! exactlyEqual (frequency, cachedFrequency))
        {
            cachedFrequency = frequency;
            increment = static_cast<float> (static_cast<double> (frequency) / sampleRate);
            const double hz = frequency > 1.0f ? frequency : 1.0f;
            if (! (hz >= bandLow && hz <= bandHigh))
                selectBand (hz);
        }
    }

    void step()
    {
        phase += increment;
        wrapped = phase >= 1.0f;
        phase = blocks::wrapPhase (phase);
    }

    void retune (float frequency, int table, double sampleRate);
    void selectBand (double hz);
};

// Octave band of a wavetable for a fundamental hz (at least 1): frame 0 of (table, band) and the
// range of frequencies for which that band is surely still the right one.
struct WavetableBand
{
    double low = 0.0;
    double high = -1.0;
    const float* base = nullptr;
};
WavetableBand wavetableBandFor (int tableIndex, double hz);

// Up to eight unison voices of one wavetable oscillator advanced side by side, four lanes to an
// instruction. Each lane performs exactly the operations WavetableOscillator::next performs for its
// voice, so every voice gives the same bits as when advanced on its own. The lanes take over the
// oscillators' phases for a stretch of samples and hand them back afterwards.
struct OscillatorLanes
{
    static constexpr int width = 8;

    alignas (16) float phase[width] {};
    alignas (16) float increment[width] {};
    alignas (16) float cachedFrequency[width] {};
    alignas (16) int32_t wrapped[width] {}; // -1 when the phase passed 1 during the last advance
    WavetableBand band[width] {};
    int32_t count = 0;
    int32_t tableIndex = -1; // the table the bands were chosen for, clamped to the bank
    double sampleRate = 0.0; // the rate the increments were computed for

    void begin (const WavetableOscillator* oscillators, int n);
    void end (WavetableOscillator* oscillators) const;

    // WavetableOscillator::takeWrapped of voice k.
    bool takeWrapped (int k)
    {
        const bool w = wrapped[k] != 0;
        wrapped[k] = 0;
        return w;
    }

    // One sample of each of the `count` voices into out[0 .. count rounded up to 4), voice k at
    // frequency[k] (frequency holds `width` values, 0 past count); arguments as for
    // WavetableOscillator::next. Defined in OscillatorLanes.h, which the voice's renderer includes.
    inline void next (const float* frequency, int table, float position, double rate, float phaseOffset, float* out);

private:
    int32_t cachedTable = -1;

    void retune (int table, double rate);
    void updateIncrements (const float* frequency);
};

// Zero-delay-feedback transistor-ladder low-pass, 4-pole (LP 24) or 2-pole (LP 12). One per channel.
struct LadderFilter
{
    // A linear 4-pole ladder runs away once its feedback reaches 4, so the 4-pole path feeds back
    // at most this much: the top of the resonance range rings but every output stays finite.
    static constexpr float maxStableFeedback = 3.98f;

    float G = 0.0f;
    float G2 = 0.0f;
    float G3 = 0.0f;
    float G4 = 0.0f;
    float oneMinusG = 1.0f;
    float k = 0.0f; // feedback
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
    float s4 = 0.0f;

    // Products of the coefficients, formed once per coefficient update rather than per sample.
    float c1 = 0.0f; // G3 (1 - G)
    float c2 = 0.0f; // G2 (1 - G)
    float c3 = 0.0f; // G (1 - G)
    float feedback4 = 0.0f; // k, capped for the 4-pole path
    float denominator4 = 1.0f; // feedback4 G4 + 1
    float denominator2 = 1.0f; // k G2 + 1

    // g = tan (pi * fc / fs); k is the feedback.
    void setCoefficients (float g, float feedback)
    {
        G = g / (g + 1.0f);
        G2 = G * G;
        G3 = G2 * G;
        G4 = G3 * G;
        oneMinusG = 1.0f - G;
        k = feedback;
        c1 = G3 * oneMinusG;
        c2 = G2 * oneMinusG;
        c3 = G * oneMinusG;
        feedback4 = k < maxStableFeedback ? k : maxStableFeedback;
        denominator4 = feedback4 * G4 + 1.0f;
        denominator2 = k * G2 + 1.0f;
    }

    void reset()
    {
        s1 = s2 = s3 = s4 = 0.0f;
    }

    float process4Pole (float x)
    {
        const float y = (G4 * x + c1 * s1 + c2 * s2 + c3 * s3 + oneMinusG * s4) / denominator4;
        const float u = x - feedback4 * y;
        const float y1 = G * u + oneMinusG * s1;
        const float y2 = G * y1 + oneMinusG * s2;
        const float y3 = G * y2 + oneMinusG * s3;
        s1 = 2.0f * y1 - s1;
        s2 = 2.0f * y2 - s2;
        s3 = 2.0f * y3 - s3;
        s4 = 2.0f * y - s4;
        return y;
    }

    float process2Pole (float x)
    {
        const float y = (G2 * x + c3 * s1 + oneMinusG * s2) / denominator2;
        const float u = x - k * y;
        const float y1 = G * u + oneMinusG * s1;
        s1 = 2.0f * y1 - s1;
        s2 = 2.0f * y - s2;
        return y;
    }
};

// Trapezoidal state-variable filter for BP 12 and HP 12. One per channel.
struct StateVariableFilter
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 1.0f;
    float ic1 = 0.0f;
    float ic2 = 0.0f;

    // g = tan (pi * fc / fs); q is the resonance (below 0.35 counts as 0.35).
    void setCoefficients (float g, float q)
    {
        k = 1.0f / (q > 0.35f ? q : 0.35f);
        a1 = 1.0f / ((k + g) * g + 1.0f);
        a2 = a1 * g;
        a3 = a2 * g;
    }

    void reset()
    {
        ic1 = ic2 = 0.0f;
    }

    // Advances the state and returns the band-pass output; low-pass output in `low`.
    float step (float x, float& low)
    {
        const float diff = x - ic2;
        const float band = a1 * ic1 + a2 * diff;
        low = ic2 + a2 * ic1 + a3 * diff;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return band;
    }

    float processBandPass (float x)
    {
        float low;
        return step (x, low);
    }

    float processHighPass (float x)
    {
        float low;
        const float band = step (x, low);
        return x - k * band - low;
    }
};

// White noise through a three-pole pink filter; colour 0 is pink, 1 white.
struct NoiseGenerator
{
    uint32_t rngState = 0;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;

    float next (float colour)
    {
        rngState = blocks::xorshift32 (rngState);
        const float white = blocks::signedUnit (rngState);
        b0 = 0.99765f * b0 + 0.099046f * white;
        b1 = 0.963f * b1 + 0.2965164f * white;
        b2 = 0.57f * b2 + 1.0526913f * white;
        const float pink = (b0 + b1 + b2) * 0.22f + white * 0.040656f;
        return pink + (white - pink) * colour;
    }
};

constexpr int decimatorTapCount = 48;

// Kaiser-windowed (beta 7) sinc low-pass with unit DC gain, cut off at 0.476 of the oversampled
// Nyquist frequency.
void designDecimatorFir (float* taps);
void designDecimatorFir (std::array<float, decimatorTapCount>& taps);

// The design above, computed once per process.
const std::array<float, decimatorTapCount>& decimatorTaps();

// 2:1 FIR decimator. One per channel; a fresh one already holds the designed taps.
struct Decimator
{
    std::array<float, decimatorTapCount> taps = decimatorTaps();
    std::array<float, decimatorTapCount> history {}; // ring of the latest inputs
    int32_t writeIndex = 0; // 0..47

    // Takes two consecutive oversampled samples, a then b; returns one output sample.
    float process (float a, float b)
    {
        history[static_cast<size_t> (writeIndex)] = a;
        writeIndex = writeIndex + 1 == decimatorTapCount ? 0 : writeIndex + 1;
        history[static_cast<size_t> (writeIndex)] = b;
        writeIndex = writeIndex + 1 == decimatorTapCount ? 0 : writeIndex + 1;

        // taps[j] meets the j-th most recent sample; the ring is walked backwards from b in two
        // runs instead of wrapping the index on every tap. The sum runs in the order j = 0..47.
        const int newest = writeIndex == 0 ? decimatorTapCount - 1 : writeIndex - 1;
        float sum = 0.0f;
        int j = 0;
        for (int n = newest; n >= 0; --n, ++j)
            sum += taps[static_cast<size_t> (j)] * history[static_cast<size_t> (n)];
        for (int n = decimatorTapCount - 1; n > newest; --n, ++j)
            sum += taps[static_cast<size_t> (j)] * history[static_cast<size_t> (n)];
        return sum;
    }

    void reset()
    {
        history.fill (0.0f);
        writeIndex = 0;
    }
};

struct DcBlocker
{
    float previousInput = 0.0f;
    float previousOutput = 0.0f;

    float process (float x)
    {
        const float y = x - previousInput + 0.9985f * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }

    void reset()
    {
        previousInput = previousOutput = 0.0f;
    }
};
} // namespace qmx
