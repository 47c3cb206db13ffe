#pragma once
// The stereo effects behind the voice bank: chorus, then a ping-pong delay, then reverb, each blended
// in by its own smoothed mix. The one part of the engine built on JUCE (its DSP classes).
// prepare runs while audio is stopped; process and reset on the audio thread, without allocation.

#include "engine/fx/EffectsSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qmx
{
class EffectsChain
{
public:
    static constexpr int delayLineCapacity = 96000; // samples, until prepared for the device rate

    EffectsChain();
    ~EffectsChain();

    void prepare (double rate, int maximumBlockSize);
    void reset();

    // Channels 0 and 1 in place, at most maxBlock samples; fewer channels or no samples: untouched.
    void process (juce::AudioBuffer<float>& buffer);

    int getMaxBlock() const { return maxBlock; }

    EffectsSettings settings; // read through finiteEffects

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    juce::AudioBuffer<float> scratch;
    int maxBlock = 512;
    bool snapSmoothers = true;
    // The chorus and the delay lines, built on JUCE's DSP module, which stays out of this header
    // (it brings the processor's vector intrinsics with it).
    struct DspUnits;
    std::unique_ptr<DspUnits> dsp;
    juce::Reverb reverb;
    double fxSampleRate = 44100.0;
    bool prepared = false; // an unprepared chain passes the signal unchanged
    Smoother chorusMixSmoother, delayMixSmoother, reverbMixSmoother, delayTimeSmoother;
};
} // namespace qmx
