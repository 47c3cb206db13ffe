#pragma once
// Reading single values of a saved state.

#include <algorithm>
#include <climits>
#include <cmath>
#include <juce_core/juce_core.h>

// An integer from a stored value (text reads as the framework reads it), without the undefined
// casts of huge or non-finite numbers: those and a missing value give the fallback.
inline int storedInt (const juce::var& v, int fallback)
{
    if (v.isVoid())
        return fallback;
    const double d = v.isString() ? v.toString().getDoubleValue() : static_cast<double> (v);
    if (! std::isfinite (d))
        return fallback;
    return static_cast<int> (std::clamp (std::trunc (d), static_cast<double> (INT_MIN), static_cast<double> (INT_MAX)));
}
