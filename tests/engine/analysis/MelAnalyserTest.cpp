#include "engine/analysis/MelAnalyser.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace qmx;

namespace
{
constexpr double sr = 44100.0;

// A sine that completes a whole number of periods in 2048 samples sits exactly on FFT bin `bin`: under
// the Hann window it reads `amplitude` there, half of it in the two neighbouring bins and nothing elsewhere.
std::vector<float> binSine (int bin, double amplitude, int count)
{
    std::vector<float> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * bin * i / 2048.0));
    return x;
}

float expectedValue (double e)
{
    return std::clamp ((float) ((std::log10 (e + 0.00001) + 5.0) / 5.7), 0.0f, 1.0f);
}

// The band sum that a bin-centred sine of the given amplitude produces in band b.
double bandSumOfBinSine (const MelBand& band, int bin, double amplitude)
{
    double e = 0.0;
    for (int k = band.firstBin; k <= band.lastBin; ++k)
    {
        const double m = k == bin ? amplitude : (std::abs (k - bin) == 1 ? amplitude / 2 : 0.0);
        e += band.weights[(size_t) (k - band.firstBin)] * m;
    }
    return e;
}
} // namespace

TEST (MelAnalysis, BankGeometry)
{
    const auto bank = buildMelBank (128, 2048, sr, 30.0, 20000.0);
    ASSERT_EQ (bank.size(), 128u);
    EXPECT_EQ (bank.front().firstBin, 2);
    EXPECT_EQ (bank.front().lastBin, 3);
    EXPECT_EQ (bank.back().firstBin, 881);
    EXPECT_EQ (bank.back().lastBin, 928);

    struct Config { int bands, fft; };
    for (const Config c : { Config { 128, 2048 }, Config { 64, 2048 }, Config { 64, 512 } })
    {
        const auto b = buildMelBank (c.bands, c.fft, sr, 30.0, 20000.0);
        ASSERT_EQ ((int) b.size(), c.bands);
        for (size_t i = 0; i < b.size(); ++i)
        {
            ASSERT_EQ (b[i].weights.size(), (size_t) (b[i].lastBin - b[i].firstBin + 1)) << c.bands << "/" << c.fft << " band " << i;
            EXPECT_LE (b[i].lastBin, c.fft / 2);
            EXPECT_GT (*std::max_element (b[i].weights.begin(), b[i].weights.end()), 0.0f);
            for (float w : b[i].weights)
                ASSERT_TRUE (w >= 0.0f && w <= 1.0f) << w;
            if (i > 0)
            {
                EXPECT_GE (b[i].firstBin, b[i - 1].firstBin); // ascending in frequency
            }
        }
    }

    // 64 bands over a 256-point FFT: the lowest bands are narrower than a bin (172 Hz) and become single
    // bins of weight 1 at the bin nearest their centre.
    const auto narrow = buildMelBank (64, 256, sr, 30.0, 20000.0);
    const double binHz = sr / 256.0;
    const double melLo = 2595.0 * std::log10 (1.0 + 30.0 / 700.0);
    const double melHi = 2595.0 * std::log10 (1.0 + 20000.0 / 700.0);
    int singles = 0;
    for (size_t b = 0; b < narrow.size(); ++b)
    {
        ASSERT_FALSE (narrow[b].weights.empty());
        const double centre = 700.0 * (std::pow (10.0, (melLo + (double) (b + 1) * (melHi - melLo) / 65.0) / 2595.0) - 1.0);
        const double right = 700.0 * (std::pow (10.0, (melLo + (double) (b + 2) * (melHi - melLo) / 65.0) / 2595.0) - 1.0);
        const double left = 700.0 * (std::pow (10.0, (melLo + (double) b * (melHi - melLo) / 65.0) / 2595.0) - 1.0);
        if (std::floor (right / binHz) < std::ceil (left / binHz))
        {
            ++singles;
            EXPECT_EQ (narrow[b].firstBin, (int) std::lround (centre / binHz)) << b;
            EXPECT_EQ (narrow[b].lastBin, narrow[b].firstBin);
            EXPECT_EQ (narrow[b].weights[0], 1.0f);
        }
    }
    EXPECT_EQ (singles, 5);
}

TEST (MelAnalysis, ApplyBandsSumsWeightedBins)
{
    std::vector<MelBand> bands (3);
    bands[0] = { 1, 2, { 0.5f, 1.0f } };
    bands[1] = { 3, 3, { 0.25f } };
    bands[2] = { 0, -1, {} };
    const float mags[] = { 100.0f, 2.0f, 3.0f, 8.0f };
    float out[3] = { -1.0f, -1.0f, -1.0f };
    applyBands (bands, mags, out);
    EXPECT_EQ (out[0], 4.0f);
    EXPECT_EQ (out[1], 2.0f);
    EXPECT_EQ (out[2], 0.0f);
}

