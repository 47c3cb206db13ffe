#pragma once
// The gains on the sample and on its rebuild that let the audition play both at one loudness.

#include <algorithm>
#include <cmath>

struct AuditionGains
{
    float source = 1.0f; // on the sample
    float synth = 1.0f;  // on the rebuild, while it is level-matched
};

// Both sides play at the quieter of the two loudnesses, but never more than 20 dB below the sample's
// own: a rebuild quieter than that is raised as far as needed, though never past full scale at its
// peak, and where its peak stops it short the sample comes down to the rebuild's level. A side that is
// silent, or a level that is not a number, leaves both sides as they are.
inline AuditionGains auditionGains (float sourceRms, float rebuildRms, float rebuildPeak)
{
    constexpr float silentLevel = 1.0e-6f;
    constexpr float deepestCut = 0.1f; // -20 dB under the sample
    constexpr float fullScale = 1.0f;

    if (! (std::isfinite (sourceRms) && std::isfinite (rebuildRms) && std::isfinite (rebuildPeak)))
        return {};
    float level = std::min (sourceRms, rebuildRms);
    if (! (level > silentLevel))
        return {};
    const float floorLevel = deepestCut * sourceRms;
    if (level < floorLevel && rebuildPeak > 0.0f)
        level = std::max (level, std::min (floorLevel, rebuildRms * (fullScale / rebuildPeak)));
    return { level / sourceRms, level / rebuildRms };
}
