// The patch as a whole: reading and writing it, the factory presets, the init patch and the undo of an analysis.

#include "processor/ParameterWrites.h"
#include "processor/TessarinProcessor.h"

namespace
{
constexpr const char* initPatchName = "INIT PATCH";
} // namespace

// Reads every continuous and choice parameter's current value, with the choices cast to integers,
// and sanitises the result before returning it.
qmx::Patch TessarinProcessor::getPatch() const
{
    qmx::Patch patch;
    for (size_t i = 0; i < continuousParams.size(); ++i)
        patch.continuous[i] = continuousParams[i]->load();
    for (size_t d = 0; d < choiceParams.size(); ++d)
        patch.discrete[d] = static_cast<int32_t> (choiceParams[d]->load());
    patch.sanitise();
    return patch;
}

void TessarinProcessor::applyPatch (const qmx::Patch& patch)
{
    // Each value goes to the host as a notified change; an id with no parameter is skipped, not
    // treated as an error.
    for (size_t i = 0; i < patch.continuous.size(); ++i)
        if (auto* p = parameters.getParameter (qmx::continuousParams[i].id))
            p->setValueNotifyingHost (sv::unitValue (patch.continuous[i]));
    for (size_t d = 0; d < patch.discrete.size(); ++d)
        if (auto* p = parameters.getParameter (qmx::discreteParams[d].id))
            p->setValueNotifyingHost (sv::classValue (*p, qmx::discreteParams[d].count, patch.discrete[d]));
}

void TessarinProcessor::loadFactoryPreset (int index)
{
    // The spectral program is cleared before the bank is checked, so even an empty bank leaves no
    // program set.
    setSpectralProgram (nullptr, false);

    const auto* chosen = patchHistory.choosePreset (index);
    if (chosen == nullptr)
        return;
    const auto& preset = *chosen;

    auto setContinuous = [this] (int row, float value)
    {
        if (auto* p = parameters.getParameter (qmx::continuousParams[static_cast<size_t> (row)].id))
            sv::setAsGesture (*p, sv::unitValue (value));
    };
    auto setClass = [this] (int param, int cls)
    {
        const auto& row = qmx::discreteParams[static_cast<size_t> (param)];
        if (auto* p = parameters.getParameter (row.id))
            sv::setAsGesture (*p, sv::classValue (*p, row.count, cls));
    };

    // Defaults first, then the preset's own values in their stored order.
    for (int row = 0; row < qmx::numContinuous; ++row)
        setContinuous (row, qmx::continuousParams[static_cast<size_t> (row)].defaultValue);
    for (int param = 0; param < qmx::numDiscrete; ++param)
        setClass (param, qmx::discreteParams[static_cast<size_t> (param)].defaultClass);
    // Rows and classes the preset does not list keep the defaults set just above.
    for (const auto& [row, value] : preset.continuous)
        setContinuous (row, value);
    for (const auto& [param, cls] : preset.discrete)
        setClass (param, cls);

    patchName = preset.name;
}

void TessarinProcessor::stepFactoryPreset (int delta)
{
    // An empty bank gives -1 and loads nothing.
    if (const int index = patchHistory.steppedPresetIndex (delta); index >= 0)
        loadFactoryPreset (index);
}

void TessarinProcessor::resetToInitPatch()
{
    setSpectralProgram (nullptr, false);
    analysisEngine.requestStop();
    analysisEngine.clear(); // joins the thread and forgets the sample

    // Pending preview, audition and release requests are dropped, a voice reset is requested, and
    // the source flags are cleared.
    previewRequest = previewStop;
    auditionPending = false;
    releaseRequest = 0;
    voiceResetRequest = true;
    sourcePresent = false;
    sourcePosition = -1;
    note = 60;
    auditionSource.forgetPreview();

    auditionSource.clearSamples();
    rebuildOriginalData();

    noteManual = false;
    analysisEngine.pendingRequest.note = -1;
    // A default-constructed patch gives every parameter its init value, sent to the host like any
    // applied patch.
    applyPatch (qmx::Patch());
    patchName = initPatchName;
}

void TessarinProcessor::undoLastAnalysis()
{
    // There is nothing saved before any analysis, or after the last undo has taken the state.
    if (! patchHistory.canUndo())
        return;
    // A running analysis is asked to stop before the saved state goes back in.
    analysisEngine.requestStop();
    // Only the last analysis can be undone, and only once.
    const juce::MemoryBlock block = patchHistory.takeUndoState();
    // The block is restored through setStateInformation, the same path a host's saved state takes.
    setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
