/*
 * Drives a Trace component over a real processor through a PanelHost, feeding it mouse events
 * built by hand and reading its private state through TraceTestAccess. The fixture builds the
 * processor, then the host that records every hint, then the trace and its accessor; each uses the
 * one before it, so the members must keep this order. Tests fill the sample picture directly
 * instead of analysing audio. They then check drags against parameter values, host gestures,
 * hints, the analysis state, the paint cache key and painted pixels. Only the last test runs the
 * processor's rebuild preview and waits for it.
 */
#include "ui/trace/Trace.h"
#include "processor/TessarinProcessor.h"
#include "TraceTestAccess.h"
#include "WaitLimits.h"

#include <gtest/gtest.h>

#include <memory>

using sv::ui::Trace;
using sv::ui::TraceTestAccess;

namespace
{
// Counts the host gestures of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Tallies of gesture starts and ends; a finished drag leaves them equal.
    int begun = 0, ended = 0;
    void parameterValueChanged (int, float) override {}
    // Picks the counter by the starting flag, so one listener counts both ends of a gesture.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
};

struct TraceFixture : ::testing::Test
{
    TessarinProcessor processor;
    juce::StringArray hints;
    // Every hint the trace posts is appended here, so tests can check their order and count,
    // including the empty hint on exit.
    sv::ui::PanelHost host { processor, [this] (const juce::String& s) { hints.add (s); } };
    // Held by pointer so a test can destroy the trace mid-drag with reset() and check what its
    // destructor does.
    std::unique_ptr<Trace> trace = std::make_unique<Trace> (&host);
    TraceTestAccess access { *trace };

    // The paint tests draw into 922 by 361 images, matching these bounds.
    void SetUp() override { trace->setBounds (0, 0, 922, 361); }

    // Dereferences without a check, so id must name a parameter the processor has.
    juce::RangedAudioParameter& param (const char* id) { return *processor.findParameter (id); }
    // Converts the parameter's normalised value to its own units through the matching row of
    // qmx::continuousParams; an id with no row gives 0.
    float hz (const char* id)
    {
        for (const auto& info : qmx::continuousParams)
            if (juce::String (info.id) == id)
                return info.toValue (param (id).getValue());
        return 0.0f;
    }
    // Fills every cell of the sample picture with one level, which is enough for the handles to
    // respond; with an empty picture the display browses instead, as
    // EmptyDisplayBrowsesInsteadOfDragging shows.
    void showSample (float level = 0.3f) { access.sampleGrid().assign ((size_t) qmx::melPictureSize, level); }

    // Builds an event at `at` for a press that began at downAt, with one click, no modifier keys,
    // and marked as dragged whenever the two points differ.
    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> downAt)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 trace.get(), trace.get(), now, downAt, now, 1, at != downAt);
    }
    // One full gesture: press, a single move, release, all reporting the same press point.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        trace->mouseDown (event (from, from));
        trace->mouseDrag (event (to, from));
        trace->mouseUp (event (to, from));
    }
    // Screen height of the current resting cutoff, where the cutoff handle line sits.
    float cutoffY() { return Trace::hzToY (hz ("filter_cutoff"), Trace::field); }

    // The picture of a sample with energy in its upper 38 bands only, over every frame, without the
    // filter drawing.
    juce::Image paintUpperBandsOnly()
    {
        showSample (0.0f);
        // Band b fills cells b*192 to b*192+191, so starting at 90*192 lights bands 90 to 127 over
        // all 192 frames.
        for (size_t k = 90 * 192; k < access.sampleGrid().size(); ++k)
            access.sampleGrid()[k] = 1.0f;
        // Turned on only after the picture is set; spectral mode also disables the component, as
        // CacheFollowsItsInputs checks.
        trace->setSpectral (true);

        // Cleared so pixels the trace leaves untouched read as alpha 0.
        juce::Image image (juce::Image::ARGB, 922, 361, true);
        {
            // Scoped so the Graphics context is released before the image is returned.
            juce::Graphics g (image);
            trace->paint (g);
        }
        return image;
    }
};
} // namespace

TEST_F (TraceFixture, CutoffDragFollowsTheAxisAndClampsAtItsEnds)
{
    // The handles respond only while a sample picture is present.
    showSample();
    const auto& f = Trace::field;
    const struct { float y; float hz; } rows[] = {
        { f.getY() - 40.0f, 20000.0f },    // above the top edge
        { f.getBottom() + 40.0f, 30.0f },  // below the bottom edge
        { Trace::hzToY (1000.0f, f), 1000.0f },
    };
    for (auto r : rows)
    {
        // Each drag starts on the line at its current height, so each row starts from where the
        // previous drag left the cutoff.
        drag ({ 400.0f, cutoffY() }, { 400.0f, r.y });
        // The tolerance is relative: 0.2 % of the expected frequency.
        EXPECT_NEAR (hz ("filter_cutoff"), r.hz, r.hz * 2e-3f) << r.y;
    }
}

