/*
 * Checks the pure menu rules: how a chosen item in a knob's modulation menu or in a slot row's
 * source and destination menus rewrites a qmx::ModTable, where the preset folder goes for a given
 * documents path and home path, and the font credit built from a licence file. Each case copies a
 * starting value or writes a temporary file, calls one free function and compares the whole
 * result, so a change outside the expected slot also fails.
 */
#include "ui/menus/FontNotice.h"
#include "ui/menus/ModMenuRules.h"
#include "ui/menus/PresetFolder.h"

#include <gtest/gtest.h>

using namespace sv::ui;

namespace
{
// These are source numbers and one destination index; a source's wire item is firstWireItem +
// source - 1, so lfo2 is firstWireItem + 1.
constexpr int lfo2 = 2, macro1 = 11, velocity = 5, cutoff = 14;

// Every slot gets a source from 1 to 14 and a live route, so no slot is left free for a new wire.
qmx::ModTable fullTable()
{
    qmx::ModTable t;
    for (int i = 0; i < qmx::numModSlots; ++i)
        t.slots[(size_t) i] = { 1 + i % 14, i % 30, 0.1f, true };
    return t;
}
} // namespace

TEST (ModMenuRules, WireFromAKnobsMenu)
{
    qmx::ModTable t;
    t.slots[0] = { velocity, 3, 0.8f, false };
    t.slots[2] = { lfo2, cutoff, -0.9f, true };

    // A source that already drives the knob: its amount is reset, no slot is added.
    auto again = t;
    // Slot 2 already routes lfo2 to cutoff, so only its amount is set to wiredAmount.
    EXPECT_TRUE (applyModMenuResult (again, firstWireItem + lfo2 - 1, cutoff));
    EXPECT_FLOAT_EQ (again.slots[2].amount, wiredAmount);
    // Putting the old amount back and comparing whole tables shows that no other slot or field
    // moved.
    again.slots[2].amount = t.slots[2].amount;
    EXPECT_EQ (again, t);

    // A new route takes the first slot without a source, with the source's polarity.
    const struct { int source; bool bipolar; } fresh[] { { lfo2, true }, { macro1, false }, { velocity, false } };
    for (const auto& f : fresh)
    {
        auto wired = t;
        // With slot 2 cleared, slot 0 holds velocity and slot 1 is the first empty slot; velocity
        // still gets a new slot, because its existing route aims at destination 3, not 7.
        wired.slots[2] = {};
        EXPECT_TRUE (applyModMenuResult (wired, firstWireItem + f.source - 1, 7));
        EXPECT_EQ (wired.slots[1], (qmx::ModSlot { f.source, 7, wiredAmount, f.bipolar })) << f.source;
    }

    // Sixteen slots holding a source: the table stays, but the menu still acted.
    auto full = fullTable();
    const auto before = full;
    EXPECT_TRUE (applyModMenuResult (full, firstWireItem + macro1 - 1, 29));
    EXPECT_EQ (full, before);

    // Dismissed or unknown results do nothing.
    for (int result : { 0, 2, 100, 115, -1 })
    {
        auto same = t;
        // Zero is a dismissed menu; none of these values may be taken as a wire or unwire item, so
        // each returns false and leaves the table as it was.
        EXPECT_FALSE (applyModMenuResult (same, result, cutoff)) << result;
        EXPECT_EQ (same, t);
    }
}

TEST (ModMenuRules, UnwireClearsEverySlotAimedAtTheKnob)
{
    qmx::ModTable t;
    t.slots[1] = { lfo2, cutoff, 0.5f, true };
    t.slots[4] = { macro1, cutoff, 0.0f, false }; // silent, still aimed at the knob
    t.slots[6] = { 0, cutoff, 0.3f, true };       // no source
    t.slots[9] = { lfo2, 3, 0.5f, true };
    // Unwiring matches on destination alone: every slot aimed at cutoff goes back to a default
    // ModSlot whatever its source or amount, while slot 9, aimed elsewhere, is kept.
    EXPECT_TRUE (applyModMenuResult (t, unwireItem, cutoff));
    for (int s : { 1, 4, 6 })
        EXPECT_EQ (t.slots[(size_t) s], qmx::ModSlot {}) << s;
    EXPECT_EQ (t.slots[9], (qmx::ModSlot { lfo2, 3, 0.5f, true }));
}

