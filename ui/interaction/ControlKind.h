#pragma once

// What a control of the panel is drawn and handled as; the interaction rules ask for nothing else
// of a control.

namespace sv::ui
{

enum class ControlKind
{
    Knob,
    Key,
    Bar,
    Field,
    Value,
    Keyboard,
    Envelope,
    None,
};

} // namespace sv::ui
