// The analysed sample prepared for playback at the device rate, and the audition commands.

#include "engine/analysis/MelAnalyser.h"
#include "engine/dsp/Resampler.h"
#include "processor/PlaybackRate.h"
#include "processor/TessarinProcessor.h"

#include <cmath>

namespace
{
// The source, mono at 44100 Hz, at the device rate, with its loudness.
std::shared_ptr<TessarinProcessor::OriginalData> prepareForPlayback (const std::vector<float>& samples, double rate)
{
    auto data = std::make_shared<TessarinProcessor::OriginalData>();
    data->sampleRate = rate;
    if (differsFromAnalysisRate (rate))
    {
        // A rate the resampler refuses (not a finite positive number) leaves nothing to play.
        if (std::isfinite (rate) && rate > 0.0)
            qmx::resample (samples, qmx::analysisRate, data->samples, rate);
    }
    else
    {
        data->samples = samples;
    }

    double sum = 0.0;
    for (float x : data->samples)
        sum += static_cast<double> (x) * static_cast<double> (x);
    data->rms = data->samples.empty() ? 0.0f : static_cast<float> (std::sqrt (sum / static_cast<double> (data->samples.size())));
    return data;
}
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
    auditionSource.setSamples (samples);
    rebuildOriginalData();
}

void TessarinProcessor::rebuildOriginalData()
{
    auditionSource.readSamples ([this] (const std::vector<float>& samples)
    {
        auto data = prepareForPlayback (samples, sampleRate.load());
        const bool present = ! data->samples.empty();
        sourcePresent = present;
        originalExchange.publish (present ? std::shared_ptr<const OriginalData> (std::move (data)) : nullptr);
    });
}
