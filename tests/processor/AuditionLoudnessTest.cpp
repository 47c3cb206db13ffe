#include "AuditionSupport.h"
#include "processor/AuditionGains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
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
            ASSERT_LT (probe (*p).rebuildPreview.latestLevel()->rms, 0.01f * sourceRms); // more than 40 dB below

            p->playRebuild();
            const auto rebuild = play (*p, sourceLength);
            const Audition a = audition (*p, { Press::original, Press::rebuild });
            EXPECT_TRUE (a.finite);
            EXPECT_LT (largestDifferenceDb (a), 1.0);
            const float rebuildPeak = testsupport::peakOf (rebuild.left, rebuild.right);
            if (c.peakBound)
            {
                EXPECT_GE (rebuildPeak, 0.999f); // the preview and the audition agree within 1e-3
                EXPECT_LE (rebuildPeak, 1.0f);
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
        const auto level = probe (*p).rebuildPreview.latestLevel();
        ASSERT_GT (level->rms, 0.0f);
        EXPECT_NEAR (heard.rms (0, count) / level->rms, 1.0, 1e-3);
        EXPECT_NEAR (testsupport::peakOf (heard.left, heard.right) / level->peak, 1.0, 1e-3);
    }
}

namespace
{
// A steady tone of the given RMS for the analysed window.
std::vector<float> steadyTone (double rms)
{
    return testsupport::sine (sourceLength, 220.0, rms * std::sqrt (2.0));
}

// The rebuild auditioned from a quiet synth path: one block, then the note for the analysed window's
// length, with during (block) called before each of its blocks.
Played auditionRebuild (TessarinProcessor& p, const std::function<void (int)>& during = {})
{
    p.stopPreview();
    play (p, blockSize);
    p.playRebuild();
    Played heard;
    for (int block = 0; block * blockSize < sourceLength; ++block)
    {
        if (during)
            during (block);
        const auto part = play (p, blockSize);
        heard.left.insert (heard.left.end(), part.left.begin(), part.left.end());
        heard.right.insert (heard.right.end(), part.right.begin(), part.right.end());
        heard.finite = heard.finite && part.finite;
    }
    return heard;
}

// The gain the audition would raise the rebuild by on the level the preview measured last.
float raiseOnLastLevel (TessarinProcessor& p)
{
    const auto level = probe (p).rebuildPreview.latestLevel();
    const float sourceRms = probe (p).originalExchange.latestCopy()->rms;
    return auditionGains (sourceRms, level->rms, level->peak).synth;
}
} // namespace

// A rebuild raised tenfold to be heard 20 dB below its sample is edited, mid-audition, to play 20 dB
// louder: the raise, measured on the quieter sound, never carries the louder one past full scale before
// that one's own level lands (it would reach about 3.5); once it has landed, the pair plays at one
// loudness again.
TEST (AuditionLoudness, AnEditMidAuditionNeverCarriesTheRaisePastFullScale)
{
    // A decaying note about 20 dB too quiet for its steady sample, heard at a peak of about 0.5.
    const ShortSound quietPluck { "", steadyTone (0.3), 64,
        { { "amp_a", 0.0f }, { "amp_d", 0.7f }, { "amp_s", 0.0f }, { "oscA_level", 0.06f } } };
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto p = auditionOf (quietPluck, rate);
        ASSERT_TRUE (previewSettled (*p));
        ASSERT_GT (raiseOnLastLevel (*p), 8.0f);

        const auto raised = auditionRebuild (*p);
        const auto edited = auditionRebuild (*p, [&p] (int block)
                                             {
                                                 if (block == 1)
                                                     testsupport::setValue (*p, "oscA_level", 0.6f);
                                             });
        EXPECT_TRUE (edited.finite);
        EXPECT_GT (testsupport::peakOf (raised.left, raised.right), 0.4f); // ten times that is far past full scale
        EXPECT_LE (testsupport::peakOf (edited.left, edited.right), 1.0f);

        p->requestRebuildPreview();
        ASSERT_TRUE (previewSettled (*p));
        const Audition a = audition (*p, { Press::original, Press::rebuild });
        EXPECT_LT (largestDifferenceDb (a), 1.0);
    }
}

