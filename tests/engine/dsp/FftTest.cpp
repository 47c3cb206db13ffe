/*
 * Checks qmx::Fft and qmx::hannWindow against plain references: a direct O(N²) DFT in double
 * precision fed with reproducible pseudo-random input, and closed-form window values. The
 * constructor tests fix which sizes are accepted and how large the tables are for each. The
 * complex transform, the real forward transform and the magnitude output are then compared bin by
 * bin, with a tolerance scaled by log2 N and the largest bin. An impulse and a constant signal,
 * whose spectra are known exactly, pin the gain rules, and a windowed sine checks that a magnitude
 * reads back its amplitude.
 */
#include "engine/dsp/Fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>
#include "Signals.h"

namespace
{
using Complex = std::complex<double>;

// Direct DFT with the e^(−2πi·kt/N) sign, summed in double. N is re.size(), and im must be at
// least that long. The cost is N² complex products, about 16.8 million for N = 4096.
std::vector<Complex> naiveDft (const std::vector<float>& re, const std::vector<float>& im)
{
    const size_t n = re.size();
    std::vector<Complex> out (n);
    for (size_t k = 0; k < n; ++k)
    {
        Complex sum = 0.0;
        for (size_t t = 0; t < n; ++t)
        {
            // Reduce k*t modulo n first so the angle stays exact for large sizes.
            const double angle = -2.0 * M_PI * (double) ((k * t) % n) / (double) n;
            sum += Complex (re[t], im[t]) * Complex (std::cos (angle), std::sin (angle));
        }
        out[k] = sum;
    }
    return out;
}

// xorshift32 values in [-1, 1)
struct Noise
{
    uint32_t state = 0x12345678u;
    float next()
    {
        // Divides by 2^31 and subtracts 1, so a 32-bit value v maps to v/2^31 − 1: 0 gives −1,
        // 2^31 gives 0, and no value reaches +1.
        return (float) ((double) testsupport::xorshift32 (state) / 2147483648.0 - 1.0);
    }
};

double maxAbs (const std::vector<Complex>& v)
{
    double m = 0.0;
    for (const auto& c : v)
        m = std::max (m, std::abs (c));
    return m;
}
} // namespace

TEST (Fft, RefusesSizesThatAreNoPowerOfTwo)
{
    // Negative sizes, zero, 1 and sizes that are not powers of two must all throw invalid_argument
    // with exactly this message; 1 is refused even though it is 2^0.
    for (int n : { -4, 0, 1, 3, 6, 12, 1000, 4097 })
    {
        try
        {
            qmx::Fft fft (n);
            ADD_FAILURE() << "size " << n << " was accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ (std::string (e.what()), "FFT-Groesse muss eine Zweierpotenz sein") << n;
        }
    }
    // Each accepted size from 2 to 65536 must record its log2 in bits, a cosine table of N/2
    // entries and a work buffer re of N entries.
    for (int bits = 1; bits <= 16; ++bits)
    {
        qmx::Fft fft (1 << bits);
        EXPECT_EQ (fft.size, 1 << bits);
        EXPECT_EQ (fft.bits, bits);
        EXPECT_EQ (fft.cosTable.size(), (size_t) (1 << (bits - 1)));
        EXPECT_EQ (fft.re.size(), (size_t) (1 << bits));
    }
}

TEST (Fft, ComplexTransformMatchesNaiveDftAtEverySize)
{
    Noise noise;
    for (int n = 2; n <= 4096; n *= 2)
    {
        std::vector<float> re ((size_t) n), im ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            re[(size_t) i] = noise.next();
            im[(size_t) i] = noise.next();
        }
        const auto expected = naiveDft (re, im);

        const qmx::Fft fft (n);
        // transform runs on a const Fft and overwrites re and im in place with the spectrum.
        fft.transform (re.data(), im.data());

        // Single-precision radix-2 error grows like log2(N); relative to the largest bin.
        const double tolerance = 2e-6 * (double) fft.bits * maxAbs (expected);
        for (int k = 0; k < n; ++k)
        {
            ASSERT_NEAR (re[(size_t) k], expected[(size_t) k].real(), tolerance) << "n=" << n << " k=" << k;
            ASSERT_NEAR (im[(size_t) k], expected[(size_t) k].imag(), tolerance) << "n=" << n << " k=" << k;
        }
    }
}

TEST (Fft, RealForwardAndMagnitudesMatchNaiveDftAtEverySize)
{
    Noise noise;
    for (int n = 2; n <= 4096; n *= 2)
    {
        std::vector<float> x ((size_t) n), zero ((size_t) n, 0.0f);
        for (auto& v : x)
            v = noise.next();
        const auto expected = naiveDft (x, zero);

        qmx::Fft fft (n);
        const float scale = 0.37f * (float) n; // a typical window sum
        // At N = 2 the scale is 0.74, so the forward gain is 2 / max(0.74, 1) = 2, while the
        // magnitudes use 2 / 0.74 ≈ 2.70 with no floor.
        const double forwardGain = 2.0 / std::max ((double) scale, 1.0); // floored at 1 for n = 2
        const double magnitudeGain = 2.0 / (double) scale;
        // The slot after bin N/2 is prefilled with −7, so a write past the last bin shows up.
        std::vector<float> outRe ((size_t) n / 2 + 2, -7.0f), outIm ((size_t) n / 2 + 2, -7.0f);
        std::vector<float> mags ((size_t) n / 2 + 2, -7.0f);
        fft.forward (x.data(), scale, outRe.data(), outIm.data());
        // magnitudes reads the same x after forward has run, so the test also relies on forward
        // leaving its input unchanged.
        fft.magnitudes (x.data(), scale, mags.data());

        const double tolerance = 2e-6 * (double) fft.bits * maxAbs (expected);
        for (int k = 0; k <= n / 2; ++k)
        {
            const Complex e = expected[(size_t) k];
            ASSERT_NEAR (outRe[(size_t) k], e.real() * forwardGain, tolerance * forwardGain) << "n=" << n << " k=" << k;
            ASSERT_NEAR (outIm[(size_t) k], e.imag() * forwardGain, tolerance * forwardGain) << "n=" << n << " k=" << k;
            ASSERT_NEAR (mags[(size_t) k], std::abs (e) * magnitudeGain, tolerance * magnitudeGain)
                << "n=" << n << " k=" << k;
        }
        // Exactly N/2 + 1 bins are written, no more.
        EXPECT_EQ (outRe[(size_t) n / 2 + 1], -7.0f);
        EXPECT_EQ (outIm[(size_t) n / 2 + 1], -7.0f);
        EXPECT_EQ (mags[(size_t) n / 2 + 1], -7.0f);
    }
}

