/*
 * Tests how the processor takes in match results: a note set by hand is clamped and re-roots the
 * installed spectral program, installing a new copy only when the note really changes; the
 * reconstruction parameter follows whether a usable program is present; and a dressing is clamped
 * into the effect parameters and the modulation table. State is read through probe, host
 * notifications through HostRecorder.
 */
#include "HostRecorder.h"
#include "TestProgram.h"
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include "ProcessorProbe.h"

namespace
{
float valueOf (TessarinProcessor& p, const char* id)
{
    // Reads the parameter's current raw value straight from the processor's parameter state.
    return probe (p).parameters.getRawParameterValue (id)->load();
}
} // namespace

TEST (MatchResults, ManualNoteIsClampedAndReRootsTheProgram)
{
    struct Case
    {
        int asked;
        int expected;
    };
    // Notes clamp to 12..108: 0 and 11 become 12, 109 becomes 108, and the int extremes clamp the
    // same way without overflow.
    const Case cases[] = { { 64, 64 }, { 0, 12 }, { 11, 12 }, { 109, 108 }, { std::numeric_limits<int>::min(), 12 },
                           { std::numeric_limits<int>::max(), 108 } };
    for (const auto& c : cases)
    {
        TessarinProcessor p;
        const auto original = steadyProgram (57, 220.0f);
        p.setSpectralProgram (original, true);
        p.setMidiNote (c.asked);

        EXPECT_EQ (p.getMidiNote(), c.expected) << c.asked;
        EXPECT_TRUE (p.isNoteManual());
        const auto program = probe (p).programExchange.latestCopy();
        ASSERT_NE (program, nullptr);
        EXPECT_EQ (program->rootNote, c.expected) << c.asked;
        EXPECT_EQ (program->length, original->length);
        EXPECT_EQ (program->frames.size(), original->frames.size());
        EXPECT_EQ (program->frames[3].partials[0].freqHz, 220.0f); // partials kept: played as the new note
        // Installing a valid program with the flag set switches reconstruction on.
        EXPECT_EQ (valueOf (p, "reconstruction"), 1.0f);
    }
}

TEST (MatchResults, SettingTheSameNoteAgainChangesNothing)
{
    TessarinProcessor p;
    p.setSpectralProgram (steadyProgram (57, 220.0f), true);

    // The detected note 60 becomes a manual one: that is a change even though the number stays.
    auto before = probe (p).programExchange.latestCopy();
    p.setMidiNote (60);
    EXPECT_TRUE (p.isNoteManual());
    EXPECT_NE (probe (p).programExchange.latestCopy(), before);

    // Dragging over the same (clamped) note does not install, reset or restart anything.
    p.setMidiNote (5);
    before = probe (p).programExchange.latestCopy();
    // Cleared here, so any reset raised by the loop would show.
    probe (p).voiceResetRequest = false;
    // Each of these clamps to 12, the note already set, so none of them counts as a change.
    for (int n : { 12, 0, -40 })
        p.setMidiNote (n);
    EXPECT_EQ (probe (p).programExchange.latestCopy(), before);
    EXPECT_FALSE (probe (p).voiceResetRequest.load());
}

TEST (MatchResults, ReconstructionFollowsTheProgram)
{
    TessarinProcessor p;
    HostRecorder host (p);

    // Spectral without a program stays parametric.
    p.setReconstruction (true);
    EXPECT_EQ (valueOf (p, "reconstruction"), 0.0f);
    EXPECT_TRUE (probe (p).voiceResetRequest.load());
    EXPECT_EQ (host.events.count ("reconstruction"), 0u);

    p.setSpectralProgram (steadyProgram (57, 220.0f), true);
    EXPECT_TRUE (probe (p).programPresent.load());
    EXPECT_EQ (valueOf (p, "reconstruction"), 1.0f);
    EXPECT_EQ (host.events["reconstruction"], "<=>");

    probe (p).voiceResetRequest = false;
    p.setReconstruction (false);
    EXPECT_EQ (valueOf (p, "reconstruction"), 0.0f);
    EXPECT_TRUE (probe (p).voiceResetRequest.load());
    // Each notified change appends one "<=>" to the parameter's record, so a second change reads
    // "<=><=>".
    EXPECT_EQ (host.events["reconstruction"], "<=><=>");

    // A program that does not hold together is installed as none.
    auto broken = steadyProgram (57, 220.0f);
    // A program whose frame list is cut to two no longer matches its length and is rejected.
    broken->frames.resize (2);
    p.setSpectralProgram (broken, true);
    EXPECT_FALSE (probe (p).programPresent.load());
    EXPECT_EQ (probe (p).programExchange.latestCopy(), nullptr);
    EXPECT_EQ (valueOf (p, "reconstruction"), 0.0f);
}

TEST (MatchResults, DressingLandsInModulationAndEffects)
{
    TessarinProcessor p;
    HostRecorder host (p);

    qmx::Dressing d;
    d.chorusMix = 0.25f;
    d.chorusRate = 0.3f;
    d.chorusDepth = 2.0f;
    // This out-of-range mix, the NaN feedback and the depth of 2 land as 0, 0 and 1 in the
    // expectations below.
    d.delayMix = -1.0f;
    d.delayTime = 0.5f;
    d.delayFeedback = std::numeric_limits<float>::quiet_NaN();
    d.reverbMix = 0.4f;
    d.reverbSize = 0.6f;
    d.reverbDamp = 0.45f;
    d.modulation.slots[0] = { 1, qmx::cp::filter_cutoff, 0.2f, true };
    d.modulation.slots[5] = { 11, qmx::cp::oscA_shape, 4.0f, false };
    // This count is not kept: the table below reports the two filled slots.
    d.modulation.activeCount = 0;
    p.handleDressing (d);

    const std::pair<const char*, float> expected[] = {
        { "fx_chorus_mix", 0.25f }, { "fx_chorus_rate", 0.3f }, { "fx_chorus_depth", 1.0f },
        { "fx_delay_mix", 0.0f },   { "fx_delay_time", 0.5f },  { "fx_delay_fb", 0.0f },
        { "fx_reverb_mix", 0.4f },  { "fx_reverb_size", 0.6f }, { "fx_reverb_damp", 0.45f },
    };
    for (const auto& [id, value] : expected)
    {
        EXPECT_FLOAT_EQ (valueOf (p, id), value) << id;
        EXPECT_EQ (host.events[id], "<=>") << id;
    }
    EXPECT_EQ (host.events.size(), std::size (expected));

    const auto table = p.getModTable();
    EXPECT_EQ (table.activeCount, 2);
    EXPECT_EQ (table.slots[0], d.modulation.slots[0]);
    // The slot's amount of 4 is clamped to 1.
    EXPECT_EQ (table.slots[5].amount, 1.0f);
}
