#pragma once
// A gain that moves to a new target in equal steps over a fixed number of samples. Plain record,
// used on the audio thread for the gains of the sample/synth mix.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

struct LinearRamp
{
    float current = 0.0f;
    float target = 0.0f;
    int32_t remaining = 0; // steps left
    float step = 0.0f;     // added per step
    int32_t length = 0;    // steps of a full ramp

    // A target within float rounding of the present one is no change and does not restart the ramp.
    void setTarget (float x)
    {
        if (approximatelyEqual (x, target))
            return;
        target = x;
        if (length > 0)
        {
            remaining = length;
            step = (x - current) / static_cast<float> (length);
        }
        else
        {
            current = x;
            remaining = 0;
        }
    }

    float next()
    {
        if (remaining <= 0)
            return target;
        --remaining;
        current = remaining == 0 ? target : current + step;
        return current;
    }

    // Keeps the ramp at or below ceiling: a value above it drops to it at once, and a ramp heading
    // above it ends there instead, in the steps it had left.
    void limit (float ceiling)
    {
        target = std::min (target, ceiling);
        current = std::min (current, ceiling);
        if (remaining > 0)
            step = (target - current) / static_cast<float> (remaining);
        else
            current = target;
    }

    // Jumps to value at once, without a ramp.
    void set (float value)
    {
        current = value;
        target = value;
        remaining = 0;
    }

    static bool approximatelyEqual (float a, float b)
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return std::equal_to<float>() (a, b);
        const float diff = std::abs (a - b);
        return diff <= std::numeric_limits<float>::min()
               || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }
};
