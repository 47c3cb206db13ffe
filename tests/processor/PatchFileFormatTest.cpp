/*
 * Tests the patch file format. It covers writing PatchFileContent as JSON text and reading it back
 * under the C locale and under a comma locale, and refusing whole texts that are unusable or files
 * over a size limit. It also covers clamping, skipping or defaulting single entries, and taking
 * the patch name from a file name. richContent builds a content with every field set. expectSame
 * compares two contents field by field, and compares spectral programs through their encoded
 * bytes.
 */
#include "processor/PatchFileFormat.h"
#include "processor/PatchName.h"
#include "processor/SpectralBlob.h"
#include "PersistenceHelpers.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace persistence_test;

namespace
{
// Continuous values cycle through 0, 0.25, 0.5, 0.75 and 1. Each discrete value takes its
// parameter's highest class, count - 1. activeCount is 2 because slot 9 has no destination.
PatchFileContent richContent()
{
    PatchFileContent c;
    for (size_t i = 0; i < c.continuous.size(); ++i)
        c.continuous[i] = static_cast<float> (i % 5) * 0.25f;
    for (size_t d = 0; d < c.discrete.size(); ++d)
        c.discrete[d] = qmx::discreteParams[d].count - 1;
    c.midiNote = 45;
    for (size_t k = 0; k < c.settings.size(); ++k)
        c.settings[k] = static_cast<float> (k) / 32.0f;
    c.modulation.slots[0] = { 1, qmx::cp::filter_cutoff, 0.5f, true };
    c.modulation.slots[7] = { 14, qmx::cp::amp_s, -0.25f, false };
    c.modulation.slots[9] = { 3, -1, 0.75f, false }; // a source without a destination
    c.modulation.activeCount = 2;
    c.program = makeProgram (700);
    c.spectralEnabled = true;
    return c;
}

void expectSame (const PatchFileContent& a, const PatchFileContent& b)
{
    EXPECT_EQ (a.continuous, b.continuous);
    EXPECT_EQ (a.discrete, b.discrete);
    EXPECT_EQ (a.midiNote, b.midiNote);
    EXPECT_EQ (a.settings, b.settings);
    EXPECT_EQ (a.modulation, b.modulation);
    EXPECT_EQ (a.spectralEnabled, b.spectralEnabled);
    ASSERT_EQ (a.program == nullptr, b.program == nullptr);
    if (a.program != nullptr)
    {
        // The programs are separate objects held by pointer, so equal encodings are what counts as
        // the same program.
        EXPECT_EQ (encodeSpectralProgram (a.program), encodeSpectralProgram (b.program));
    }
}

// For its lifetime it switches every locale category to a comma-decimal locale, and it restores
// the previous one on destruction. active is false when that locale is not installed.
struct CommaLocale
{
    std::string previous = std::setlocale (LC_ALL, nullptr);
    bool active = std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr;
    ~CommaLocale() { std::setlocale (LC_ALL, previous.c_str()); }
};
} // namespace

TEST (PatchFileFormat, RoundTripKeepsEveryValueInAnyLocale)
{
    const auto content = richContent();
    const auto text = writePatchText (content);
    // The text opens with midi_note and then continuous, uses two-space indents and ends every
    // line in CR LF. Sources are written by name, and a slot without a destination is written with
    // an empty destination.
    EXPECT_TRUE (text.startsWith ("{\r\n  \"midi_note\": 45,\r\n  \"continuous\": {\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_TRUE (text.contains ("\"source\": \"MACRO 4\"") && text.contains ("\"destination\": \"\""));

    PatchFileContent back;
    ASSERT_TRUE (readPatchText (text, back));
    expectSame (back, content);

    CommaLocale comma;
    ASSERT_TRUE (comma.active);
    // Under the comma locale the written text is byte for byte the same and reads back the same,
    // so numbers never take the locale's separator.
    EXPECT_EQ (writePatchText (content), text);
    PatchFileContent again;
    ASSERT_TRUE (readPatchText (text, again));
    expectSame (again, content);
}

