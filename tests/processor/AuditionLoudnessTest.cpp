#include "AuditionSupport.h"
#include "processor/AuditionGains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "ParameterSetters.h"

using namespace audition_test;

TEST (AuditionGains, PairPlaysAtOneLoudnessNeverFarBelowTheSample)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float sourceRms, rebuildRms, rebuildPeak;
        float source, synth; // the gains expected
    };
    const Case cases[] = {
        { "equal", 0.2f, 0.2f, 0.5f, 1.0f, 1.0f },
        { "rebuild louder: it comes down", 0.1f, 0.3f, 0.6f, 1.0f, 1.0f / 3.0f },
        { "rebuild 10 dB down: the sample comes down", 0.3f, 0.095f, 0.3f, 0.095f / 0.3f, 1.0f },
        { "rebuild exactly 20 dB down", 0.3f, 0.03f, 0.1f, 0.1f, 1.0f },
        { "rebuild 40 dB down: raised to 20 dB down", 0.3f, 0.003f, 0.01f, 0.1f, 10.0f },
        { "raised only as far as full scale", 0.3f, 0.003f, 0.3f, 0.01f / 0.3f, 1.0f / 0.3f },
        { "a rebuild past full scale is not lowered", 0.3f, 0.001f, 2.0f, 0.001f / 0.3f, 1.0f },
        { "silent rebuild", 0.3f, 0.0f, 0.0f, 1.0f, 1.0f },
        { "no sample", 0.0f, 0.2f, 0.5f, 1.0f, 1.0f },
        { "a level that is not a number", 0.3f, nan, 0.5f, 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const AuditionGains g = auditionGains (c.sourceRms, c.rebuildRms, c.rebuildPeak);
        EXPECT_NEAR (g.source, c.source, 1e-6f * c.source);
        EXPECT_NEAR (g.synth, c.synth, 1e-6f * c.synth);
    }
}

namespace
{
constexpr int sourceLength = 99840; // the analysed window
constexpr int preRoll = 64;         // the window starts this far before the onset

// A note of a few harmonics that decays with the given time constant, after the window's pre-roll.
std::vector<float> decayingNote (double hz, double seconds, double amplitude)
{
    std::vector<float> x (static_cast<size_t> (sourceLength), 0.0f);
    for (int i = 0; i < sourceLength - preRoll; ++i)
    {
        const double t = i / 44100.0;
        double v = 0.0;
        for (int h = 1; h <= 4; ++h)
            v += std::sin (2.0 * M_PI * hz * h * t) / h;
        x[static_cast<size_t> (i + preRoll)] = static_cast<float> (amplitude * v * std::exp (-t / seconds));
    }
    return x;
}

// Seeded noise whose energy lies almost all in its first 10 ms.
std::vector<float> click()
{
    auto x = testsupport::noise (sourceLength, 7, 0.9);
    for (int i = 0; i < sourceLength; ++i)
        x[static_cast<size_t> (i)] *= i < preRoll ? 0.0f : static_cast<float> (std::exp (-(i - preRoll) / (44100.0 * 0.002)));
    return x;
}

struct ShortSound
{
    const char* what;
    std::vector<float> source;
    int note;
    std::vector<std::pair<const char*, float>> rebuild; // parameters of the synth patch that plays it back
};

std::vector<ShortSound> shortSounds()
{
    // Attack at its shortest, no sustain; decays of 36 ms, 3 ms and 120 ms.
    return {
        { "pluck under 0.3 s", decayingNote (330.0, 0.04, 0.5), 64,
          { { "amp_a", 0.0f }, { "amp_d", 0.45f }, { "amp_s", 0.0f }, { "amp_r", 0.3f } } },
        { "energy in the first 10 ms", click(), 60,
          { { "amp_a", 0.0f }, { "amp_d", 0.15f }, { "amp_s", 0.0f }, { "amp_r", 0.1f }, { "oscA_level", 0.0f }, { "noise_level", 1.0f } } },
        { "low plucked note", decayingNote (41.2, 0.25, 0.6), 28,
          { { "amp_a", 0.0f }, { "amp_d", 0.6f }, { "amp_s", 0.0f }, { "amp_r", 0.3f } } },
    };
}

std::unique_ptr<TessarinProcessor> auditionOf (const ShortSound& sound, double rate)
{
    auto p = std::make_unique<TessarinProcessor>();
    p->setRateAndBufferSizeDetails (rate, blockSize);
    p->prepareToPlay (rate, blockSize);
    for (const auto& [id, value] : sound.rebuild)
        testsupport::setValue (*p, id, value);
    p->setMidiNote (sound.note);
    p->setSourceAudio (sound.source);
    p->requestRebuildPreview();
    return p;
}
} // namespace

