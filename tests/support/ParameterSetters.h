#pragma once
// A processor's parameters set and read by id, as a host does: through setValueNotifyingHost, so the
// listeners run as they do in a host.

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
// The processor's parameter with this id, or null.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id);

// In the parameter's own units (hertz, seconds, a choice's index); fails the test on an unknown id.
void setValue (juce::AudioProcessor& processor, const char* id, float value);

// Normalised, 0 to 1; fails the test on an unknown id.
void setNormalised (juce::AudioProcessor& processor, const char* id, float normalised);

// The normalised value, as a host reads it; NaN (and a failed test) for an unknown id.
float normalised (juce::AudioProcessor& processor, const char* id);
} // namespace testsupport
