#pragma once
// Runs the message loop for a while, for checks that wait on real windows (menus, choosers, peers).

#include <juce_events/juce_events.h>

namespace juce::detail
{
// JUCE's own step of its message loop (juce_events); runs one batch of pending messages.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace sv::ui::testing
{
inline void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}
} // namespace sv::ui::testing
