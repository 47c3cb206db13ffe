#include "engine/analysis/PitchEstimator.h"

#include "engine/analysis/NoteRange.h"
#include "engine/dsp/Fft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qmx
{
namespace
{
    constexpr int32_t analysisLength = 8192; // samples compared per lag, and the octave check's FFT size
    constexpr int32_t spectrumBins = analysisLength / 2 + 1;
    constexpr double shortestPeriod = 0.0005; // s, 2000 Hz
    constexpr double longestPeriod = 1.0 / 27.5; // s: 27.5 Hz, the lowest piano key
    constexpr double searchSpan = 0.6; // s: the loudest stretch is looked for in the first 0.6 s
    constexpr int32_t stretchStep = 2048;
    constexpr int32_t energyStride = 4; // every fourth sample is enough to rank stretches
    constexpr double silentEnergy = 1e-9;
    constexpr double dipThreshold = 0.15;
    constexpr int32_t spectralFrames = 3;
    constexpr int32_t spectralHop = 4096;
    constexpr double lowestFundamental = 27.5;
    constexpr double highestDoubled = 2500.0;
    constexpr float octaveDownRatio = 0.42f;
    constexpr float octaveUpRatio = 0.1f;
    constexpr int maxOctaveSteps = 2;

    // The octave check's FFT tables and window are shared by every call. They are only read: each call
    // transforms in buffers of its own, so analyses on several threads (one per plug-in instance) never
    // share a work buffer.
    struct SharedSpectrum
    {
        Fft fft { analysisLength };
        alignas (32) std::array<float, analysisLength> window {};
        float windowSum = 0.0f;

        SharedSpectrum()
        {
            hannWindow (window.data(), analysisLength);
            for (float w : window)
                windowSum += w;
        }
    };

    const SharedSpectrum& sharedSpectrum()
    {
        static const SharedSpectrum shared;
        return shared;
    }

    // Magnitudes of the windowed frame, scaled by 2 / windowSum, as Fft::magnitudes computes them, but
    // in the caller's buffers.
    void frameMagnitudes (const SharedSpectrum& sp, const float* frame, std::vector<float>& re, std::vector<float>& im,
                          std::vector<float>& out)
    {
        for (int32_t i = 0; i < analysisLength; ++i)
            re[(size_t) i] = frame[i] * sp.window[(size_t) i];
        std::fill (im.begin(), im.end(), 0.0f);
        sp.fft.transform (re.data(), im.data());
        const float gain = sp.windowSum > 0.0f ? 2.0f / sp.windowSum : 2.0f / (float) analysisLength;
        for (int32_t k = 0; k < spectrumBins; ++k)
        {
            const float r = re[(size_t) k];
            const float i = im[(size_t) k];
            out[(size_t) k] = std::sqrt (r * r + i * i) * gain;
        }
    }

    // Largest of the three magnitudes around the bin nearest hz, or 0 when that bin is too close to an end.
    double peakAround (const std::vector<float>& spectrum, double binHz, double hz)
    {
        const long bin = std::lround (hz / binHz);
        if (bin < 2 || bin > (long) spectrum.size() - 2)
            return 0.0;
        return std::max ({ spectrum[(size_t) bin - 1], spectrum[(size_t) bin], spectrum[(size_t) bin + 1] });
    }
} // namespace

float halfHarmonicRatio (const std::vector<float>& spectrum, double binHz, double f)
{
    constexpr double minFundamental = 15.0;
    constexpr int harmonics = 5;
    constexpr double highestHarmonic = 16000.0;
    if (! (f >= minFundamental))
        return 0.0f;

    double harmonicSum = 0.0;
    double halfSum = 0.0;
    int used = 0;
    for (int k = 1; k <= harmonics && k * f <= highestHarmonic; ++k)
    {
        harmonicSum += peakAround (spectrum, binHz, k * f);
        halfSum += peakAround (spectrum, binHz, k * f - f / 2);
        ++used;
    }
    return used > 0 && harmonicSum > 1e-9 ? (float) (halfSum / harmonicSum) : 0.0f;
}

int32_t midiNoteOfFrequency (float hz)
{
    if (! (hz > 0.0f))
        return lowestMatchNote;
    const float relative = hz * (1.0f / 440.0f);
    const double note = 12.0 * std::log2 ((double) relative) + 69.0;
    if (! (note < (double) highestMatchNote))
        return highestMatchNote;
    if (! (note > (double) lowestMatchNote))
        return lowestMatchNote;
    return (int32_t) std::clamp (std::lround (note), (long) lowestMatchNote, (long) highestMatchNote);
}

namespace
{
    // Where the loudest stretch of analysisLength samples starts, among those starting in the first
    // searchSpan seconds; -1 when even that one is silent.
    int32_t loudestStretch (const float* x, int32_t lastStart)
    {
        int32_t c = 0;
        double bestEnergy = -1.0;
        for (int32_t o = 0; o <= lastStart; o += stretchStep)
        {
            double energy = 0.0;
            for (int32_t k = 0; k < analysisLength / energyStride; ++k)
            {
                const double v = x[o + energyStride * k];
                energy += v * v;
            }
            if (energy > bestEnergy)
            {
                bestEnergy = energy;
                c = o;
            }
        }
        return bestEnergy > silentEnergy ? c : -1;
    }

    // The difference function at every lag from shortest to longest, normalised by its cumulative
    // mean; lags below shortest read 1.
    std::vector<double> normalisedDifference (const float* a, int32_t shortest, int32_t longest)
    {
        std::vector<double> normalised ((size_t) longest + 1, 1.0);
        double running = 0.0;
        for (int32_t lag = shortest; lag <= longest; ++lag)
        {
            const float* b = a + lag;
            double even = 0.0, odd = 0.0;
            for (int32_t j = 0; j < analysisLength; j += 2)
            {
                const double d0 = (double) a[j] - (double) b[j];
                const double d1 = (double) a[j + 1] - (double) b[j + 1];
                even += d0 * d0;
                odd += d1 * d1;
            }
            const double d = even + odd;
            running += d;
            normalised[(size_t) lag] = (double) (lag - shortest + 1) * d / std::max (running, 1e-12);
        }
        return normalised;
    }

    // The first dip below the threshold, followed down to its bottom; else the global minimum.
    int32_t bestLag (const std::vector<double>& normalised, int32_t shortest, int32_t longest)
    {
        for (int32_t l = shortest + 1; l < longest; ++l)
        {
            const double v = normalised[(size_t) l];
            if (v < dipThreshold || std::isnan (v))
            {
                int32_t lag = l;
                while (lag + 1 < longest && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
                    ++lag;
                return lag;
            }
        }
        int32_t lag = shortest;
        for (int32_t l = shortest + 1; l <= longest; ++l)
            if (normalised[(size_t) l] < normalised[(size_t) lag])
                lag = l;
        return lag;
    }

    // The lag between samples, from a parabola through the lag and its neighbours.
    double refinedLag (const std::vector<double>& normalised, int32_t lag, int32_t shortest, int32_t longest)
    {
        if (lag <= shortest || lag >= longest)
            return lag;
        const double before = normalised[(size_t) lag - 1];
        const double after = normalised[(size_t) lag + 1];
        const double u = 2.0 * normalised[(size_t) lag] - before - after;
        return std::abs (2.0 * u) > 1e-12 ? lag + (after - before) / (2.0 * u) : lag;
    }

    // The average magnitude spectrum of up to spectralFrames frames from `start` on.
    std::vector<float> averageSpectrum (const float* x, int32_t count, int32_t start)
    {
        const SharedSpectrum& sp = sharedSpectrum();
        std::vector<float> re ((size_t) analysisLength), im ((size_t) analysisLength);
        std::vector<float> magnitudes ((size_t) spectrumBins), average ((size_t) spectrumBins, 0.0f);
        int32_t framesUsed = 0;
        for (int32_t frame = 0; frame < spectralFrames; ++frame)
        {
            const int64_t from = (int64_t) start + (int64_t) frame * spectralHop;
            if (from + analysisLength > count)
                continue;
            frameMagnitudes (sp, x + from, re, im, magnitudes);
            for (int32_t k = 0; k < spectrumBins; ++k)
                average[(size_t) k] += magnitudes[(size_t) k];
            ++framesUsed;
        }
        for (float& v : average)
            v /= (float) framesUsed;
        return average;
    }

    // Moves f down, then up, by octaves while the spectrum's half harmonics say it is off by one.
    double octaveChecked (double f, const std::vector<float>& average, double binHz)
    {
        for (int step = 0; step < maxOctaveSteps && f / 2.0 >= lowestFundamental
                           && halfHarmonicRatio (average, binHz, f) > octaveDownRatio;
             ++step)
            f /= 2.0;
        for (int step = 0; step < maxOctaveSteps && 2.0 * f <= highestDoubled
                           && halfHarmonicRatio (average, binHz, 2.0 * f) < octaveUpRatio;
             ++step)
            f *= 2.0;
        return f;
    }
} // namespace

float estimatePitch (const float* x, int32_t count, double sr, float& confidence)
{
    confidence = 0.0f;
    const int32_t shortest = (int32_t) (sr * shortestPeriod);
    const int32_t longest = (int32_t) (sr * longestPeriod);
    if (x == nullptr || shortest < 1 || longest <= shortest + 1 || count < longest + analysisLength)
        return 0.0f;

    const int32_t c = loudestStretch (x, std::min ((int32_t) (sr * searchSpan), count - longest - analysisLength));
    if (c < 0)
        return 0.0f;

    const std::vector<double> normalised = normalisedDifference (x + c, shortest, longest);
    const int32_t lag = bestLag (normalised, shortest, longest);
    const double refined = refinedLag (normalised, lag, shortest, longest);
    confidence = (float) std::clamp (1.0 - normalised[(size_t) lag], 0.0, 1.0);
    if (std::isnan (confidence))
        confidence = 0.0f;

    return (float) octaveChecked (sr / refined, averageSpectrum (x, count, c), sr / analysisLength);
}
} // namespace qmx
