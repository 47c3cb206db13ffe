#pragma once
// The log-mel picture of a mono 44100 Hz signal (128 mel bands x 192 frames, values 0..1) and the
// triangular mel filter bank it is built from, which the matching loss also uses at other sizes.

#include "engine/dsp/Fft.h"

#include <cstdint>
#include <vector>

namespace qmx
{
// Analysis, matching and every offline render of a match or a preview run at this rate.
constexpr double analysisRate = 44100.0;
constexpr int32_t melBands = 128;
constexpr int32_t melFrames = 192;
constexpr int32_t melFftSize = 2048;
constexpr int32_t melHop = 512;
constexpr int32_t melPictureSize = melBands * melFrames; // 24576, band-major: band b, frame t at b * 192 + t
constexpr int32_t melWindowSamples = (melFrames - 1) * melHop + melFftSize; // 99840 samples fill all frames

// One triangular mel filter over FFT bins firstBin .. lastBin (inclusive), one weight per bin.
struct MelBand
{
    int32_t firstBin = 0;
    int32_t lastBin = 0;
    std::vector<float> weights;
};

// bandCount triangular filters, evenly spaced on the mel scale from fMin to fMax, over the bins
// 0 .. fftSize / 2 of an FFT of fftSize points at sampleRate. A band narrower than a bin becomes the
// single bin nearest its centre, with weight 1, so no band is empty.
std::vector<MelBand> buildMelBank (int32_t bandCount, int32_t fftSize, double sampleRate, double fMin, double fMax);

// out[b] = weighted sum of the magnitudes under band b, in bin order. out holds one float per band.
void applyBands (const std::vector<MelBand>& bands, const float* magnitudes, float* out);

// The analyser of the mel picture: FFT of 2048, Hann window, 128 bands from 30 to 20000 Hz at 44100 Hz.
// Built once and then only read, but its FFT keeps work buffers: one thread at a time per analyser.
struct MelAnalyser
{
    Fft fft { melFftSize };
    std::vector<float> window; // periodic Hann window of 2048 points
    float windowSum = 0.0f; // sum of the window, added in index order in single precision
    std::vector<MelBand> bands;

    MelAnalyser();

    // The mel picture of count mono samples at 44100 Hz (samples past count read as zero). out is
    // resized to melPictureSize values.
    void logMelFrames (const float* samples, int32_t count, std::vector<float>& out);
};
} // namespace qmx
