#pragma once
// What the kit tests share: the message loop, a window on the (virtual) display and simulated input.

#include <juce_gui_basics/juce_gui_basics.h>

namespace kittest
{
// Runs every message already posted, and those they post in turn.
void pumpMessages();

// A top-level window with a peer, so that components inside it can take the keyboard focus and
// receive mouse presses; on failure the tests that need it say so.
struct Window : juce::Component
{
    Window (int width, int height);
    ~Window() override;
    bool hasFocusablePeer() const;
};

void pressMouse (juce::Component& inside, juce::Point<int> localPosition);
void typeKeys (juce::Component& target, const juce::String& characters);
bool pressKey (juce::Component& target, int keyCode, juce::ModifierKeys modifiers = {});
} // namespace kittest
