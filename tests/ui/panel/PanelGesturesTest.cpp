/*
 * Drives the panel's mouse, wheel, double-click and typed-value handlers directly with built
 * events, then checks what reaches the processor: parameter values, held keyboard notes, and the
 * change gestures the host sees. The fixture owns a TessarinProcessor, a Panel bound to it, and a
 * PanelProbe that reads and edits the panel's controls, held key, dragged handle and value editor;
 * GestureCount and HostRecorder listen on the processor. Positions come from the probe's control
 * bounds or the panel's envelope handles, so the tests follow the layout. A second pointer checks
 * that no note or gesture is left hanging.
 */
#include "ui/panel/Panel.h"
#include "ui/layout/Rects.h"
#include "SpectralFixture.h"
#include "SecondPointer.h"
#include "TraceTestAccess.h"
#include "PanelProbe.h"
#include "../processor/HostRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include "../processor/ProcessorProbe.h"

using namespace sv::ui;

namespace
{
// Counts the change gestures the panel opens and closes on the processor's parameters.
struct GestureCount : juce::AudioProcessorListener
{
    // Only gesture begin and end are counted; the value and change callbacks are empty overrides
    // the listener interface requires, and a test resets both counts with gestures = {}.
    int begun = 0, ended = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
};

class PanelGestures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The panel needs a size before its controls get bounds, and the listener goes on before
        // any test gesture, so the counts start at zero.
        panel.setBounds (0, 0, 1597, 1103);
        processor.addListener (&gestures);
    }
    void TearDown() override { processor.removeListener (&gestures); }

    // Returns the first knob bound to the id, or -1; the kind check skips value boxes and other
    // controls that share the same parameter id.
    int controlFor (const juce::String& id) const
    {
        for (int i = 0; i < (int) inside.controls.size(); ++i)
            if (inside.controls[(size_t) i].paramId == id && inside.controls[(size_t) i].kind == Control::Knob)
                return i;
        return -1;
    }
    // Finds an envelope by its index; the tests treat 0 as the amp envelope and 1 as the filter
    // envelope.
    int envelopeControl (int index) const
    {
        for (int i = 0; i < (int) inside.controls.size(); ++i)
            if (inside.controls[(size_t) i].kind == Control::Envelope && inside.controls[(size_t) i].index == index)
                return i;
        return -1;
    }
    juce::Point<float> centreOf (int control) const { return inside.controls[(size_t) control].bounds.getCentre(); }

    // The panel is both the event component and the originating component, so positions are in
    // panel coordinates; downAt is the press point, which is why drag and release pass from as
    // downAt and to as the position.
    juce::MouseEvent event (juce::MouseInputSource source, juce::Point<float> at, juce::Point<float> downAt,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        return juce::MouseEvent (source, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, juce::Time::getCurrentTime(),
                                 downAt, juce::Time::getCurrentTime(), clicks, false);
    }
    juce::MouseInputSource mouse() const { return juce::Desktop::getInstance().getMainMouseSource(); }

    // press, drag and release call the panel's handlers directly, so no real pointer or window is
    // needed.
    void press (juce::MouseInputSource s, juce::Point<float> at) { panel.mouseDown (event (s, at, at)); }
    void drag (juce::MouseInputSource s, juce::Point<float> from, juce::Point<float> to) { panel.mouseDrag (event (s, to, from)); }
    void release (juce::MouseInputSource s, juce::Point<float> from, juce::Point<float> to) { panel.mouseUp (event (s, to, from)); }

    float value (const juce::String& id) const { return processor.findParameter (id)->getValue(); }

    // Takes a snapshot of every parameter's normalised value in the processor's order; comparing
    // it whole shows that an ignored event changed nothing.
    std::vector<float> allValues() const
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    }

    // The 0xffff mask covers all sixteen MIDI channels for each of the 128 notes.
    bool anyNoteHeld() const
    {
        for (int n = 0; n < 128; ++n)
            if (processor.getKeyboardState().isNoteOnForChannels (0xffff, n))
                return true;
        return false;
    }

    void playSpectral()
    {
        sv::ui::testing::playSmallestProgram (processor);
        ASSERT_TRUE (panel.isSpectralActive());
    }

    // Declaration order matters: members are built in this order, the panel is built from the
    // processor, and the probe from the panel.
    TessarinProcessor processor;
    Panel panel { processor };
    PanelProbe inside { panel };
    GestureCount gestures;
};
} // namespace

