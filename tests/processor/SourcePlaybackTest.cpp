/*
 * Tests how TessarinProcessor prepares the source sample for playback at the device rate.
 * setSourceAudio and prepareToPlay publish the prepared data through originalExchange and set
 * sourcePresent, both read back through the probe. The tests also check the preview requests that
 * play and stop leave behind, and show that a rate the resampler cannot use leaves nothing to
 * play.
 */
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include "ProcessorProbe.h"

namespace
{
// A sine of about 125.7 samples per period (2π / 0.05). Its RMS is amplitude / √2, 0.354 for 0.5.
std::vector<float> sine (int n, float amplitude)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = amplitude * std::sin (0.05f * static_cast<float> (i));
    return x;
}
} // namespace

TEST (SourcePlayback, SourceIsPreparedAtTheDeviceRate)
{
    struct Case
    {
        double rate;
        size_t expectedLength;
        bool copied; // the samples play unchanged
    };
    const int n = 44100;
    // One second of audio at 44100. Rates within a sample of 44100 are played as the source
    // without resampling. Other rates are resampled to one second at that rate, such as 48000
    // samples at 48 kHz.
    const Case cases[] = {
        { 44100.0, 44100, true },
        { 44100.5, 44100, true },
        { 44099.2, 44100, true },
        { 48000.0, 48000, false },
        { 22050.0, 22050, false },
    };
    const auto samples = sine (n, 0.5f);
    for (const auto& c : cases)
    {
        TessarinProcessor p;
        p.prepareToPlay (c.rate, 512);
        p.setSourceAudio (samples);
        const auto data = probe (p).originalExchange.latestCopy();
        ASSERT_NE (data, nullptr) << c.rate;
        EXPECT_EQ (data->samples.size(), c.expectedLength) << c.rate;
        // The exact device rate is recorded even when the samples are copied unchanged.
        EXPECT_EQ (data->sampleRate, c.rate);
        if (c.copied)
        {
            EXPECT_EQ (data->samples, samples) << c.rate;
        }
        // The tolerance allows for resampling while the sine's level is kept.
        EXPECT_NEAR (data->rms, 0.5f / std::sqrt (2.0f), 2e-3f) << c.rate;
        EXPECT_TRUE (probe (p).sourcePresent.load());
    }
}

TEST (SourcePlayback, NewDeviceRatePreparesTheSourceAgain)
{
    TessarinProcessor p;
    p.prepareToPlay (44100.0, 512);
    p.setSourceAudio (sine (4410, 0.5f));
    // 4410 samples at 44100 are 0.1 s, so at 96000 the prepared source must hold 9600 samples.
    p.prepareToPlay (96000.0, 512);
    const auto data = probe (p).originalExchange.latestCopy();
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->samples.size(), 9600u);
    EXPECT_EQ (data->sampleRate, 96000.0);
}

TEST (SourcePlayback, WithoutASourceThereIsNothingToPlay)
{
    TessarinProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setSourceAudio ({});
    EXPECT_FALSE (probe (p).sourcePresent.load());
    EXPECT_EQ (probe (p).originalExchange.latestCopy(), nullptr);

    // Playing the original with no source posts no request.
    p.playOriginal();
    EXPECT_EQ (probe (p).previewRequest.load(), TessarinProcessor::previewNone);

    // The rebuild audition is requested even without a source.
    p.playRebuild();
    EXPECT_EQ (probe (p).previewRequest.load(), TessarinProcessor::previewAuditionRebuild);

    // stopPreview reports whether a rebuild audition was still waiting for the audio thread.
    probe (p).auditionPending = true;
    // The first stop consumes the pending flag and returns true. The second finds nothing pending,
    // yet still posts previewStop.
    EXPECT_TRUE (p.stopPreview());
    EXPECT_FALSE (p.stopPreview());
    EXPECT_EQ (probe (p).previewRequest.load(), TessarinProcessor::previewStop);
    EXPECT_EQ (probe (p).releaseRequest.load(), 0);
}

TEST (SourcePlayback, ARateTheResamplerRefusesLeavesNothingToPlay)
{
    TessarinProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setSourceAudio (sine (4410, 0.5f));
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::infinity() })
    {
        // The probe writes the rate directly, bypassing prepareToPlay, so each unusable rate
        // reaches rebuildOriginalData as it is.
        probe (p).sampleRate = rate;
        EXPECT_NO_THROW (p.rebuildOriginalData()) << rate;
        EXPECT_FALSE (probe (p).sourcePresent.load()) << rate;
    }
}
