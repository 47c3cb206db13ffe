#pragma once
// The analysed sample's audio inside the saved state: one zlib stream holding the decoded source's
// two channels, the mono analysis window and the mel picture, each behind its element count.

#include <cstddef>
#include <vector>
#include <juce_core/juce_core.h>

struct SampleAudio
{
    std::vector<float> left, right; // the decoded source at 44100 Hz
    std::vector<float> window;      // the 99840-sample mono analysis window
    std::vector<float> mel;         // the 24576-value mel picture, band-major
};

constexpr size_t maxSampleChannelLength = 1323016; // 30 s at 44100 Hz and 16 samples to spare
constexpr size_t sampleWindowLength = 99840;
constexpr size_t sampleMelLength = 24576;
constexpr size_t maxSampleAudioBytes = 16u * 1024u * 1024u; // compressed

// The zlib stream (level 6), with the element counts and float patterns little-endian.
juce::MemoryBlock encodeSampleAudio (const std::vector<float>& left, const std::vector<float>& right,
                                     const std::vector<float>& window, const std::vector<float>& mel);

// False (out untouched) when the block is empty or over 16 MiB compressed, not zlib, has a wrong
// magic, a count outside its limits (the window and picture exactly their length, the channels
// 1..1323016 and equal), short data, a NaN or infinity anywhere, or trailing bytes.
bool decodeSampleAudio (const juce::MemoryBlock& block, SampleAudio& out);