TEST_F (PanelGestures, KnobDragFollowsThePointerAndClosesItsGesture)
{
    // From 0.5, 65 px up adds 0.25, so 260 px span the whole range. The value follows the offset
    // from the press point, so after clamping at -400 the pointer back at -130 gives 0.5 + 0.5 = 1
    // with no slack, and 26 px down gives 0.4.
    const int knob = controlFor ("filter_cutoff");
    ASSERT_GE (knob, 0);
    const auto at = centreOf (knob);
    processor.findParameter ("filter_cutoff")->setValueNotifyingHost (0.5f);
    press (mouse(), at);
    drag (mouse(), at, at.translated (0, -65)); // a quarter of the range up
    EXPECT_NEAR (value ("filter_cutoff"), 0.75f, 0.01f);
    drag (mouse(), at, at.translated (0, -400)); // clamps ...
    EXPECT_FLOAT_EQ (value ("filter_cutoff"), 1.0f);
    drag (mouse(), at, at.translated (0, -130)); // ... and follows the pointer straight back
    EXPECT_NEAR (value ("filter_cutoff"), 1.0f, 0.01f);
    drag (mouse(), at, at.translated (0, 26));
    EXPECT_NEAR (value ("filter_cutoff"), 0.4f, 0.01f);
    release (mouse(), at, at.translated (0, 26));
    // The four drags and the release form one gesture.
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
}

TEST_F (PanelGestures, SecondPointerNeverStrandsANoteOrAGesture)
{
    const auto pen = sv::ui::testing::secondPointer();
    ASSERT_FALSE (pen == mouse());
    const int knob = controlFor ("filter_cutoff"), otherKnob = controlFor ("filter_reso");
    const int envelope = envelopeControl (0);
    ASSERT_GE (knob, 0);
    ASSERT_GE (otherKnob, 0);
    ASSERT_GE (envelope, 0);
    const auto keyC3 = layout::rect (layout::keyboardKeys[21]).getCentre().translated (0, 30);
    const auto keyE3 = layout::rect (layout::keyboardKeys[23]).getCentre().translated (0, 30);
    // This is handle 1 of the amp envelope, the one the third mouse gesture drags.
    const auto handle = panel.envelopeHandles (inside.controls[(size_t) envelope])[1];

    const struct { const char* name; juce::Point<float> from, to; } gesturesByMouse[] {
        { "knob drag", centreOf (knob), centreOf (knob).translated (0, -40) },
        { "keyboard glissando", keyC3, keyE3 },
        { "envelope drag", handle, handle.translated (10, -10) },
    };
    // Each second press lands on something the mouse gesture could hand over to: another knob, the
    // key the glide reached, or the key it started on.
    const juce::Point<float> secondPresses[] { centreOf (otherKnob), keyE3, keyC3 };
    for (const auto& g : gesturesByMouse)
    {
        for (const auto second : secondPresses)
        {
            SCOPED_TRACE (juce::String (g.name) + " with a press at " + second.toString());
            // The counts are reset for each pair, so begun and ended are compared within that pair
            // alone.
            gestures = {};
            press (mouse(), g.from);
            drag (mouse(), g.from, g.to);
            // The snapshot is taken after the mouse's drag, so any change seen below can only come
            // from the second pointer.
            const auto held = inside.heldKey;
            const auto values = allValues();
            press (pen, second); // ignored, as are its drag and release
            drag (pen, second, second.translated (0, -30));
            release (pen, second, second.translated (0, -30));
            EXPECT_EQ (inside.heldKey, held);
            EXPECT_EQ (allValues(), values);
            release (mouse(), g.from, g.to);
            // Once the mouse lets go, every probe field is idle and each opened gesture has
            // closed, whatever the second pointer did.
            EXPECT_FALSE (anyNoteHeld());
            EXPECT_EQ (inside.heldKey, -1);
            EXPECT_EQ (inside.pressedControl, -1);
            EXPECT_EQ (inside.draggedHandle, -1);
            EXPECT_FALSE (inside.gestureOpen);
            EXPECT_EQ (gestures.begun, gestures.ended);
        }
    }
}

