#pragma once
// Hands the keyboard focus back to the host when a kit overlay or the inline editor closes.

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanta::context
{
// Gives JUCE's keyboard focus away at once; a moment later, when the interface sits in a child
// window of a host and nothing inside it has taken the focus again, moves the system's keyboard
// focus to the host's root window (Windows only; elsewhere giving away JUCE focus is all of it).
void releaseKeyboardFocusToHost (juce::Component& component);

// What the posted half of the hand-back found.
enum class FocusHandBack
{
    interfaceGone,   // the top-level component was deleted meanwhile
    focusReturned,   // something inside the interface holds the focus again
    noWindow,        // the interface has no window
    systemFocusTried // the window was handed to the system focus step
};

// The posted half, run by the message loop after releaseKeyboardFocusToHost; null is a deleted interface.
FocusHandBack finishFocusHandBack (juce::Component* topLevel);
} // namespace orvanta::context
