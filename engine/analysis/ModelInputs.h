#pragma once
// What the network and the analysis job need to know of one analysed sample: the mel picture of the
// mono mix, a level per mel frame, and the pitch and stereo conditions.

#include "engine/analysis/MelAnalyser.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qmx
{
struct ModelInputs
{
    std::vector<float> mel = std::vector<float> (melPictureSize, 0.0f); // band-major: band b, frame t at b * 192 + t; 0..1
    std::array<float, melFrames> rms {}; // level of each mel frame, 0..1
    float pitchCond = 0.0f; // log2 (f0 / 440), 0 without a fundamental
    float pitchConfidence = 0.0f; // 0..1
    float stereoSpread = 0.0f; // (1 - correlation of left and right) / 2, 0..1
    float f0Hz = 0.0f; // 0 without a fundamental
    int32_t midiNote = 60; // 12..108, 60 without a fundamental
    bool weakPitch = false; // a fundamental was found, but with a confidence below 0.45
};

// Fills every field of inputs from the two channels of the analysis window (count samples each,
// 44100 Hz). Allocates only the mono mix; throws only on exhausted memory.
void computeModelInputs (MelAnalyser& analyser, const float* left, const float* right, int32_t count,
                         ModelInputs& inputs);
} // namespace qmx
