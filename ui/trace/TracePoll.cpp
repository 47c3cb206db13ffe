#include "ui/trace/Trace.h"

#include "processor/TessarinProcessor.h"

#include <cmath>

namespace sv::ui
{
namespace
{
constexpr float progressStep = 0.004f; // smaller progress moves do not redraw the trace
} // namespace

// Each owner's generation is read without a lock; only a moved one is copied, under that owner's
// lock alone (the copy functions take it).
bool Trace::pollProcessor()
{
    AnalysisEngine& engine = host->processor.getAnalysisEngine();
    RebuildPreview& preview = host->processor.getRebuildPreview();
    bool picturesChanged = false;

    const int engineGeneration = engine.melGeneration.load();
    if (engineGeneration != sampleGeneration)
    {
        sampleGeneration = engineGeneration;
        if (! engine.copySourceMel (sampleGrid))
            sampleGrid.clear(); // the engine holds no picture
        picturesChanged = true;
    }

    const int previewGeneration = preview.melGeneration.load();
    if (previewGeneration != rebuildGeneration)
    {
        rebuildGeneration = previewGeneration;
        preview.copyMel (rebuildGrid); // copies nothing before the first finished render
        picturesChanged = true;
    }

    const AnalysisStatus status = engine.getStatus();
    return takeAnalysisState (status.stage, status.progress, picturesChanged);
}

bool Trace::takeAnalysisState (int stage, float progress, bool picturesChanged)
{
    bool changed = picturesChanged;
    const bool nowBusy = stage >= AnalysisEngine::Reading && stage <= AnalysisEngine::Matching;
    if (nowBusy != busy || std::abs (progress - lastProgress) > progressStep)
    {
        busy = nowBusy;
        lastProgress = progress;
        changed = true;
    }

    const bool shown = stage == AnalysisEngine::Done && ! sampleGrid.empty();
    if (shown != contoursShown)
    {
        contoursShown = shown;
        changed = true;
    }
    if (changed)
    {
        cacheKey = 0;
        repaint();
    }
    return changed;
}
} // namespace sv::ui
