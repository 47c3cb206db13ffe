#pragma once
// A text the message thread changes and a host may read from a thread of its own while it saves the
// state. Reads and writes take a short lock of the text's own, which the audio thread never takes.

#include <mutex>
#include <juce_core/juce_core.h>

class LockedText
{
public:
    explicit LockedText (juce::String initial) : text (std::move (initial)) {}

    LockedText& operator= (const juce::String& value)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        text = value;
        return *this;
    }

    juce::String get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return text;
    }

    operator juce::String() const { return get(); }
    bool operator== (const juce::String& other) const { return get() == other; }

private:
    mutable std::mutex mutex;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (LockedText)
};
