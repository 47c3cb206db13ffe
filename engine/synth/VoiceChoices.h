#pragma once
// The discrete choices the voice switches on, as types: the LFO's shape and the filter's type.
// Patches, files and hosts keep class indices (0, 1, ...), in the order of the patch's class
// lists; the functions here are where an index becomes a type.

#include <algorithm>
#include <cstdint>

namespace qmx
{
enum class LfoShape : int32_t
{
    sine = 0,
    triangle,
    sawDown,
    square,
    sampleAndHold,
    silent, // outside the list: the LFO reads 0
};

// The ladder's types come first, the state-variable filter's after them.
enum class FilterType : int32_t
{
    lowPass24 = 0, // the ladder's four poles
    lowPass12,     // the ladder's two poles
    bandPass12,
    highPass12,
};

inline constexpr int32_t lfoShapeCount = static_cast<int32_t> (LfoShape::silent);
inline constexpr int32_t filterTypeCount = static_cast<int32_t> (FilterType::highPass12) + 1;

// A class outside the list reads as silent.
constexpr LfoShape lfoShapeOfClass (int32_t index)
{
    return index >= 0 && index < lfoShapeCount ? static_cast<LfoShape> (index) : LfoShape::silent;
}

// A class outside the list is clamped into it: a patch from a host or file never leaves the filters.
constexpr FilterType filterTypeOfClass (int32_t index)
{
    return static_cast<FilterType> (std::clamp (index, 0, filterTypeCount - 1));
}
} // namespace qmx
