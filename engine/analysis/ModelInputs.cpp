/*
 * Derives the conditioning inputs for a stereo sample. The channels are averaged into mono, which
 * feeds the analyser's mel picture, one level per mel frame and a pitch estimate. The stereo
 * spread is taken from the two channels directly. The analyser is passed by non-const reference
 * because its FFT work buffers change during logMelFrames.
 */
#include "engine/analysis/ModelInputs.h"

#include "engine/analysis/MelAnalyser.h"
#include "engine/analysis/PitchEstimator.h"

#include <algorithm>
#include <cmath>

namespace qmx
{
namespace
{
    constexpr float weakConfidence = 0.45f;
    constexpr float noPitchFrequency = 261.63f; // middle C, so a sample without pitch plays at note 60
    constexpr double silentCorrelationRoot = 1e-12;

    // 0 dB full scale maps to 1 and -80 dB to 0: a quarter of the range per 20 dB.
    float frameLevel (const float* mono, int32_t count, int frame)
    {
        // The level uses the same 2048-sample frames at hop 512 as the mel picture. A partial last
        // frame averages only the samples it has, and a frame starting past count returns 0.
        const int64_t first = int64_t (frame) * melHop;
        const int64_t end = std::min<int64_t> (count, first + melFftSize);
        if (end <= first)
            return 0.0f;

        double sum = 0.0;
        for (int64_t i = first; i < end; ++i)
            sum += double (mono[i]) * double (mono[i]);
        const double r = std::sqrt (sum / double (end - first));
        // Example: an RMS of 0.1 (-20 dB) gives -1 * 0.25 + 1 = 0.75.
        return float (std::clamp (std::log10 (r + 1e-9) * 0.25 + 1.0, 0.0, 1.0));
    }

    // Identical channels give 0, unrelated channels about 0.5, opposite channels 1.
    float stereoSpread (const float* left, const float* right, int32_t count)
    {
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (int32_t i = 0; i < count; ++i)
        {
            lr += double (left[i]) * double (right[i]);
            ll += double (left[i]) * double (left[i]);
            rr += double (right[i]) * double (right[i]);
        }
        const double root = std::sqrt (ll * rr);
        // If either channel is silent, the correlation is taken as 1, so the spread is 0.
        const double correlation = root > silentCorrelationRoot ? lr / root : 1.0;
        return float (std::clamp ((1.0 - correlation) * 0.5, 0.0, 1.0));
    }
} // namespace

void computeModelInputs (MelAnalyser& analyser, const float* left, const float* right, int32_t count,
                         ModelInputs& inputs)
{
    // A negative count is treated as an empty signal.
    count = std::max (count, 0);

    std::vector<float> mono (static_cast<size_t> (count));
    for (int32_t i = 0; i < count; ++i)
        mono[size_t (i)] = (left[i] + right[i]) * 0.5f;

    analyser.logMelFrames (mono.data(), count, inputs.mel);

    for (int t = 0; t < melFrames; ++t)
        inputs.rms[size_t (t)] = frameLevel (mono.data(), count, t);

    float confidence = 0.0f;
    const float f0 = estimatePitch (mono.data(), count, analysisRate, confidence);
    inputs.f0Hz = f0;
    inputs.pitchConfidence = confidence;
    inputs.midiNote = midiNoteOfFrequency (f0 > 0.0f ? f0 : noPitchFrequency);
    // For example, f0 = 880 Hz gives 1. With no pitch the value is 0, the same as A4.
    inputs.pitchCond = f0 > 0.0f ? std::log2 (f0 * (1.0f / 440.0f)) : 0.0f; // octaves from A4
    inputs.stereoSpread = stereoSpread (left, right, count);
    // Only a detected pitch can be weak, so a sample without any pitch is not flagged.
    inputs.weakPitch = f0 > 0.0f && confidence < weakConfidence;
}
} // namespace qmx
