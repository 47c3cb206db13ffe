#pragma once
// What the panel shares with its child displays: the processor, the panel's hint line and the host
// gestures they hold open.

#include "ui/interaction/HostGestures.h"

#include <functional>
#include <juce_core/juce_core.h>

class TessarinProcessor;

namespace sv::ui
{
struct PanelHost
{
    TessarinProcessor& processor;
    std::function<void (const juce::String&)> showHint; // empty text: the panel shows its status line
    HostGestures gestures {};
};
} // namespace sv::ui