// The preview measures the rebuild with wheel, pressure and bend at rest, and with a value of the random
// source of its own. An audition that plays any of them away from that through a route is another sound,
// as is one whose patch or settings moved after the last measure: it is not raised on that measure (with
// nothing moved, the same audition is). Heard beside a twin that
// has no sample and so is never levelled, the ratio of the two is the gain on the rebuild; each twin
// plays on a thread of its own, so both draw the same random values.
TEST (AuditionLoudness, ALiveControllerARouteReadsKeepsTheRebuildAtItsOwnLevel)
{
    using Perform = std::function<void (ProcessorProbe&)>;
    struct Case
    {
        const char* what;
        qmx::ModSource source;
        bool bipolar; // the route reads the source's rest as no change
        Perform perform;
        bool raised;
    };
    const Case cases[] = {
        { "wheel at rest", qmx::ModSource::modWheel, false, {}, true },
        { "wheel up", qmx::ModSource::modWheel, false, [] (ProcessorProbe& pr) { pr.modWheel = 1.0f; }, false },
        { "pressure", qmx::ModSource::aftertouch, false, [] (ProcessorProbe& pr) { pr.aftertouch = 0.5f; }, false },
        { "pitch wheel", qmx::ModSource::pitchWheel, true, [] (ProcessorProbe& pr) { pr.pitchBend = 0.5f; }, false },
        { "random source", qmx::ModSource::random, false, {}, false },
        { "the patch moved since", qmx::ModSource::modWheel, false,
          [] (ProcessorProbe& pr) { testsupport::setNormalised (pr.processor, "filter_cutoff", 0.7f); }, false },
        { "an effect moved since", qmx::ModSource::modWheel, false,
          [] (ProcessorProbe& pr) { testsupport::setNormalised (pr.processor, "fx_chorus_mix", 0.2f); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto hear = [&c] (bool withSample)
        {
            const ShortSound routed { "", withSample ? steadyTone (0.3) : std::vector<float> {}, 60,
                                      { { "oscA_level", 0.01f } } };
            auto p = auditionOf (routed, 44100.0);
            p->setModSlot (0, { static_cast<int32_t> (c.source), qmx::cp::oscA_level, 0.03f, c.bipolar });
            p->requestRebuildPreview();
            EXPECT_TRUE (previewSettled (*p));
            if (withSample)
            {
                EXPECT_GT (raiseOnLastLevel (*p), 2.0f);
            }
            auto pr = probe (*p);
            if (c.perform)
                c.perform (pr);
            Played heard;
            std::thread ([&] { heard = auditionRebuild (*p); }).join();
            return heard;
        };
        const auto levelled = hear (true);
        const auto plain = hear (false);
        const double gain = levelled.rms (0, levelled.left.size()) / plain.rms (0, plain.left.size());
        if (c.raised)
        {
            EXPECT_GT (gain, 2.0);
        }
        else
        {
            EXPECT_NEAR (gain, 1.0, 1e-5);
        }
        EXPECT_LE (testsupport::peakOf (levelled.left, levelled.right), 1.0f);
    }
}

// A louder moment caps the raise only for the audition it happens in: a wheel moved up through a route and
// back, or a chord played after an audition has played out, leaves the next audition of the unchanged
// sound raised as the first one was, and still within full scale.
TEST (AuditionLoudness, EveryAuditionOfAnUnchangedSoundIsRaisedAsTheFirst)
{
    // Notes heard some 20 dB louder than they play, with the wheel routed to their level: one held, one
    // decaying (whose chord, raised as it, would pass full scale many times over).
    const ShortSound quietHeldNote { "", steadyTone (0.3), 64, { { "amp_a", 0.0f }, { "amp_s", 1.0f }, { "oscA_level", 0.006f } } };
    const ShortSound quietPluck { "", steadyTone (0.3), 64,
                                  { { "amp_a", 0.0f }, { "amp_d", 0.7f }, { "amp_s", 0.0f }, { "oscA_level", 0.06f } } };
    struct Case
    {
        const char* what;
        const ShortSound& sound;
        std::function<void (TessarinProcessor&)> between; // after the first audition
    };
    const Case cases[] = {
        { "a routed wheel moved up mid-audition and back", quietHeldNote,
          [] (TessarinProcessor& p)
          {
              auditionRebuild (p, [&p] (int block)
                               {
                                   if (block == 20 || block == 60)
                                       probe (p).modWheel = block == 20 ? 1.0f : 0.0f;
                               });
          } },
        { "a chord after an audition that played out", quietPluck,
          [] (TessarinProcessor& p)
          {
              constexpr int chord[] = { 48, 52, 55, 60, 64, 67 };
              for (const int n : chord)
                  p.getKeyboardState().noteOn (1, n, 1.0f);
              play (p, sourceLength / 4);
              for (const int n : chord)
                  p.getKeyboardState().noteOff (1, n, 0.0f);
              play (p, sourceLength);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = auditionOf (c.sound, 44100.0);
        p->setModSlot (0, { static_cast<int32_t> (qmx::ModSource::modWheel), qmx::cp::oscA_level, 0.3f, false });
        p->requestRebuildPreview();
        ASSERT_TRUE (previewSettled (*p));
        ASSERT_GT (raiseOnLastLevel (*p), 8.0f);

        const auto first = auditionRebuild (*p);
        c.between (*p);
        const auto again = auditionRebuild (*p);
        EXPECT_LE (testsupport::peakOf (again.left, again.right), 1.0f);
        EXPECT_NEAR (20.0 * std::log10 (again.rms (0, again.left.size()) / first.rms (0, first.left.size())), 0.0, 0.5);
    }
}
