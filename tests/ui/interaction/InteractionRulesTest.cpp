#include "ui/interaction/DragRules.h"
#include "ui/interaction/EnvelopeHandles.h"
#include "ui/interaction/TypedValues.h"

#include <gtest/gtest.h>

using namespace sv::ui;

TEST (DragRules, TravelPerKindShiftAndClamping)
{
    const struct { ControlKind kind; float start; int dyDown; bool fine; float expected; } cases[] {
        { ControlKind::Knob, 0.0f, -260, false, 1.0f },      // a knob's whole range upwards
        { ControlKind::Value, 0.0f, -260, false, 1.0f },
        { ControlKind::Bar, 0.0f, -220, false, 1.0f },       // a bar's whole range, up raises it too
        { ControlKind::Bar, 1.0f, 110, false, 0.5f },
        { ControlKind::Knob, 0.0f, -2167, true, 1.0f },      // Shift: about 2167 px for the range
        { ControlKind::Knob, 0.0f, -1083, true, 0.49985f },
        { ControlKind::Knob, 0.5f, -1000, false, 1.0f },     // past the top clamps ...
        { ControlKind::Knob, 0.5f, -130 + 40, false, 0.84615f }, // ... and the value is start + offset, not sticky
        { ControlKind::Knob, 0.5f, 400, false, 0.0f },
        { ControlKind::Key, 0.3f, -100, false, 0.3f },       // kinds that do not drag keep their value
        { ControlKind::Field, 0.3f, -100, false, 0.3f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (draggedValue (c.kind, c.start, c.dyDown, c.fine), c.expected, 1e-4f)
            << "kind " << (int) c.kind << " dy " << c.dyDown << " fine " << c.fine;
}

TEST (DragRules, WheelSteps)
{
    EXPECT_FLOAT_EQ (wheelValue (0.5f, 0.1f, false), 0.52f);
    EXPECT_FLOAT_EQ (wheelValue (0.5f, -0.1f, false), 0.48f);
    EXPECT_FLOAT_EQ (wheelValue (0.5f, 0.1f, true), 0.502f);
    EXPECT_FLOAT_EQ (wheelValue (0.5f, 0.0f, true), 0.498f); // a zero delta counts as down
}

TEST (EnvelopeHandles, PositionsGrabAndDrags)
{
    const juce::Rectangle<float> bounds { 100, 200, 216, 120 }; // frame: x 108..308, y 212..312
    const auto frame = envelopeFrame (bounds);
    EXPECT_FLOAT_EQ (frame.width, 200.0f);

    const auto h = envelopeHandlePoints (bounds, 0.5f, 0.5f, 0.25f, 1.0f);
    EXPECT_EQ (h[0], juce::Point<float> (124, 212));
    EXPECT_EQ (h[1], juce::Point<float> (158, 287));
    EXPECT_EQ (h[2], juce::Point<float> (256, 287));

    const struct { juce::Point<float> at; int handle; } grabs[] {
        { { 124, 212 }, 0 }, { { 133, 220 }, 0 }, { { 138, 212 }, -1 }, // 14 px away is outside
        { { 158, 300 }, 1 }, { { 250, 290 }, 2 }, { { 200, 250 }, -1 },
    };
    for (const auto& g : grabs)
        EXPECT_EQ (envelopeHandleAt (h, g.at), g.handle) << g.at.toString();
    // Overlapping handles: the lower index wins.
    EXPECT_EQ (envelopeHandleAt (envelopeHandlePoints (bounds, 0, 0, 1, 1), { 108, 212 }), 0);

    const struct { int handle, dx, dy; HandleValues expected; } drags[] {
        { 0, 32, 0, { 0.2f + 1.0f, 0.5f } },  // attack: one attack width is the whole range
        { 0, 0, -50, { 0.2f, 1.0f } },        // up half the height raises the vertical value by 0.5
        { 1, 68, 25, { 1.2f, 0.25f } },       // decay width, a quarter down
        { 2, -52, -40, { 1.2f, 0.5f } },      // leftward lengthens the release; no vertical parameter
        { 2, 52, 0, { -0.8f, 0.5f } },
    };
    for (const auto& d : drags)
    {
        const auto v = draggedHandleValues (d.handle, frame, { 0.2f, 0.5f }, d.dx, d.dy);
        EXPECT_NEAR (v.horizontal, d.expected.horizontal, 1e-5f) << d.handle << " " << d.dx;
        EXPECT_NEAR (v.vertical, d.expected.vertical, 1e-5f) << d.handle << " " << d.dy;
    }
}

TEST (TypedValues, NoteBox)
{
    const struct { const char* text; int note; } cases[] {
        { "c4", 60 }, { "C4", 60 }, { "60", 60 }, { "midi 60", 60 }, { " MIDI60 ", 60 }, { "c#4", 61 },
        { "C0", 12 }, { "12", 12 }, { "108", 108 }, { "C8", 108 }, { "60.0", 60 },
        { "60.5", -1 }, { "11", -1 }, { "109", -1 }, { "B-1", -1 }, { "C#8", -1 }, { "", -1 }, { "midi", -1 },
        { "60 hz", -1 }, { "nan", -1 }, { "inf", -1 }, { "1e400", -1 }, { "H4", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseNoteText (c.text).value_or (-1), c.note) << '"' << c.text << '"';
}

TEST (TypedValues, BipolarAmountBox)
{
    const struct { const char* text; float value; } cases[] {
        { "-35 %", 0.325f }, { "-35", 0.325f }, { "-35,0", 0.325f }, { " -35% ", 0.325f }, { "0", 0.5f },
        { "100", 1.0f }, { "-100 %", 0.0f }, { "12.5", 0.5625f },
        { "101", -1.0f }, { "-100.5", -1.0f }, { "", -1.0f }, { "%", -1.0f }, { "35 dB", -1.0f }, { "nan", -1.0f },
        { "1,5,0", -1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parseBipolarPercentText (c.text).value_or (-1.0f), c.value) << '"' << c.text << '"';
}
