/*
 * Exercises the processor's modulation-table calls: setModTable clamping a whole table,
 * assignModSlot proposing routes, setModSlot writing single slots and clearModSlotsForDest
 * emptying routes. Each test writes through the processor's public calls and reads the result back
 * with getModTable. The first test also runs one processBlock and compares the table the audio
 * thread holds, reached through probe, with the stored one.
 */
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include "ProcessorProbe.h"

namespace
{
// NaN and both infinities are fed in as amounts, which the clamp must turn into 0.
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

using Source = qmx::ModSource;

// ModSlot stores its source as an int, so routes built from enum names go through this cast.
int src (Source s)
{
    return static_cast<int> (s);
}

// The table the audio thread works with after its next block.
qmx::ModTable audioTable (TessarinProcessor& p)
{
    // One 64-sample stereo block lets the audio thread pick up the last stored table. The buffer's
    // contents play no part.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return probe (p).voiceBank.modTable;
}
} // namespace

TEST (ModulationOperations, SetModTableClampsEverySlot)
{
    struct Case
    {
        qmx::ModSlot in;
        qmx::ModSlot stored;
        bool live;
    };
    // Row one traces the clamp: source 20 becomes 14, destination 40 becomes 29 and amount 3
    // becomes 1. Row two gives source 0, destination -1 (no destination) and amount -1. Non-finite
    // amounts become 0. The rows show a slot counts as live only with a source above 0, a
    // destination of 0 or more and a non-zero amount, as in rows one and six.
    const Case cases[] = {
        { { 20, 40, 3.0f, false }, { 14, 29, 1.0f, false }, true },
        { { -3, -7, -2.0f, true }, { 0, -1, -1.0f, true }, false },
        { { 1, 11, qnan, true }, { 1, 11, 0.0f, true }, false },
        { { 1, 11, inf, true }, { 1, 11, 0.0f, true }, false },
        { { 1, 11, -inf, true }, { 1, 11, 0.0f, true }, false },
        { { 11, 0, -0.5f, false }, { 11, 0, -0.5f, false }, true },
        { { 0, 5, 0.5f, true }, { 0, 5, 0.5f, true }, false },
        { { 5, -1, 0.5f, true }, { 5, -1, 0.5f, true }, false },
    };

    TessarinProcessor p;
    p.prepareToPlay (48000.0, 64);
    qmx::ModTable table;
    int live = 0;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        table.slots[i] = cases[i].in;
        live += cases[i].live ? 1 : 0;
    }
    // The 99 is not kept: the stored activeCount is counted from the slots, giving 2 here.
    table.activeCount = 99;
    p.setModTable (table);

    const auto stored = p.getModTable();
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (stored.slots[i], cases[i].stored) << "slot " << i;
    EXPECT_EQ (stored.activeCount, live);
    EXPECT_EQ (audioTable (p), stored);
}

TEST (ModulationOperations, AssignProposesOneRoutePerPairWithTheSourcesPolarity)
{
    TessarinProcessor p;
    const int cutoff = qmx::cp::filter_cutoff;

    // Assigning the same source and destination again returns the slot already used. Its amount
    // goes back to 0.35 even after it was edited to -0.9.
    const int first = p.assignModSlot (src (Source::lfo1), cutoff);
    p.setModSlot (first, { src (Source::lfo1), cutoff, -0.9f, true });
    EXPECT_EQ (p.assignModSlot (src (Source::lfo1), cutoff), first);
    EXPECT_EQ (p.getModTable().slots[static_cast<size_t> (first)].amount, 0.35f);

    struct Case
    {
        Source source;
        bool bipolar;
    };
    // The polarity of a proposed route follows its source: random, key tracking and pitch wheel
    // are bipolar, while macro, velocity and amp envelope are unipolar.
    const Case cases[] = { { Source::macro1, false }, { Source::random, true }, { Source::velocity, false },
                           { Source::keyTrack, true }, { Source::pitchWheel, true }, { Source::ampEnv, false } };
    for (const auto& c : cases)
    {
        const int slot = p.assignModSlot (src (c.source), qmx::cp::oscA_shape);
        ASSERT_GE (slot, 0);
        EXPECT_EQ (p.getModTable().slots[static_cast<size_t> (slot)], (qmx::ModSlot { src (c.source), qmx::cp::oscA_shape, 0.35f, c.bipolar }))
            << qmx::modSourceName (src (c.source));
    }
    EXPECT_EQ (p.getModTable().activeCount, 1 + static_cast<int> (std::size (cases)));

    // A full table takes no new route and stays as it was.
    for (int d = 0; p.getModTable().activeCount < qmx::numModSlots; ++d)
        ASSERT_GE (p.assignModSlot (src (Source::modWheel), d), 0);
    const auto full = p.getModTable();
    // -1 reports that no slot was free.
    EXPECT_EQ (p.assignModSlot (src (Source::aftertouch), qmx::cp::amp_s), -1);
    EXPECT_EQ (p.getModTable(), full);
}

TEST (ModulationOperations, ClearingADestinationAndSlotWrites)
{
    TessarinProcessor p;
    // Slots 16 and -1 lie outside the table and change nothing. Slot 1 has no destination, so only
    // slots 0, 2 and 3 are live, giving the count of 3.
    p.setModSlot (0, { 1, 11, 0.5f, true });
    p.setModSlot (1, { 3, -1, 0.5f, false }); // a source without a destination
    p.setModSlot (2, { 5, 11, 0.2f, false });
    p.setModSlot (3, { 7, 4, 2.0f, false });  // amount clamped
    p.setModSlot (16, { 7, 4, 0.5f, false }); // no such slot
    p.setModSlot (-1, { 7, 4, 0.5f, false });

    auto table = p.getModTable();
    EXPECT_EQ (table.slots[3].amount, 1.0f);
    EXPECT_EQ (table.activeCount, 3);

    // Destination -1 empties slot 1, which had no destination. activeCount stays 3 because that
    // slot was never live.
    p.clearModSlotsForDest (-1);
    table = p.getModTable();
    EXPECT_EQ (table.slots[1], qmx::ModSlot {});
    EXPECT_EQ (table.slots[0].source, 1);
    EXPECT_EQ (table.activeCount, 3);

    // Both routes to destination 11, slots 0 and 2, are emptied, so slot 3 is the only live route
    // left.
    p.clearModSlotsForDest (11);
    table = p.getModTable();
    EXPECT_EQ (table.slots[0], qmx::ModSlot {});
    EXPECT_EQ (table.slots[2], qmx::ModSlot {});
    EXPECT_EQ (table.slots[3].dest, 4);
    EXPECT_EQ (table.activeCount, 1);
}
