/*
 * Turns a stereo recording into one frame per hop of samples, each holding up to 64 partials in
 * fixed track slots. For each frame centre, FrameSpectrum windows and transforms both channels,
 * finds the strongest peaks of their joint magnitude and refines each into a frequency, two
 * amplitudes and two phases. trackSlot places each peak in the slot whose previous frequency is
 * nearest, so slot k stays one partial across frames. carryUntakenSlots silences the leftover
 * slots while keeping their frequency and phase moving. The finished program is returned only if
 * isValidProgram accepts it.
 */
#include "engine/synth/SpectralProgram.h"

#include "engine/dsp/ExactlyEqual.h"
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
    // 44100 / 4096, about 10.77 Hz per bin.
    constexpr float binHz = static_cast<float> (SpectralProgram::programRate / fftSize);
    constexpr float peakFloor = 0.00001f; // weaker local maxima are not partials
    constexpr float logFloor = 1e-12f;
    constexpr double inverseTwoPi = 1.0 / (2.0 * std::numbers::pi);
    // For example, a 1000 Hz partial may continue a track up to 60 Hz away; at 200 Hz the 6 %
    // gives 12 Hz, so the 35 Hz minimum applies instead.
    constexpr float trackRelativeDistance = 0.06f; // a partial continues a track within 6 % ...
    constexpr float trackMinimumDistanceHz = 35.0f; // ... or 35 Hz, whichever is wider

    // NaN and infinities fail, whatever the bounds.
    bool inRange (float x, float lo, float hi)
    {
        return std::isfinite (x) && x >= lo && x <= hi;
    }

    // Maps to -0.5..0.5 cycles: 1.3 gives 0.3 and 0.7 gives -0.3; since std::round rounds halves
    // away from zero, 0.5 gives -0.5.
    double wrapToHalfCycle (double x)
    {
        return x - std::round (x);
    }

    // One channel's windowed frame centred on sample c: out-of-range and non-finite samples read as 0.
    void loadFrame (const float* input, int length, int centre, const std::vector<float>& window, std::vector<float>& x)
    {
        // The frame covers centre - 2048 to centre + 2047, so the frame at centre 0 is half zero
        // padding before the onset.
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
    if (! exactlyEqual (program.sampleRate, P::programRate))
        return false;
    if (program.length < 1 || program.length > P::maxLength)
        return false;
    // For example, length 1000 needs ceil (1000 / 256) + 1 = 5 frames, which is exactly what the
    // build loop's centres 0, 256, 512, 768 and 1024 produce.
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

namespace
{
    using P = SpectralProgram;

    // The transforms of one frame of both channels and their joint magnitude, with the buffers they
    // reuse from frame to frame.
    struct FrameSpectrum
    {
        Fft fft { fftSize };
        std::vector<float> window = std::vector<float> (fftSize);
        float windowSum = 0.0f;
        std::vector<float> x = std::vector<float> (fftSize);
        std::vector<float> reL = std::vector<float> (halfFft + 1), imL = std::vector<float> (halfFft + 1);
        std::vector<float> reR = std::vector<float> (halfFft + 1), imR = std::vector<float> (halfFft + 1);
        std::vector<float> magnitude = std::vector<float> (halfFft + 1);
        std::vector<int> peaks;

        FrameSpectrum()
        {
            hannWindow (window.data(), fftSize);
            for (float w : window)
                windowSum += w;
            peaks.reserve (halfFft);
        }

        void analyse (const float* left, const float* right, int length, int centre)
        {
            loadFrame (left, length, centre, window, x);
            fft.forward (x.data(), windowSum, reL.data(), imL.data());
            loadFrame (right, length, centre, window, x);
            fft.forward (x.data(), windowSum, reR.data(), imR.data());
            // One magnitude for both channels, so a partial present in either channel is found,
            // and both channels share its peak and its frequency.
            for (size_t k = 0; k <= (size_t) halfFft; ++k)
                magnitude[k] = std::sqrt (reL[k] * reL[k] + imL[k] * imL[k] + reR[k] * reR[k] + imR[k] * imR[k]);
        }

        // The local maxima above the floor, loudest first, at most one per partial slot.
        const std::vector<int>& strongestPeaks()
        {
            peaks.clear();
            // Bins 2..2046 only, so partialAt's reads at k - 1 and k + 1 stay inside the spectrum.
            // The rise must be strict but the fall may be flat, so a plateau of two equal bins
            // counts once, at its first bin.
            for (int k = 2; k <= halfFft - 2; ++k)
            {
                const float m = magnitude[(size_t) k];
                if (m > peakFloor && magnitude[(size_t) k - 1] < m && ! (m < magnitude[(size_t) k + 1]))
                    peaks.push_back (k);
            }
            // Stable, so peaks of equal magnitude keep ascending bin order before the cut to
            // numPartials.
            std::stable_sort (peaks.begin(), peaks.end(),
                              [&] (int a, int b) { return magnitude[(size_t) a] > magnitude[(size_t) b]; });
            if (peaks.size() > (size_t) P::numPartials)
                peaks.resize ((size_t) P::numPartials);
            return peaks;
        }

        // The partial at peak bin k: frequency and amplitudes from a parabola through the log
        // magnitudes around it, phases at the frame's centre.
        P::Partial partialAt (int k) const
        {
            const size_t i = (size_t) k;
            const float a = std::log (std::max (magnitude[i - 1], logFloor));
            const float g = std::log (std::max (magnitude[i + 1], logFloor));
            const float b2 = std::log (magnitude[i] * magnitude[i]);
            // The vertex offset of the parabola through the three log magnitudes, 0.5 (a - g) / (a
            // - 2 log m + g), in bins; equal neighbours give 0. A NaN from a degenerate parabola
            // is set to -0.5, and any other result is clamped to half a bin.
            float d = (a - g) * (0.5f / (a - b2 + g));
            d = std::isnan (d) ? -0.5f : std::clamp (d, -0.5f, 0.5f);

            P::Partial partial;
            partial.freqHz = ((float) k + d) * binHz;
            // Lifts each channel's bin magnitude to the parabola's peak height, exp of -(a - g) d
            // / 4; at d = 0 the factor is 1.
            const float w = std::exp ((a - g) * -0.25f * d);
            partial.ampL = w * std::sqrt (reL[i] * reL[i] + imL[i] * imL[i]);
            partial.ampR = w * std::sqrt (reR[i] * reR[i] + imR[i] * imR[i]);
            // k / 2 cycles move the phase from the frame's first sample to its centre.
            const double qL = (double) k * 0.5 + std::atan2 ((double) imL[i], (double) reL[i]) * inverseTwoPi;
            const double qR = (double) k * 0.5 + std::atan2 ((double) imR[i], (double) reR[i]) * inverseTwoPi;
            partial.phaseL = (float) wrapToHalfCycle (qL);
            partial.phaseR = (float) wrapToHalfCycle (qR);
            return partial;
        }
    };

    using Taken = std::array<bool, P::numPartials>;

    // The slot a partial goes to: the nearest track of the previous frame if it is near enough; else
    // a slot that was silent; else any free one.
    int trackSlot (const P::Frame& previous, const Taken& taken, const P::Partial& partial)
    {
        // Among free slots that sounded or carried a positive frequency, the nearest one wins; on
        // ties the lower slot is kept.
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
        if (slot >= 0 && bestDistance < std::max (trackRelativeDistance * partial.freqHz, trackMinimumDistanceHz))
            return slot;
        // A zero amplitude sum marks a slot that was never used or was carried silent in the
        // previous frame.
        for (int s = 0; s < P::numPartials; ++s)
            if (! taken[(size_t) s] && exactlyEqual (previous.partials[(size_t) s].ampL + previous.partials[(size_t) s].ampR, 0.0f))
                return s;
        // At most numPartials peaks each take a distinct slot, so a free slot always remains here
        // and -1 is never returned to the build loop.
        for (int s = 0; s < P::numPartials; ++s)
            if (! taken[(size_t) s])
                return s;
        return -1;
    }

    // Slots without a peak stay silent but keep their frequency and advance their phases by one hop.
    void carryUntakenSlots (const P::Frame& previous, const Taken& taken, P::Frame& next)
    {
        for (int s = 0; s < P::numPartials; ++s)
        {
            if (taken[(size_t) s])
                continue;
            const P::Partial& before = previous.partials[(size_t) s];
            P::Partial& after = next.partials[(size_t) s];
            after = before;
            after.ampL = 0.0f;
            after.ampR = 0.0f;
            // The cycles covered in one hop, for example 441 Hz times 256 / 44100 = 2.56 cycles,
            // so that a partial returning to the slot resumes in phase.
            const double advance = (double) (before.freqHz * (float) P::hop) * (1.0 / P::programRate);
            after.phaseL = (float) wrapToHalfCycle ((double) before.phaseL + advance);
            after.phaseR = (float) wrapToHalfCycle ((double) before.phaseR + advance);
        }
    }
} // namespace

std::shared_ptr<const SpectralProgram> buildSpectralProgram (const float* left, const float* right, int length,
                                                             int rootNote, const std::function<bool()>& cancelled)
{
    // Null, with nothing analysed, unless both channels exist and the length is within
    // 1..maxLength.
    if (left == nullptr || right == nullptr || length < 1 || length > P::maxLength)
        return nullptr;

    auto program = std::make_shared<P>();
    program->rootNote = std::clamp (rootNote, 0, 127);
    program->sampleRate = P::programRate;
    program->length = length;
    program->frames.reserve ((size_t) P::frameCountFor (length));

    FrameSpectrum spectrum;
    P::Frame previous {};
    // Centres run from 0 up to the first one at or beyond length, giving frameCountFor (length)
    // frames, so the last frame is past the sound's end.
    for (int centre = 0; centre < length + P::hop; centre += P::hop)
    {
        // Checked once per frame: a cancel takes effect at the next frame boundary and discards
        // everything built so far.
        if (cancelled && cancelled())
            return nullptr;

        spectrum.analyse (left, right, length, centre);
        P::Frame next {};
        Taken taken {};
        // Loudest first, so stronger peaks claim their nearest tracks before weaker ones can.
        for (const int k : spectrum.strongestPeaks())
        {
            const P::Partial partial = spectrum.partialAt (k);
            const int slot = trackSlot (previous, taken, partial);
            next.partials[(size_t) slot] = partial;
            taken[(size_t) slot] = true;
        }
        carryUntakenSlots (previous, taken, next);

        program->frames.push_back (next);
        // The next frame's tracking and carrying both compare against this frame.
        previous = next;
    }

    // A single partial field outside its limits makes the whole build return null.
    if (! isValidProgram (*program))
        return nullptr;
    return program;
}
} // namespace qmx
