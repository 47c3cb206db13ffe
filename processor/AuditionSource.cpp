/*
 * Keeps the playback sample under its own lock, and remembers the last rebuild preview request so
 * that a repeat of it is skipped.
 */
#include "processor/AuditionSource.h"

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

bool AuditionSource::rememberPreview (const PreviewedSound& sound)
{
    // Right after forgetPreview, any request counts as new.
    if (previewCacheValid && sound.sameAs (lastPreview))
        return false;
    lastPreview = sound;
    previewCacheValid = true;
    return true;
}