// A band whose sum is exactly 1 reads 5/5.7; loud bands saturate at 1; silence is 0. The picture is sized
// by the analyser whatever the caller passed in.
TEST (MelAnalysis, ValueMapping)
{
    MelAnalyser mel;
    EXPECT_NEAR (mel.windowSum, 1024.0f, 1e-3f);

    std::vector<float> picture;
    mel.logMelFrames (std::vector<float> (melWindowSamples, 0.0f).data(), melWindowSamples, picture);
    ASSERT_EQ (picture.size(), (size_t) melPictureSize);
    EXPECT_EQ (*std::max_element (picture.begin(), picture.end()), 0.0f);

    const int bin = 93; // about 2003 Hz
    int band = -1;
    double unitSum = 0.0;
    for (int b = 0; b < melBands; ++b)
    {
        const double e = bandSumOfBinSine (mel.bands[(size_t) b], bin, 1.0);
        if (e > unitSum)
        {
            unitSum = e;
            band = b;
        }
    }
    ASSERT_GE (band, 0);

    struct Case { double amplitude; float expected; };
    const Case cases[] = {
        { 1.0 / unitSum, 5.0f / 5.7f },
        { 0.01 / unitSum, expectedValue (0.01) },
        { 5.2 / unitSum, 1.0f },
        { 1000.0, 1.0f },
    };
    for (const auto& c : cases)
    {
        std::vector<float> out (10, 7.0f);
        mel.logMelFrames (binSine (bin, c.amplitude, melWindowSamples).data(), melWindowSamples, out);
        ASSERT_EQ (out.size(), (size_t) melPictureSize);
        for (int t = 0; t < melFrames; t += 37)
            EXPECT_NEAR (out[(size_t) (band * melFrames + t)], c.expected, 2e-5f) << "amplitude " << c.amplitude << " frame " << t;
        // Every band, not only the loudest, follows the mapping of its own sum.
        for (int b = 0; b < melBands; ++b)
        {
            const double e = bandSumOfBinSine (mel.bands[(size_t) b], bin, c.amplitude);
            if (e > 0.0)
            {
                EXPECT_NEAR (out[(size_t) (b * melFrames + 100)], expectedValue (e), 2e-4f) << "band " << b;
            }
        }
    }
}

// Band-major layout and frame timing: frame t reads samples t*512 .. t*512+2047 and nothing else.
TEST (MelAnalysis, PictureLayout)
{
    MelAnalyser mel;
    struct Case { int burstStart, burstEnd, count, firstLit, lastLit; };
    const Case cases[] = {
        { 99000, 99840, 99840, 190, 191 }, // a burst near the end lights only the last two frames
        { 0, 3000, 3000, 0, 5 }, // a short signal leaves the later frames silent
        { 20000, 20001, 99840, 36, 39 }, // one click is seen by the four frames that cover it
        { 99840, 120000, 120000, -1, -1 }, // samples past the window are never read
    };
    const int lowBin = 10; // about 215 Hz
    for (const auto& c : cases)
    {
        std::vector<float> x ((size_t) c.count, 0.0f);
        for (int i = c.burstStart; i < c.burstEnd; ++i)
            x[(size_t) i] = c.burstEnd - c.burstStart == 1 ? 1.0f : (float) (0.5 * std::sin (2.0 * M_PI * lowBin * i / 2048.0));
        std::vector<float> out;
        mel.logMelFrames (x.data(), c.count, out);
        ASSERT_EQ (out.size(), (size_t) melPictureSize);
        for (int t = 0; t < melFrames; ++t)
        {
            float loudest = 0.0f;
            for (int b = 0; b < melBands; ++b)
                loudest = std::max (loudest, out[(size_t) (b * melFrames + t)]);
            const bool lit = t >= c.firstLit && t <= c.lastLit;
            if (lit)
                EXPECT_GT (loudest, 0.1f) << "burst " << c.burstStart << " frame " << t;
            else
                EXPECT_EQ (loudest, 0.0f) << "burst " << c.burstStart << " frame " << t;
        }
    }

    // A low tone lights the low bands, not the top ones, in the band-major layout.
    std::vector<float> out;
    const auto tone = binSine (lowBin, 0.5, melWindowSamples);
    mel.logMelFrames (tone.data(), melWindowSamples, out);
    int loudestBand = 0;
    for (int b = 0; b < melBands; ++b)
        if (out[(size_t) (b * melFrames + 50)] > out[(size_t) (loudestBand * melFrames + 50)])
            loudestBand = b;
    const double centreHz = lowBin * sr / 2048.0;
    EXPECT_LT (loudestBand, 30) << centreHz;
    EXPECT_LT (out[(size_t) (127 * melFrames + 50)], 0.2f);
}