TEST_F (PanelGestures, HostHearsWholeGesturesThatNeverNest)
{
    const int cutoffKnob = controlFor ("filter_cutoff");
    const int ampEnvelope = envelopeControl (0), filterEnvelope = envelopeControl (1);
    int attackBox = -1;
    for (int i = 0; i < (int) inside.controls.size(); ++i)
        if (inside.controls[(size_t) i].paramId == "feg_a" && inside.controls[(size_t) i].kind == Control::Value)
            attackBox = i;
    ASSERT_GE (cutoffKnob, 0);
    ASSERT_GE (attackBox, 0);
    ASSERT_GE (ampEnvelope, 0);
    ASSERT_GE (filterEnvelope, 0);
    const auto pen = sv::ui::testing::secondPointer();
    ASSERT_FALSE (pen == mouse());
    const auto knob = centreOf (cutoffKnob), up = knob.translated (0, -26);
    const auto box = inside.controls[(size_t) cutoffKnob].valueBounds.getCentre();
    const auto attack = centreOf (attackBox);

    // The pointer's events as the framework sends them for a double-click: the double-click after
    // the second release. Other event sources may send it while the second press still holds.
    const auto doubleClick = [&] (juce::Point<float> at, bool beforeTheRelease) {
        // The first press and release make one click, and the press with two clicks is the second
        // one; beforeTheRelease moves the double-click call inside that second press.
        press (mouse(), at);
        release (mouse(), at, at);
        panel.mouseDown (event (mouse(), at, at, juce::ModifierKeys::leftButtonModifier, 2));
        if (beforeTheRelease)
            panel.mouseDoubleClick (event (mouse(), at, at, juce::ModifierKeys::leftButtonModifier, 2));
        panel.mouseUp (event (mouse(), at, at, {}, 2));
        if (! beforeTheRelease)
            panel.mouseDoubleClick (event (mouse(), at, at, {}, 2));
    };
    // Sends a downward wheel turn of half a unit to whatever control is at that point.
    const auto wheel = [&] (juce::Point<float> at) {
        juce::MouseWheelDetails turn {};
        turn.deltaY = -0.5f;
        panel.mouseWheelMove (event (mouse(), at, at), turn);
    };
    // Sets the open editor's text and commits it as Return would.
    const auto type = [&] (const char* text) {
        inside.valueEditor.setText (text);
        inside.valueEditor.commit(); // Return
    };
    const auto handle = [&] (int envelope, int which) {
        return panel.envelopeHandles (inside.controls[(size_t) envelope])[(size_t) which];
    };
    // Presses at from, drags by the offset, runs meanwhile while still held, then releases, so
    // events from meanwhile land inside the drag.
    const auto handleDrag = [&] (juce::Point<float> from, juce::Point<float> by, const std::function<void()>& meanwhile) {
        press (mouse(), from);
        drag (mouse(), from, from + by);
        meanwhile();
        release (mouse(), from, from + by);
    };

    // The trace, a child of the panel with a sample shown, takes events in its own coordinates.
    auto& trace = inside.trace;
    // Filling the sample grid with 0.3 gives the trace a sample to show, so it takes pointer
    // events.
    TraceTestAccess { trace }.sampleGrid().assign ((size_t) qmx::melPictureSize, 0.3f);
    const auto traceEvent = [&] (juce::MouseInputSource s, juce::Point<float> at, juce::Point<float> downAt) {
        const auto now = juce::Time::getCurrentTime();
        // The last argument marks the event as dragged whenever the point differs from the press
        // point.
        return juce::MouseEvent (s, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &trace, &trace,
                                 now, downAt, now, 1, at != downAt);
    };
    const auto traceDrag = [&] (juce::MouseInputSource s, juce::Point<float> from, juce::Point<float> to,
                                const std::function<void()>& meanwhile) {
        trace.mouseDown (traceEvent (s, from, from));
        trace.mouseDrag (traceEvent (s, to, from));
        meanwhile();
        trace.mouseUp (traceEvent (s, to, from));
    };
    // Gives a point on the trace's cutoff line at the centre of its field; a drag from there moves
    // filter_cutoff.
    const auto cutoffLine = [&] {
        return juce::Point<float> (Trace::field.getCentreX(), TraceTestAccess { trace }.cutoffY());
    };
    const auto nothing = [] {};

    // What the host hears of each parameter: "<" a gesture begins, "=" a value, ">" the gesture ends.
    using Heard = std::map<std::string, std::string>;
    // A double-click reset after the second release shows as two click gestures and then one of
    // its own, <><><=>. Fired while the second press still holds, the reset joins that press's
    // gesture, <><=>. A typed value likewise adds its own gesture after the two clicks, even when
    // the knob is pressed meanwhile.
    const struct { const char* gesture; std::function<void()> play; Heard heard; } rows[] {
        { "click", [&] { press (mouse(), knob); release (mouse(), knob, knob); }, { { "filter_cutoff", "<>" } } },
        { "drag",
          [&] {
              // Two drag steps inside one press give two values within one gesture, <==>.
              press (mouse(), knob);
              drag (mouse(), knob, up);
              drag (mouse(), knob, up.translated (0, -26));
              release (mouse(), knob, up);
          },
          { { "filter_cutoff", "<==>" } } },
        { "double-click reset", [&] { doubleClick (knob, false); }, { { "filter_cutoff", "<><><=>" } } },
        { "double-click reset before the release", [&] { doubleClick (knob, true); }, { { "filter_cutoff", "<><=>" } } },
        { "wheel", [&] { wheel (knob); }, { { "filter_cutoff", "<=>" } } },
        { "wheel while the knob is held", [&] { press (mouse(), knob); wheel (knob); release (mouse(), knob, knob); },
          { { "filter_cutoff", "<=>" } } },
        { "typed value", [&] { doubleClick (box, false); type ("500 Hz"); }, { { "filter_cutoff", "<><><=>" } } },
        { "typed value committed while the knob is held",
          [&] { doubleClick (box, false); press (mouse(), knob); type ("500 Hz"); release (mouse(), knob, knob); },
          { { "filter_cutoff", "<><><=>" } } },
        { "envelope handle drag", [&] { handleDrag (handle (ampEnvelope, 1), { 12, 8 }, nothing); },
          { { "amp_d", "<=>" }, { "amp_s", "<=>" } } },
        { "wheel on the attack box while the filter envelope's peak is held",
          [&] { handleDrag (handle (filterEnvelope, 0), { 6, -8 }, [&] { wheel (attack); }); },
          { { "feg_a", "<==>" }, { "feg_depth", "<=>" } } },
        { "trace drag", [&] { traceDrag (mouse(), cutoffLine(), cutoffLine().translated (0, -30), nothing); },
          { { "filter_cutoff", "<=>" } } },
        { "trace drag while a second pointer presses the crest",
          [&] { traceDrag (mouse(), cutoffLine(), cutoffLine().translated (0, -30), [&] {
                    // The pen's drag on the crest happens while the mouse holds the cutoff line;
                    // it must add nothing to filter_cutoff's single gesture.
                    const auto crest = TraceTestAccess { trace }.crest();
                    traceDrag (pen, crest, crest.translated (0, -30), nothing);
                }); },
          { { "filter_cutoff", "<=>" } } },
        { "trace drag by a second pointer while the knob is held",
          [&] {
              // A knob press, a pen drag on the trace, then the release must still show one
              // gesture with one value for filter_cutoff.
              press (mouse(), knob);
              traceDrag (pen, cutoffLine(), cutoffLine().translated (0, -30), nothing);
              release (mouse(), knob, knob);
          },
          { { "filter_cutoff", "<=>" } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.gesture);
        // The editor is closed first, so a row that left it open cannot commit into the next row.
        inside.valueEditor.close();
        // Every watched parameter starts at 0.4 before the recorder exists, so this reset is not
        // heard and each row starts away from the ends of the range.
        for (const char* id : { "filter_cutoff", "amp_d", "amp_s", "feg_a", "feg_depth" })
            processor.findParameter (id)->setValueNotifyingHost (0.4f);
        // The recorder hears only this row's events; a nested gesture would show as a < before the
        // previous >.
        HostRecorder host (processor);
        row.play();
        EXPECT_EQ (host.events, row.heard);
    }
}

TEST_F (PanelGestures, StartingANoteReleasesTheHeldOne)
{
    // The keyboard holds one note: starting 64 releases 60, and stopping releases 64.
    panel.startKeyboardNote (60);
    panel.startKeyboardNote (64);
    EXPECT_FALSE (processor.getKeyboardState().isNoteOnForChannels (0xffff, 60));
    EXPECT_TRUE (processor.getKeyboardState().isNoteOnForChannels (0xffff, 64));
    panel.stopKeyboardNote();
    EXPECT_FALSE (anyNoteHeld());
}

TEST_F (PanelGestures, WheelStepsAndDoubleClicks)
{
    // A control with a step callback takes the step and nothing else, even when bound to a parameter.
    const int knob = controlFor ("filter_cutoff");
    ASSERT_GE (knob, 0);
    std::vector<int> steps;
    // The copy keeps the knob's bounds and parameter id and adds a step callback; the recorded
    // steps show that the appended copy receives the wheel.
    Control stepper = inside.controls[(size_t) knob];
    stepper.step = [&] (int d) { steps.push_back (d); };
    inside.addControl (stepper);
    processor.findParameter ("filter_cutoff")->setValueNotifyingHost (0.5f);
    const float before = value ("filter_cutoff");
    juce::MouseWheelDetails up {}, down {};
    up.deltaY = 0.5f;
    down.deltaY = -0.5f;
    panel.mouseWheelMove (event (mouse(), centreOf (knob), centreOf (knob)), up);
    panel.mouseWheelMove (event (mouse(), centreOf (knob), centreOf (knob)), down);
    // Wheel up gives +1 and wheel down -1, and the parameter stays where it was.
    EXPECT_EQ (steps, (std::vector<int> { 1, -1 }));
    EXPECT_FLOAT_EQ (value ("filter_cutoff"), before);
    // Removing the copy gives the wheel back to the plain knob for the rest of the test.
    inside.controls.pop_back();

    // Without one, a knob moves by 0.02 (0.002 with Shift) inside its own gesture.
    panel.mouseWheelMove (event (mouse(), centreOf (knob), centreOf (knob)), up);
    // 0.5 + 0.02 gives 0.52, then Shift with the wheel down takes 0.002 off, leaving before +
    // 0.018; each wheel turn is its own gesture, hence two begun and two ended.
    EXPECT_NEAR (value ("filter_cutoff"), before + 0.02f, 1e-3f);
    panel.mouseWheelMove (event (mouse(), centreOf (knob), centreOf (knob), juce::ModifierKeys::shiftModifier), down);
    EXPECT_NEAR (value ("filter_cutoff"), before + 0.018f, 1e-3f);
    EXPECT_EQ (gestures.begun, 2);
    EXPECT_EQ (gestures.ended, 2);

    // Double-click on the dial resets it; on its value box it opens the editor in the page area's colours.
    auto* cutoff = processor.findParameter ("filter_cutoff");
    cutoff->setValueNotifyingHost (0.9f);
    // On the dial, a double-click restores the default and opens no editor.
    panel.mouseDoubleClick (event (mouse(), centreOf (knob), centreOf (knob)));
    EXPECT_FLOAT_EQ (value ("filter_cutoff"), cutoff->getDefaultValue());
    EXPECT_FALSE (inside.valueEditor.isVisible());

    const auto box = inside.controls[(size_t) knob].valueBounds;
    panel.mouseDoubleClick (event (mouse(), box.getCentre(), box.getCentre()));
    ASSERT_TRUE (inside.valueEditor.isVisible());
    // The editor covers the value box exactly and starts from the parameter's current text.
    EXPECT_EQ (inside.valueEditor.getBounds(), box.toNearestInt());
    EXPECT_EQ (inside.valueEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xffbdbeba));
    EXPECT_EQ (inside.valueEditor.findColour (juce::TextEditor::textColourId), juce::Colour (0xff26312f));
    EXPECT_EQ (inside.valueEditor.getText(), cutoff->getCurrentValueAsText());
    inside.valueEditor.close();
}

