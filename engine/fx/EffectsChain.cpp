/*
 * Runs the stereo effects in place on a buffer: chorus, then a cross-fed pair of delay lines, then
 * reverb, each blended in by its own linear smoother. prepare sizes the scratch buffer and the
 * delay lines for the rate and block size, loads the current settings into the chorus and reverb,
 * and sets snapSmoothers. reset clears the units and sets the same flag, so the next process call
 * starts every smoother at its target. process reads settings through finiteEffects on each block
 * and uses scratch to hold the chorus and reverb wet signals.
 */
#include "engine/fx/EffectsChain.h"

#include <juce_dsp/juce_dsp.h>

namespace qmx
{
namespace
{
constexpr float chorusCentreDelayMs = 12.0f;
constexpr double smoothingSeconds = 0.05; // mixes and delay time glide instead of jumping
constexpr double longestDelayFactor = 1.5; // delay line capacity in seconds of audio
// The right line waits 0.75 of the left line's smoothed delay, so the two sides' echoes fall at
// different times.
constexpr float rightDelayRatio = 0.75f;

float unitRange (float x)
{
    return juce::jlimit (0.0f, 1.0f, x);
}

// Fully wet: the chain blends the reverb in with its own smoothed mix.
juce::Reverb::Parameters reverbParameters (const EffectsSettings& s)
{
    juce::Reverb::Parameters p;
    p.roomSize = unitRange (s.reverbSize);
    p.damping = unitRange (s.reverbDamp);
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}
} // namespace

// The structured bindings in prepare, reset and process unpack these three members in declaration
// order, so reordering them would swap the units.
struct EffectsChain::DspUnits
{
    using Delay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    juce::dsp::Chorus<float> chorus;
    Delay delayLeft { delayLineCapacity };
    Delay delayRight { delayLineCapacity };
};

EffectsChain::~EffectsChain() = default;

EffectsChain::EffectsChain() : dsp (std::make_unique<DspUnits>())
{
    auto& chorus = dsp->chorus;
    chorus.setCentreDelay (chorusCentreDelayMs);
    chorus.setFeedback (0.0f);
    chorus.setMix (1.0f);
}

void EffectsChain::prepare (double rate, int maximumBlockSize)
{
    auto& [chorus, delayLeft, delayRight] = *dsp;
    fxSampleRate = rate;
    // A block size below 1 is taken as 1, so the scratch buffer and the prepare specs are never
    // empty.
    maxBlock = std::max (1, maximumBlockSize);
    // Resizing only on a change keeps a repeated prepare at the same block size from reallocating.
    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != maxBlock)
        scratch.setSize (2, maxBlock);

    // The chorus and the reverb smooth their own settings; they are set before preparing, which
    // starts those smoothers at the current settings, so every render after prepare is the same.
    const EffectsSettings s = finiteEffects (settings);
    chorus.setRate (chorusRateHz (s.chorusRate));
    chorus.setDepth (unitRange (s.chorusDepth));
    chorus.setCentreDelay (chorusCentreDelayMs);
    chorus.setFeedback (0.0f);
    chorus.setMix (1.0f);
    chorus.prepare ({ rate, static_cast<juce::uint32> (maxBlock), 2 });

    for (auto* line : { &delayLeft, &delayRight })
    {
        // Example: at 48000 Hz each line can hold up to 72000 samples, 1.5 s of audio.
        line->setMaximumDelayInSamples (static_cast<int> (longestDelayFactor * rate));
        line->prepare ({ rate, static_cast<juce::uint32> (maxBlock), 1 });
    }
    reverb.setParameters (reverbParameters (s));
    reverb.setSampleRate (rate);

    // Each smoother ramps over 0.05 s, which is 2400 samples at 48000 Hz.
    for (auto* smoother : { &chorusMixSmoother, &delayMixSmoother, &reverbMixSmoother, &delayTimeSmoother })
        smoother->reset (rate, smoothingSeconds);

    chorus.reset();
    delayLeft.reset();
    delayRight.reset();
    reverb.reset();
    snapSmoothers = true;
    prepared = true;
}

void EffectsChain::reset()
{
    auto& [chorus, delayLeft, delayRight] = *dsp;
    chorus.reset();
    delayLeft.reset();
    delayRight.reset();
    reverb.reset();
    snapSmoothers = true;
}

