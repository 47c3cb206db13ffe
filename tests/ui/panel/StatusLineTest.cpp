/*
 * Checks that composeStatusText picks one status-line text from an AnalysisStatus and a spectral
 * flag, by a fixed order of rules. Each table row is built so that the rule named by its leading
 * number wins over the flags that lower rules would use; the stage numbers are cast straight into
 * the stage type. Engine text comes first and is shown in capitals. A running stage with no text
 * gives an empty line, and the idle text is the last resort.
 */
#include "ui/panel/StatusLine.h"

#include <gtest/gtest.h>

using namespace sv::ui;

namespace
{
// Casts the raw number straight into the stage type. The numbers used here are 0, 1, 3, 4 and 5.
AnalysisStatus at (int stage)
{
    AnalysisStatus s;
    s.stage = static_cast<decltype (s.stage)> (stage);
    return s;
}

// Builds a string from UTF-8 bytes, so the separators in the expected texts compare exactly.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace

TEST (StatusLine, RulesAndTheirPrecedence)
{
    const juce::String dressed = utf8 ("DRESSED FROM THE SAMPLE: ROOM 1.3 s \xc2\xb7 REPEATS \xc2\xb7 WIDTH  \xe2\x80\x94  the match rebuilds the DRY sound; this is what it could not explain.");
    const juce::String result = utf8 ("NET + REFINE  \xc2\xb7  900 EVALUATIONS  \xc2\xb7  12.4 s  \xe2\x80\x94  LOSS 3.10 \xe2\x80\xba 1.25");
    const juce::String polyphonicText ("MORE THAN ONE NOTE IN THIS SAMPLE - the engine rebuilds a single voice. Trim it to one note and sylvern.");

    auto matching = at (3);
    matching.text = "matching sound";
    matching.polyphonic = true;

    auto failed = at (5);
    failed.text = "FILE IS SILENT";

    // Polyphonic and room are both set, so rule 3 must win over the dressing findings.
    auto polyDone = at (4);
    polyDone.polyphonic = polyDone.room = true;

    auto trimmed = at (4);
    trimmed.trimmed = trimmed.sustained = true;

    auto sustained = at (0);
    sustained.sustained = true;

    auto room = at (4);
    room.room = room.delay = room.width = true;
    // rt60 1.26 is shown as "1.3 s"; seconds 12.37 appear as "12.4 s", and loss 3.1 as "3.10".
    room.rt60 = 1.26f;

    auto done = at (4);
    done.usedModel = true;
    done.evaluations = 900;
    done.seconds = 12.37;
    done.initialLoss = 3.1f;
    done.loss = 1.25f;

    // Only usedModel differs, so the result line swaps NET + REFINE for REFINE ONLY and keeps the
    // rest.
    auto refineOnly = done;
    refineOnly.usedModel = false;

    auto reading = at (1);

    const struct { const char* what; AnalysisStatus status; bool spectral; juce::String text; } cases[] {
        { "1 engine text wins over spectral and flags", matching, true, "MATCHING SOUND" },
        { "1 a failure", failed, false, "FILE IS SILENT" },
        { "2 spectral", done, true, spectralStatusText },
        { "3 polyphonic beats the dressing", polyDone, false, polyphonicText },
        { "4 trimmed beats sustained", trimmed, false, "REVERB TAIL FOUND AND FADED OUT - the match rebuilds the DRY sound. Add the room back on the FX page." },
        { "5 sustained, any stage", sustained, false, "HELD MATERIAL - a loop, a pad, a long note. The match reads it as one sustained note, not as a decay." },
        { "6 dressing findings", room, false, dressed },
        { "7 result", done, false, result },
        { "7 without the network", refineOnly, false, result.replace ("NET + REFINE", "REFINE ONLY") },
        { "8 a running stage without text", reading, false, "" },
        { "9 idle", at (0), false, idleStatusText },
    };
    for (const auto& c : cases)
        EXPECT_EQ (composeStatusText (c.status, c.spectral), c.text) << c.what;
}
