/*
 * Turns vertical pointer travel and wheel notches into a control's normalised value, using the
 * travel lengths and steps from the header. draggedValue asks dragPixels for the kind's travel and
 * returns the start unchanged when that travel is 0.
 */
#include "ui/interaction/DragRules.h"

namespace sv::ui
{

float dragPixels (ControlKind kind)
{
    switch (kind)
    {
        case ControlKind::Knob:
        case ControlKind::Value: return knobDragPixels;
        case ControlKind::Bar: return barDragPixels;
        case ControlKind::Key:
        case ControlKind::Field:
        case ControlKind::Keyboard:
        case ControlKind::Envelope:
        case ControlKind::None: return 0.0f;
    }
    // An enum value outside the listed cases lands here and gets no travel, so it does not drag.
    return 0.0f;
}

float draggedValue (ControlKind kind, float start, int dyDown, bool fine)
{
    const float pixels = dragPixels (kind);
    if (pixels <= 0.0f)
        return start;
    // Example: a knob dragged 26 px up (dyDown -26) gains 26 / 260 = 0.1, or 0.1 x 0.12 = 0.012
    // with fine; the sum is then clamped to 0..1.
    const float offset = -(float) dyDown / pixels * (fine ? fineDragFactor : 1.0f);
    return juce::jlimit (0.0f, 1.0f, start + offset);
}

float wheelValue (float current, float delta, bool fine)
{
    const float step = fine ? fineWheelStep : wheelStep;
    return delta > 0.0f ? current + step : current - step;
}

} // namespace sv::ui
