#pragma once
// What the panel shares with its child displays: the processor and the panel's hint line.

#include <functional>
#include <juce_core/juce_core.h>

class TessarinProcessor;

namespace sv::ui
{
struct PanelHost
{
    TessarinProcessor& processor;
    std::function<void (const juce::String&)> showHint; // empty text: the panel shows its status line
};
} // namespace sv::ui
