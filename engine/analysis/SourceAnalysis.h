#pragma once
// Source analysis: the fixed analysis window of a one-note sample (from just before its onset, normalised
// to -1 dB), whether the note holds or decays, an optional fade-out, and an optional second note.

#include "engine/analysis/MelAnalyser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qmx
{
// The analysis window: the length of the mel picture's input, of every render a match compares and
// of the dressing's renders.
constexpr int32_t sourceWindowSamples = melWindowSamples; // 99840
// Every comparison of levels brings its signals to this peak: the source window, the renders inside
// the loss and the candidates of a match.
constexpr float sourcePeakLevel = 0.891251f; // -1 dB
// Where renders release their note unless the source holds it: one second in.
constexpr int32_t defaultReleaseAt = static_cast<int32_t> (analysisRate);

struct SourceAnalysis
{
    std::vector<float> left = std::vector<float> ((std::size_t) sourceWindowSamples, 0.0f); // window from the onset, faded when trimmed
    std::vector<float> right = std::vector<float> ((std::size_t) sourceWindowSamples, 0.0f);
    std::vector<float> rawLeft; // the windows before the fade, with the same gain
    std::vector<float> rawRight;
    bool trimmed = false; // decays after its first second: faded out from 1.15 s over 0.25 s
    bool sustained = false; // holds its level through the window
    int32_t releaseAt = defaultReleaseAt; // sample at which renders release the note, -1 when sustained
    int32_t onset = 0; // first sample of the window in the decoded file
    float peak = 0.0f; // largest absolute sample of the whole file, both channels
    std::vector<float> secondLeft; // a later note at another pitch, empty when none
    std::vector<float> secondRight;
    bool hasSecond = false;
    int32_t secondOffset = 0; // second note minus first note, in semitones
};

// Analyses count samples of two channels at 44100 Hz (a mono file passes the same channel twice).
SourceAnalysis analyseSource (const float* left, const float* right, int32_t count);

// RMS of window[int (t0 * 44100) .. int (t1 * 44100)), cut to the window's length; 0 when empty. A time
// past the end (or infinite) reads as the end, a negative one or NaN as the start.
double segmentRms (const std::vector<float>& window, double t0, double t1);
} // namespace qmx
