/*
 * Scores a candidate signal against a reference by analysing both at several FFT sizes, with
 * per-size frame and mel work buffers. setReference must be called first. It stores, for each FFT
 * size, the per-frame magnitudes, the mel sums and their norm, plus the reference dB envelope.
 * loss then compares each candidate frame against those stored values, reusing the same buffers.
 * spectralDistance wraps this for stereo input with a temporary bank, and the free helpers supply
 * the envelope, the peak and the channel correlation.
 */
#include "engine/match/MatchLoss.h"

#include "engine/analysis/SourceAnalysis.h"
#include "engine/dsp/Denormals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace qmx
{
namespace
{
    constexpr int lossMelBands = 64;
    constexpr double melLowHz = 30.0;
    constexpr double melHighHz = 20000.0;

    constexpr double minNorm = 1.0e-9;
    // Keeps the weight of a silent reference frame above 0, so the weight sum never collapses to
    // zero.
    constexpr double frameWeightOffset = 0.25; // keeps quiet reference frames in the mel mean
    // Added to both sides of each mel ratio so that an empty band gives a finite log instead of an
    // infinite one.
    constexpr float melFloor = 0.0001f;

    constexpr int envelopeHop = 128;
    constexpr int envelopeLength = 256;
    constexpr double envelopeFloorDb = -90.0;
    constexpr double louderPenalty = 3.0; // a louder candidate is charged three times as hard

    constexpr float silentPeak = 1.0e-7f;
    constexpr float silentScore = 1000000.0f;

    int frameCount (int count, int size, int hop)
    {
        // Whole frames only. 4096 samples with size 2048 and hop 1024 give 3 frames; fewer samples
        // than one frame give 0.
        return count < size ? 0 : (count - size) / hop + 1;
    }
} // namespace

// For n = 2048: hop 1024 and 1025 bins. The work buffers are sized once here and reused for every
// frame.
AnalyserBank::Resolution::Resolution (int n)
    : size (n),
      hop (n / 2),
      bins (n / 2 + 1),
      fft (n),
      bands (buildMelBank (lossMelBands, n, analysisRate, melLowHz, melHighHz)),
      window ((size_t) n),
      frame ((size_t) n),
      magnitudes ((size_t) (n / 2 + 1)),
      mel ((size_t) lossMelBands)
{
    // The window sum is kept for the FFT's magnitude scaling of windowed frames.
    hannWindow (window.data(), n);
    float sum = 0.0f;
    for (float w : window)
        sum += w;
    windowSum = sum;
}

AnalyserBank::AnalyserBank (const std::vector<int32_t>& sizes, float weight)
    : envelopeWeight (weight)
{
    resolutions.reserve (sizes.size());
    for (int32_t size : sizes)
        resolutions.emplace_back (size);
}

void AnalyserBank::analyseFrame (Resolution& r, const float* signal, int start)
{
    // The caller must ensure start + size samples exist; frameCount guarantees this for each frame
    // index used.
    const float* x = signal + start;
    float* frame = r.frame.data();
    const float* window = r.window.data();
    for (int k = 0; k < r.size; ++k)
        frame[k] = x[k] * window[k];
    r.fft.magnitudes (frame, r.windowSum, r.magnitudes.data());
    applyBands (r.bands, r.magnitudes.data(), r.mel.data());
}

void AnalyserBank::analyse (Resolution& r, const float* signal, int count)
{
    // Replaces any earlier reference, so setReference can be called again on the same bank.
    r.frames = frameCount (count, r.size, r.hop);
    r.refMagnitudes.assign ((size_t) r.frames * (size_t) r.bins, 0.0f);
    r.refMel.assign ((size_t) r.frames * (size_t) r.melCount, 0.0f);
    for (int i = 0; i < r.frames; ++i)
    {
        analyseFrame (r, signal, i * r.hop);
        // Frame i's values go to offset i * bins, the frame-major layout that loss reads back.
        std::copy (r.magnitudes.begin(), r.magnitudes.end(), r.refMagnitudes.begin() + (std::ptrdiff_t) i * r.bins);
        std::copy (r.mel.begin(), r.mel.end(), r.refMel.begin() + (std::ptrdiff_t) i * r.melCount);
    }
}

void AnalyserBank::setReference (const float* signal, int count)
{
    // Reference and candidates alike: the tail of a decaying note would otherwise run the
    // transforms on denormal numbers.
    const ScopedFlushDenormals flush;
    for (auto& r : resolutions)
    {
        analyse (r, signal, count);
        double squares = 0.0;
        for (float m : r.refMagnitudes)
            squares += (double) m * (double) m;
        // The norm covers all reference frames and is floored so that a silent reference cannot
        // cause a division by zero.
        r.refNorm = (float) std::max (std::sqrt (squares), minNorm);
    }
    rmsEnvelopeDb (signal, count, envelopeHop, envelopeLength, refEnvelope);
}

float AnalyserBank::loss (const float* x, int count)
{
    const ScopedFlushDenormals flush;
    double total = 0.0;
    for (auto& r : resolutions)
    {
        // Only frames present in both signals are compared. Extra candidate frames are ignored.
        const int m = std::min (r.frames, frameCount (count, r.size, r.hop));
        if (m <= 0)
            continue;

        double spectral = 0.0, melSum = 0.0, weightSum = 0.0;
        for (int i = 0; i < m; ++i)
        {
            analyseFrame (r, x, i * r.hop);

            const float* refMag = r.refMagnitudes.data() + (size_t) i * (size_t) r.bins;
            const float* mag = r.magnitudes.data();
            for (int k = 0; k < r.bins; ++k)
            {
                const double d = (double) refMag[k] - (double) mag[k];
                spectral += d * d;
            }

            const float* refMel = r.refMel.data() + (size_t) i * (size_t) r.melCount;
            const float* mel = r.mel.data();
            double energy = 0.0;
            double distance = 0.0;
            for (int b = 0; b < r.melCount; ++b)
            {
                energy += (double) refMel[b];
                // Absolute log ratio, so a band twice too loud and one half as loud cost the same,
                // ln 2.
                distance += (double) std::fabs (std::log ((refMel[b] + melFloor) / (mel[b] + melFloor)));
            }
            // Louder reference frames weigh more, through the square root of their mel energy.
            const double w = std::sqrt (energy) + frameWeightOffset;
            melSum += distance * w;
            weightSum += w;
        }
        // refNorm covers every reference frame, also when the candidate has fewer.
        total += std::sqrt (spectral) / (double) r.refNorm
                 + melSum / ((double) r.melCount * std::max (weightSum, minNorm));
    }

    // The candidate's envelope goes into the bank's buffer, so loss is not reentrant on one bank.
    rmsEnvelopeDb (x, count, envelopeHop, envelopeLength, candidateEnvelope);
    const size_t n = std::min (refEnvelope.size(), candidateEnvelope.size());
    if (n == 0)
        return (float) total;

    double excess = 0.0;
    for (size_t k = 0; k < n; ++k)
    {
        const double d = (double) candidateEnvelope[k] - (double) refEnvelope[k];
        // Being 2 dB too loud costs 6, while being 2 dB too quiet costs 2.
        excess += d > 0.0 ? louderPenalty * d : -d;
    }
    // The mean envelope penalty per frame, weighted by envelopeWeight, added to the spectral
    // terms.
    return (float) (total + (double) envelopeWeight * excess / (double) n);
}

void rmsEnvelopeDb (const float* signal, int count, int hop, int length, std::vector<float>& out)
{
    const int frames = frameCount (count, length, hop);
    out.assign ((size_t) frames, (float) envelopeFloorDb);
    auto store = [&] (int k, double squares)
    {
        // RMS in dB with a tiny offset. RMS 0.1 gives -20 dB, and silence gives about -180 dB,
        // which the floor raises to -90.
        const double db = 20.0 * std::log10 (std::sqrt (squares / (double) length) + 1.0e-9);
        out[(size_t) k] = (float) std::max (db, envelopeFloorDb);
    };
    // Four frames side by side: each frame's sum still runs in sample order, but the four chains of
    // additions overlap.
    int k = 0;
    // Each group of four reads up to (k + 3) * hop + length samples, which frameCount keeps within
    // count.
    for (; k + 4 <= frames; k += 4)
    {
        const float* x0 = signal + (size_t) k * (size_t) hop;
        const float* x1 = x0 + hop;
        const float* x2 = x1 + hop;
        const float* x3 = x2 + hop;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int i = 0; i < length; ++i)
        {
            s0 += (double) x0[i] * (double) x0[i];
            s1 += (double) x1[i] * (double) x1[i];
            s2 += (double) x2[i] * (double) x2[i];
            s3 += (double) x3[i] * (double) x3[i];
        }
        store (k, s0);
        store (k + 1, s1);
        store (k + 2, s2);
        store (k + 3, s3);
    }
    // The zero to three frames left over, one at a time, with the same results as in the grouped
    // loop.
    for (; k < frames; ++k)
    {
        const float* x = signal + (size_t) k * (size_t) hop;
        double squares = 0.0;
        for (int i = 0; i < length; ++i)
            squares += (double) x[i] * (double) x[i];
        store (k, squares);
    }
}

