/*
 * Small rules behind the panel's controls and read-outs, written as free functions that take plain
 * values and return plain values. They decide what the match key does, convert a modulation amount
 * between bar position and text, and reduce a sample buffer to per-bin peaks. They also give the
 * loss meter its curve, lay out the delay picture's taps, size the analysis progress fill and
 * choose a section lamp's colour. None of them reads panel state, so each can be checked alone.
 */
#include "ui/panel/ControlRules.h"

#include "engine/analysis/SourceAnalysis.h"
#include "engine/patch/Patch.h"

#include <cmath>

namespace sv::ui
{

MatchKeyAction decideMatchKey (bool sourceHeld, const juce::String& samplePath)
{
    if (sourceHeld)
        return MatchKeyAction::matchAgain;
    // An empty path or one with no file on disk means the user is asked to choose a file.
    if (samplePath.isEmpty() || ! juce::File::createFileWithoutCheckingPath (samplePath).existsAsFile())
        return MatchKeyAction::choose;
    return MatchKeyAction::matchPath;
}

float modAmountFromNormalised (float v)
{
    // 2v - 1, in this order of operations so 0.5 gives exactly 0.
    const float a = ((v - 0.5f) + v) - 0.5f;
    // A NaN would fail both comparisons and pass through unchanged, so it is caught first. For
    // example v = 0.75 gives (0.25 + 0.75) - 0.5 = 0.5.
    if (std::isnan (a) || a < -1.0f)
        return -1.0f;
    return a > 1.0f ? 1.0f : a;
}

juce::String modDestinationText (int dest)
{
    // The unsigned cast turns any negative index into a huge value, so one comparison rejects both
    // -1 (no destination) and indices past the end.
    if ((unsigned) dest > (unsigned) (qmx::numContinuous - 1))
        return "-";
    return qmx::continuousParams[(size_t) dest].label;
}

juce::String modAmountText (float amount)
{
    // For example an amount of -0.374 becomes -37.4, which rounds to -37 and reads "-37 %".
    return juce::String (juce::roundToInt (amount * 100.0f)) + " %";
}


std::vector<float> waveformPeaks (const std::vector<float>& mono, int bins)
{
    std::vector<float> peaks ((size_t) bins, 0.0f);
    const auto n = (long long) mono.size();
    if (n == 0)
        return peaks;
    for (int i = 0; i < bins; ++i)
    {
        // Bin edges are computed in 64-bit as i*n/bins. With n = 1000 and bins = 280, bin 0 covers
        // samples 0-2 and bin 1 covers 3-6. When n < bins, end is pushed to begin + 1 so that
        // every bin reads one sample, and neighbours may repeat it. The min with n keeps end in
        // range.
        const long long begin = (long long) i * n / bins;
        const long long end = std::min (n, std::max (begin + 1, (long long) (i + 1) * n / bins));
        float peak = 0.0f;
        for (long long j = begin; j < end; ++j)
            peak = std::max (peak, std::abs (mono[(size_t) j]));
        peaks[(size_t) i] = peak;
    }
    return peaks;
}

float lossMeterFraction (float loss)
{
    constexpr float fullScaleLoss = 20.0f;
    const float clamped = juce::jlimit (0.0f, fullScaleLoss, loss);
    // A perceptual curve: small losses still move the meter visibly.
    return juce::jlimit (0.0f, 1.0f, std::pow (clamped / fullScaleLoss, 5.0f / 12.0f));
}

std::vector<DelayTap> delayTaps (float left, float width, float time, float feedback)
{
    constexpr int maxTaps = 12;
    constexpr float lastLevel = 0.05f, minimumFeedback = 0.02f;
    std::vector<DelayTap> taps;
    // The first tap sits 4 px inside the frame. Spacing grows with time: time 0.5 and width 200
    // give (0.11 + 0.06) * 200 = 34 px. Feedback 0.5 yields levels 1, 0.5, 0.25, 0.125 and 0.0625,
    // then stops at 0.03125. Zero or negative feedback is floored at 0.02, leaving one tap.
    float x = left + 4.0f, level = 1.0f;
    const float spacing = (0.22f * time + 0.06f) * width;
    while ((int) taps.size() < maxTaps && level > lastLevel && x < left + width - 3.0f)
    {
        taps.push_back ({ x, level });
        x += spacing;
        level *= std::max (feedback, minimumFeedback);
    }
    return taps;
}

juce::String specimenCaption()
{
    return "ANALYSED  " + juce::String (qmx::sourceWindowSamples / qmx::analysisRate, 2) + " s";
}

float progressFillWidth (int stage, float progress, float keyWidth)
{
    // Stage 0 and stage 4 draw no fill. For example, with progress 0.5 on a key 138 px wide, the
    // fill is 0.5 * (138 - 38) = 50 px.
    constexpr int idle = 0, done = 4;
    if (progress <= 0.0f || stage == idle || stage == done)
        return 0.0f;
    // The fill starts right of the key's label indent.
    return juce::jlimit (0.0f, 1.0f, progress) * std::max (keyWidth - 38.0f, 0.0f);
}

int sectionLamp (const float* confidences, const int* discreteIndices, int count)
{
    constexpr float sureConfidence = 0.6f;
    float m = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float c = confidences[discreteIndices[i]];
        // While m is 0 or below, the next confidence replaces it; after that the lower one is
        // kept. For example 0.8 then 0.5 gives 0.5, below 0.6, so the lamp is amber (2). No
        // entries give 0.
        m = m <= 0.0f ? c : std::min (m, c);
    }
    if (m <= 0.0f)
        return 0;
    return m >= sureConfidence ? 1 : 2;
}

} // namespace sv::ui
