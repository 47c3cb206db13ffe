/*
 * Builds the bank's waveforms additively. For each table and morph frame, harmonicAmplitude weighs
 * sine harmonics 1 to 1023. For each octave band, the harmonics that would pass 22050 Hz at the
 * band's top are dropped, and the rest become one cycle through an inverse FFT. Each cycle is
 * scaled to a peak magnitude of 1 and stored with a wrap-around sample. octaveFor maps a playing
 * frequency to the band it should read. wavetableBank builds the single shared bank on its first
 * call.
 */
#include "engine/synth/WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qmx
{
namespace
{
    constexpr double pi = std::numbers::pi;
    constexpr double lowestBandHz = 16.3516; // C0, the bottom of the lowest octave band
    constexpr double formantUnitHz = 110.0;  // formants are placed in harmonics of 110 Hz

    // Vowel formants A, E, I, O, U.
    constexpr double formantFirst[] = { 730.0, 530.0, 270.0, 570.0, 300.0 };
    constexpr double formantSecond[] = { 1090.0, 1840.0, 2290.0, 840.0, 870.0 };
    // Drawbar-style organ partials.
    constexpr int organHarmonics[] = { 1, 2, 3, 4, 6, 8 };

    // Morphs linearly across four spectra in three segments of p = 3x. From 0 to 1 it goes from
    // the fundamental alone (s) to odd harmonics at ±1/n² with alternating sign (t). From 1 to 2
    // it goes on to 1/n on every harmonic with the even ones negated (w). From 2 to 3 it reaches
    // odd-only harmonics at 1.2732/n (q). For example, x = 0.5 gives p = 1.5, halfway between t
    // and w.
    double classicAmplitude (double x, int n)
    {
        const double nd = static_cast<double> (n);
        const bool odd = (n & 1) != 0;
        const double s = n == 1 ? 1.0 : 0.0;
        double t = 0.0;
        if (odd)
            t = (((n - 1) / 2) % 2 == 0 ? 2.4674 : -2.4674) / (nd * nd);
        const double w = odd ? 1.0 / nd : -1.0 / nd;
        const double q = odd ? 1.2732 / nd : 0.0;
        const double p = 3.0 * x;
        if (p < 1.0)
            return s + (t - s) * p;
        if (p < 2.0)
            return t + (w - t) * (p - 1.0);
        return w + (q - w) * (p - 2.0);
    }

    // Two Gaussian bumps over harmonic number, centred on each formant frequency divided by 110
    // Hz, plus a 0.12/n floor. Here u = 4x chooses between adjacent vowels. Its whole part is
    // clamped to 0..3, so x = 1 gives i = 3 and f = 1, landing on the last vowel while i + 1 stays
    // inside the arrays.
    double formantAmplitude (double x, int n)
    {
        const double nd = static_cast<double> (n);
        const double u = 4.0 * x;
        const int i = std::clamp (static_cast<int> (u), 0, 3);
        const double f = u - static_cast<double> (i);
        const double f1 = formantFirst[i] + (formantFirst[i + 1] - formantFirst[i]) * f;
        const double f2 = formantSecond[i] + (formantSecond[i + 1] - formantSecond[i]) * f;
        const double d1 = nd - f1 * (1.0 / formantUnitHz);
        const double d2 = nd - f2 * (1.0 / formantUnitHz);
        return 0.12 / nd + 0.55 * std::exp (-0.09765625 * (d2 * d2)) + std::exp (-0.17361111111111113 * (d1 * d1));
    }

    // Only the listed harmonics sound. Harmonic 1 is always 1.0. For the others, the weight starts
    // at 0.35 - 0.0583i and x adds 0.65 - 0.1083i, so harmonic 8 (i = 5) rises from about 0.058 at
    // x = 0 to about 0.167 at x = 1.
    double organAmplitude (double x, int n)
    {
        for (int i = 0; i < 6; ++i)
            if (organHarmonics[i] == n)
            {
                const double y = i == 0 ? 1.0 : x;
                const double id = static_cast<double> (i);
                return 0.35 - id * 0.05833333333333333 + (0.65 * y - id * y * 0.10833333333333334);
            }
        return 0.0;
    }

    // Radix-2 inverse transform on raw storage; n is a power of two.
    void inverseFftInPlace (std::complex<double>* x, size_t n)
    {
        // Bit-reversal reordering: j tracks the reversed index of i through a carry that runs from
        // the top bit down. Swapping only when i < j exchanges each pair once.
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (x[i], x[j]);
        }
        for (size_t span = 2; span <= n; span <<= 1)
        {
            // The twiddle turns by +2π/span, the positive exponent that makes this the inverse
            // transform. w is advanced by complex multiplication instead of calling cos and sin
            // for every k.
            const double angle = 2.0 * pi / static_cast<double> (span);
            const double stepRe = std::cos (angle);
            const double stepIm = std::sin (angle);
            const size_t half = span >> 1;
            for (size_t start = 0; start < n; start += span)
            {
                double wRe = 1.0;
                double wIm = 0.0;
                for (size_t k = 0; k < half; ++k)
                {
                    const std::complex<double> a = x[start + k];
                    const std::complex<double> b = x[start + k + half];
                    const double bRe = b.real() * wRe - b.imag() * wIm;
                    const double bIm = b.real() * wIm + b.imag() * wRe;
                    x[start + k] = { a.real() + bRe, a.imag() + bIm };
                    x[start + k + half] = { a.real() - bRe, a.imag() - bIm };
                    const double nextRe = wRe * stepRe - wIm * stepIm;
                    wIm = wRe * stepIm + wIm * stepRe;
                    wRe = nextRe;
                }
            }
        }
    }
} // namespace

