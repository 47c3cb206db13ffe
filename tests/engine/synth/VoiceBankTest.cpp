#include "engine/synth/VoiceBank.h"

#include "engine/dsp/ExactlyEqual.h"
#include "engine/patch/FactoryPresets.h"
#include "engine/synth/SpectralProgram.h"
#include "AllocationCounter.h"
#include "SteadyProgram.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace qmx;

namespace
{
struct VoiceBankBehaviour : ::testing::Test
{
    std::unique_ptr<VoiceBank> bank = std::make_unique<VoiceBank>();
    std::vector<float> left = std::vector<float> (256, 0.0f);
    std::vector<float> right = std::vector<float> (256, 0.0f);

    void SetUp() override { bank->prepare (44100.0); }

    float render (int count = 256) { return bank->render (left.data(), right.data(), count); }

    int voiceOf (int note) const
    {
        for (int i = 0; i < VoiceBank::numVoices; ++i)
            if (bank->voices[static_cast<size_t> (i)].active && bank->voices[static_cast<size_t> (i)].note == note)
                return i;
        return -1;
    }

    bool isReleased (int note) const
    {
        const int i = voiceOf (note);
        return i >= 0 && bank->voices[static_cast<size_t> (i)].released;
    }
};
} // namespace

TEST_F (VoiceBankBehaviour, StealsTheOldestReleasedNoteThenTheOldestNote)
{
    for (int n = 60; n < 68; ++n)
        bank->noteOn (n, 1.0f);
    EXPECT_EQ (bank->activeVoiceCount(), 8);

    bank->noteOn (70, 1.0f); // all held: the oldest note (60) gives way
    EXPECT_EQ (voiceOf (60), -1);
    EXPECT_EQ (voiceOf (70), 0);

    bank->noteOff (65);
    bank->noteOff (63);
    bank->noteOn (71, 1.0f); // released notes go first, the oldest of them (63) first
    EXPECT_EQ (voiceOf (63), -1);
    EXPECT_EQ (voiceOf (71), 3);
    EXPECT_TRUE (isReleased (65));

    bank->noteOn (72, 1.0f);
    EXPECT_EQ (voiceOf (65), -1);
    EXPECT_EQ (voiceOf (72), 5);
    bank->noteOn (73, 1.0f); // no released note left: the oldest held one (61)
    EXPECT_EQ (voiceOf (61), -1);
    EXPECT_EQ (voiceOf (73), 1);
}

TEST_F (VoiceBankBehaviour, SameNoteRetriggersItsOwnVoice)
{
    bank->noteOn (60, 1.0f);
    render();
    bank->noteOn (60, 0.5f);
    EXPECT_EQ (bank->activeVoiceCount(), 1);
    EXPECT_EQ (voiceOf (60), 0);
    EXPECT_EQ (bank->voices[0].ampEnv.stage, 1);

    // Released notes finish their release and free their voice at the end of a block.
    bank->noteOff (60);
    for (int i = 0; i < 40; ++i)
        render();
    EXPECT_EQ (bank->activeVoiceCount(), 0);
    EXPECT_EQ (bank->voices[0].note, -1);
}

TEST_F (VoiceBankBehaviour, MonoFallsBackToHeldNotesAndRetriggers)
{
    bank->setPlayMode (1);
    bank->noteOn (60, 1.0f);
    render();
    bank->noteOn (64, 1.0f);
    EXPECT_EQ (bank->voices[0].note, 64);
    EXPECT_EQ (bank->voices[0].ampEnv.stage, 1); // Mono retriggers from the current level
    EXPECT_GT (bank->voices[0].ampEnv.level, 0.5f);
    render();
    const int stage = bank->voices[0].ampEnv.stage;
    bank->noteOff (64);
    EXPECT_EQ (bank->voices[0].note, 60); // back to C without a new attack
    EXPECT_EQ (bank->voices[0].ampEnv.stage, stage);
    EXPECT_FALSE (bank->voices[0].released);
    bank->noteOff (60);
    EXPECT_TRUE (bank->voices[0].released);
    EXPECT_EQ (bank->activeVoiceCount(), 1);
}

