#include "ui/interaction/DragRules.h"
#include "ui/panel/Control.h"

namespace sv::ui
{

float dragPixels (int kind)
{
    switch (kind)
    {
        case Control::Knob:
        case Control::Value: return knobDragPixels;
        case Control::Bar: return barDragPixels;
        default: return 0.0f;
    }
}

float draggedValue (int kind, float start, int dyDown, bool fine)
{
    const float pixels = dragPixels (kind);
    if (pixels <= 0.0f)
        return start;
    const float offset = -(float) dyDown / pixels * (fine ? fineDragFactor : 1.0f);
    return juce::jlimit (0.0f, 1.0f, start + offset);
}

float wheelValue (float current, float delta, bool fine)
{
    const float step = fine ? fineWheelStep : wheelStep;
    return delta > 0.0f ? current + step : current - step;
}

} // namespace sv::ui