TEST (PatchFileFormat, WholeFileRefusalsAndEntryDefaults)
{
    const auto valid = writePatchText (richContent());
    const auto score = encodeSpectralProgram (makeProgram (300)).toBase64Encoding();
    struct Case { const char* name; juce::String text; bool accepted; };
    // A file must hold continuous or discrete as an object. A spectral_score must be a non-empty
    // string of a size, a dot and base 64 that decodes to a program. 100000 nested brackets are
    // refused.
    const Case cases[] = {
        { "empty", "", false },
        { "an array", "[1, 2]", false },
        { "a number", "42", false },
        { "cut in half", valid.substring (0, valid.length() / 2), false },
        { "no continuous or discrete", R"({ "midi_note": 60, "plugin": {} })", false },
        { "continuous not an object", R"({ "continuous": [1], "discrete": 3 })", false },
        { "empty spectral_score", R"({ "discrete": {}, "spectral_score": "" })", false },
        { "spectral_score a number", R"({ "discrete": {}, "spectral_score": 12 })", false },
        { "negative base-64 size", R"({ "discrete": {}, "spectral_score": "-1.AAAA" })", false },
        { "huge base-64 size", R"({ "discrete": {}, "spectral_score": "2000000000.AAAA" })", false },
        { "undecodable program", R"({ "discrete": {}, "spectral_score": "4.ABCDEF" })", false },
        { "deep nesting", "{ \"discrete\": {}, \"x\": " + juce::String::repeatedString ("[", 100000) + " }", false },
        { "only discrete", R"({ "discrete": {} })", true },
        { "valid program", "{ \"continuous\": {}, \"spectral_score\": \"" + score + "\" }", true },
    };
    for (const auto& c : cases)
    {
        auto content = richContent();
        EXPECT_EQ (readPatchText (c.text, content), c.accepted) << c.name;
        // A refused read leaves the content exactly as it was passed in, with no fields
        // half-applied.
        if (! c.accepted)
        {
            expectSame (content, richContent());
        }
    }
}

TEST (PatchFileFormat, EntriesAreClampedSkippedOrDefaulted)
{
    // midi_note 128 is dropped. Norms clamp to 0..1, so 1.7 gives 1 while -1e999 and 1e999 give 0
    // and 1. An object without norm gives 0, and a string gives 0. Classes clamp to their
    // parameter's range, with 1e300 going to the top. Plugin settings clamp too: 2 gives 1, -1
    // gives 0 and "loud" gives 0.
    const auto text = R"({
      "midi_note": 128,
      "continuous": { "filter_cutoff": { "norm": 1.7 }, "amp_a": { "value": 3 }, "amp_d": "x", "amp_s": { "norm": "0.5" },
                      "oscA_shape": { "norm": -1e999 }, "oscA_level": { "norm": 1e999 } },
      "discrete": { "oscB_semi": { "class": 99 }, "hard_sync": { "class": -4 }, "oscA_table": { "class": 1e300 } },
      "plugin": { "macro1": 2, "glide": -1, "output": "loud" },
      "modulation": [ { "source_index": 99, "destination": "filter_cutoff", "depth": 0.5 },
                      { "slot": 3, "source_index": 2, "destination": "Filter_Cutoff", "depth": 0.5, "bipolar": true },
                      { "slot": 16, "source_index": 1, "destination": "amp_s", "depth": 1 },
                      { "slot": 5, "source_index": 4, "destination": "amp_s", "depth": 0.2 },
                      { "slot": 5, "source_index": 5, "destination": "amp_r", "depth": 0.3 },
                      7 ],
      "spectral_enabled": true
    })";
    PatchFileContent c;
    ASSERT_TRUE (readPatchText (text, c));
    EXPECT_FALSE (c.midiNote.has_value());
    EXPECT_EQ (c.continuous[qmx::cp::filter_cutoff], 1.0f);
    EXPECT_EQ (c.continuous[qmx::cp::amp_a], 0.0f) << "an object without norm sets 0";
    EXPECT_FALSE (c.continuous[qmx::cp::amp_d].has_value()) << "an entry that is not an object is skipped";
    EXPECT_EQ (c.continuous[qmx::cp::amp_s], 0.0f) << "a string where a number belongs reads as 0";
    EXPECT_EQ (c.continuous[qmx::cp::oscA_shape], 0.0f);
    EXPECT_EQ (c.continuous[qmx::cp::oscA_level], 1.0f);
    EXPECT_FALSE (c.continuous[qmx::cp::amp_r].has_value());
    EXPECT_EQ (c.discrete[1], 9);
    EXPECT_EQ (c.discrete[8], 0);
    EXPECT_EQ (c.discrete[6], 11);
    EXPECT_EQ (c.settings[0], 1.0f);
    EXPECT_EQ (c.settings[21], 0.0f);
    EXPECT_EQ (c.settings[19], 0.0f);
    EXPECT_FALSE (c.settings[1].has_value());

    // source_index 99 clamps to 14. Slot 16 and the bare 7 are skipped. "Filter_Cutoff" matches no
    // id, so slot 3 is left without a destination. The second slot 5 entry replaces the first, so
    // only slots 0 and 5 are live.
    const qmx::ModSlot slot0 { 14, qmx::cp::filter_cutoff, 0.5f, false };
    const qmx::ModSlot slot3 { 2, -1, 0.5f, true };
    const qmx::ModSlot slot5 { 5, qmx::cp::amp_r, 0.3f, false };
    EXPECT_EQ (c.modulation.slots[0], slot0) << "no slot key goes to slot 0, without bipolar it is unipolar";
    EXPECT_EQ (c.modulation.slots[3], slot3) << "ids match case-sensitively";
    EXPECT_EQ (c.modulation.slots[5], slot5) << "a later entry for a slot wins";
    EXPECT_EQ (c.modulation.activeCount, 2);
    EXPECT_TRUE (c.spectralEnabled);
    EXPECT_EQ (c.program, nullptr);
}