TEST (ModMenuRules, SlotRowMenus)
{
    const qmx::ModSlot slot { velocity, cutoff, -0.4f, false };
    // Source items are source + 1, so item 1 is source 0 and item 16 lies past the last source; a
    // new source keeps the destination and amount and takes that source's polarity, so lfo2 makes
    // the slot bipolar.
    const struct { int item; std::optional<qmx::ModSlot> expected; } sources[] {
        { lfo2 + 1, qmx::ModSlot { lfo2, cutoff, -0.4f, true } },
        { macro1 + 1, qmx::ModSlot { macro1, cutoff, -0.4f, false } },
        { 1, qmx::ModSlot { 0, cutoff, -0.4f, false } }, // "- off -"
        { velocity + 1, std::nullopt },                  // the ticked source changes nothing
        { 0, std::nullopt }, { 16, std::nullopt },
    };
    for (const auto& c : sources)
        EXPECT_EQ (slotWithSourceItem (slot, c.item), c.expected) << c.item;

    // Destination items are destination + 2: item 2 is destination 0, item 1 is -1, and cutoff + 2
    // is the current destination, which gives nullopt; items 0 and 32 map to -2 and 30, which are
    // out of range.
    const struct { int item; std::optional<qmx::ModSlot> expected; } dests[] {
        { 2, qmx::ModSlot { velocity, 0, -0.4f, false } },
        { 1, qmx::ModSlot { velocity, -1, -0.4f, false } }, // "- none -"
        { cutoff + 2, std::nullopt }, { 0, std::nullopt }, { 32, std::nullopt },
    };
    for (const auto& c : dests)
        EXPECT_EQ (slotWithDestinationItem (slot, c.item), c.expected) << c.item;
}

TEST (PresetFolder, DocumentsElseHome)
{
    const auto documents = juce::File::createTempFile ("documents");
    ASSERT_TRUE (documents.createDirectory());
    const auto docs = documents.getFullPathName();
    const auto missing = docs + "/not-there";
    // In these cases the documents path is used only when it names an existing directory;
    // otherwise the folder goes under home, and an empty or relative home gives an empty path.
    const struct { juce::String documents, home, expected; } cases[] {
        { docs, "/home/ann", docs + "/Orvanta Audio/SYLVERN/Presets" },
        { "", "/home/ann", "/home/ann/Orvanta Audio/SYLVERN/Presets" },
        { "Documents", "/home/ann", "/home/ann/Orvanta Audio/SYLVERN/Presets" }, // never the working directory
        { missing, "/home/ann", "/home/ann/Orvanta Audio/SYLVERN/Presets" },
        { "", "", "" },
        { "", "relative", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (presetFolderIn (c.documents, c.home).getFullPathName(), c.expected) << c.documents << " | " << c.home;
    documents.deleteRecursively();
}

TEST (FontNotice, CreditsTheAuthorsFromTheLicenceFile)
{
    const juce::TemporaryFile licence;
    ASSERT_TRUE (licence.getFile().replaceWithText ("\nCopyright 2031 The Example Type Authors (https://example.org)\n\n"
                                                    "This Font Software is licensed under the SIL Open Font License, Version 1.1.\n"));
    const auto lines = juce::StringArray::fromLines (fontNoticeText (licence.getFile()));
    ASSERT_EQ (lines.size(), 5);
    EXPECT_EQ (lines[0], "Space Grotesk");
    EXPECT_EQ (lines[1], "Copyright 2031 The Example Type Authors (https://example.org)");
    EXPECT_EQ (lines[2], "SIL Open Font License 1.1");
    EXPECT_EQ (lines[3], "");
    EXPECT_TRUE (lines[4].contains (fontLicenceFileName));

    // Missing file, or a copyright line only past the head that is read: the fixed credit.
    EXPECT_TRUE (fontCopyrightLine (juce::File ("/nonexistent/licence.txt")).startsWith ("Copyright"));
    const juce::TemporaryFile late;
    ASSERT_TRUE (late.getFile().replaceWithText (juce::String::repeatedString ("x", 10000) + "\nCopyright 1999 Someone Else\n"));
    EXPECT_FALSE (fontCopyrightLine (late.getFile()).contains ("Someone"));
}