TEST_F (VoiceBankBehaviour, LegatoGlidesWithoutRetrigger)
{
    bank->setPlayMode (2);
    bank->setGlide (0.1f);
    bank->noteOn (60, 1.0f);
    render();
    render();
    const int stage = bank->voices[0].ampEnv.stage;
    ASSERT_NE (stage, 1);
    bank->noteOn (67, 1.0f);
    EXPECT_EQ (bank->voices[0].note, 67);
    EXPECT_EQ (bank->voices[0].ampEnv.stage, stage);
    EXPECT_LT (bank->voices[0].glideFactor, 1.0f);
    EXPECT_EQ (bank->activeVoiceCount(), 1);

    // A note played again moves to the top of the stack instead of standing twice.
    bank->noteOn (60, 1.0f);
    EXPECT_EQ (bank->stackSize, 2u);
    bank->noteOff (60);
    EXPECT_EQ (bank->voices[0].note, 67);
    bank->noteOff (67);
    EXPECT_TRUE (bank->voices[0].released);
}

// A note set apart sounds through its own outputs. While it is held, keys neither retrigger, release nor
// steal its voice in any play mode, even on its own note with every other voice taken; only its own
// release ends it, and once it has ended the voice is the keys' again.
TEST_F (VoiceBankBehaviour, ANoteSetApartKeepsItsVoiceFromTheKeys)
{
    std::vector<float> apartLeft (256), apartRight (256);
    auto renderSplit = [&] { bank->render (left.data(), right.data(), 256, apartLeft.data(), apartRight.data()); };
    auto energy = [] (const std::vector<float>& x) { return std::inner_product (x.begin(), x.end(), x.begin(), 0.0f); };

    for (const int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (mode);
        bank->reset();
        bank->setPlayMode (mode);
        bank->noteOnApart (60, 1.0f);
        const int apartVoice = voiceOf (60);
        ASSERT_GE (apartVoice, 0);
        const auto apart = static_cast<size_t> (apartVoice);
        const auto stamp = bank->stamps[apart];
        renderSplit();
        EXPECT_GT (energy (apartLeft), 0.0f);
        EXPECT_EQ (energy (left), 0.0f);

        for (const int n : { 60, 62, 64, 65, 67, 69, 71, 72, 74 })
            bank->noteOn (n, 1.0f);
        EXPECT_EQ (bank->stamps[apart], stamp);
        EXPECT_TRUE (bank->apart[apart]);
        renderSplit();
        EXPECT_GT (energy (left), 0.0f);

        for (const int n : { 60, 62, 64, 65, 67, 69, 71, 72, 74 })
            bank->noteOff (n);
        EXPECT_FALSE (bank->voices[apart].released) << "a key of its note released the note set apart";
        bank->releaseApart();
        EXPECT_TRUE (bank->voices[apart].released);
        for (int b = 0; b < 40 && bank->anyApart(); ++b)
            renderSplit();
        EXPECT_FALSE (bank->anyApart());
    }
}

// A note set apart ignores the pedal: its release releases it whatever the pedal does. Then it only
// rings out: a key that finds no free voice takes it as the oldest note ringing out, before any note a
// key still holds, and the pedal's release leaves the key's note alone.
TEST_F (VoiceBankBehaviour, ANoteSetApartRingingOutIsStolenBeforeAHeldKey)
{
    for (const bool pedal : { false, true })
    {
        SCOPED_TRACE (pedal ? "the pedal down" : "the pedal up");
        bank->prepare (44100.0);
        bank->noteOnApart (48, 1.0f);
        const auto apart = static_cast<size_t> (voiceOf (48));
        bank->setSustain (pedal);
        bank->releaseApart();
        EXPECT_TRUE (bank->voices[apart].released);

        const int keys[] = { 60, 62, 64, 65, 67, 69, 71, 72 };
        for (const int n : keys)
            bank->noteOn (n, 1.0f);
        EXPECT_EQ (voiceOf (72), static_cast<int> (apart));
        EXPECT_FALSE (bank->apart[apart]);
        bank->setSustain (false);
        for (const int n : keys)
        {
            const int v = voiceOf (n);
            ASSERT_GE (v, 0) << n;
            EXPECT_TRUE (bank->keyHeld[static_cast<size_t> (v)] && ! bank->voices[static_cast<size_t> (v)].released) << n;
        }
    }
}