int WavetableBank::octaveFor (double frequency)
{
    // Written as a negation so that NaN, like any frequency at or below the lowest band, gives
    // band 0.
    if (! (frequency > lowestBandHz))
        return 0;
    // For example, 440 Hz is about 26.9 times 16.3516. Its log2 is about 4.75, which floors to
    // band 4, covering roughly 261.6 to 523.3 Hz.
    const double band = std::floor (std::log2 (frequency * (1.0 / lowestBandHz)));
    if (band <= 0.0)
        return 0;
    if (band >= static_cast<double> (numBands - 1))
        return numBands - 1;
    return static_cast<int> (band);
}

double WavetableBank::harmonicAmplitude (int table, double x, int n)
{
    const double nd = static_cast<double> (n);
    const bool odd = (n & 1) != 0;
    switch (std::clamp (table, 0, numTables - 1))
    {
        case 0: return classicAmplitude (x, n);
        case 1: return std::sin (nd * pi * (0.5 - 0.47 * x)) / nd; // pulse width 50 % down to 3 %
        case 2:
        {
            // Here c = 31x + 2 - n. Harmonics below 31x + 2 keep the full 1/n and the one
            // straddling it keeps a fraction. So x = 0 leaves only the fundamental, and x = 1
            // leaves harmonics 1 to 32.
            const double c = 1.0 - (nd - (31.0 * x + 1.0));
            return c > 0.0 ? std::min (c, 1.0) / nd : 0.0;
        }
        case 3: return odd ? 1.0 / nd : x / nd;
        case 4: return formantAmplitude (x, n);
        case 5: return organAmplitude (x, n);
        case 6:
        {
            const double d = nd - (9.0 * x + 2.0);
            return 0.15 / (nd * nd) + std::exp (-0.04000000000000001 * (d * d)) * (n % 3 != 0 ? 1.0 : 0.25);
        }
        case 7:
        {
            if (! odd)
                return 0.35 * x / nd;
            const double d = nd - (7.0 * x + 1.0);
            return 0.8 * std::exp (-0.1111111111111111 * (d * d)) + 0.6 / nd;
        }
        case 8:
        {
            // trunc rounds the non-positive -6x toward zero, so b = 2 + floor(6x), running from 2
            // at x = 0 to 8 at x = 1. Each harmonic then weighs round(b/n)/b. With b = 2, harmonic
            // 1 gives 1, harmonics 2 to 4 give 0.5, and harmonics from 5 upward give 0.
            const double b = 2.0 - std::trunc (-6.0 * x);
            return std::floor (b / nd + 0.5) / b;
        }
        case 9:
        {
            const double h = std::sin (78.233 * x + 12.9898 * nd) * 43758.5453;
            const double r = h - std::floor (h);
            return std::pow (nd, 0.6 * x - 1.0) * (0.75 * r + 0.25);
        }
        case 10:
        {
            const double c = 26.0 * (x * x) + 1.0;
            const double d = (nd - c) / (0.25 * c + 2.0);
            return std::exp (-(d * d)) + 0.1 / nd;
        }
        default: return std::exp ((-0.0109375 - 0.08125 * x) * nd) / std::sqrt (nd);
    }
}

