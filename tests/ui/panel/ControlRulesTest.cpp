/*
 * Checks the small rules behind the panel's drawing and input: note names, envelope parameter ids,
 * the action for a match-key request, the mapping and text of modulation amounts, waveform peak
 * bins, the loss meter, delay tap placement, the section lamp, the progress fill and the specimen
 * caption. Each rule is a free function, tested with tables of inputs and expected outputs.
 */
#include "ui/panel/Control.h"
#include "ui/panel/ControlRules.h"
#include "ui/trace/TracePictures.h"
#include "ui/interaction/MidiNotes.h"
#include "engine/patch/Patch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::ui;

TEST (ControlRules, NoteNames)
{
    // The octave is note / 12 - 1, with sharps for the black keys: 61 is C#4, and 127 = 10 × 12 +
    // 7 is G9.
    const struct { int note; const char* name; } cases[] {
        { 0, "C-1" }, { 12, "C0" }, { 60, "C4" }, { 61, "C#4" }, { 69, "A4" }, { 83, "B5" }, { 127, "G9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (noteName (c.note), c.name) << c.note;
}

TEST (ControlRules, EnvelopeParameterIds)
{
    const auto amp = envelopeParameterIds (false), filter = envelopeParameterIds (true);
    EXPECT_EQ (juce::StringArray (amp.data(), 4).joinIntoString (","), "amp_a,amp_d,amp_s,amp_r");
    EXPECT_EQ (juce::StringArray (filter.data(), 4).joinIntoString (","), "feg_a,feg_d,feg_s,feg_r");
}

TEST (ControlRules, MatchKeyDecision)
{
    const auto dir = juce::File::createTempFile ("match-key");
    ASSERT_TRUE (dir.createDirectory());
    const auto existing = dir.getChildFile ("note.wav");
    ASSERT_TRUE (existing.replaceWithText ("x"));
    const auto deleted = dir.getChildFile ("gone.wav");

    // A held source always matches again; otherwise only a path to an existing file is matched,
    // and empty, deleted or directory paths fall back to choose.
    const struct { bool sourceHeld; juce::String path; MatchKeyAction expected; } cases[] {
        { true, {}, MatchKeyAction::matchAgain },
        { true, deleted.getFullPathName(), MatchKeyAction::matchAgain },
        { false, {}, MatchKeyAction::choose },
        { false, deleted.getFullPathName(), MatchKeyAction::choose },
        { false, dir.getFullPathName(), MatchKeyAction::choose },
        { false, existing.getFullPathName(), MatchKeyAction::matchPath },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decideMatchKey (c.sourceHeld, c.path), c.expected) << c.path;
    dir.deleteRecursively();
}

TEST (ControlRules, ModulationAmounts)
{
    // The amount is 2n - 1 clamped to [-1, 1]: 0.675 gives 0.35, inputs outside the range clamp,
    // and NaN lands on -1.
    const struct { float normalised, amount; } amounts[] {
        { 0.0f, -1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f }, { 0.675f, 0.35f }, { -3.0f, -1.0f }, { 7.0f, 1.0f }, { NAN, -1.0f },
    };
    for (const auto& c : amounts)
        EXPECT_NEAR (modAmountFromNormalised (c.normalised), c.amount, 1e-6) << c.normalised;
    // This is exact equality, not near: the centre of the range must give an amount of exactly
    // zero.
    EXPECT_EQ (modAmountFromNormalised (0.5f), 0.0f);

    // The text rounds to a whole percent, so 0.004, which is 0.4 %, reads 0 %.
    const struct { float amount; const char* text; } texts[] { { -1.0f, "-100 %" }, { 0.35f, "35 %" }, { 0.004f, "0 %" } };
    for (const auto& c : texts)
        EXPECT_EQ (modAmountText (c.amount), c.text);

    // Only destinations 0 to 29 have labels; -1 and 30 show a dash.
    EXPECT_EQ (modDestinationText (-1), "-");
    EXPECT_EQ (modDestinationText (30), "-");
    EXPECT_EQ (modDestinationText (29), juce::String (qmx::continuousParams[29].label));
    EXPECT_EQ (modDestinationText (0), juce::String (qmx::continuousParams[0].label));
}

TEST (ControlRules, WaveformPeakBinning)
{
    EXPECT_EQ (waveformPeaks ({}), std::vector<float> (280, 0.0f));

    // Fewer samples than bins: every bin still reads at least one sample.
    std::vector<float> few { 0.1f, -0.9f, 0.4f };
    // Peaks are absolute values; with three samples, bin 100 falls on the second sample and reads
    // 0.9.
    const auto fewPeaks = waveformPeaks (few);
    ASSERT_EQ (fewPeaks.size(), 280u);
    EXPECT_FLOAT_EQ (fewPeaks.front(), 0.1f);
    EXPECT_FLOAT_EQ (fewPeaks[100], 0.9f);
    EXPECT_FLOAT_EQ (fewPeaks.back(), 0.4f);

    // The analysis window: 99840 samples, one spike per bin at its last sample.
    std::vector<float> window (99840, 0.0f);
    // 99840 / 280 is not a whole number, so the spike for bin i goes at floor((i + 1) × 99840 /
    // 280) - 1, for example 355 for bin 0 and 712 for bin 1; each bin must catch its own spike and
    // none of the next.
    for (int i = 0; i < 280; ++i)
        window[(size_t) ((long long) (i + 1) * 99840 / 280 - 1)] = -(float) i / 280.0f;
    const auto peaks = waveformPeaks (window);
    for (int i = 0; i < 280; ++i)
        ASSERT_FLOAT_EQ (peaks[(size_t) i], (float) i / 280.0f) << i;
}

TEST (ControlRules, LossMeterFill)
{
    // Zero and negative loss give an empty meter and 20 or more a full one; in between the fill is
    // (loss / 20)^(5/12), so 1.25 gives 0.0625^(5/12).
    EXPECT_EQ (lossMeterFraction (0.0f), 0.0f);
    EXPECT_EQ (lossMeterFraction (-2.0f), 0.0f);
    EXPECT_FLOAT_EQ (lossMeterFraction (20.0f), 1.0f);
    EXPECT_FLOAT_EQ (lossMeterFraction (250.0f), 1.0f);
    EXPECT_NEAR (lossMeterFraction (1.25f), std::pow (0.0625f, 5.0f / 12.0f), 1e-6);
    // A refinement that lowered the loss fills less than the net's start.
    EXPECT_LT (lossMeterFraction (1.25f), lossMeterFraction (3.1f));
}

TEST (ControlRules, DelayTapsStopAtLevelEdgeOrCount)
{
    const struct { float time, feedback; size_t taps; } cases[] {
        { 0.5f, 0.05f, 1 },  // the level falls to 0.05 after the first tap
        { 0.5f, 0.0f, 1 },
        { 0.0f, 0.99f, 12 }, // close taps, slow decay: the cap
        { 1.0f, 0.99f, 4 },  // wide taps: the frame's right edge
        { 0.2f, 0.5f, 5 },   // 1, 0.5, 0.25, 0.125, 0.0625
    };
    for (const auto& c : cases)
    {
        // The frame starts at 56 with width 456, so taps must stay left of 509, and the first tap
        // sits at 60 at full level; each level is the previous one times feedback, a level of
        // 0.0625 is still drawn but 0.05 is not, and twelve taps is the cap.
        const auto taps = delayTaps (56.0f, 456.0f, c.time, c.feedback);
        EXPECT_EQ (taps.size(), c.taps) << c.time << " " << c.feedback;
        ASSERT_FALSE (taps.empty());
        EXPECT_FLOAT_EQ (taps.front().x, 60.0f);
        EXPECT_FLOAT_EQ (taps.front().level, 1.0f);
        for (const auto& t : taps)
            EXPECT_LT (t.x, 56.0f + 456.0f - 3.0f);
    }
}

TEST (ControlRules, SectionLampFromTheWeakestConfidence)
{
    // Only confidences at indices 7, 1 and 8 are read; a weakest value of 0.6 still lights lamp 1,
    // 0.59 lights lamp 2, and all zeros give lamp 0.
    const int oscB[] { 7, 1, 8 };
    const struct { std::array<float, 9> confidence; int lamp; } cases[] {
        { {}, 0 },
        { { 0, 0.9f, 0, 0, 0, 0, 0, 0.6f, 0.95f }, 1 },
        { { 0, 0.9f, 0, 0, 0, 0, 0, 0.59f, 0.95f }, 2 },
        { { 0, 0.9f, 0, 0, 0, 0, 0, 0.0f, 0.3f }, 2 }, // a zero is skipped until a confidence is seen
        { { 0, 0.0f, 0, 0, 0, 0, 0, 0.0f, 0.0f }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sectionLamp (c.confidence.data(), oscB, 3), c.lamp);
}

TEST (ControlRules, ProgressFillOnlyWhileAJobRuns)
{
    // Stages 0 and 4 draw nothing; the others fill progress, clamped to [0, 1], times 216 of the
    // 254 px, so 0.05 gives 10.8 and 1.5 clamps to 216.
    const struct { int stage; float progress, width; } cases[] {
        { 0, 0.5f, 0.0f }, { 1, 0.0f, 0.0f }, { 1, 0.05f, 10.8f }, { 2, 0.5f, 108.0f }, { 3, 1.5f, 216.0f }, { 4, 1.0f, 0.0f }, { 5, 0.3f, 64.8f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (progressFillWidth (c.stage, c.progress, 254.0f), c.width, 1e-4) << c.stage << " " << c.progress;
}

// noteOffShare is the note-off's fraction of the window, so the share times the window length in
// seconds must come to exactly one second.
TEST (ControlRules, SpecimenNoteOffAgreesWithTheTrace)
{
    // The specimen and the trace mark one note-off (the trace's test finds its marker there): one
    // second into the 2.26 s window, where renders release the note.
    EXPECT_FLOAT_EQ (noteOffShare * (float) (qmx::sourceWindowSamples / qmx::analysisRate), 1.0f);
    EXPECT_EQ (specimenCaption(), "ANALYSED  2.26 s");
}