TEST_F (TraceFixture, CrestDragSetsTheDepth)
{
    showSample();
    param ("feg_depth").setValueNotifyingHost (0.0f);
    const auto crest = access.crest();
    trace->mouseDown (event (crest, crest));
    // Dragging up 130 px gives 0.5 and 260 px gives 1, so from a depth of 0 the depth rises by
    // 1/260 per pixel above the press point.
    trace->mouseDrag (event (crest.translated (0.0f, -130.0f), crest));
    EXPECT_NEAR (param ("feg_depth").getValue(), 0.5f, 1e-6f);
    trace->mouseDrag (event (crest.translated (0.0f, -260.0f), crest));
    EXPECT_NEAR (param ("feg_depth").getValue(), 1.0f, 1e-6f);
    trace->mouseDrag (event (crest.translated (0.0f, -400.0f), crest));
    EXPECT_NEAR (param ("feg_depth").getValue(), 1.0f, 1e-6f);
    // Values come from the total offset from the press, not from the previous drag, so 300 px down
    // lands on the lower clamp.
    trace->mouseDrag (event (crest.translated (0.0f, 300.0f), crest));
    EXPECT_NEAR (param ("feg_depth").getValue(), 0.0f, 1e-6f);
    trace->mouseUp (event (crest, crest));
}

TEST_F (TraceFixture, OneHostGesturePerDragAndTheDestructorEndsAnOpenOne)
{
    showSample();
    GestureCounter cutoff;
    param ("filter_cutoff").addListener (&cutoff);

    const juce::Point<float> onLine (400.0f, cutoffY());
    trace->mouseDown (event (onLine, onLine));
    // Several moves within one press must share one begin and end pair.
    for (float dy : { -10.0f, -20.0f, -30.0f })
        trace->mouseDrag (event (onLine.translated (0.0f, dy), onLine));
    trace->mouseUp (event (onLine, onLine));
    EXPECT_EQ (cutoff.begun, 1);
    EXPECT_EQ (cutoff.ended, 1);

    // A press that misses both handles opens nothing.
    trace->mouseDown (event ({ 400.0f, cutoffY() + 60.0f }, { 400.0f, cutoffY() + 60.0f }));
    // A press away from both handles followed by a release must leave the begun count at 1.
    trace->mouseUp (event ({ 400.0f, cutoffY() + 60.0f }, { 400.0f, cutoffY() + 60.0f }));
    EXPECT_EQ (cutoff.begun, 1);

    const juce::Point<float> again (400.0f, cutoffY());
    // A second press on the line opens a gesture that is never released.
    trace->mouseDown (event (again, again));
    EXPECT_TRUE (access.dragging());
    // Destroying the trace while it drags must end the open gesture, bringing ended up to 2.
    trace.reset();
    EXPECT_EQ (cutoff.begun, 2);
    EXPECT_EQ (cutoff.ended, 2);
    // The counter is a local that dies before the processor, so it is detached here.
    param ("filter_cutoff").removeListener (&cutoff);
}

TEST_F (TraceFixture, EmptyDisplayBrowsesInsteadOfDragging)
{
    int browsed = 0;
    trace->onBrowse = [&browsed] { ++browsed; };
    GestureCounter cutoff;
    param ("filter_cutoff").addListener (&cutoff);

    const juce::Point<float> onLine (400.0f, cutoffY());
    // Without a sample picture partAt finds no handle, even on the cutoff line.
    EXPECT_EQ (trace->partAt (onLine), 0);
    trace->mouseDown (event (onLine, onLine));
    // Both presses browse, the one on the line as well as this one outside the drop box.
    trace->mouseDown (event ({ 2.0f, 2.0f }, { 2.0f, 2.0f })); // far outside the drop box
    EXPECT_EQ (browsed, 2);
    // Neither press began a host gesture.
    EXPECT_EQ (cutoff.begun, 0);

    showSample();
    // Once a picture exists the same point finds the cutoff line, part 1.
    EXPECT_EQ (trace->partAt (onLine), 1);
    param ("filter_cutoff").removeListener (&cutoff);
}

