#include "processor/AuditionSource.h"

#include <cmath>

namespace
{
constexpr float previewTolerance = 1.0e-5f; // smaller moves of a value do not render a new preview
} // namespace

void AuditionSource::setSamples (const std::vector<float>& samples)
{
    const std::lock_guard<std::mutex> lock (sourceMutex);
    sourceSamples = samples;
}

void AuditionSource::clearSamples()
{
    const std::lock_guard<std::mutex> lock (sourceMutex);
    sourceSamples.clear();
}

bool AuditionSource::rememberPreview (const qmx::Patch& patch, int note, bool spectral, const AuditionSettings& settings)
{
    if (previewCacheValid && note == lastPreviewNote && spectral == lastPreviewSpectral && patch.discrete == lastPreviewPatch.discrete
        && settings == lastPreviewSettings)
    {
        bool same = true;
        for (size_t i = 0; i < patch.continuous.size() && same; ++i)
            same = std::abs (patch.continuous[i] - lastPreviewPatch.continuous[i]) < previewTolerance;
        if (same)
            return false;
    }
    lastPreviewPatch = patch;
    lastPreviewSettings = settings;
    lastPreviewNote = note;
    lastPreviewSpectral = spectral;
    previewCacheValid = true;
    return true;
}
