/*
 * Drives the kit tests' GUI from the test thread. pumpMessages runs the shared message pump
 * several times with short sleeps. Window puts an opaque top-level component on the desktop and
 * waits until its peer holds the keyboard focus. The input helpers hand clicks and key presses
 * straight to a peer or a component and then pump, so whatever they post has run when they return.
 * pressMouse needs its component to sit in a window that has a peer, which Window provides.
 */
#include "KitTestSupport.h"

#include <gtest/gtest.h>
#include "MessagePump.h"

namespace kittest
{
void pumpMessages()
{
    // A few rounds with short pauses let the X server answer (window mapping, focus).
    for (int round = 0; round < 5; ++round)
    {
        testsupport::pumpMessages();
        juce::Thread::sleep (2);
    }
}

Window::Window (int width, int height)
{
    setSize (width, height);
    setOpaque (true);
    addToDesktop (0);
    setVisible (true);
    toFront (true);
    // The server maps the window and hands it the focus in its own time (slower on a busy machine).
    const bool focused = testsupport::waitUntil ([this]
    {
        // A window that is already focused stops the wait before any further grab.
        if (hasFocusablePeer())
            return true;
        pumpMessages();
        grabKeyboardFocus();
        return false;
    });
    // EXPECT rather than ASSERT lets construction finish; tests that need the focus check
    // hasFocusablePeer themselves.
    EXPECT_TRUE (focused) << "the test window never took the keyboard focus";
}

Window::~Window()
{
    removeFromDesktop();
}

bool Window::hasFocusablePeer() const
{
    auto* peer = getPeer();
    return peer != nullptr && peer->isFocused();
}

void pressMouse (juce::Component& inside, juce::Point<int> localPosition)
{
    auto* peer = inside.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto position = peer->getComponent().getLocalPoint (&inside, localPosition).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource;
    // A press with the left button, then a release one millisecond later at the same point, makes
    // one click.
    peer->handleMouseEvent (Source::InputSourceType::mouse, position, juce::ModifierKeys::leftButtonModifier,
                            Source::defaultPressure, Source::defaultOrientation, now);
    peer->handleMouseEvent (Source::InputSourceType::mouse, position, {}, Source::defaultPressure,
                            Source::defaultOrientation, now + 1);
    pumpMessages();
}

void typeKeys (juce::Component& target, const juce::String& characters)
{
    for (auto c : characters)
        target.keyPressed (juce::KeyPress ((int) c, {}, c));
    pumpMessages();
}

bool pressKey (juce::Component& target, int keyCode, juce::ModifierKeys modifiers)
{
    const bool used = target.keyPressed (juce::KeyPress (keyCode, modifiers, 0));
    pumpMessages();
    return used;
}
} // namespace kittest
