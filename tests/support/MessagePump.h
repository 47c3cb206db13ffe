#pragma once
// Runs JUCE's message loop from a test, on the thread that owns the message manager: every message
// already queued, for a while, or until a condition holds. Header-only, so that the programs that
// compile JUCE once more under a sanitizer compile it with their own flags.

#include <functional>
#include <juce_events/juce_events.h>
#include "WaitLimits.h"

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

// Runs the message loop for a while: lets a window settle, and gives what must not happen its chance
// to show. Nothing a test needs may hang on this time being enough; that is waited for with pumpUntil.
inline void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

// Pumps messages until done() holds or the limit (in seconds of an optimised build, WaitLimits.h) is
// up; returns done().
inline bool pumpUntil (const std::function<bool()>& done, double seconds = stepLimit)
{
    return waitUntil ([&]
    {
        if (done())
            return true;
        pumpMessages();
        return false;
    }, seconds);
}
} // namespace testsupport