// Every factory sound, on a low, a middle and a high key, ends below hearing: what its voice's filters
// still hold when the envelope has ended rings down instead of being cut.
TEST (VoiceBankNoteEnds, EveryFactorySoundEndsBelowHearing)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int heldFor = 24000; // 0.5 s
    constexpr int longest = 20 * 48000;
    constexpr float audible = 3.1622777e-5f; // -90 dBFS
    auto bank = std::make_unique<VoiceBank>();
    std::vector<float> l (block), r (block);
    for (const auto& preset : factoryPresets())
    {
        Patch patch;
        for (const auto& [row, value] : preset.continuous)
            patch.continuous[static_cast<size_t> (row)] = value;
        for (const auto& [param, cls] : preset.discrete)
            patch.discrete[static_cast<size_t> (param)] = cls;
        for (const int note : { 36, 60, 84 })
        {
            bank->prepare (rate);
            bank->setPatch (patch);
            bank->noteOn (note, 1.0f);
            float last = 0.0f;
            int lastAt = -1;
            for (int start = 0; start < longest; start += block)
            {
                if (start == heldFor / block * block)
                    bank->noteOff (note);
                bank->render (l.data(), r.data(), block);
                for (size_t i = 0; i < block; ++i)
                {
                    if (! exactlyEqual (l[i], 0.0f) || ! exactlyEqual (r[i], 0.0f))
                    {
                        last = std::max (std::abs (l[i]), std::abs (r[i]));
                        lastAt = start + static_cast<int> (i);
                    }
                }
                if (start > heldFor && lastAt < start)
                    break; // a whole block of silence after the key: the note has ended
            }
            const std::string what = std::string (preset.name) + ", note " + std::to_string (note);
            EXPECT_GT (lastAt, 0) << what << ": the note did not sound";
            EXPECT_LT (lastAt, longest - block) << what << ": the note never ended";
            EXPECT_LT (last, audible) << what << ": its last sample before silence, at sample " << lastAt;
            EXPECT_EQ (bank->activeVoiceCount(), 0) << what;
        }
    }
}

// Once its envelope has ended, a voice is free for the next key while what it left rings down; a reset
// ends that rest at once, and so does the end of the notes set apart for their own.
TEST_F (VoiceBankBehaviour, AVoiceIsFreeWhileItsRestRingsDownAndAResetEndsIt)
{
    const auto ringDown = [&] (bool apart)
    {
        bank->reset();
        if (apart)
            bank->noteOnApart (36, 1.0f);
        else
            bank->noteOn (36, 1.0f);
        render();
        if (apart)
            bank->releaseApart();
        else
            bank->noteOff (36);
        for (int b = 0; b < 400 && bank->activeVoiceCount() > 0; ++b)
            render();
        ASSERT_EQ (bank->activeVoiceCount(), 0);
        ASSERT_TRUE ((apart ? bank->apartRest : bank->keysRest).sounding);
        EXPECT_EQ (bank->anyApart(), apart) << "the lane set apart ends only once its rest has";
        render();
        EXPECT_GT (*std::max_element (left.begin(), left.end()) - *std::min_element (left.begin(), left.end()), 0.0f);
    };
    const auto silent = [&]
    {
        render();
        return std::all_of (left.begin(), left.end(), [] (float x) { return exactlyEqual (x, 0.0f); })
               && std::all_of (right.begin(), right.end(), [] (float x) { return exactlyEqual (x, 0.0f); });
    };

    ringDown (false);
    bank->noteOn (40, 1.0f);
    EXPECT_EQ (voiceOf (40), 0) << "the voice that rings down was not free";
    bank->reset();
    EXPECT_TRUE (silent());

    ringDown (true);
    bank->silenceApart();
    EXPECT_FALSE (bank->anyApart());
    EXPECT_TRUE (silent());
}

TEST_F (VoiceBankBehaviour, SustainPedalDefersNoteOffs)
{
    bank->noteOn (60, 1.0f);
    bank->noteOn (64, 1.0f);
    bank->setSustain (true);
    bank->noteOff (60);
    bank->noteOff (64);
    EXPECT_FALSE (isReleased (60));
    EXPECT_FALSE (isReleased (64));

    bank->noteOn (64, 1.0f); // played again while pending: no longer pending
    bank->setSustain (false);
    EXPECT_TRUE (isReleased (60));
    EXPECT_FALSE (isReleased (64));
    EXPECT_TRUE (bank->keyHeld[static_cast<size_t> (voiceOf (64))]);

    // In Mono the deferred offs empty the stack, so the held voice is released at pedal-up.
    bank->setPlayMode (1);
    bank->setSustain (true);
    bank->noteOn (60, 1.0f);
    bank->noteOn (67, 1.0f);
    bank->noteOff (67);
    bank->noteOff (60);
    EXPECT_FALSE (bank->voices[0].released);
    bank->setSustain (false);
    EXPECT_TRUE (bank->voices[0].released);
    EXPECT_EQ (bank->stackSize, 0u);

    // A reset of the sounds keeps the pedal as the player holds it; a fresh start does not.
    bank->setPlayMode (0);
    bank->setSustain (true);
    bank->reset();
    bank->noteOn (60, 1.0f);
    bank->noteOff (60);
    EXPECT_FALSE (isReleased (60));
    bank->prepare (44100.0);
    EXPECT_FALSE (bank->sustain);
}

