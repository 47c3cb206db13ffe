#pragma once
// How far a raised audition may go over what the keys play beside it.

#include <algorithm>
#include <cmath>

// The gain a raised lane may keep over these samples: gain itself where no sample of keys + gain x lane
// passes full scale, else the largest gain at which none does, with room for the mix's rounding, but
// never below 1, the lane's own level. Where keys and the lane at its own level already pass full
// scale, that is theirs: the raise may only not make such a sample louder. lane[i] x share[i] is the
// lane at its own level.
inline float raiseRoom (const float* keys, const float* lane, const float* share, int count, float gain)
{
    constexpr float fullScale = 1.0f;
    constexpr float belowFullScale = fullScale - 1.0f / static_cast<float> (1 << 20);

    bool passes = false;
    for (int i = 0; i < count && ! passes; ++i)
    {
        const float l = lane[i] * share[i];
        passes = std::abs (keys[i] + gain * l) > std::max (fullScale, std::abs (keys[i] + l));
    }
    if (! passes)
        return gain;

    float room = gain;
    for (int i = 0; i < count; ++i)
    {
        const float l = lane[i] * share[i];
        const float size = std::abs (l);
        if (! (size > 0.0f))
            continue;
        // |keys + g x l| <= bound holds for every g from 1 up to (bound - keys x sign l) / |l|.
        const float bound = std::max (belowFullScale, std::abs (keys[i] + l));
        const float towardsBound = l > 0.0f ? keys[i] : -keys[i];
        room = std::min (room, (bound - towardsBound) / size);
    }
    return std::max (room, 1.0f);
}