// Short and percussive sounds heard in every order the keys may be pressed in: sample and rebuild play
// at one loudness, the level both loudness figures were measured at.
TEST (AuditionLoudness, ShortSoundsPlayAtOneLoudnessInEveryOrder)
{
    for (const auto& sound : shortSounds())
    {
        SCOPED_TRACE (sound.what);
        for (const double rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (rate);
            for (const auto& order : orders())
            {
                SCOPED_TRACE (order.name);
                auto p = auditionOf (sound, rate);
                ASSERT_TRUE (previewSettled (*p));

                const Audition a = audition (*p, order.presses);
                EXPECT_TRUE (a.finite);
                EXPECT_TRUE (a.sourceStopped);
                EXPECT_LT (largestDifferenceDb (a), 1.0);
            }
        }
    }
}

// A rebuild far quieter than the sample is raised until the pair plays 20 dB below the sample; one whose
// peak would pass full scale first is raised to full scale, and the sample comes down to it.
TEST (AuditionLoudness, ARebuildFarBelowTheSampleIsRaisedAsFarAsItsPeakAllows)
{
    struct Case
    {
        const char* what;
        ShortSound sound;
        bool peakBound; // the rebuild's peak, not the 20 dB floor, sets the level
    };
    std::vector<float> steady (static_cast<size_t> (sourceLength));
    for (int i = 0; i < sourceLength; ++i)
        steady[static_cast<size_t> (i)] = static_cast<float> (0.45 * std::sin (2.0 * M_PI * 220.0 * i / 44100.0));
    const Case cases[] = {
        { "pluck played 50 dB down", { "", decayingNote (330.0, 0.04, 0.5), 64,
          { { "amp_a", 0.0f }, { "amp_d", 0.45f }, { "amp_s", 0.0f }, { "oscA_level", 0.002f } } }, false },
        { "3 ms blip under a steady tone", { "", steady, 57,
          { { "amp_a", 0.0f }, { "amp_d", 0.15f }, { "amp_s", 0.0f }, { "amp_r", 0.1f }, { "oscA_level", 0.01f } } }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const double rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (rate);
            auto p = auditionOf (c.sound, rate);
            ASSERT_TRUE (previewSettled (*p));
            const float sourceRms = probe (*p).originalExchange.latestCopy()->rms;
            ASSERT_LT (probe (*p).rebuildPreview.rms.load(), 0.01f * sourceRms); // more than 40 dB below

            p->playRebuild();
            const auto rebuild = play (*p, sourceLength);
            const Audition a = audition (*p, { Press::original, Press::rebuild });
            EXPECT_TRUE (a.finite);
            EXPECT_LT (largestDifferenceDb (a), 1.0);
            const float rebuildPeak = testsupport::peakOf (rebuild.left, rebuild.right);
            if (c.peakBound)
            {
                EXPECT_GT (rebuildPeak, 0.7f);
                EXPECT_LT (rebuildPeak, 1.1f);
                EXPECT_LT (a.heard.front().level, 0.1 * sourceRms);
            }
            else
            {
                EXPECT_LT (rebuildPeak, 1.0f);
                EXPECT_NEAR (a.heard.front().level, 0.1 * sourceRms, 0.012 * sourceRms);
            }
        }
    }
}

// The rebuild's level and peak are those of the note as the device plays it: a patch whose note lies far
// above its filter plays at another level at each rate, and the audition heard at that rate has exactly
// the level and the peak measured for it.
TEST (AuditionLoudness, RebuildIsMeasuredAtTheRateItIsHeardAt)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const ShortSound farAboveItsFilter { "", {}, 96,
            { { "filter_cutoff", 0.0f }, { "filter_keytrack", 0.0f }, { "amp_d", 0.3f }, { "amp_s", 0.0f }, { "fx_reverb_mix", 0.3f } } };
        auto p = auditionOf (farAboveItsFilter, rate);
        ASSERT_TRUE (previewSettled (*p));

        p->stopPreview(); // from a quiet synth path the note starts with the next block
        play (*p, blockSize);
        p->playRebuild();
        const auto count = static_cast<size_t> (std::floor (sourceLength * rate / 44100.0));
        auto heard = play (*p, static_cast<int> (count));
        heard.left.resize (count);
        heard.right.resize (count);
        const auto& preview = probe (*p).rebuildPreview;
        ASSERT_GT (preview.rms.load(), 0.0f);
        EXPECT_NEAR (heard.rms (0, count) / preview.rms.load(), 1.0, 1e-3);
        EXPECT_NEAR (testsupport::peakOf (heard.left, heard.right) / preview.peak.load(), 1.0, 1e-3);
    }
}