TEST_F (VoiceBankBehaviour, PlayModeChangeReleasesEverything)
{
    bank->noteOn (60, 1.0f);
    bank->noteOn (62, 1.0f);
    bank->setPlayMode (0); // the same mode: nothing happens
    EXPECT_FALSE (isReleased (60));

    bank->setSustain (true);
    bank->setPlayMode (1);
    EXPECT_TRUE (isReleased (60));
    EXPECT_TRUE (isReleased (62));
    EXPECT_FALSE (bank->sustain);

    bank->noteOn (50, 1.0f);
    bank->noteOn (52, 1.0f);
    bank->setPlayMode (2);
    EXPECT_EQ (bank->stackSize, 0u);
    EXPECT_TRUE (bank->voices[0].released);
    bank->noteOn (55, 1.0f); // the stack was forgotten: a fresh note, not a glide
    EXPECT_EQ (bank->voices[0].ampEnv.stage, 1);
}

TEST_F (VoiceBankBehaviour, VelocityAndMeter)
{
    const struct
    {
        float velocity;
        float gain;
    } cases[] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { NAN, 0.0f }, { 0.5f, 0.37892914f } };
    for (const auto& c : cases)
    {
        bank->reset();
        bank->noteOn (60, c.velocity);
        EXPECT_NEAR (bank->voices[0].velGainTarget, c.gain, 1e-6f) << c.velocity;
        EXPECT_NEAR (bank->voices[0].velGain, c.gain, 1e-6f) << c.velocity;
    }

    bank->reset();
    bank->noteOn (69, 1.0f);
    const float loud = render();
    EXPECT_GT (loud, 0.5f);
    bank->reset();
    EXPECT_EQ (render(), 0.0f);
    bank->meterLevel = 1.0f;
    EXPECT_FLOAT_EQ (render(), 0.86f);
    EXPECT_FLOAT_EQ (render(), 0.86f * 0.86f);

    bank->noteOn (200, 1.0f);
    bank->noteOn (-1, 1.0f);
    bank->noteOff (128);
    EXPECT_EQ (bank->activeVoiceCount(), 0);
}

TEST_F (VoiceBankBehaviour, ProgramChangeSilencesEveryVoice)
{
    const SpectralProgram program = steadyProgram (4000, 440.0f, 0.5f, 0.5f);

    bank->noteOn (60, 1.0f);
    bank->setProgram (nullptr); // the same program: nothing happens
    EXPECT_EQ (bank->activeVoiceCount(), 1);
    bank->setProgram (&program);
    EXPECT_EQ (bank->activeVoiceCount(), 0);
    bank->noteOn (60, 1.0f);
    EXPECT_GT (render(), 0.0f);
    EXPECT_EQ (bank->voices[0].program, &program);
    bank->setProgram (nullptr);
    EXPECT_EQ (bank->activeVoiceCount(), 0);
    EXPECT_EQ (bank->voices[0].program, nullptr);
}

TEST_F (VoiceBankBehaviour, MidiAndRenderAllocateNothing)
{
    Patch dense;
    dense[DParam::oscA_uni_voices] = 3;
    dense.continuous[cp::oscB_level] = 1.0f;
    bank->modTable.slots[0] = { static_cast<int32_t> (ModSource::modWheel), cp::filter_cutoff, -0.5f, false };
    bank->modTable.activeCount = 1;

    const AllocationCounter counter;
    bank->setPatch (dense);
    for (int n = 40; n < 52; ++n)
        bank->noteOn (n, 0.8f);
    render();
    bank->setSustain (true);
    bank->noteOff (44);
    bank->setSustain (false);
    bank->setPolyAftertouch (50, 0.3f);
    bank->setPitchBend (2.0f);
    bank->setGlide (0.05f);
    bank->setLfo2 (Lfo2Settings { 3.0f, LfoShape::triangle, 0.5f, 2.0f, 0.2f, 0.1f });
    bank->setPatch (Patch());
    render();
    bank->setPlayMode (2);
    bank->noteOn (60, 1.0f);
    bank->noteOn (62, 1.0f);
    bank->noteOff (62);
    bank->clearPolyAftertouch();
    bank->allNotesOff();
    render();
    bank->reset();
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.deallocations(), 0);
}

