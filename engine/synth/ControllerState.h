#pragma once
// Live performance values shared by every voice of the bank: the controllers that the modulation
// slots can read, and the second LFO, which belongs to the instrument rather than to a patch.

#include "engine/synth/VoiceChoices.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qmx
{
struct ControllerState
{
    float modWheel = 0.0f;   // 0..1
    float pitchBend = 0.0f;  // -1..1
    float aftertouch = 0.0f; // channel aftertouch 0..1, used by voices without aftertouch of their own
    std::array<float, 4> macro {}; // 0..1 each
};

struct Lfo2Settings
{
    float rateHz = 1.0f;
    LfoShape shape = LfoShape::sine;
    float toPitch = 0.0f;    // semitones
    float toCutoff = 0.0f;   // semitones
    float toAmp = 0.0f;      // fraction 0..1
    float toPosition = 0.0f; // fraction 0..1
};

// s with a non-finite rate or depth replaced by its default (no depth), so that no value can turn
// every sample the voices play into NaN.
inline Lfo2Settings finiteLfo2 (const Lfo2Settings& s)
{
    const Lfo2Settings d {};
    Lfo2Settings out = s;
    for (auto field : { &Lfo2Settings::rateHz, &Lfo2Settings::toPitch, &Lfo2Settings::toCutoff, &Lfo2Settings::toAmp,
                        &Lfo2Settings::toPosition })
        if (! std::isfinite (out.*field))
            out.*field = d.*field;
    return out;
}

} // namespace qmx
