#pragma once
// The factory sounds: each is the default patch with a short list of values changed.

#include "engine/patch/Patch.h"

#include <utility>
#include <vector>

namespace qmx
{
struct FactoryPreset
{
    const char* name;
    std::vector<std::pair<int, float>> continuous; // continuousParams row, normalised value
    std::vector<std::pair<int, int>> discrete;      // DParam index, class
};

// The twelve presets in menu order; built on first use and read-only afterwards.
const std::vector<FactoryPreset>& factoryPresets();
} // namespace qmx
