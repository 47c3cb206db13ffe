#pragma once
// The matching loss: how far a rendered candidate is from the target. Spectral convergence and a
// frame-weighted log-mel distance at each FFT size, plus a loudness-envelope term that charges a
// louder candidate three times as much as a quieter one. Signals are mono at 44100 Hz.

#include "engine/dsp/Fft.h"
#include "engine/analysis/MelAnalyser.h"

#include <cstdint>
#include <vector>

namespace qmx
{
// The reference side is analysed once; each candidate costs one pass over its own signal. A bank
// keeps mutable work buffers, so one bank serves one thread at a time.
struct AnalyserBank
{
    struct Resolution
    {
        int32_t size = 0; // FFT size N
        int32_t hop = 0; // N / 2
        int32_t frames = 0; // reference frames
        int32_t bins = 0; // N / 2 + 1
        int32_t melCount = 64;
        Fft fft;
        std::vector<MelBand> bands;
        std::vector<float> window;
        float windowSum = 0.0f;
        std::vector<float> refMagnitudes; // frames x bins, frame-major
        std::vector<float> refMel; // frames x melCount, frame-major
        float refNorm = 1.0f; // Frobenius norm of refMagnitudes, floored at 1e-9
        std::vector<float> frame, magnitudes, mel; // one frame's work buffers

        explicit Resolution (int n); // throws for a size that is not a power of two
    };

    std::vector<Resolution> resolutions;
    std::vector<float> refEnvelope; // dB envelope of the reference
    std::vector<float> candidateEnvelope; // dB envelope of the last candidate
    float envelopeWeight = 0.1f;

    AnalyserBank (const std::vector<int32_t>& sizes, float envelopeWeight);

    // Analyses a signal into the resolution's reference arrays.
    void analyse (Resolution& resolution, const float* signal, int count);

    void setReference (const float* signal, int count);

    // Loss of a candidate against the current reference; 0 for a perfect copy.
    float loss (const float* candidate, int count);

private:
    // Windowed magnitudes and mel sums of the frame starting at `start` into the work buffers.
    static void analyseFrame (Resolution& resolution, const float* signal, int start);
};

// dB RMS envelope: one value per hop for every whole window of `length` samples, floored at -90.
void rmsEnvelopeDb (const float* signal, int count, int hop, int length, std::vector<float>& out);

// Largest |sample| of both channels; infinite when any sample is NaN or infinite, so that a broken
// render is never taken for a loud one.
float stereoPeak (const float* left, const float* right, int count);

// Loss of a stereo candidate against a stereo reference, with a temporary bank. The candidate is
// brought to a -1 dB peak first; a silent (or non-finite) candidate scores exactly 1000000.
float spectralDistance (const float* refLeft,
                        const float* refRight,
                        const float* candLeft,
                        const float* candRight,
                        int count);

// Normalised correlation of a and b over [start, end), within both signals; 1 when either side is silent
// or the range is empty.
float normalisedCorrelation (const std::vector<float>& a, const std::vector<float>& b, int start, int end);
} // namespace qmx
