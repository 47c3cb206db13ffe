/*
 * Turns a mono 44100 Hz signal into a band-major log-mel picture with values 0..1. The constructor
 * builds the Hann window, its sum and the triangular filter bank once, and logMelFrames reuses
 * them for every frame. Each frame is windowed, turned into FFT magnitudes normalised by the
 * window sum, summed through the bank with applyBands, then log-compressed and clamped.
 * buildMelBank and applyBands are free functions, so other FFT sizes can use the same banks.
 */
#include "engine/analysis/MelAnalyser.h"

#include <algorithm>
#include <cmath>

namespace qmx
{
namespace
{
    constexpr double melLowHz = 30.0;
    constexpr double melHighHz = 20000.0;
    // Together with logOffset and logScale this gives v = (log10(sum + 1e-5) + 5) / 5.7, so a
    // silent band gives 0 and a band sum of 1 gives 5 / 5.7, about 0.877.
    constexpr float logFloor = 0.00001f; // log10 of the floor is -5, the bottom of the value range
    constexpr float logOffset = 5.0f;
    constexpr float logScale = 1.0f / 5.7f; // log10 e = 0.7 maps to 1

    double hzToMel (double hz) { return 2595.0 * std::log10 (1.0 + hz / 700.0); }
    double melToHz (double mel) { return 700.0 * (std::pow (10.0, mel / 2595.0) - 1.0); }
} // namespace

std::vector<MelBand> buildMelBank (int32_t bandCount, int32_t fftSize, double sampleRate, double fMin, double fMax)
{
    std::vector<MelBand> bands;
    if (bandCount <= 0 || fftSize <= 0)
        return bands;

    const int32_t half = fftSize / 2;
    const double binHz = sampleRate / (double) fftSize;
    const double melLo = hzToMel (fMin);
    const double melHi = hzToMel (fMax);

    // There are bandCount + 2 edge frequencies, evenly spaced in mel. Band b takes points b, b + 1
    // and b + 2 as its left, centre and right, so each band's peak is where its neighbours reach
    // zero.
    std::vector<double> points ((size_t) bandCount + 2);
    for (int32_t i = 0; i < bandCount + 2; ++i)
        points[(size_t) i] = melToHz (melLo + (double) i * (melHi - melLo) / (double) (bandCount + 1));

    bands.resize ((size_t) bandCount);
    for (int32_t b = 0; b < bandCount; ++b)
    {
        const double left = points[(size_t) b];
        const double centre = points[(size_t) b + 1];
        const double right = points[(size_t) b + 2];
        // The bin range rounds inwards (ceil at the left, floor at the right) and is clamped to 0
        // .. fftSize / 2. For example, at 44100 Hz and 2048 points a bin is about 21.5 Hz, so a
        // left edge of 30 Hz starts at bin 2.
        const int32_t lo = std::max ((int32_t) std::ceil (left / binHz), 0);
        const int32_t hi = std::min ((int32_t) std::floor (right / binHz), half);
        MelBand& band = bands[(size_t) b];
        if (hi >= lo)
        {
            band.firstBin = lo;
            band.lastBin = hi;
            band.weights.resize ((size_t) (hi - lo + 1));
            for (int32_t k = lo; k <= hi; ++k)
            {
                const double f = (double) k * binHz;
                // The weight rises linearly from 0 at the left edge to 1 at the centre and falls
                // back to 0 at the right edge. The 1e-9 floor keeps a zero-width side from
                // dividing by zero.
                double w = f > centre ? (right - f) / std::max (right - centre, 1e-9)
                                      : (f - left) / std::max (centre - left, 1e-9);
                if (w < 0.0)
                    w = 0.0;
                band.weights[(size_t) (k - lo)] = (float) w;
            }
        }
        else
        {
            // Narrower than one bin: the bin nearest the centre carries the whole band.
            const int32_t bin = (int32_t) std::clamp (std::lround (centre / binHz), 0L, (long) half);
            band.firstBin = bin;
            band.lastBin = bin;
            band.weights.assign (1, 1.0f);
        }
    }
    return bands;
}

void applyBands (const std::vector<MelBand>& bands, const float* magnitudes, float* out)
{
    for (size_t b = 0; b < bands.size(); ++b)
    {
        const MelBand& band = bands[b];
        const float* m = magnitudes + band.firstBin;
        float sum = 0.0f;
        for (size_t k = 0; k < band.weights.size(); ++k)
            sum += band.weights[k] * m[k];
        out[b] = sum;
    }
}

MelAnalyser::MelAnalyser()
    : window ((size_t) melFftSize),
      bands (buildMelBank (melBands, melFftSize, analysisRate, melLowHz, melHighHz))
{
    hannWindow (window.data(), melFftSize);
    windowSum = 0.0f;
    for (float w : window)
        windowSum += w;
}

void MelAnalyser::logMelFrames (const float* samples, int32_t count, std::vector<float>& out)
{
    out.resize ((size_t) melPictureSize);
    const int64_t available = std::max<int32_t> (count, 0);

    alignas (32) float frame[melFftSize];
    std::vector<float> magnitudes ((size_t) melFftSize / 2 + 1);
    float sums[melBands];

    for (int32_t t = 0; t < melFrames; ++t)
    {
        // Frame t starts at t * 512 and covers 2048 samples. Later frames run past count and are
        // zero-padded there.
        const int64_t start = (int64_t) t * melHop;
        for (int32_t k = 0; k < melFftSize; ++k)
            frame[k] = (start + k < available ? samples[start + k] : 0.0f) * window[(size_t) k];

        // Passing the window sum as the scale (gain 2 / sum) makes a full-scale sine that sits on
        // a bin centre read as a magnitude of about 1.
        fft.magnitudes (frame, windowSum, magnitudes.data());
        applyBands (bands, magnitudes.data(), sums);

        for (int32_t b = 0; b < melBands; ++b)
        {
            const float v = (std::log10 (sums[b] + logFloor) + logOffset) * logScale;
            // Written so that a NaN sum yields 0.
            out[(size_t) (b * melFrames + t)] = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
        }
    }
}
} // namespace qmx