WavetableBank::WavetableBank()
    : samples (static_cast<size_t> (numTables * numBands * numFrames * frameStride))
{
    std::vector<double> amplitude (static_cast<size_t> (maxHarmonic + 1));
    std::vector<std::complex<double>> spectrum (static_cast<size_t> (frameLength));

    for (int table = 0; table < numTables; ++table)
        for (int frameIndex = 0; frameIndex < numFrames; ++frameIndex)
        {
            // Shared by all bands of this frame.
            const double position = static_cast<double> (frameIndex) / 7.0;
            double total = 0.0;
            for (int n = 1; n <= maxHarmonic; ++n)
            {
                amplitude[static_cast<size_t> (n)] = harmonicAmplitude (table, position, n);
                total += std::fabs (amplitude[static_cast<size_t> (n)]);
            }
            if (! (total >= 1e-9))
            {
                std::fill (amplitude.begin(), amplitude.end(), 0.0);
                amplitude[1] = 1.0; // nothing audible: a plain sine
            }

            for (int band = 0; band < numBands; ++band)
            {
                // Harmonics that stay below 22050 Hz at the top of the band.
                constexpr double harmonicsOfLowestBand = 22050.0 / lowestBandHz;
                // There are about 1348.5 harmonics of 16.3516 Hz below 22050 Hz; dividing by the
                // band's top multiple, 2^(band+1), gives 674 for band 0 and 42 for band 4.
                // Harmonic 42 of band 4's top, about 523 Hz, lands near 21980 Hz. Band 10 would
                // give 0, so the clamp keeps the fundamental.
                const double limit = std::floor (harmonicsOfLowestBand / std::exp2 (static_cast<double> (band + 1)));
                const int highest = std::clamp (static_cast<int> (limit), 1, maxHarmonic);

                // Cleared for every band, because a higher band sets fewer bins and leftovers from
                // the band before would otherwise remain.
                std::fill (spectrum.begin(), spectrum.end(), std::complex<double> {});
                for (int n = 1; n <= highest; ++n)
                {
                    const double half = amplitude[static_cast<size_t> (n)] / 2.0;
                    // Bin n gets -i·a/2 and its mirror N - n gets +i·a/2, which the unscaled
                    // inverse turns into a·sin(2πnt/N) with a zero imaginary part. Because 1023 is
                    // below N/2 = 1024, no harmonic shares a bin with its mirror.
                    spectrum[static_cast<size_t> (n)] = { 0.0, -half };
                    spectrum[static_cast<size_t> (frameLength - n)] = { 0.0, half };
                }
                inverseFftInPlace (spectrum.data(), spectrum.size());

                // Starting the peak at 1e-9 keeps 1/peak finite even for a silent cycle.
                double peak = 1e-9;
                for (const auto& v : spectrum)
                    peak = std::max (peak, std::fabs (v.real()));
                const double scale = 1.0 / peak;

                float* out = samples.data() + static_cast<size_t> (((table * numBands + band) * numFrames + frameIndex) * frameStride);
                for (int t = 0; t < frameLength; ++t)
                    out[t] = static_cast<float> (scale * spectrum[static_cast<size_t> (t)].real());
                // The extra sample repeats sample 0, so a reader interpolating after the last
                // sample needs no index wrap.
                out[frameLength] = out[0];
            }
        }
}

const WavetableBank& wavetableBank()
{
    static const WavetableBank bank;
    return bank;
}

void inverseFft (std::vector<std::complex<double>>& data)
{
    const size_t n = data.size();
    // Lengths 0 and 1 and lengths that are not a power of two are returned untouched, since the
    // in-place routine assumes a power of two.
    if (n < 2 || (n & (n - 1)) != 0)
        return;
    inverseFftInPlace (data.data(), n);
}
} // namespace qmx
