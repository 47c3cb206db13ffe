#pragma once

// How pointer movement and wheel steps turn into a control's normalised value.

#include "ui/interaction/ControlKind.h"

#include <juce_graphics/juce_graphics.h>

namespace sv::ui
{

// Pixels of vertical travel for a control's whole range; Shift slows a drag down by fineDragFactor.
inline constexpr float knobDragPixels = 260.0f;
inline constexpr float barDragPixels = 220.0f;
inline constexpr float fineDragFactor = 0.12f;

inline constexpr float wheelStep = 0.02f;
inline constexpr float fineWheelStep = 0.002f;

// Pixels for the whole range of a control of this kind; 0 for kinds that do not drag.
float dragPixels (ControlKind kind);

// The value start + offset for a pointer dyDown pixels below its press point, clamped to 0..1:
// moving up raises the value. Kinds that do not drag keep start.
float draggedValue (ControlKind kind, float start, int dyDown, bool fine);

// One wheel notch: up for a positive delta, down otherwise (not clamped; the writer clamps).
float wheelValue (float current, float delta, bool fine);

} // namespace sv::ui
