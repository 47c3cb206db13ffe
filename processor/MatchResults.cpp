// A match's results landing in the processor: the patch, the dressing, the spectral program, the note and
// the reconstruction choice, and the requests for a rebuild preview.

#include "engine/analysis/NoteRange.h"
#include "engine/analysis/SourceAnalysis.h"
#include "processor/LockGroups.h"
#include "processor/ParameterWrites.h"
#include "processor/TessarinProcessor.h"

#include <algorithm>

void TessarinProcessor::setSpectralProgram (std::shared_ptr<const qmx::SpectralProgram> program, bool useSpectral)
{
    if (program != nullptr && ! qmx::isValidProgram (*program))
        program = nullptr;
    const bool present = program != nullptr;
    programExchange.publish (std::move (program));
    programPresent = present;
    setReconstruction (useSpectral);
}

bool TessarinProcessor::isSpectralActive() const
{
    return reconstructionParam->load() > 0.5f && programPresent.load();
}

void TessarinProcessor::setReconstruction (bool spectral)
{
    const bool s = spectral && programPresent.load();

    {
        const juce::ScopedLock lock (analysisEngine.statusLock);
        auto& status = analysisEngine.status;
        if (status.stage == AnalysisEngine::Done)
            status.loss = s ? status.spectralLoss : status.parametricLoss;
    }

    if (auto* p = parameters.getParameter ("reconstruction"))
    {
        const float wanted = s ? 1.0f : 0.0f;
        if (! juce::exactlyEqual (reconstructionParam->load(), wanted))
            sv::setAsGesture (*p, wanted);
    }
    auditionSource.forgetPreview();
    voiceResetRequest = true;
    requestRebuildPreview();
}

void TessarinProcessor::setMidiNote (int n)
{
    n = std::clamp (n, qmx::lowestMatchNote, qmx::highestMatchNote);
    // Dragging the note calls this on every move: a note already set by hand changes nothing.
    if (noteManual.load() && note.load() == n)
        return;
    note = n;
    noteManual = true;
    analysisEngine.pendingRequest.note = n;

    if (auto program = programExchange.latestCopy())
    {
        auto rerooted = std::make_shared<qmx::SpectralProgram> (*program);
        rerooted->rootNote = n;
        setSpectralProgram (std::move (rerooted), isSpectralActive());
    }
    // A match under way starts again at the new note; the engine reuses the decoded file.
    if (analysisEngine.isThreadRunning() || analysisEngine.busy.load())
        analysisEngine.start (analysisEngine.getSamplePath(), AnalysisEngine::SourceReuse::always);
    requestRebuildPreview();
}

void TessarinProcessor::requestRebuildPreview()
{
    auto program = isSpectralActive() ? programExchange.latestCopy() : nullptr;
    const PreviewedSound sound = previewedSound (program.get());
    if (! auditionSource.rememberPreview (sound))
        return;
    rebuildPreview.request (sound.patch, sound.note, std::move (program), sound.settings);
}

void TessarinProcessor::startMatch (const juce::String& path, AnalysisEngine::SourceReuse reuse)
{
    auto& request = analysisEngine.pendingRequest;
    std::array<bool, numLockGroups> groupsOn {};
    for (size_t g = 0; g < groupsOn.size(); ++g)
        groupsOn[g] = lockGroupOn[g].load();
    request.locked = lockFlags (groupsOn);
    request.lockedValues = getPatch();
    request.note = noteManual.load() ? note.load() : -1;

    // What "Undo last analysis" returns to.
    juce::MemoryBlock before;
    getStateInformation (before);
    patchHistory.keepStateBeforeAnalysis (std::move (before));

    previewRequest = previewStop;
    auditionSource.clearSamples();
    rebuildOriginalData();

    analysisEngine.start (path, reuse);
}

void TessarinProcessor::handleMatchedPatch (const qmx::Patch& patch, int n, bool final)
{
    // The network's first estimate is a synth patch: it is heard as one.
    if (! final)
        setReconstruction (false);
    note = n;

    // A decaying sample is auditioned and previewed with its note released after one second.
    const int gate = analysisEngine.getStatus().sustained ? -1 : qmx::defaultReleaseAt;
    matchGate = gate;
    rebuildPreview.noteOffAt = gate;

    applyPatch (patch);

    // "ORIGINAL" plays the analysed window, not the whole file.
    std::vector<float> window;
    analysisEngine.copySourceMono (window);
    setSourceAudio (window);
}

void TessarinProcessor::handleDressing (const qmx::Dressing& dressing)
{
    setModTable (dressing.modulation);

    for (size_t f = 0; f < qmx::effectFields.size(); ++f)
        if (auto* p = parameters.getParameter (qmx::effectParam (f).id))
            sv::setAsGesture (*p, sv::unitValue (dressing.*qmx::effectFields[f]));
}

void TessarinProcessor::handleSpectralProgram (std::shared_ptr<const qmx::SpectralProgram> program, bool useSpectral)
{
    setSpectralProgram (std::move (program), useSpectral);
}
