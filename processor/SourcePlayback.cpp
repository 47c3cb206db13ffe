// The analysed sample prepared for playback at the device rate, and the audition commands.

#include "engine/analysis/MelAnalyser.h"
#include "engine/dsp/Resampler.h"
#include "processor/TessarinProcessor.h"

#include <cmath>

namespace
{
constexpr double sameRateTolerance = 1.0; // Hz; closer rates play the samples as they are
} // namespace

void TessarinProcessor::playOriginal()
{
    if (sourcePresent.load())
        previewRequest = previewPlaySource;
}

void TessarinProcessor::playRebuild()
{
    previewRequest = previewAuditionRebuild;
}

bool TessarinProcessor::stopPreview()
{
    previewRequest = previewStop;
    const bool wasPending = auditionPending.exchange (false);
    releaseRequest = 0;
    return wasPending;
}

void TessarinProcessor::setSourceAudio (const std::vector<float>& samples)
{
    {
        std::lock_guard<std::mutex> lock (sourceMutex);
        sourceSamples = samples;
    }
    rebuildOriginalData();
}

void TessarinProcessor::rebuildOriginalData()
{
    std::lock_guard<std::mutex> lock (sourceMutex);

    auto data = std::make_shared<OriginalData>();
    const double rate = sampleRate.load();
    data->sampleRate = rate;
    if (std::abs (rate - qmx::analysisRate) >= sameRateTolerance)
    {
        // A rate the resampler refuses (not a finite positive number) leaves nothing to play.
        if (std::isfinite (rate) && rate > 0.0)
            qmx::resample (sourceSamples, qmx::analysisRate, data->samples, rate);
    }
    else
    {
        data->samples = sourceSamples;
    }

    double sum = 0.0;
    for (float x : data->samples)
        sum += static_cast<double> (x) * static_cast<double> (x);
    data->rms = data->samples.empty() ? 0.0f : static_cast<float> (std::sqrt (sum / static_cast<double> (data->samples.size())));

    const bool present = ! data->samples.empty();
    sourcePresent = present;
    originalExchange.publish (present ? std::shared_ptr<const OriginalData> (std::move (data)) : nullptr);
}
