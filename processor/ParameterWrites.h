#pragma once
// How the processor's own operations write parameters, so that the host records them like a user's moves.

#include <cmath>
#include <juce_audio_processors/juce_audio_processors.h>

namespace sv
{
// 0..1, with NaN and infinities as 0: nothing non-finite reaches the parameters the audio thread reads.
inline float unitValue (float x)
{
    return std::isfinite (x) ? juce::jlimit (0.0f, 1.0f, x) : 0.0f;
}

// The normalised value of class cls of a choice parameter, cls clamped to its classes.
inline float classValue (const juce::RangedAudioParameter& p, int count, int cls)
{
    if (count < 2)
        return 0.0f;
    return p.convertTo0to1 (static_cast<float> (juce::jlimit (0, count - 1, cls)));
}

// One host gesture: begin, set and notify, end.
inline void setAsGesture (juce::RangedAudioParameter& p, float normalised)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}
} // namespace sv