// A non-finite rate or depth of the second LFO plays as its default and never reaches the output.
TEST (VoiceBankLfo2, NonFiniteSettingPlaysAsItsDefault)
{
    auto play = [] (const Lfo2Settings& lfo2)
    {
        auto bank = std::make_unique<VoiceBank>();
        bank->prepare (44100.0);
        bank->modTable.slots[0] = { static_cast<int32_t> (ModSource::lfo2), cp::filter_cutoff, 0.3f, true };
        bank->modTable.activeCount = 1;
        bank->setLfo2 (lfo2);
        bank->noteOn (60, 0.8f);
        std::vector<float> l (4096), r (4096);
        bank->render (l.data(), r.data(), 4096);
        return l;
    };
    const Lfo2Settings base { 3.0f, LfoShape::triangle, 0.5f, 2.0f, 0.2f, 0.1f };
    float Lfo2Settings::* const fields[] = { &Lfo2Settings::rateHz, &Lfo2Settings::toPitch, &Lfo2Settings::toCutoff,
                                             &Lfo2Settings::toAmp, &Lfo2Settings::toPosition };
    for (auto field : fields)
    {
        Lfo2Settings reference = base;
        reference.*field = Lfo2Settings {}.*field;
        const auto expected = play (reference);
        for (float x : { std::nanf (""), INFINITY, -INFINITY })
        {
            Lfo2Settings s = base;
            s.*field = x;
            const auto out = play (s);
            ASSERT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); })) << x;
            ASSERT_EQ (out, expected) << x;
        }
    }
}

// Where a host splits its blocks must not change the sound: a voice's release tail and the voice a
// later note takes are the same for any block size.
TEST (VoiceBankBlocks, BlockSizeDoesNotChangeTheSound)
{
    auto play = [] (int blockSize)
    {
        auto bank = std::make_unique<VoiceBank>();
        bank->prepare (44100.0);
        Patch p;
        p.continuous[cp::amp_r] = 0.1f; // a short release that ends between grid points
        p.continuous[cp::filter_cutoff] = 0.6f;
        p.continuous[cp::filter_reso] = 0.7f; // a filter that rings after the envelope ends
        bank->setPatch (p);

        // Events at fixed sample times; the bank renders up to each and splits by blockSize.
        struct Event { int at; int note; bool on; };
        const Event events[] = { { 0, 60, true }, { 100, 64, true }, { 2000, 60, false }, { 2100, 64, false },
                                 { 5003, 67, true }, { 5500, 67, false } };
        const int total = 24000; // past the end of what the last note leaves ringing
        std::vector<float> left (total), right (total);
        int position = 0;
        auto renderTo = [&] (int end)
        {
            while (position < end)
            {
                const int n = std::min ({ blockSize - position % blockSize, end - position });
                bank->render (left.data() + position, right.data() + position, n);
                position += n;
            }
        };
        std::vector<int> voicesTaken;
        for (const auto& e : events)
        {
            renderTo (e.at);
            if (e.on)
            {
                bank->noteOn (e.note, 0.8f);
                voicesTaken.push_back (bank->findVoice (e.note));
            }
            else
                bank->noteOff (e.note);
        }
        renderTo (total);
        return std::make_pair (left, voicesTaken);
    };

    const auto reference = play (512);
    for (int blockSize : { 1, 37, 64, 4096 })
    {
        const auto other = play (blockSize);
        EXPECT_EQ (other.second, reference.second) << "blocks of " << blockSize;
        ASSERT_EQ (other.first.size(), reference.first.size());
        for (size_t i = 0; i < reference.first.size(); ++i)
            ASSERT_EQ (other.first[i], reference.first[i]) << "blocks of " << blockSize << ", sample " << i;
    }
}
