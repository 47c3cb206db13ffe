#pragma once
// Bounding a value to the unit range.

namespace qmx
{
// x cut to 0..1; NaN gives 0.
inline float clamp01 (float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
} // namespace qmx
