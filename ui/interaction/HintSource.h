#pragma once
// A component's own hint text, shown in the footer while the pointer rests on it.

#include <juce_core/juce_core.h>

namespace sv::ui
{
struct HintSource
{
    juce::String hint;
};
} // namespace sv::ui
