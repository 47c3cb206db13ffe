#pragma once
// Reading single values of a saved state.

#include <algorithm>
#include <climits>
#include <cmath>
#include <juce_core/juce_core.h>

// d truncated to an integer without the undefined cast of a huge or non-finite number: huge ones
// are cut to the int range, non-finite ones give the fallback.
inline int truncatedInt (double d, int fallback)
{
    if (! std::isfinite (d))
        return fallback;
    return static_cast<int> (std::clamp (std::trunc (d), static_cast<double> (INT_MIN), static_cast<double> (INT_MAX)));
}

// An integer from a stored value (text reads as the framework reads it); a missing value gives
// the fallback.
inline int storedInt (const juce::var& v, int fallback)
{
    if (v.isVoid())
        return fallback;
    return truncatedInt (v.isString() ? v.toString().getDoubleValue() : static_cast<double> (v), fallback);
}
