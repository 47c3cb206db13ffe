#pragma once

// The change gestures the interface holds open on the host's parameters. Several holders may want
// one parameter at once (a wheel turn or a double-click while its knob is pressed, a typed value
// committed during a press, the trace dragged by a second pointer beside the panel): the host hears
// one begin when the first holder takes a parameter and one end when the last lets it go, so its
// gestures never nest. Message thread only.

#include <map>
#include <juce_audio_processors/juce_audio_processors.h>

namespace sv::ui
{

class HostGestures
{
public:
    HostGestures() = default;
    ~HostGestures(); // ends what is still held

    // A null parameter is ignored; an end without its begin sends nothing.
    void begin (juce::AudioProcessorParameter*);
    void end (juce::AudioProcessorParameter*);
    void endAll();

private:
    std::map<juce::AudioProcessorParameter*, int> holders;

    JUCE_DECLARE_NON_COPYABLE (HostGestures)
};

} // namespace sv::ui
