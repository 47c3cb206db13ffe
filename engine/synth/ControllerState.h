#pragma once
// Live performance values shared by every voice of the bank: the controllers that the modulation
// slots can read, and the second LFO, which belongs to the instrument rather than to a patch.

#include <array>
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
    int32_t shape = 0; // same classes as the patch LFO's shape: 0 sine .. 4 sample and hold
    float toPitch = 0.0f;    // semitones
    float toCutoff = 0.0f;   // semitones
    float toAmp = 0.0f;      // fraction 0..1
    float toPosition = 0.0f; // fraction 0..1
};

} // namespace qmx