float stereoPeak (const float* left, const float* right, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float a = std::fabs (left[i]);
        const float b = std::fabs (right[i]);
        // Also true for NaN, which a plain maximum would skip.
        if (! (a <= std::numeric_limits<float>::max()) || ! (b <= std::numeric_limits<float>::max()))
            return std::numeric_limits<float>::infinity();
        peak = std::max (peak, std::max (a, b));
    }
    return peak;
}

float spectralDistance (const float* refLeft, const float* refRight, const float* candLeft, const float* candRight, int count)
{
    // A negative count gives n = 0. The peak is then 0, and the silent score is returned.
    const size_t n = (size_t) std::max (count, 0);

    const float peak = stereoPeak (candLeft, candRight, count);
    if (! std::isfinite (peak) || peak < silentPeak)
        return silentScore;

    std::vector<float> reference (n), candidate (n);
    // Only the candidate is scaled. The reference is compared as given, so it is expected at the
    // same peak level.
    const float gain = sourcePeakLevel / peak;
    for (size_t i = 0; i < n; ++i)
    {
        reference[i] = (refLeft[i] + refRight[i]) * 0.5f;
        candidate[i] = (candLeft[i] + candRight[i]) * 0.5f * gain;
    }

    // Two FFT sizes, 2048 and 512, with envelope weight 0.1. The bank is built, and the reference
    // analysed again, on every call.
    AnalyserBank bank ({ 2048, 512 }, 0.1f);
    bank.setReference (reference.data(), (int) n);
    return bank.loss (candidate.data(), (int) n);
}

float normalisedCorrelation (const std::vector<float>& a, const std::vector<float>& b, int start, int end)
{
    // Both signals bound the range, and it never starts before 0.
    const int64_t last = std::min ({ (int64_t) end, (int64_t) a.size(), (int64_t) b.size() });
    double ab = 0.0, aa = 0.0, bb = 0.0;
    // A start at or beyond last, or an empty range, leaves all sums at 0 and returns 1 below.
    for (int64_t i = std::max (start, 0); i < last; ++i)
    {
        const double x = a[(size_t) i];
        const double y = b[(size_t) i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    const double denominator = std::sqrt (aa * bb);
    // The negated test also catches NaN. Silence on either side counts as perfectly correlated.
    if (! (denominator > 1.0e-12))
        return 1.0f;
    // Cosine similarity of the two ranges, in [-1, 1].
    return (float) (ab / denominator);
}
} // namespace qmx
