#include "engine/fx/EffectsChain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

struct EffectsFixture : testing::Test
{
    qmx::EffectsChain chain;
    juce::AudioBuffer<float> buffer { 2, blockSize };

    EffectsFixture() { chain.prepare (rate, blockSize); }

    // Runs `total` samples through the chain in blocks; input(i) gives both channels' sample i.
    template <typename Input>
    std::vector<float> run (int total, Input input, int channel = 0)
    {
        std::vector<float> out;
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = std::min (blockSize, total - done);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, input (done + i, c));
            chain.process (block);
            for (int i = 0; i < n; ++i)
                out.push_back (block.getSample (channel, i));
        }
        return out;
    }
};

float impulseLeft (int i, int c)
{
    return i == 0 && c == 0 ? 1.0f : 0.0f;
}
} // namespace

TEST_F (EffectsFixture, AllMixesZeroPassesSignalUnchanged)
{
    auto noise = [] (int i, int c) { return std::sin (0.37f * static_cast<float> (i) + static_cast<float> (c)); };
    const auto left = run (3000, noise, 0);
    const auto right = run (3000, noise, 1);
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_EQ (left[(size_t) i], noise (i + 0, 0)) << i;
        ASSERT_EQ (right[(size_t) i], noise (i, 1)) << i;
    }

    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    mono.setSample (0, 3, 0.5f);
    chain.settings.reverbMix = 1.0f;
    chain.process (mono);
    EXPECT_EQ (mono.getSample (0, 3), 0.5f);
    EXPECT_EQ (mono.getSample (0, 4), 0.0f);
}

TEST_F (EffectsFixture, DelayTimesAndFeedbackLimit)
{
    struct Case { float time; float feedback; int leftSamples; double rightSamples; float crossGain; };
    const Case cases[] = {
        { 0.0f, 0.0f, 882, 661.5, 0.0f },        // 20 ms left, 15 ms right
        { 0.0f, 1.0f, 882, 661.5, 0.92f },       // feedback 1 acts as 0.92
        { 1.0f, 0.5f, 44100, 33075.0, 0.5f },    // 1 s left, 0.75 s right
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        chain.prepare (rate, blockSize);
        chain.settings.delayMix = 1.0f;
        chain.settings.delayTime = c.time;
        chain.settings.delayFeedback = c.feedback;
        const int total = c.leftSamples + static_cast<int> (c.rightSamples) + 8;
        const auto left = run (total, impulseLeft, 0);
        chain.prepare (rate, blockSize);
        const auto right = run (total, impulseLeft, 1);

        // The first block after prepare starts the mix at its target: the first echo is at full level.
        EXPECT_EQ (left[(size_t) c.leftSamples], 1.0f);
        EXPECT_EQ (left[(size_t) c.leftSamples - 1], 0.0f);
        // The echo crosses to the right line, whose fractional delay splits it over two samples.
        const auto r = static_cast<size_t> (c.leftSamples + static_cast<int> (c.rightSamples));
        const double fraction = c.rightSamples - std::floor (c.rightSamples);
        EXPECT_NEAR (right[r] + right[r + 1], c.crossGain, 1e-6);
        EXPECT_NEAR (right[r], c.crossGain * (1.0 - fraction), 1e-6);
    }
}

TEST_F (EffectsFixture, DelayMixRampsInOverFiftyMilliseconds)
{
    chain.settings.delayTime = 0.0f;
    chain.settings.delayFeedback = 0.0f;
    run (blockSize, [] (int, int) { return 0.0f; }); // first block at mix 0: the smoothers start there
    chain.settings.delayMix = 1.0f;
    const auto left = run (3000, impulseLeft, 0);

    // The echo at 882 samples is scaled by the mix 883 steps into its 2205-step ramp.
    EXPECT_NEAR (left[882], 883.0f / 2205.0f, 1e-5);
}

TEST_F (EffectsFixture, FullChorusMixReplacesDrySignal)
{
    chain.settings.chorusMix = 1.0f;
    chain.settings.chorusDepth = 0.0f; // an unmodulated delay
    chain.prepare (rate, blockSize);
    const auto left = run (2048, impulseLeft, 0);

    // No dry impulse at 0; the wet copy arrives about 12 ms (529 samples) later.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << i;
    const auto peak = std::max_element (left.begin(), left.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_NEAR (static_cast<double> (peak - left.begin()), 529.2, 4.0);
}

TEST_F (EffectsFixture, RenderAfterPrepareDoesNotDependOnEarlierSettings)
{
    auto noise = [] (int i, int c) { return 0.3f * std::sin (0.05f * static_cast<float> (i * (c + 1))); };
    // Played first with other chorus and reverb settings.
    chain.settings.chorusMix = 0.5f;
    chain.settings.chorusRate = 0.1f;
    chain.settings.chorusDepth = 0.9f;
    chain.settings.reverbMix = 0.5f;
    chain.settings.reverbSize = 0.2f;
    chain.settings.reverbDamp = 0.9f;
    run (2048, noise);

    chain.settings = {};
    chain.settings.chorusMix = 0.7f;
    chain.settings.reverbMix = 0.4f;
    chain.settings.delayMix = 0.3f;
    chain.prepare (rate, blockSize);
    const auto first = run (8192, noise);
    chain.prepare (rate, blockSize);
    EXPECT_EQ (run (8192, noise), first);
}

// A non-finite setting, whatever its source, plays as that parameter's default: the output is the
// same as with the default and stays finite (a NaN delay time used to crash the delay line).
TEST (EffectsChainSettings, NonFiniteSettingPlaysAsItsDefault)
{
    using Field = float qmx::EffectsSettings::*;
    const Field fields[] = { &qmx::EffectsSettings::chorusMix,   &qmx::EffectsSettings::chorusRate,
                             &qmx::EffectsSettings::chorusDepth, &qmx::EffectsSettings::delayMix,
                             &qmx::EffectsSettings::delayTime,   &qmx::EffectsSettings::delayFeedback,
                             &qmx::EffectsSettings::reverbMix,   &qmx::EffectsSettings::reverbSize,
                             &qmx::EffectsSettings::reverbDamp };
    const float bad[] = { std::nanf (""), INFINITY, -INFINITY };
    auto render = [] (const qmx::EffectsSettings& s)
    {
        qmx::EffectsChain chain;
        chain.settings = s;
        chain.prepare (rate, blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<float> out;
        for (int b = 0; b < 8; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, std::sin (0.05f * static_cast<float> (b * blockSize + i + 7 * c)));
            chain.process (block);
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), block.getReadPointer (c), block.getReadPointer (c) + blockSize);
        }
        return out;
    };
    qmx::EffectsSettings on;
    on.chorusMix = on.delayMix = on.reverbMix = 0.5f;
    for (size_t f = 0; f < std::size (fields); ++f)
    {
        qmx::EffectsSettings reference = on;
        reference.*fields[f] = qmx::effectParameterDefaults.*fields[f];
        const auto expected = render (reference);
        for (float x : bad)
        {
            qmx::EffectsSettings s = on;
            s.*fields[f] = x;
            const auto out = render (s);
            ASSERT_EQ (out, expected) << "setting " << f << " = " << x;
        }
    }
}
