#pragma once
// What a host sees of the processor's parameter writes: per parameter id, the sequence of gesture
// begins ("<"), value changes ("=") and gesture ends (">").

#include "processor/TessarinProcessor.h"

#include <map>
#include <string>

class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (TessarinProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    std::map<std::string, std::string> events;

    // Every recorded parameter was written only in whole gestures ("<=>" repeated).
    bool onlyGestures() const
    {
        for (const auto& [id, e] : events)
            for (size_t i = 0; i < e.size(); i += 3)
                if (e.compare (i, 3, "<=>") != 0)
                    return false;
        return true;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add (index, '='); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add (index, '<'); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add (index, '>'); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    void add (int index, char what)
    {
        const auto* p = dynamic_cast<const juce::RangedAudioParameter*> (processor.getParameters()[index]);
        events[p != nullptr ? p->getParameterID().toStdString() : std::to_string (index)] += what;
    }

    TessarinProcessor& processor;
};
