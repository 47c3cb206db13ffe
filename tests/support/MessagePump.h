#pragma once
// Runs JUCE's message loop from a test, on the thread that owns the message manager: every message
// already queued, for a while, or until a condition holds. Header-only, so that the programs that
// compile JUCE once more under a sanitizer compile it with their own flags.

#include <chrono>
#include <functional>
#include <thread>
#include <juce_events/juce_events.h>

namespace juce::detail
{
// JUCE's own step of its message loop (juce_events); runs one batch of pending messages and returns
// false when there was none (modal loops are off in this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace testsupport
{
// Runs every message already queued, and those they post in turn.
inline void pumpMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Runs the message loop for a while, for checks that wait on real windows (menus, choosers, peers).
inline void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

// Pumps messages until done() holds or the time is up; returns done().
inline bool pumpUntil (const std::function<bool()>& done, double seconds = 60.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
} // namespace testsupport
