/*
 * Holds the preset last chosen, as an index kept inside the bank, and one saved state for undoing
 * an analysis. choosePreset and restorePresetIndex write the index, and steppedPresetIndex only
 * reads it; takeUndoState swaps the state out, leaving it empty.
 */
#include "processor/PatchHistory.h"

#include <algorithm>

namespace
{
int presetCount()
{
    return static_cast<int> (qmx::factoryPresets().size());
}
} // namespace

const qmx::FactoryPreset* PatchHistory::choosePreset (int index)
{
    const int count = presetCount();
    if (count <= 0)
        return nullptr;
    const int i = std::clamp (index, 0, count - 1);
    presetIndex = i;
    return &qmx::factoryPresets()[static_cast<size_t> (i)];
}

int PatchHistory::steppedPresetIndex (int delta) const
{
    const int count = presetCount();
    if (count <= 0)
        return -1;
    // A restored state can hold any index: bring it into the bank first, so the sum cannot overflow.
    const int current = std::clamp (presetIndex.load(), 0, count - 1);
    // Count 5, current 0, delta -7: -7 % 5 is -2, so (5 + 0 - 2) % 5 gives 3.
    return (count + current + delta % count) % count;
}

void PatchHistory::restorePresetIndex (int index)
{
    presetIndex = std::clamp (index, 0, std::max (0, presetCount() - 1));
}

void PatchHistory::keepStateBeforeAnalysis (juce::MemoryBlock state)
{
    undoState = std::move (state);
}

juce::MemoryBlock PatchHistory::takeUndoState()
{
    juce::MemoryBlock state;
    state.swapWith (undoState);
    return state;
}
