#pragma once
// The audition note's own path beside the keys. Its voice is rendered apart and runs through effects of
// its own, so that the level match, the fade of an audition command and the lane's end reach nothing a
// key plays, and no key reaches them. Audio thread only; prepare runs while the device is stopped.

#include "engine/fx/EffectsChain.h"
#include "processor/LinearRamp.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <juce_audio_basics/juce_audio_basics.h>

struct AuditionLane
{
    static constexpr int maxSegment = 1024; // samples rendered apart at once, in buffers allocated once
    // Heard below this (-90 dBFS), the lane may end with whatever it still holds.
    static constexpr float audibleLevel = 3.1622777e-5f;

    qmx::EffectsChain effects;
    juce::AudioBuffer<float> samples { 2, maxSegment };
    std::array<float, maxSegment> synthShare {}; // the synth's share of the mix at each sample of the segment
    std::array<float, maxSegment> level {};      // its level e at each sample of the segment
    std::array<float, maxSegment> room {};       // how far a raise may go at each sample of the segment
    LinearRamp gain;       // faded out by an audition command; a key never moves it
    bool open = false;     // rendered apart: from the audition's start until the lane has ended
    int32_t ringsFor = 0;  // samples its effects may go on sounding once no voice plays in it

    void prepare (double rate, int maximumBlockSize, int32_t fadeLength)
    {
        effects.prepare (rate, maximumBlockSize);
        gain.length = fadeLength;
        end();
    }

    void start (int32_t tail)
    {
        gain.set (1.0f);
        open = true;
        ringsFor = tail;
    }

    void end()
    {
        open = false;
        ringsFor = 0;
        gain.set (1.0f);
    }

    bool fadedOut() const { return gain.remaining == 0 && ! (gain.target > 0.0f); }

    // A setting changed while the lane rings on may have made its tail longer than what is left of it:
    // from here, the lane sounds for at least the whole of the new tail.
    void settingsChanged (int32_t tail)
    {
        if (open)
            ringsFor = std::max (ringsFor, tail);
    }

    // After k samples in which a voice did or did not play in the lane, and the lane was heard at most
    // at heardPeak: whether it has rung out. It never ends while it can be heard.
    bool rungOut (int k, bool voicePlays, float heardPeak, int32_t tail)
    {
        if (voicePlays)
        {
            ringsFor = tail;
            return false;
        }
        ringsFor = std::max (0, ringsFor - k);
        return ringsFor == 0 && heardPeak < audibleLevel;
    }
};
