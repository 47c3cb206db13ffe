#include "engine/synth/SpectralProgram.h"

#include "engine/dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qmx
{
namespace
{
    constexpr int fftSize = 4096;
    constexpr int halfFft = fftSize / 2;
    constexpr float binHz = static_cast<float> (SpectralProgram::programRate / fftSize);
    constexpr float peakFloor = 0.00001f; // weaker local maxima are not partials
    constexpr float logFloor = 1e-12f;
    constexpr double inverseTwoPi = 1.0 / (2.0 * std::numbers::pi);
    constexpr float trackRelativeDistance = 0.06f; // a partial continues a track within 6 % ...
    constexpr float trackMinimumDistanceHz = 35.0f; // ... or 35 Hz, whichever is wider

    bool inRange (float x, float lo, float hi)
    {
        return std::isfinite (x) && x >= lo && x <= hi;
    }

    double wrapToHalfCycle (double x)
    {
        return x - std::round (x);
    }

    // One channel's windowed frame centred on sample c: out-of-range and non-finite samples read as 0.
    void loadFrame (const float* input, int length, int centre, const std::vector<float>& window, std::vector<float>& x)
    {
        const int first = centre - halfFft;
        for (int j = 0; j < fftSize; ++j)
        {
            const int index = first + j;
            float v = 0.0f;
            if (index >= 0 && index < length && std::isfinite (input[index]))
                v = input[index];
            x[(size_t) j] = window[(size_t) j] * v;
        }
    }
} // namespace

bool isValidProgram (const SpectralProgram& program)
{
    using P = SpectralProgram;
    if (program.rootNote < 0 || program.rootNote > 127)
        return false;
    if (program.sampleRate != P::programRate)
        return false;
    if (program.length < 1 || program.length > P::maxLength)
        return false;
    if (program.frames.size() != (size_t) P::frameCountFor (program.length))
        return false;

    for (const auto& frame : program.frames)
        for (const auto& p : frame.partials)
        {
            if (! inRange (p.freqHz, 0.0f, P::maxFreqHz) || ! inRange (p.ampL, 0.0f, P::maxAmplitude)
                || ! inRange (p.ampR, 0.0f, P::maxAmplitude) || ! inRange (p.phaseL, -P::maxPhase, P::maxPhase)
                || ! inRange (p.phaseR, -P::maxPhase, P::maxPhase))
                return false;
        }
    return true;
}

std::shared_ptr<const SpectralProgram> buildSpectralProgram (const float* left, const float* right, int length,
                                                             int rootNote, const std::function<bool()>& cancelled)
{
    using P = SpectralProgram;
    if (left == nullptr || right == nullptr || length < 1 || length > P::maxLength)
        return nullptr;

    auto program = std::make_shared<P>();
    program->rootNote = std::clamp (rootNote, 0, 127);
    program->sampleRate = P::programRate;
    program->length = length;
    program->frames.reserve ((size_t) P::frameCountFor (length));

    Fft fft (fftSize);
    std::vector<float> window (fftSize);
    hannWindow (window.data(), fftSize);
    float windowSum = 0.0f;
    for (float w : window)
        windowSum += w;

    std::vector<float> x (fftSize);
    std::vector<float> reL (halfFft + 1), imL (halfFft + 1), reR (halfFft + 1), imR (halfFft + 1);
    std::vector<float> magnitude (halfFft + 1);
    std::vector<int> peaks;
    peaks.reserve (halfFft);

    P::Frame previous {};
    for (int centre = 0; centre < length + P::hop; centre += P::hop)
    {
        if (cancelled && cancelled())
            return nullptr;

        loadFrame (left, length, centre, window, x);
        fft.forward (x.data(), windowSum, reL.data(), imL.data());
        loadFrame (right, length, centre, window, x);
        fft.forward (x.data(), windowSum, reR.data(), imR.data());

        for (int k = 0; k <= halfFft; ++k)
            magnitude[(size_t) k] = std::sqrt (reL[(size_t) k] * reL[(size_t) k] + imL[(size_t) k] * imL[(size_t) k]
                                               + reR[(size_t) k] * reR[(size_t) k] + imR[(size_t) k] * imR[(size_t) k]);

        peaks.clear();
        for (int k = 2; k <= halfFft - 2; ++k)
        {
            const float m = magnitude[(size_t) k];
            if (m > peakFloor && magnitude[(size_t) k - 1] < m && ! (m < magnitude[(size_t) k + 1]))
                peaks.push_back (k);
        }
        std::stable_sort (peaks.begin(), peaks.end(),
                          [&] (int a, int b) { return magnitude[(size_t) a] > magnitude[(size_t) b]; });
        if (peaks.size() > (size_t) P::numPartials)
            peaks.resize ((size_t) P::numPartials);

        P::Frame next {};
        std::array<bool, P::numPartials> taken {};

        for (const int k : peaks)
        {
            // Parabolic interpolation of the log magnitude around the peak bin.
            const float a = std::log (std::max (magnitude[(size_t) k - 1], logFloor));
            const float g = std::log (std::max (magnitude[(size_t) k + 1], logFloor));
            const float b2 = std::log (magnitude[(size_t) k] * magnitude[(size_t) k]);
            float d = (a - g) * (0.5f / (a - b2 + g));
            d = std::isnan (d) ? -0.5f : std::clamp (d, -0.5f, 0.5f);

            P::Partial partial;
            partial.freqHz = ((float) k + d) * binHz;
            const float w = std::exp ((a - g) * -0.25f * d);
            partial.ampL = w * std::sqrt (reL[(size_t) k] * reL[(size_t) k] + imL[(size_t) k] * imL[(size_t) k]);
            partial.ampR = w * std::sqrt (reR[(size_t) k] * reR[(size_t) k] + imR[(size_t) k] * imR[(size_t) k]);
            // k / 2 cycles move the phase from the frame's first sample to its centre.
            const double qL = (double) k * 0.5 + std::atan2 ((double) imL[(size_t) k], (double) reL[(size_t) k]) * inverseTwoPi;
            const double qR = (double) k * 0.5 + std::atan2 ((double) imR[(size_t) k], (double) reR[(size_t) k]) * inverseTwoPi;
            partial.phaseL = (float) wrapToHalfCycle (qL);
            partial.phaseR = (float) wrapToHalfCycle (qR);

            // Continue the nearest track of the previous frame; else reuse a silent slot; else any free one.
            int slot = -1;
            float bestDistance = 0.0f;
            for (int s = 0; s < P::numPartials; ++s)
            {
                if (taken[(size_t) s] || ! (previous.partials[(size_t) s].freqHz > 0.0f))
                    continue;
                const float distance = std::abs (previous.partials[(size_t) s].freqHz - partial.freqHz);
                if (slot < 0 || distance < bestDistance)
                {
                    slot = s;
                    bestDistance = distance;
                }
            }
            if (slot >= 0 && ! (bestDistance < std::max (trackRelativeDistance * partial.freqHz, trackMinimumDistanceHz)))
                slot = -1;
            if (slot < 0)
                for (int s = 0; s < P::numPartials; ++s)
                    if (! taken[(size_t) s] && previous.partials[(size_t) s].ampL + previous.partials[(size_t) s].ampR == 0.0f)
                    {
                        slot = s;
                        break;
                    }
            if (slot < 0)
                for (int s = 0; s < P::numPartials; ++s)
                    if (! taken[(size_t) s])
                    {
                        slot = s;
                        break;
                    }

            next.partials[(size_t) slot] = partial;
            taken[(size_t) slot] = true;
        }

        // Slots without a peak stay silent but keep their frequency and advance their phases by one hop.
        for (int s = 0; s < P::numPartials; ++s)
        {
            if (taken[(size_t) s])
                continue;
            const P::Partial& before = previous.partials[(size_t) s];
            P::Partial& after = next.partials[(size_t) s];
            after = before;
            after.ampL = 0.0f;
            after.ampR = 0.0f;
            const double advance = (double) (before.freqHz * (float) P::hop) * (1.0 / P::programRate);
            after.phaseL = (float) wrapToHalfCycle ((double) before.phaseL + advance);
            after.phaseR = (float) wrapToHalfCycle ((double) before.phaseR + advance);
        }

        program->frames.push_back (next);
        previous = next;
    }

    if (! isValidProgram (*program))
        return nullptr;
    return program;
}
} // namespace qmx