TEST_F (PanelGestures, TypedValues)
{
    int noteBox = -1, amountBox = -1;
    for (int i = 0; i < (int) inside.controls.size(); ++i)
    {
        const auto& c = inside.controls[(size_t) i];
        // The note box is found by its bounds in the panel's layout, and the amount box is the
        // first bar with no parameter id but a setter.
        if (c.bounds == juce::Rectangle<float> (1031, 201, 168, 26))
            noteBox = i;
        else if (amountBox < 0 && c.paramId.isEmpty() && c.setValue && c.kind == Control::Bar)
            amountBox = i;
    }
    ASSERT_GE (noteBox, 0);
    const struct { const char* text; bool accepted; int note; } notes[] {
        { "c4", true, 60 }, { "D#3", true, 51 }, { "midi 72", true, 72 }, { "60.5", false, 72 }, { "109", false, 72 },
    };
    // Note names and midi numbers are accepted; 60.5 and 109 are refused and leave the note at 72
    // from the line before.
    for (const auto& n : notes)
    {
        EXPECT_EQ (panel.commitTypedValue (inside.controls[(size_t) noteBox], n.text), n.accepted) << n.text;
        EXPECT_EQ (processor.getMidiNote(), n.note) << n.text;
    }

    ASSERT_GE (amountBox, 0);
    EXPECT_TRUE (panel.commitTypedValue (inside.controls[(size_t) amountBox], "-35 %"));
    // -35 % maps through (amount + 1) / 2 to 0.325, and the refused 101 leaves it there.
    EXPECT_NEAR (inside.controls[(size_t) amountBox].value(), 0.325f, 1e-4f);
    EXPECT_FALSE (panel.commitTypedValue (inside.controls[(size_t) amountBox], "101"));
    EXPECT_NEAR (inside.controls[(size_t) amountBox].value(), 0.325f, 1e-4f);

    const int knob = controlFor ("filter_cutoff");
    // Text with no number in it is refused for a bound knob too.
    EXPECT_FALSE (panel.commitTypedValue (inside.controls[(size_t) knob], "loud"));
}

