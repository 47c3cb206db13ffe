#pragma once
// Waits until the rebuild preview has published the render of its newest request, for tests that
// compare what follows the preview (a level, a picture) before and after a step.

#include "processor/RebuildPreview.h"

#include "MessagePump.h"

namespace testsupport
{
// The thread takes a second, identical request only after it has published the first, and that one
// renders the same picture and level again.
inline bool previewSettled (RebuildPreview& preview)
{
    auto taken = [&]
    {
        const juce::ScopedLock lock (preview.requestLock);
        return ! preview.requestPending;
    };
    if (! pumpUntil (taken))
        return false;
    qmx::Patch patch;
    std::shared_ptr<const qmx::SpectralProgram> program;
    int note = 0;
    AuditionSettings settings;
    {
        const juce::ScopedLock lock (preview.requestLock);
        patch = preview.requestedPatch;
        program = preview.requestedProgram;
        note = preview.requestedNote;
        settings = preview.requestedSettings;
    }
    preview.request (patch, note, program, settings);
    return pumpUntil (taken);
}
} // namespace testsupport
