#pragma once
// How long a test waits for something before it gives up. The limit of a wait only guards against a
// hang, so that a wait for what never comes fails the test, naming what it waited for, instead of
// stalling the suite; it measures no speed (the benchmarks under bench/ do). Limits are written for an
// optimised build on a busy two-core machine and stretched here for the builds that run several times
// slower; ctest's TIMEOUT of each test stays above them. Header-only and without JUCE, so that every
// program, whatever it is compiled with, sees its own build.

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

#if defined(__OPTIMIZE__)
inline constexpr bool optimised = true;
#else
inline constexpr bool optimised = false;
#endif

// How much longer the waits of this build may take than those of an optimised one. A whole match
// takes 7 s alone in the release build and 231 s in the address sanitizer's debug build, about 32
// times as long. cmake/TestTimeouts.cmake stretches ctest's TIMEOUTs by the same factors.
inline constexpr double sanitizerSlowdown = 4.0;
inline constexpr double unoptimisedSlowdown = 8.0;
inline constexpr double buildSlowdown = (sanitized ? sanitizerSlowdown : 1.0) * (optimised ? 1.0 : unoptimisedSlowdown);

// Limits, in seconds of an optimised build: one step (a render, a job that fails, a window that maps,
// a thread that ends) and a whole match of a note.
inline constexpr double stepLimit = 60.0;
inline constexpr double matchLimit = 120.0;

// A limit for this build, in seconds and in milliseconds (for JUCE's waits).
inline constexpr double stretched (double seconds) { return seconds * buildSlowdown; }
inline constexpr int stretchedMilliseconds (double seconds) { return static_cast<int> (stretched (seconds) * 1000.0); }

// Polls done() until it holds or the limit (in seconds of an optimised build) is up; returns done().
inline bool waitUntil (const std::function<bool()>& done, double seconds = stepLimit)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (stretched (seconds));
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace testsupport
