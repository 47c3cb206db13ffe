#include "engine/synth/SpectralPlayer.h"

#include "engine/dsp/ExactlyEqual.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qmx
{
namespace
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    constexpr float minimumReleaseSeconds = 0.005f;
    constexpr double fadeInSamples = 0.002 * SpectralProgram::programRate; // 2 ms
    constexpr double fadeOutSamples = 0.005 * SpectralProgram::programRate; // 5 ms
    constexpr double aliasFadeEnd = 0.49; // partials fade out between 0.45 and 0.49 of the playback rate
    constexpr double aliasFadeSlope = 25.0;

    std::array<float, cosineTableSize + 1> makeCosineTable()
    {
        std::array<float, cosineTableSize + 1> table {};
        for (int i = 0; i <= cosineTableSize; ++i)
            table[(size_t) i] = (float) std::cos (twoPi * (double) i / (double) cosineTableSize);
        return table;
    }

    inline float interpolate (const float* table, double phase)
    {
        // Running phases are already reduced to 0..1; skip the floor for them (the result is the same).
        const double u = phase >= 0.0 && phase < 1.0 ? phase : phase - std::floor (phase);
        const double x = u * (double) cosineTableSize;
        // A phase a hair below an integer rounds u up to exactly 1, which would put the index on the
        // table's last entry and read one past it; the top cell interpolates to that entry instead.
        // NaN lands on cell 0 rather than an undefined conversion.
        int i = 0;
        if (x < (double) cosineTableSize)
            i = x >= 0.0 ? (int) x : 0;
        else if (x >= (double) cosineTableSize)
            i = cosineTableSize - 1;
        return (float) (x - i) * (table[i + 1] - table[i]) + table[i];
    }

    double noteRatio (int note, int rootNote)
    {
        return std::pow (2.0, (double) (note - rootNote) / 12.0);
    }
} // namespace

const std::array<float, cosineTableSize + 1>& cosineTable()
{
    static const std::array<float, cosineTableSize + 1> table = makeCosineTable();
    return table;
}

float cosineLookup (double phase)
{
    return interpolate (cosineTable().data(), phase);
}

float cosineLookup (const float* table, double phase)
{
    return interpolate (table, phase);
}

SpectralPlayer::SpectralPlayer()
{
    // Build the shared table here, off the audio thread, rather than on the first rendered sample.
    (void) cosineTable();
}

void SpectralPlayer::start (const SpectralProgram* newProgram, double playbackRate, int note)
{
    program = newProgram;
    sampleRate = playbackRate;
    position = 0.0;
    lastFrame = -1;
    gain = 1.0f;
    gainStep = 0.0f;
    ratio = program != nullptr ? noteRatio (note, program->rootNote) : 1.0;
    // Without a usable playback rate the increments would be infinite; such a player stays idle.
    playing = program != nullptr && ! program->frames.empty() && playbackRate > 0.0 && std::isfinite (playbackRate);
    if (playing)
    {
        const auto& first = program->frames.front().partials;
        for (int k = 0; k < numPartials; ++k)
        {
            phaseL[(size_t) k] = first[(size_t) k].phaseL;
            phaseR[(size_t) k] = first[(size_t) k].phaseR;
        }
    }
}

void SpectralPlayer::release (float seconds)
{
    gainStep = (float) (1.0 / ((double) std::max (seconds, minimumReleaseSeconds) * sampleRate));
}

void SpectralPlayer::setNote (int note)
{
    if (program != nullptr)
        ratio = noteRatio (note, program->rootNote);
}

void SpectralPlayer::render (float& left, float& right, double pitch)
{
    left = 0.0f;
    right = 0.0f;
    if (! playing)
        return;

    // Position is tested before it becomes a frame index, so the conversion always has a value in range.
    if (! (position < (double) program->length) || ! (gain > 0.0f))
    {
        playing = false;
        return;
    }
    const int c = (int) (position / SpectralProgram::hop);
    if ((size_t) c + 1 >= program->frames.size())
    {
        playing = false;
        return;
    }

    const auto& a = program->frames[(size_t) c].partials;
    const auto& b = program->frames[(size_t) c + 1].partials;
    const double programRate = program->sampleRate;

    if (c != lastFrame)
    {
        // Increments that land each partial exactly on the next frame's analysed phase.
        const double toOutput = programRate * (1.0 / SpectralProgram::hop) / sampleRate;
        for (int k = 0; k < numPartials; ++k)
        {
            const auto& pa = a[(size_t) k];
            const auto& pb = b[(size_t) k];
            const double h = ((double) pa.freqHz + (double) pb.freqHz) * (SpectralProgram::hop / 2) / programRate;
            const double eL = (double) pb.phaseL - (double) pa.phaseL - h;
            const double eR = (double) pb.phaseR - (double) pa.phaseR - h;
            incL[(size_t) k] = (h + (eL - std::round (eL))) * toOutput;
            incR[(size_t) k] = (h + (eR - std::round (eR))) * toOutput;
            // A partial that starts sounding starts at its analysed phase.
            if (exactlyEqual (pa.ampL, 0.0f))
                phaseL[(size_t) k] = pa.phaseL;
            if (exactlyEqual (pa.ampR, 0.0f))
                phaseR[(size_t) k] = pa.phaseR;
        }
        lastFrame = c;
    }

    const float* table = cosineTable().data();
    const float t = (float) (position / SpectralProgram::hop - c);
    const double speed = pitch * ratio;
    const double fadeScale = aliasFadeSlope / sampleRate;
    const double fadeTop = sampleRate * aliasFadeEnd;
    for (int k = 0; k < numPartials; ++k)
    {
        const auto& pa = a[(size_t) k];
        const auto& pb = b[(size_t) k];
        const float f = pa.freqHz + (pb.freqHz - pa.freqHz) * t;
        const double v = std::clamp ((fadeTop - f * speed) * fadeScale, 0.0, 1.0);
        left += (pa.ampL + (pb.ampL - pa.ampL) * t) * interpolate (table, phaseL[(size_t) k]) * v;
        right += (pa.ampR + (pb.ampR - pa.ampR) * t) * interpolate (table, phaseR[(size_t) k]) * v;
        double& pl = phaseL[(size_t) k];
        double& pr = phaseR[(size_t) k];
        pl += speed * incL[(size_t) k];
        pr += speed * incR[(size_t) k];
        if (! (pl >= 0.0 && pl < 1.0))
            pl -= std::floor (pl);
        if (! (pr >= 0.0 && pr < 1.0))
            pr -= std::floor (pr);
    }

    const double edge = std::min ({ 1.0, position / fadeInSamples, ((double) program->length - position) / fadeOutSamples });
    left *= edge * gain;
    right *= edge * gain;

    gain = std::max (gain - gainStep, 0.0f);
    position += programRate / sampleRate;
}
} // namespace qmx