TEST_F (PanelGestures, OnlySoundParametersLeaveTheSpectralSound)
{
    const struct { const char* id; bool switches; } cases[] {
        { "output", false }, { "glide", false }, { "bend_range", false }, { "play_mode", false }, { "amp_r", false },
        { "filter_cutoff", true }, { "oscA_table", true }, { "fx_reverb_mix", true }, { "macro1", true },
    };
    for (const auto& c : cases)
    {
        // The spectral sound is started again for each case, because an id that switches ends it.
        playSpectral();
        const float v = value (c.id);
        // A step of 5e-8 in normalised range counts as no change, so the spectral sound stays on
        // for every id.
        panel.setParameterNormalised (c.id, v + 5e-8f); // too small to be a change
        EXPECT_TRUE (panel.isSpectralActive()) << c.id;
        // Moving to the far end, 0 or 1, is a change of at least 0.5; only sound parameters then
        // end the spectral sound, and isSoundParameter agrees case by case.
        panel.setParameterNormalised (c.id, v > 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ (panel.isSpectralActive(), ! c.switches) << c.id;
        EXPECT_EQ (isSoundParameter (c.id), c.switches) << c.id;
    }
    EXPECT_FALSE (isSoundParameter (""));
}

TEST_F (PanelGestures, ModMenuOnlyForContinuousParameters)
{
    panel.showModMenu ("output");
    // dismissAllActiveMenus reports whether any menu was open, so false shows that the output
    // parameter got no menu.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (PanelGestures, EnvelopeHandlesMoveTheirOwnParameters)
{
    const int envelope = envelopeControl (1); // the filter envelope: its peak also sets the depth
    ASSERT_GE (envelope, 0);
    const auto& c = inside.controls[(size_t) envelope];
    // Drag offsets are fractions of the envelope's bounds less 16 px across and 20 px down; in the
    // cases below, 0.1 × height moves a level by about 0.1.
    const float width = c.bounds.getWidth() - 16, height = c.bounds.getHeight() - 20;
    for (const char* id : { "feg_a", "feg_d", "feg_s", "feg_r", "feg_depth" })
        processor.findParameter (id)->setValueNotifyingHost (0.4f);

    // The drags run in order and their effects stay, so handle 1 expects feg_a at the 0.5 left by
    // handle 0. The peak moves attack and depth, the middle handle moves decay and sustain, and
    // the last handle moves only release, which falls as the handle moves right.
    const struct { int handle; juce::Point<float> by; std::map<juce::String, float> expected; } drags[] {
        { 0, { 0.016f * width, -0.1f * height }, { { "feg_a", 0.5f }, { "feg_depth", 0.5f }, { "feg_d", 0.4f } } },
        { 1, { 0.034f * width, 0.1f * height }, { { "feg_d", 0.5f }, { "feg_s", 0.3f }, { "feg_a", 0.5f } } },
        { 2, { 0.026f * width, -0.2f * height }, { { "feg_r", 0.3f }, { "feg_s", 0.3f } } }, // rightward shortens
    };
    for (const auto& d : drags)
    {
        gestures = {};
        const auto from = panel.envelopeHandles (c)[(size_t) d.handle];
        press (mouse(), from);
        EXPECT_EQ (inside.draggedHandle, d.handle);
        drag (mouse(), from, from + d.by);
        release (mouse(), from, from + d.by);
        for (const auto& [id, v] : d.expected)
            EXPECT_NEAR (value (id), v, 0.02f) << "handle " << d.handle << " " << id;
        // There is one gesture per parameter the handle moves: two for handles 0 and 1, one for
        // handle 2.
        EXPECT_EQ (gestures.begun, d.handle == 1 || d.handle == 0 ? 2 : 1);
        EXPECT_EQ (gestures.ended, gestures.begun);
    }
}

TEST_F (PanelGestures, UndoFromTheMainMenuRestoresTheSavedStateOnce)
{
    auto* cutoff = processor.findParameter ("filter_cutoff");
    cutoff->setValueNotifyingHost (0.3f);
    // The saved state holds cutoff at 0.3 and is written through the probe as the undo state.
    processor.getStateInformation (probe (processor).undoState);
    cutoff->setValueNotifyingHost (0.9f);

    // Result 0 is a dismissed menu and changes nothing; result 4 is the item this test uses to
    // undo.
    Panel::handleMainMenuResult (&panel, 0); // dismissed
    EXPECT_NEAR (value ("filter_cutoff"), 0.9f, 1e-4f);
    Panel::handleMainMenuResult (&panel, 4);
    EXPECT_NEAR (value ("filter_cutoff"), 0.3f, 1e-4f);
    // Undo is spent once used, so the second 4 leaves 0.9 in place.
    EXPECT_FALSE (processor.canUndoAnalysis());
    cutoff->setValueNotifyingHost (0.9f);
    Panel::handleMainMenuResult (&panel, 4); // used up: nothing happens
    EXPECT_NEAR (value ("filter_cutoff"), 0.9f, 1e-4f);
}
