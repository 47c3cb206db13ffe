#pragma once
// Where the sound came from: the factory preset last loaded and the host state saved just before the
// last analysis, which "Undo last analysis" returns to.
//
// Message thread, except getPresetIndex, which a host saving the state from a thread of its own may
// call at any time. The audio thread never touches it.

#include "engine/patch/FactoryPresets.h"

#include <atomic>
#include <juce_core/juce_core.h>

class PatchHistory
{
public:
    PatchHistory() = default;

    int getPresetIndex() const { return presetIndex.load(); }
    // The factory preset at index, clamped into the bank, and remembered as the one loaded; null when
    // the bank is empty.
    const qmx::FactoryPreset* choosePreset (int index);
    // The index delta steps away from the preset last loaded, wrapping both ways; -1 when the bank is
    // empty.
    int steppedPresetIndex (int delta) const;
    // A restored state's index, clamped into the bank.
    void restorePresetIndex (int index);

    bool canUndo() const { return ! undoState.isEmpty(); }
    void keepStateBeforeAnalysis (juce::MemoryBlock state);
    // The state to return to, handed over once: afterwards there is nothing to undo.
    juce::MemoryBlock takeUndoState();

private:
    friend struct ProcessorProbe; // the tests set a restored index and read the saved state

    std::atomic<int> presetIndex { 0 };
    juce::MemoryBlock undoState;

    JUCE_DECLARE_NON_COPYABLE (PatchHistory)
};
