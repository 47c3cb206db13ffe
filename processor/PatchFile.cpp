// Patch files: one sound of the instrument saved to and loaded from a ".sylvern" file.

#include "processor/ParameterWrites.h"
#include "processor/PatchFileFormat.h"
#include "processor/TessarinProcessor.h"

bool TessarinProcessor::savePatchFile (const juce::File& file)
{
    PatchFileContent content;
    const auto patch = getPatch();
    for (size_t i = 0; i < content.continuous.size(); ++i)
        content.continuous[i] = patch.continuous[i];
    for (size_t d = 0; d < content.discrete.size(); ++d)
        content.discrete[d] = patch.discrete[d];
    content.midiNote = note.load();
    content.modulation = getModTable();
    // A setting whose parameter id is not found stays empty, and writePatchText then leaves it out
    // of the file.
    for (size_t k = 0; k < patchFileSettingIds.size(); ++k)
        if (auto* p = parameters.getParameter (patchFileSettingIds[k]))
            content.settings[k] = p->getValue();
    // A null program leaves "spectral_score" out of the file.
    content.program = programExchange.latestCopy();
    content.spectralEnabled = isSpectralActive();
    return writePatchFile (file, content);
}

bool TessarinProcessor::loadPatchFile (const juce::File& file)
{
    PatchFileContent content;
    // A refused file changes nothing, because the processor is touched only after the whole read
    // has succeeded.
    if (! readPatchFile (file, content))
        return false;

    // Indices line up with qmx::continuousParams, since content.continuous has one entry per
    // continuous parameter.
    for (size_t i = 0; i < content.continuous.size(); ++i)
        if (auto* p = parameters.getParameter (qmx::continuousParams[i].id); p != nullptr && content.continuous[i].has_value())
            sv::setAsGesture (*p, *content.continuous[i]);
    // A stored class becomes the choice parameter's normalised value, clamped once more to the
    // row's classes.
    for (size_t d = 0; d < content.discrete.size(); ++d)
        if (auto* p = parameters.getParameter (qmx::discreteParams[d].id); p != nullptr && content.discrete[d].has_value())
            sv::setAsGesture (*p, sv::classValue (*p, qmx::discreteParams[d].count, *content.discrete[d]));
    if (content.midiNote.has_value())
        note = *content.midiNote;
    for (size_t k = 0; k < patchFileSettingIds.size(); ++k)
        if (auto* p = parameters.getParameter (patchFileSettingIds[k]); p != nullptr && content.settings[k].has_value())
            sv::setAsGesture (*p, *content.settings[k]);

    // The table read from the file is clamped and recounted here before it is published.
    setModTable (content.modulation);
    setSpectralProgram (content.program, content.spectralEnabled);
    // The name comes from the file name, not from the file's contents.
    patchName = patchNameForFile (file);
    return true;
}
