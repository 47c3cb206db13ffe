#pragma once

// Small decisions of the panel's controls and read-outs, free of any component so they can be
// checked on their own.

#include <array>
#include <vector>
#include <juce_core/juce_core.h>

namespace sv::ui
{

// What the SYLVERN key does: match the held source again, match the remembered file, or ask for one.
enum class MatchKeyAction
{
    matchAgain,
    matchPath,
    choose,
};
MatchKeyAction decideMatchKey (bool sourceHeld, const juce::String& samplePath);

// A modulation row's amount from its bar's normalised value, clamped to -1..1 (NaN gives -1).
float modAmountFromNormalised (float normalised);
juce::String modAmountText (float amount);
juce::String modDestinationText (int destination);

// Peak of |x| in each of `bins` equal stretches of the analysis window; all zeros for no samples.
inline constexpr int specimenPeakCount = 280;
std::vector<float> waveformPeaks (const std::vector<float>& mono, int bins = specimenPeakCount);

// The loss meter's fill fraction: 0 for no loss, 1 from a loss of 20 up.
float lossMeterFraction (float loss);

// Heights of the delay picture's taps, as levels 1, fb, fb^2 ...: stops at a level of 0.05 or less,
// past the frame's right edge, or after twelve taps.
struct DelayTap
{
    float x;
    float level;
};
std::vector<DelayTap> delayTaps (float left, float width, float time, float feedback);

// The specimen's caption: the analysed window's length.
juce::String specimenCaption();

// Width of the analysis progress drawn inside the SYLVERN key: only while a job runs (stages 1 to 3).
float progressFillWidth (int stage, float progress, float keyWidth);

// The section lamp from the class confidences of its discrete parameters: 0 none, 1 jade, 2 amber.
int sectionLamp (const float* confidences, const int* discreteIndices, int count);

} // namespace sv::ui