TEST_F (TraceFixture, HoverHintsNameTheHandle)
{
    showSample();
    const juce::Point<float> onLine (400.0f, cutoffY()), away (400.0f, cutoffY() + 60.0f);
    trace->mouseMove (event (onLine, onLine));
    // A move that stays on the same part adds no hint; only a change of part posts one.
    trace->mouseMove (event (onLine.translated (3.0f, 0.0f), onLine)); // same part: no new hint
    trace->mouseMove (event (away, away));
    // Leaving the component posts an empty hint, the third entry.
    trace->mouseExit (event (away, away));
    ASSERT_EQ (hints.size(), 3);
    EXPECT_TRUE (hints[0].startsWith ("CUTOFF - drag the resting line"));
    // Moving onto empty space posts the trace's own general hint text.
    EXPECT_EQ (hints[1], trace->hint);
    EXPECT_EQ (hints[2], juce::String());
}

TEST_F (TraceFixture, AnalysisStateChanges)
{
    showSample();
    // {stage, progress, changed, contours shown after}
    const struct { int stage; float progress; bool changed; bool shown; } steps[] = {
        { 0, 0.0f, false, false },
        { 1, 0.0f, true, false },      // becomes busy
        { 3, 0.004f, false, false },   // a step of 0.004 is no change
        { 3, 0.0041f, true, false },
        { 3, 0.0070f, false, false },
        { 4, 1.0f, true, true },       // done with a sample picture: contours
        { 4, 1.0f, false, true },
        { 5, 0.0f, true, false },
    };
    // Progress is compared with the last value taken: 0 to 0.0041 counts, then 0.0041 to 0.0070 is
    // a step of 0.0029 and does not.
    for (auto s : steps)
    {
        // The key is set before each step, so a cleared key shows that the step changed the state.
        access.cacheKey() = 12345;
        EXPECT_EQ (access.takeAnalysisState (s.stage, s.progress), s.changed) << s.stage << " " << s.progress;
        EXPECT_EQ (access.contoursShown(), s.shown) << s.stage;
        EXPECT_EQ (access.cacheKey() == 0, s.changed) << s.stage;
    }

    // Done without a sample picture draws no contours.
    access.sampleGrid().clear();
    access.takeAnalysisState (4, 1.0f);
    EXPECT_FALSE (access.contoursShown());
}

TEST_F (TraceFixture, BandDifferenceNeedsBothPicturesAndAFinishedAnalysis)
{
    showSample (0.2f);
    // Both pictures start level at 0.2; below, bands 0 to 41 of the rebuild are raised to 0.3 and
    // bands 85 to 127 to 0.9.
    access.rebuildGrid().assign ((size_t) qmx::melPictureSize, 0.2f);
    for (size_t k = 0; k < 42 * 192; ++k)
        access.rebuildGrid()[k] = 0.3f; // low bands 0.1 louder
    for (size_t k = 85 * 192; k < access.rebuildGrid().size(); ++k)
        access.rebuildGrid()[k] = 0.9f; // high bands far off: clamped to 1

    // Both pictures exist but the contours are not shown yet, so there is no difference.
    EXPECT_FALSE (trace->bandDifference().valid);
    access.contoursShown() = true;
    // A 0.1 level step in the low bands reads as 0.4, while the 0.7 step in the high bands is
    // capped at 1.
    const auto d = trace->bandDifference();
    EXPECT_TRUE (d.valid);
    EXPECT_NEAR (d.low, 0.4f, 1e-4f);
    EXPECT_NEAR (d.mid, 0.0f, 1e-6f);
    EXPECT_EQ (d.high, 1.0f);

    // Emptying the rebuild picture alone makes the result invalid again.
    access.rebuildGrid().clear();
    EXPECT_FALSE (trace->bandDifference().valid);
}

TEST_F (TraceFixture, CacheFollowsItsInputs)
{
    juce::Image image (juce::Image::ARGB, 922, 361, true);
    const auto render = [&] {
        juce::Graphics g (image);
        trace->paint (g);
        return access.cacheKey();
    };

    // Even the empty display paints with a nonzero key; other tests read 0 as a cleared cache.
    const int64_t empty = render();
    EXPECT_NE (empty, 0);
    // Unchanged inputs repaint with the same key.
    EXPECT_EQ (render(), empty);

    // The drop highlight shows at once: it is part of the key.
    trace->setDropHighlight (true);
    const int64_t highlighted = render();
    EXPECT_NE (highlighted, empty);
    // A point inside the drop box, where the highlight leaves visible pixels.
    const juce::Point<int> insideBox (300, 200);
    EXPECT_GT (image.getPixelAt (insideBox.x, insideBox.y).getAlpha(), 0);

    // Parameter moves smaller than 1e-5 keep the picture; larger ones redraw it.
    showSample();
    access.sampleGeneration() = 3;
    const int64_t withSample = render();
    // A 5e-6 step stays under the threshold; the 1e-3 step below is a hundred times over it.
    param ("feg_s").setValueNotifyingHost (param ("feg_s").getValue() + 5e-6f);
    EXPECT_EQ (render(), withSample);
    param ("feg_s").setValueNotifyingHost (param ("feg_s").getValue() + 1e-3f);
    EXPECT_NE (render(), withSample);

    // Switching to spectral mode clears the key and disables the component at once, without a
    // repaint.
    trace->setSpectral (true);
    EXPECT_EQ (access.cacheKey(), 0);
    EXPECT_FALSE (trace->isEnabled());
}

