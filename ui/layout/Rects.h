#pragma once

// The shared geometry in the framework's rectangle type, for the interface code.

#include "ui/layout/Geometry.h"

#include <juce_graphics/juce_graphics.h>

namespace sv::ui::layout
{

inline juce::Rectangle<float> rect (Rect r) noexcept { return { r.x, r.y, r.w, r.h }; }

} // namespace sv::ui::layout
