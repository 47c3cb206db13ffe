#pragma once
// A resynthesis of a one-note recording: its 64 strongest stereo partials, tracked every 256 samples.
// Built once on the analysis thread, never modified afterwards, and shared as
// std::shared_ptr<const SpectralProgram> between the threads that store, save and play it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qmx
{
struct SpectralProgram
{
    static constexpr int numPartials = 64; // track slots per frame
    static constexpr int hop = 256; // samples between frame centres
    static constexpr double programRate = 44100.0;
    static constexpr int32_t maxLength = 30 * static_cast<int32_t> (programRate); // 30 s
    static constexpr float maxFreqHz = 22050.0f;
    static constexpr float maxAmplitude = 4.0f;
    static constexpr float maxPhase = 4.0f; // cycles

    // Field order is part of the saved blob: frequency, left and right amplitude, left and right phase.
    struct Partial
    {
        float freqHz = 0.0f;
        float ampL = 0.0f; // linear sine amplitude
        float ampR = 0.0f;
        float phaseL = 0.0f; // cycles, at the frame's centre
        float phaseR = 0.0f;
    };

    // Slot k of consecutive frames is the same partial.
    struct Frame
    {
        std::array<Partial, numPartials> partials {};
    };

    int32_t rootNote = 60; // MIDI note at which the program plays unchanged
    double sampleRate = programRate;
    int32_t length = 0; // samples at 44100 Hz
    std::vector<Frame> frames; // frame i describes the sound around sample i * hop

    // The only frame count a program of the given length may have: ceil (length / hop) + 1.
    static int32_t frameCountFor (int32_t length) { return (length + hop - 1) / hop + 1; }
};

// Root note 0..127, rate 44100, length 1..1323000, the matching frame count, and every partial
// field finite and in range (frequency 0..22050, amplitudes 0..4, |phase| at most 4).
bool isValidProgram (const SpectralProgram& program);

// Analyses a stereo source at 44100 Hz, starting at its onset. Returns null when a channel is
// missing, length is outside 1..1323000, cancelled (may be empty) reports true, or the result is not
// a valid program. The root note is clamped to 0..127. Non-finite samples count as silence.
std::shared_ptr<const SpectralProgram> buildSpectralProgram (const float* left, const float* right, int length,
                                                             int rootNote, const std::function<bool()>& cancelled);
} // namespace qmx
