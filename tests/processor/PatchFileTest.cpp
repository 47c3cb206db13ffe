/*
 * Checks that a saved patch file restores a processor and that a refused file changes nothing. The
 * first test saves one processor and loads the file into a fresh one. The patch, modulation table,
 * spectral program, note and name carry over, while the lock groups and match gate stay as the
 * receiver had them. The second test feeds malformed texts and a missing path and compares the
 * whole host state before and after each refusal. It then loads a file holding only discrete
 * values to show what a partial file resets.
 */
#include "processor/SpectralBlob.h"
#include "processor/TessarinProcessor.h"
#include "PersistenceHelpers.h"

#include <gtest/gtest.h>
#include "ParameterSetters.h"
#include "ProcessorProbe.h"

using namespace persistence_test;

using testsupport::normalised;
using testsupport::setNormalised;

TEST (PatchFile, SavedFileLoadsIntoAFreshProcessor)
{
    juce::TemporaryFile temp ("drum.kit.sylvern");
    // TemporaryFile names its own file, so the sibling gives the exact name the patch name is
    // derived from; it is not the TemporaryFile's file, hence the explicit delete at the end.
    const auto file = temp.getFile().getSiblingFile ("drum.kit.sylvern");
    TessarinProcessor original;
    setNormalised (original, "filter_cutoff", 0.25f);
    setNormalised (original, "oscB_semi", 7.0f / 9.0f);
    setNormalised (original, "fx_reverb_mix", 0.5f);
    setNormalised (original, "play_mode", 1.0f);
    original.setModSlot (3, { 2, qmx::cp::lfo_rate, -0.75f, false });
    original.setSpectralProgram (makeProgram (5000, 62), true);
    // Writing the atomic directly leaves noteManual false, so the load must restore 62 with the
    // manual flag clear.
    probe (original).note = 62;
    ASSERT_TRUE (original.savePatchFile (file));

    TessarinProcessor fresh;
    // Set before loading so the last check can show the load leaves lock groups and the match gate
    // alone.
    fresh.setLockGroup (2, true);
    probe (fresh).matchGate = 1234;
    ASSERT_TRUE (fresh.loadPatchFile (file));
    EXPECT_EQ (fresh.getPatch(), original.getPatch());
    EXPECT_EQ (fresh.getModTable(), original.getModTable());
    EXPECT_EQ (normalised (fresh, "fx_reverb_mix"), 0.5f);
    EXPECT_EQ (normalised (fresh, "play_mode"), 1.0f);
    // Reads 1 because the program was saved with the enable flag set to true.
    EXPECT_EQ (normalised (fresh, "reconstruction"), 1.0f);
    EXPECT_EQ (encodeSpectralProgram (probe (fresh).programExchange.latestCopy()), encodeSpectralProgram (probe (original).programExchange.latestCopy()));
    EXPECT_EQ (fresh.getMidiNote(), 62);
    EXPECT_FALSE (fresh.isNoteManual());
    // The name is the file name with only its last extension removed.
    EXPECT_EQ (fresh.getPatchName(), juce::String ("drum.kit"));
    EXPECT_TRUE (fresh.isLockGroupOn (2) && probe (fresh).matchGate == 1234) << "locks and gate are left alone";
    file.deleteFile();
}

TEST (PatchFile, RefusedFilesLeaveTheProcessorUnchanged)
{
    juce::TemporaryFile temp (".sylvern");
    TessarinProcessor p;
    setNormalised (p, "filter_cutoff", 0.3f);
    p.setModSlot (1, { 1, 2, 0.5f, true });
    p.setSpectralProgram (makeProgram (3000), true);
    // The full host state, so any partial write by a refused load shows as a mismatch.
    const auto before = stateOf (p);

    // An empty text, a non-object, an object without "discrete", an empty score, a score the
    // decoder refuses, and arrays nested 50000 deep without closing.
    const juce::String texts[] = { "", "[]", R"({ "midi_note": 60 })", R"({ "discrete": {}, "spectral_score": "" })",
                                   R"({ "discrete": {}, "spectral_score": "-1." })", "{ \"discrete\": " + juce::String::repeatedString ("[", 50000) };
    for (const auto& text : texts)
    {
        ASSERT_TRUE (temp.getFile().replaceWithText (text));
        // Only the first 60 characters are printed so the nested case does not flood the output.
        EXPECT_FALSE (p.loadPatchFile (temp.getFile())) << text.substring (0, 60);
        EXPECT_EQ (stateOf (p), before) << text.substring (0, 60);
    }
    EXPECT_FALSE (p.loadPatchFile (temp.getFile().getSiblingFile ("no such file.sylvern")));
    EXPECT_EQ (stateOf (p), before);

    // A file with only "discrete" clears the matrix and the program but keeps the continuous values.
    const auto dotOnly = temp.getFile().getSiblingFile (".sylvern");
    ASSERT_TRUE (dotOnly.replaceWithText (R"({ "discrete": { "hard_sync": { "class": 1 } }, "spectral_enabled": true })"));
    ASSERT_TRUE (p.loadPatchFile (dotOnly));
    dotOnly.deleteFile();
    EXPECT_EQ (normalised (p, "filter_cutoff"), 0.3f);
    EXPECT_EQ (normalised (p, "hard_sync"), 1.0f);
    EXPECT_EQ (p.getModTable(), qmx::ModTable {});
    EXPECT_FALSE (probe (p).programPresent.load());
    // The enable flag alone does not switch reconstruction on when the file carries no score.
    EXPECT_EQ (normalised (p, "reconstruction"), 0.0f);
    EXPECT_EQ (p.getPatchName(), juce::String (".sylvern")) << "a name whose only dot starts it is kept whole";
}