TEST (Fft, ForwardAndMagnitudesScaleRules)
{
    qmx::Fft fft (8);
    // An impulse has a flat spectrum of 1 in every bin. A constant signal puts N = 8 into bin 0
    // and nothing elsewhere. Every output is therefore the gain times a known value.
    const std::vector<float> impulse { 1, 0, 0, 0, 0, 0, 0, 0 };
    const std::vector<float> ones (8, 1.0f);
    std::vector<float> re (5), im (5), mag (5);

    struct Case
    {
        float scale;
        float forwardGain; // 2 / max (scale, 1)
        float magnitudeGain; // 2 / scale, or 2 / N for scale <= 0
    };
    // Scale 0.5 separates the two rules: forward gives 2 / max(0.5, 1) = 2 and magnitudes give 2 /
    // 0.5 = 4. Scales 0 and −3 fall back to 2 / 8 = 0.25 for magnitudes, and scale 4 gives 0.5 for
    // both.
    for (const Case c : { Case { 0.0f, 2.0f, 0.25f }, Case { 0.5f, 2.0f, 4.0f }, Case { -3.0f, 2.0f, 0.25f },
                          Case { 4.0f, 0.5f, 0.5f } })
    {
        fft.forward (impulse.data(), c.scale, re.data(), im.data());
        fft.magnitudes (impulse.data(), c.scale, mag.data());
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_FLOAT_EQ (re[(size_t) k], c.forwardGain) << c.scale << " k=" << k;
            EXPECT_EQ (im[(size_t) k], 0.0f) << c.scale << " k=" << k;
            EXPECT_FLOAT_EQ (mag[(size_t) k], c.magnitudeGain) << c.scale << " k=" << k;
        }

        fft.forward (ones.data(), c.scale, re.data(), im.data());
        EXPECT_FLOAT_EQ (re[0], 8.0f * c.forwardGain) << c.scale;
        for (int k = 1; k < 5; ++k)
        {
            EXPECT_NEAR (re[(size_t) k], 0.0f, 1e-6f) << c.scale << " k=" << k;
            EXPECT_NEAR (im[(size_t) k], 0.0f, 1e-6f) << c.scale << " k=" << k;
        }
    }
}

TEST (Fft, SineOfAmplitudeAUnderHannReadsAboutA)
{
    constexpr int n = 1024;
    qmx::Fft fft (n);
    std::vector<float> window (n), x (n), mag (n / 2 + 1);
    qmx::hannWindow (window.data(), n);
    double sum = 0.0;
    for (float w : window)
        sum += w;
    const float amplitude = 0.7f;
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = window[(size_t) i] * amplitude * (float) std::sin (2.0 * M_PI * 32.0 * i / n);
    // The periodic Hann window sums to N/2 = 512, so the tone's bin holds about A × 512 / 2, and
    // the 2 / sum gain brings it back to A. Bin 40 lies well outside the window's main lobe.
    fft.magnitudes (x.data(), (float) sum, mag.data());
    EXPECT_NEAR (mag[32], amplitude, 1e-4f);
    EXPECT_NEAR (mag[40], 0.0f, 1e-4f);
}

TEST (Fft, HannWindowValues)
{
    std::vector<float> w (4, -1.0f);
    qmx::hannWindow (w.data(), 4);
    // For N = 4, 0.5 − 0.5 cos(2πi/4) gives exactly 0, 0.5, 1, 0.5.
    EXPECT_EQ (w, (std::vector<float> { 0.0f, 0.5f, 1.0f, 0.5f }));

    // Periodic: one zero at the start, peak at N/2, symmetric about it, computed in double.
    constexpr int n = 1000;
    // The extra element, prefilled with −1, must stay untouched, which shows that exactly N values
    // are written.
    std::vector<float> big (n + 1, -1.0f);
    qmx::hannWindow (big.data(), n);
    EXPECT_EQ (big[0], 0.0f);
    EXPECT_EQ (big[n / 2], 1.0f);
    EXPECT_EQ (big[n], -1.0f);
    for (int i = 1; i < n; ++i)
    {
        // Exact equality requires the window to be computed in double with this same formula and
        // rounded to float once.
        EXPECT_EQ (big[(size_t) i], (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * i / n))) << i;
        EXPECT_NEAR (big[(size_t) i], big[(size_t) (n - i)], 1e-7f) << i;
    }

    std::vector<float> one { -1.0f, -1.0f };
    // N = 1 writes a single 0. N = 0 and negative N write nothing, so the −1 sentinel survives.
    qmx::hannWindow (one.data(), 1);
    EXPECT_EQ (one, (std::vector<float> { 0.0f, -1.0f }));
    qmx::hannWindow (one.data(), 0);
    qmx::hannWindow (one.data(), -5);
    EXPECT_EQ (one, (std::vector<float> { 0.0f, -1.0f }));
}
