#include "ui/trace/Trace.h"

#include <cmath>

namespace sv::ui
{
namespace
{
constexpr float progressStep = 0.004f; // smaller progress moves do not redraw the trace
constexpr int stageDone = 4;
} // namespace

bool Trace::takeAnalysisState (int stage, float progress, bool picturesChanged)
{
    bool changed = picturesChanged;
    const bool nowBusy = stage >= 1 && stage <= 3;
    if (nowBusy != busy || std::abs (progress - lastProgress) > progressStep)
    {
        busy = nowBusy;
        lastProgress = progress;
        changed = true;
    }

    const bool shown = stage == stageDone && ! sampleGrid.empty();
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
