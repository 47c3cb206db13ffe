#include "engine/analysis/SourceAnalysis.h"

#include "engine/analysis/PitchEstimator.h"

#include <algorithm>
#include <cmath>

namespace qmx
{
namespace
{
    constexpr float silentPeak = 1e-7f;
    constexpr float onsetFraction = 0.001f; // of the file's peak
    constexpr int32_t preRoll = 64; // samples kept before the onset
    constexpr int32_t firstSecond = static_cast<int32_t> (analysisRate);
    constexpr double quietTailRatio = 0.25; // the tail's mean power against the first second's

    constexpr int32_t fadeStart = 50715; // 1.15 s
    constexpr float fadeStep = 1.0f / 11025.0f; // a linear fade over 0.25 s

    constexpr float pitchedAbove = 20.0f; // Hz
    constexpr float confidentAbove = 0.35f;
    constexpr int32_t secondNoteGap = sourceWindowSamples / 2; // between a note and the next candidate
    constexpr float attackLevel = 0.25f; // of the file's peak
    constexpr float followerDecay = 0.9995f;
    constexpr float followerRatio = 0.95f;
    constexpr int32_t minSemitonesApart = 2;

    float windowPeak (const std::vector<float>& a, const std::vector<float>& b)
    {
        float peak = 0.0f;
        for (float v : a)
            peak = std::max (peak, std::abs (v));
        for (float v : b)
            peak = std::max (peak, std::abs (v));
        return peak;
    }

    void scale (std::vector<float>& x, float gain)
    {
        for (float& v : x)
            v *= gain;
    }

    // Whether the note still holds its level in its second second. The three segments sit at 1.05-1.4 s,
    // 1.55-1.9 s and 1.95-2.26 s of the window.
    bool holdsLevel (const std::vector<float>& window)
    {
        const double r1 = segmentRms (window, 1.05, 1.4);
        const double r2 = segmentRms (window, 1.55, 1.9);
        const double r3 = segmentRms (window, 1.95, 2.26);
        return r2 >= 0.8 * r1 || r3 >= 0.8 * r2 || r3 >= 0.45 * r1;
    }

    void fadeOut (std::vector<float>& x)
    {
        for (size_t i = fadeStart; i < x.size(); ++i)
            x[i] *= 1.0f - std::clamp ((float) (i - fadeStart) * fadeStep, 0.0f, 1.0f);
    }

    // Looks for a later note at another pitch, starting half a window after the first note's onset.
    void findSecondNote (const float* left, const float* right, int32_t count, int32_t firstNote, SourceAnalysis& a)
    {
        if ((int64_t) count < (int64_t) a.onset + sourceWindowSamples + secondNoteGap)
            return;

        std::vector<float> candLeft ((size_t) sourceWindowSamples), candRight ((size_t) sourceWindowSamples);
        float follower = 0.0f;
        for (int32_t h = a.onset + secondNoteGap; h < count - sourceWindowSamples; ++h)
        {
            const float q = std::abs (left[h]);
            follower = std::max (follower * followerDecay, q);
            if (! (q > attackLevel * a.peak && q > followerRatio * follower))
                continue;

            const int32_t s = std::max (h - preRoll, 0);
            std::copy (left + s, left + s + sourceWindowSamples, candLeft.begin());
            std::copy (right + s, right + s + sourceWindowSamples, candRight.begin());
            float confidence = 0.0f;
            const float f2 = estimatePitch (candLeft.data(), sourceWindowSamples, analysisRate, confidence);
            if (f2 > pitchedAbove && confidence > confidentAbove)
            {
                const int32_t note2 = midiNoteOfFrequency (f2);
                if (std::abs (note2 - firstNote) > minSemitonesApart)
                {
                    const float gain = sourcePeakLevel / std::max (windowPeak (candLeft, candRight), silentPeak);
                    scale (candLeft, gain);
                    scale (candRight, gain);
                    a.secondLeft = std::move (candLeft);
                    a.secondRight = std::move (candRight);
                    a.secondOffset = note2 - firstNote;
                    a.hasSecond = true;
                    return;
                }
            }

            // Not a new pitch: skip half a window and listen again from a fresh follower.
            if ((int64_t) s + secondNoteGap + sourceWindowSamples > count)
                return;
            h = s + secondNoteGap - 1; // the loop's ++h lands on s + secondNoteGap
            follower = 0.0f;
        }
    }
} // namespace

// Sample index of time t cut to 0..size before the conversion: a huge or infinite time is the window's
// end, a negative one or NaN its start.
static int64_t sampleAt (double t, int64_t size)
{
    const double s = t * analysisRate;
    if (! (s > 0.0))
        return 0;
    return s >= (double) size ? size : (int64_t) s;
}

double segmentRms (const std::vector<float>& window, double t0, double t1)
{
    const int64_t size = (int64_t) window.size();
    const int64_t from = sampleAt (t0, size);
    const int64_t to = sampleAt (t1, size);
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (int64_t i = from; i < to; ++i)
        sum += (double) window[(size_t) i] * (double) window[(size_t) i];
    return std::sqrt (sum / (double) (to - from));
}

SourceAnalysis analyseSource (const float* left, const float* right, int32_t count)
{
    SourceAnalysis a;
    if (count <= 0 || left == nullptr || right == nullptr)
        return a;

    for (int32_t i = 0; i < count; ++i)
        a.peak = std::max ({ a.peak, std::abs (left[i]), std::abs (right[i]) });
    if (! (a.peak >= silentPeak))
        return a;

    // Onset: the first sample above a thousandth of the peak, with a little lead-in.
    const float threshold = onsetFraction * a.peak;
    int32_t first = 0;
    while (first < count && ! (std::abs (left[first]) > threshold || std::abs (right[first]) > threshold))
        ++first;
    a.onset = std::max (first - preRoll, 0);

    const int32_t n = std::min (count - a.onset, sourceWindowSamples);
    std::copy (left + a.onset, left + a.onset + n, a.left.begin());
    std::copy (right + a.onset, right + a.onset + n, a.right.begin());

    double early = 0.0, late = 0.0;
    for (int32_t i = 0; i < n; ++i)
    {
        const double v = a.left[(size_t) i];
        (i < firstSecond ? early : late) += v * v;
    }
    a.rawLeft = a.left;
    a.rawRight = a.right;

    if (n > firstSecond && late / (double) (n - firstSecond) > quietTailRatio * early / (double) firstSecond)
    {
        if (holdsLevel (a.left))
        {
            a.sustained = true;
            a.releaseAt = -1;
        }
        else
        {
            a.trimmed = true;
            fadeOut (a.left);
            fadeOut (a.right);
        }
    }

    const float windowMax = windowPeak (a.left, a.right);
    if (windowMax > silentPeak)
    {
        const float gain = sourcePeakLevel / windowMax;
        scale (a.left, gain);
        scale (a.right, gain);
        scale (a.rawLeft, gain);
        scale (a.rawRight, gain);
    }

    float confidence = 0.0f;
    const float f1 = estimatePitch (a.left.data(), sourceWindowSamples, analysisRate, confidence);
    if (f1 > pitchedAbove && confidence > confidentAbove)
        findSecondNote (left, right, count, midiNoteOfFrequency (f1), a);
    return a;
}
} // namespace qmx
