#pragma once
// How far a raised audition may go over what the keys play beside it, as heard after the output level.

#include <algorithm>
#include <cmath>
#include <limits>

// The level this sample leaves the lane (lane is the lane at its own level): infinite where keys + level x
// lane stays within full scale once the output level applies; else the largest level at which it does,
// with room for the mix's rounding, but never below 1, the lane's own level. Where keys and the lane at its
// own level already pass full scale, that is theirs, or the output level's: the raise may only not make
// such a sample louder.
inline float raiseRoom (float keys, float lane, float level, float output)
{
    constexpr float fullScale = 1.0f;
    constexpr float belowFullScale = fullScale - 1.0f / static_cast<float> (1 << 20);
    constexpr float none = std::numeric_limits<float>::infinity();

    const float own = std::abs (keys + lane);
    if (! (output * std::abs (keys + level * lane) > std::max (fullScale, output * own)))
        return none;
    // |keys + g x lane| <= bound holds for every g from 1 up to (bound - keys x sign lane) / |lane|.
    const float bound = std::max (belowFullScale / output, own);
    const float towardsBound = lane > 0.0f ? keys : -keys;
    return std::max ((bound - towardsBound) / std::abs (lane), 1.0f);
}

// Lowers the levels of a raised lane where samples need room, and smoothly: from the level of the sample
// before (before), in equal steps, down to the deepest room the samples need, reached no later than the
// first sample that needs it. No sample keeps more than its own room. Returns that deepest room; infinite
// where no sample needed any.
inline float giveWay (const float* room, float* level, int count, float before)
{
    float deepest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
        if (room[i] < level[i])
            deepest = std::min (deepest, room[i]);
    if (! std::isfinite (deepest))
        return deepest;

    // As many steps as every sample that needs room allows: the line from before must be at or below its
    // room when it gets there.
    const float drop = before - deepest;
    int steps = count;
    if (drop > 0.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            if (! (room[i] < level[i] && room[i] < before))
                continue;
            const float fits = static_cast<float> (i + 1) * drop / (before - room[i]);
            if (fits < static_cast<float> (steps))
                steps = std::max (1, static_cast<int> (fits));
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const bool onTheWay = drop > 0.0f && i + 1 < steps;
        const float ceiling = onTheWay ? before - drop * static_cast<float> (i + 1) / static_cast<float> (steps) : deepest;
        level[i] = std::min ({ level[i], ceiling, room[i] });
    }
    return deepest;
}