TEST (PatchFileFormat, FilesOverTheLimitAreRefusedUnread)
{
    // writePatchFile writes exactly the text writePatchText gives, and readPatchFile reads it
    // back.
    juce::TemporaryFile temp (".sylvern");
    const auto valid = writePatchText (richContent());
    ASSERT_TRUE (writePatchFile (temp.getFile(), richContent()));
    EXPECT_EQ (temp.getFile().loadFileAsString(), valid);
    PatchFileContent back;
    EXPECT_TRUE (readPatchFile (temp.getFile(), back));

    // Valid JSON padded with spaces to 50 MB.
    {
        // Rewrites the same file from the start with the valid text followed by 50,000,000 spaces.
        // It is still valid JSON but is refused for its size.
        juce::FileOutputStream out (temp.getFile());
        out.setPosition (0);
        out.truncate();
        out << valid;
        out.writeRepeatedByte (' ', 50u * 1000u * 1000u);
    }
    EXPECT_FALSE (readPatchFile (temp.getFile(), back));
    // A file that does not exist is refused too.
    EXPECT_FALSE (readPatchFile (temp.getFile().getSiblingFile ("missing.sylvern"), back));
}

TEST (PatchFileFormat, PatchNameIsTheFileNameWithoutItsExtension)
{
    // A name of maxPatchNameLength characters is kept whole, and one two characters longer is cut
    // back to it. Only the last extension is dropped, and a name that is nothing but ".sylvern"
    // stays as it is.
    const auto longest = juce::String::repeatedString ("x", maxPatchNameLength);
    struct Case { juce::String path; juce::String name; };
    for (const auto& c : { Case { "/p/drum.kit.sylvern", "drum.kit" }, Case { "/p/.sylvern", ".sylvern" },
                           Case { "/p/bass.sylvern", "bass" }, Case { "/p/plain", "plain" },
                           Case { "/p/" + longest + ".sylvern", longest }, Case { "/p/" + longest + "yz.sylvern", longest } })
        EXPECT_EQ (patchNameForFile (juce::File (c.path)), c.name) << c.path;
}