void EffectsChain::process (juce::AudioBuffer<float>& buffer)
{
    auto& [chorus, delayLeft, delayRight] = *dsp;
    const int n = buffer.getNumSamples();
    // Fewer than two channels, an empty block or an unprepared chain leaves the buffer as it is.
    if (buffer.getNumChannels() < 2 || n <= 0 || ! prepared)
        return;
    // A longer block would overrun the scratch buffer: debug builds assert, and every build leaves
    // the buffer untouched.
    jassert (n <= maxBlock);
    if (n > maxBlock)
        return;

    const EffectsSettings s = finiteEffects (settings);
    const double t = delaySeconds (s.delayTime);
    // The chain stays active while any mix is set or any smoother is still above zero, so a mix
    // just turned to zero ramps out instead of cutting off.
    const bool active = s.chorusMix > 0.0f || s.delayMix > 0.0f || s.reverbMix > 0.0f
                        || chorusMixSmoother.getCurrentValue() > 0.0f || delayMixSmoother.getCurrentValue() > 0.0f
                        || reverbMixSmoother.getCurrentValue() > 0.0f;

    // The first block after prepare or reset starts at the settings, without a ramp.
    if (snapSmoothers)
    {
        chorusMixSmoother.setCurrentAndTargetValue (s.chorusMix);
        delayMixSmoother.setCurrentAndTargetValue (s.delayMix);
        reverbMixSmoother.setCurrentAndTargetValue (s.reverbMix);
        // The delay smoother holds the delay in samples: 0.3 s at 48000 Hz is 14400.
        delayTimeSmoother.setCurrentAndTargetValue (static_cast<float> (t * fxSampleRate));
        snapSmoothers = false;
    }
    if (! active)
        return;

    chorusMixSmoother.setTargetValue (s.chorusMix);
    delayMixSmoother.setTargetValue (s.delayMix);
    reverbMixSmoother.setTargetValue (s.reverbMix);
    delayTimeSmoother.setTargetValue (static_cast<float> (t * fxSampleRate));

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    float* wetLeft = scratch.getWritePointer (0);
    float* wetRight = scratch.getWritePointer (1);

    if (s.chorusMix > 0.0f || chorusMixSmoother.getCurrentValue() > 0.0f)
    {
        chorus.setRate (chorusRateHz (s.chorusRate));
        chorus.setDepth (unitRange (s.chorusDepth));
        std::copy (left, left + n, wetLeft);
        std::copy (right, right + n, wetRight);
        // The chorus runs on a copy in scratch, limited to n samples, so the dry signal stays in
        // the buffer for the crossfade below.
        auto block = juce::dsp::AudioBlock<float> (scratch).getSubBlock (0, static_cast<size_t> (n));
        chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
        for (int i = 0; i < n; ++i)
        {
            const float m = chorusMixSmoother.getNextValue();
            // A crossfade, not a sum: at m = 1 the output is the chorus alone, at m = 0.5 an even
            // blend.
            left[i] = left[i] + (wetLeft[i] - left[i]) * m;
            right[i] = right[i] + (wetRight[i] - right[i]) * m;
        }
    }
    else
    {
        // Skipping keeps the smoother's ramp in step with the samples while the stage is bypassed.
        chorusMixSmoother.skip (n);
    }

    if (s.delayMix > 0.0f || delayMixSmoother.getCurrentValue() > 0.0f)
    {
        // Each line is fed by its own side plus the other line's output, so the echoes alternate.
        const float fb = juce::jlimit (0.0f, static_cast<float> (maxDelayFeedback), s.delayFeedback);
        // The delay moves every sample with its smoother; both lines are popped before either is
        // pushed, so each side's feedback takes the other side's output from this same step.
        for (int i = 0; i < n; ++i)
        {
            const float d = delayTimeSmoother.getNextValue();
            delayLeft.setDelay (d);
            delayRight.setDelay (rightDelayRatio * d);
            const float a = delayLeft.popSample (0);
            const float b = delayRight.popSample (0);
            // Feedback is clamped to 0 .. maxDelayFeedback: with feedback 0.5 each echo comes back
            // on the other side at half its level.
            delayLeft.pushSample (0, left[i] + fb * b);
            delayRight.pushSample (0, right[i] + fb * a);
            const float w = delayMixSmoother.getNextValue();
            // Echoes are added on top of the dry signal, so w = 1 gives dry plus full echoes.
            left[i] += w * a;
            right[i] += w * b;
        }
    }
    else
    {
        delayMixSmoother.skip (n);
        // Both delay smoothers advance while the stage is bypassed, so time and mix stay in step
        // with the audio.
        delayTimeSmoother.skip (n);
    }

    if (s.reverbMix > 0.0f || reverbMixSmoother.getCurrentValue() > 0.0f)
    {
        // The parameters are refreshed each block from the current settings, always fully wet.
        reverb.setParameters (reverbParameters (s));
        std::copy (left, left + n, wetLeft);
        std::copy (right, right + n, wetRight);
        // The reverb runs on the copy in scratch and is added to the buffer scaled by the smoothed
        // mix.
        reverb.processStereo (wetLeft, wetRight, n);
        for (int i = 0; i < n; ++i)
        {
            const float r = reverbMixSmoother.getNextValue();
            left[i] += r * wetLeft[i];
            right[i] += r * wetRight[i];
        }
    }
    else
    {
        reverbMixSmoother.skip (n);
    }
}
} // namespace qmx