TEST_F (TraceFixture, FieldShowsTheSampleWhereItHasEnergy)
{
    const juce::Image image = paintUpperBandsOnly();
    const auto& f = Trace::field;
    // One sample near the top edge, inside the lit upper bands, and one near the bottom, inside
    // the empty lower ones.
    const juce::Colour loud = image.getPixelAt ((int) f.getX() + 100, (int) f.getY() + 40);
    const juce::Colour quiet = image.getPixelAt ((int) f.getX() + 100, (int) f.getBottom() - 40);
    EXPECT_EQ (loud.getARGB(), 0xffffb6ceu); // the light end of the sample's colours
    EXPECT_EQ (quiet.getAlpha(), 0);         // the glass behind shows through
    // The profile column fills from its left edge where the sample has energy.
    EXPECT_GT (image.getPixelAt ((int) Trace::profiles.getX() + 30, (int) f.getY() + 40).getAlpha(), 0);
}

TEST_F (TraceFixture, NoteOffMarkerSitsWhereTheSpecimenHasIt)
{
    // Across the quiet lower field the marker line is the first thing drawn over the glass.
    const juce::Image image = paintUpperBandsOnly();
    const auto& f = Trace::field;
    // 40 px above the bottom the sample is transparent, so the first opaque pixel found scanning
    // right is the marker.
    const int row = (int) f.getBottom() - 40;
    int marker = -1;
    // The scan stops at the first hit; marker stays -1 if nothing is found, which fails the check.
    for (int x = (int) f.getX(); x < (int) f.getRight() && marker < 0; ++x)
        if (image.getPixelAt (x, row).getAlpha() > 0)
            marker = x;
    // The marker's x is the field's left edge plus noteOffShare of its width, rounded to the
    // nearest pixel.
    EXPECT_EQ (marker, juce::roundToInt (f.getX() + f.getWidth() * sv::ui::noteOffShare));
}

TEST_F (TraceFixture, PollCopiesPicturesOnlyWhenTheirGenerationMoves)
{
    // Stale pictures from before: the first poll always copies, and an engine without a sample
    // empties the sample picture, while a preview that has finished no render copies nothing.
    showSample();
    // A three-cell rebuild picture that the poll must keep, since the preview has published no
    // render yet.
    access.rebuildGrid().assign (3, 0.5f);
    // The first poll reports a change and empties the sample picture, as the processor holds no
    // sample; the rebuild picture is left as it was.
    EXPECT_TRUE (trace->pollProcessor());
    EXPECT_TRUE (access.sampleGrid().empty());
    EXPECT_EQ (access.sampleGeneration(), 0);
    EXPECT_EQ (access.rebuildGeneration(), 0);
    EXPECT_EQ (access.rebuildGrid(), sv::ui::Grid (3, 0.5f));
    // With nothing new, a second poll reports no change.
    EXPECT_FALSE (trace->pollProcessor());

    // A finished render moves the preview's generation: its picture is copied once.
    processor.getRebuildPreview().request (qmx::Patch(), 60, nullptr);
    // Waits, within the shared limits, for the preview's mel generation to leave 0, which marks a
    // published render.
    ASSERT_TRUE (testsupport::waitUntil ([&] { return processor.getRebuildPreview().melGeneration.load() > 0; }))
        << "the preview published no render";
    EXPECT_TRUE (trace->pollProcessor());
    // The copied picture has the full mel size and replaces the three-cell one.
    EXPECT_EQ (access.rebuildGrid().size(), (size_t) qmx::melPictureSize);
    EXPECT_EQ (access.rebuildGeneration(), processor.getRebuildPreview().melGeneration.load());
    // Polling again at the same generation copies nothing.
    EXPECT_FALSE (trace->pollProcessor());
    // The processor holds no sample and no analysis has finished, so there is no band difference.
    EXPECT_FALSE (trace->bandDifference().valid); // no sample, no finished analysis
}
