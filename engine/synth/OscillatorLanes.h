/*
 * Renders one output sample for each unison lane of an OscillatorLanes, four lanes at a time in
 * 128-bit vectors, by reading a wavetable and advancing each lane's phase. next first refreshes
 * the band data when the table or sample rate changes, and refreshes the increments when any of
 * the eight cached frequencies differs. Then, for each group of four lanes, it interpolates
 * between adjacent samples and between two neighbouring frames, writes the result, advances the
 * phase and records which lanes wrapped.
 */
#pragma once
// The step of the unison lanes in vector registers. Kept out of VoiceBlocks.h so that only the voice's
// renderer sees the vector types and intrinsics.

#include "engine/dsp/ExactlyEqual.h"
#include "engine/dsp/FloatLanes.h"
#include "engine/synth/VoiceBlocks.h"

#include <cstring>
#include <immintrin.h>

namespace qmx
{
namespace lanes
{
    using simd::Float4;
    using simd::Int4;

    // _mm_movemask_ps collects each lane's sign bit. A true comparison lane is all ones, so 0
    // means no lane is true and 0xf means all four are.
    inline bool anyLane (Int4 mask)
    {
        return _mm_movemask_ps ((__m128) mask) != 0;
    }

    inline bool allLanes (Int4 mask)
    {
        return _mm_movemask_ps ((__m128) mask) == 0xf;
    }

    // blocks::wrapPhase lane by lane; the common case (all lanes already in 0..1) stays in vectors.
    inline Float4 wrap (Float4 p)
    {
        const Float4 zero = {};
        const Float4 one = { 1.0f, 1.0f, 1.0f, 1.0f };
        if (allLanes ((p >= zero) & (p < one)))
            return p;
        for (int lane = 0; lane < 4; ++lane)
            p[lane] = blocks::wrapPhase (p[lane]);
        return p;
    }
} // namespace lanes

inline void OscillatorLanes::next (const float* frequency, int table, float position, double rate, float phaseOffset, float* out)
{
    using lanes::Float4;
    using lanes::Int4;
    if (table != cachedTable || ! exactlyEqual (rate, sampleRate))
        retune (table, rate);

    Float4 hz[2];
    std::memcpy (hz, frequency, sizeof hz);
    Float4 cached[2];
    std::memcpy (cached, cachedFrequency, sizeof cached);
    if (lanes::anyLane ((hz[0] != cached[0]) | (hz[1] != cached[1])))
        updateIncrements (frequency);

    // Position 0..1 picks frames h and h+1, with h in 0..6, and a blend t. Position 0.5 gives fp
    // 3.5, h 3 and t 0.5; position 1 gives h 6 and t 1, which is exactly the last frame.
    const float fp = position * 7.0f;
    const int h = fp >= 1.0f ? (fp < 6.0f ? static_cast<int> (fp) : 6) : 0;
    const float t = fp - static_cast<float> (h);
    const Float4 t4 = { t, t, t, t };
    const Float4 offset = { phaseOffset, phaseOffset, phaseOffset, phaseOffset };
    const Float4 scale = { 2048.0f, 2048.0f, 2048.0f, 2048.0f };
    const int frameOffset = h * WavetableBank::frameStride;

    for (int q = 0; q < count; q += 4)
    {
        Float4 p;
        std::memcpy (&p, phase + q, sizeof p);
        // The offset shifts only the read point; the stored phase advances without it.
        const Float4 x = lanes::wrap (p + offset) * scale;
        const Int4 i = __builtin_convertvector (x, Int4);
        const Float4 f = x - __builtin_convertvector (i, Float4);
        alignas (16) int32_t index[4];
        std::memcpy (index, &i, sizeof index);
        const float* v0[4];
        for (int lane = 0; lane < 4; ++lane)
            v0[lane] = band[q + lane].base + frameOffset + index[lane];
        const Float4 a0 = { v0[0][0], v0[1][0], v0[2][0], v0[3][0] };
        const Float4 a1 = { v0[0][1], v0[1][1], v0[2][1], v0[3][1] };
        constexpr int s = WavetableBank::frameStride;
        const Float4 b0 = { v0[0][s], v0[1][s], v0[2][s], v0[3][s] };
        const Float4 b1 = { v0[0][s + 1], v0[1][s + 1], v0[2][s + 1], v0[3][s + 1] };
        const Float4 a = a0 + (a1 - a0) * f;
        const Float4 b = b0 + (b1 - b0) * f;
        const Float4 value = a + (b - a) * t4;
        std::memcpy (out + q, &value, sizeof value);

        Float4 step;
        std::memcpy (&step, increment + q, sizeof step);
        p += step;
        const Float4 one = { 1.0f, 1.0f, 1.0f, 1.0f };
        // The mask is taken before wrapping, so wrapped marks the lanes whose phase reached 1 in
        // this step.
        const Int4 passed = p >= one;
        std::memcpy (wrapped + q, &passed, sizeof passed);
        p = lanes::wrap (p);
        std::memcpy (phase + q, &p, sizeof p);
    }
}
} // namespace qmx
