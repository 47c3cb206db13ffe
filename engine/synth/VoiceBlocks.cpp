#include "engine/synth/VoiceBlocks.h"

#include "engine/dsp/Bessel.h"
#include "engine/dsp/ExactlyEqual.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qmx
{
void Envelope::setup (double sampleRate, float attack, float decay, float sustainLevel, float release)
{
    const float r = static_cast<float> (sampleRate);
    // The attack aims at 1.3 and is cut at 1, which it reaches after exactly `attack` seconds
    // (ln (1.3 / 0.3) = 1.466337).
    attackCoef = std::exp (-1.466337f / std::max (r * attack, 1.0f));
    attackBase = (1.0f - attackCoef) * 1.3f;
    // Decay and release aim 0.0002 past their goal and arrive after their time (ln (5001) = 8.517393).
    decayCoef = std::exp (-8.517393f / std::max (r * decay, 1.0f));
    decayBase = (sustainLevel - 0.0002f) * (1.0f - decayCoef);
    releaseCoef = std::exp (-8.517393f / std::max (r * release, 1.0f));
    releaseBase = (1.0f - releaseCoef) * -0.0002f;
    sustain = sustainLevel;
}

void WavetableOscillator::retune (float frequency, int table, double sampleRate)
{
    cachedFrequency = frequency;
    cachedTable = table;
    cachedSampleRate = sampleRate;
    tableIndex = table < 0 ? 0 : (table >= WavetableBank::numTables ? WavetableBank::numTables - 1 : table);
    increment = static_cast<float> (static_cast<double> (frequency) / sampleRate);
    selectBand (frequency > 1.0f ? frequency : 1.0f);
}

void WavetableOscillator::selectBand (double hz)
{
    const WavetableBand b = wavetableBandFor (tableIndex, hz);
    bandLow = b.low;
    bandHigh = b.high;
    bandBase = b.base;
}

WavetableBand wavetableBandFor (int tableIndex, double hz)
{
    constexpr double lowestBandStart = 16.3516;
    // Well inside the band's edges (by far more than the rounding of the band's logarithm) the
    // band is known without computing it again.
    constexpr double margin = 1e-9;
    const int band = WavetableBank::octaveFor (hz);
    WavetableBand b;
    b.low = band == 0 ? -HUGE_VAL : lowestBandStart * std::exp2 (band) * (1.0 + margin);
    b.high = band == WavetableBank::numBands - 1 ? HUGE_VAL : lowestBandStart * std::exp2 (band + 1) * (1.0 - margin);
    b.base = wavetableBank().frame (tableIndex, band, 0);
    return b;
}

void OscillatorLanes::begin (const WavetableOscillator* oscillators, int n)
{
    count = std::clamp (n, 0, width);
    for (int k = 0; k < width; ++k)
    {
        const bool used = k < count;
        phase[k] = used ? oscillators[k].phase : 0.0f;
        wrapped[k] = used && oscillators[k].wrapped ? -1 : 0;
    }
    // The derived values are recomputed on the first sample.
    cachedTable = -1;
}

void OscillatorLanes::end (WavetableOscillator* oscillators) const
{
    for (int k = 0; k < count; ++k)
    {
        oscillators[k].phase = phase[k];
        oscillators[k].wrapped = wrapped[k] != 0;
    }
}

void OscillatorLanes::retune (int table, double rate)
{
    cachedTable = table;
    sampleRate = rate;
    tableIndex = table < 0 ? 0 : (table >= WavetableBank::numTables ? WavetableBank::numTables - 1 : table);
    // Every lane chooses its band and increment afresh; unused lanes read frame 0 of the lowest band
    // at phase 0 and never advance.
    const WavetableBand lowest = wavetableBandFor (tableIndex, 1.0);
    for (int k = 0; k < width; ++k)
    {
        // Unused lanes are handed frequency 0 and so never look changed.
        cachedFrequency[k] = k < count ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
        band[k] = { HUGE_VAL, -HUGE_VAL, lowest.base };
        increment[k] = 0.0f;
    }
}

void OscillatorLanes::updateIncrements (const float* frequency)
{
    for (int k = 0; k < count; ++k)
    {
        const float f = frequency[k];
        if (exactlyEqual (f, cachedFrequency[k]))
            continue;
        cachedFrequency[k] = f;
        increment[k] = static_cast<float> (static_cast<double> (f) / sampleRate);
        const double hz = f > 1.0f ? f : 1.0f;
        if (! (hz >= band[k].low && hz <= band[k].high))
            band[k] = wavetableBandFor (tableIndex, hz);
    }
}

void designDecimatorFir (float* taps)
{
    constexpr double cutoffRadians = 1.49539810310874; // 0.476 pi
    constexpr double invPi = 0.318309886183791;
    constexpr double invHalfLengthSquared = 1.0 / (23.5 * 23.5);
    const double i0Beta = besselI0 (7.0);

    double sum = 0.0;
    for (int i = 0; i < decimatorTapCount; ++i)
    {
        const double m = static_cast<double> (i) - 23.5;
        const double h = std::fabs (m) < 1e-9 ? 0.476 : std::sin (m * cutoffRadians) * invPi / m;
        const double w = besselI0 (3.5 * 2.0 * std::sqrt (std::max (1.0 - m * m * invHalfLengthSquared, 0.0))) / i0Beta;
        taps[i] = static_cast<float> (w * h);
        sum += w * h;
    }
    for (int i = 0; i < decimatorTapCount; ++i)
        taps[i] = static_cast<float> (static_cast<double> (taps[i]) / sum);
}

void designDecimatorFir (std::array<float, decimatorTapCount>& taps)
{
    designDecimatorFir (taps.data());
}

const std::array<float, decimatorTapCount>& decimatorTaps()
{
    static const std::array<float, decimatorTapCount> design = []
    {
        std::array<float, decimatorTapCount> t {};
        designDecimatorFir (t);
        return t;
    }();
    return design;
}
} // namespace qmx
