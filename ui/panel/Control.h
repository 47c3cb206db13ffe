#pragma once

// One control of the instrument's panel: a plain record drawn, hit-tested and refreshed by the
// Panel, which holds them all in build order. Rectangles are in design pixels.

#include <array>
#include <functional>
#include <juce_graphics/juce_graphics.h>

namespace sv::ui
{

struct Control
{
    enum Kind : int
    {
        Knob = 0,
        Key = 1,
        Bar = 2,
        Field = 3,
        Value = 4,
        Keyboard = 5,
        Envelope = 6,
        None = 7,
    };

    static constexpr juce::uint32 jade = 0xff79f8c2;
    static constexpr juce::uint32 rose = 0xffc03166;
    static constexpr juce::uint32 red = 0xffff5c4a;

    int page = -1; // -1 every page, 0 SYNTH, 1 MOD, 2 FX; stamped when appended
    int kind = None;
    juce::Rectangle<float> bounds;
    juce::Rectangle<float> valueBounds; // the value box of a knob or bar
    juce::String paramId;
    juce::String label;
    juce::String hint;
    juce::uint32 colour = 0;
    int index = -1;
    bool bigKnob = false;
    bool bipolar = false;
    float fontSize = 0.0f; // 0: the painter's default
    float tracking = 0.0f; // 0: the painter's default
    int downLayer = -1;    // skin layers, -1 none
    int latchedLayer = -1;
    int onDownLayer = -1;
    bool labelIndent = false;
    juce::Rectangle<float> repaintArea; // everything the control can ever draw

    std::function<void()> onClick;
    std::function<bool()> isLit;
    std::function<juce::String()> text;
    std::function<void (int)> step;
    std::function<float()> value;
    std::function<void (float)> setValue;

    // What the last refresh saw.
    float cachedValue = 0.0f;
    bool cacheValid = false;
    bool cachedLit = false;
    juce::String cachedText;
};

// A record of one kind at its place, with its hint and accent colour; the caller fills in the rest.
Control makeControl (int kind, juce::Rectangle<float> bounds, juce::String hint = {}, juce::uint32 colour = Control::jade);

// "C4" for 60: sharps only, octave number note / 12 - 1.
juce::String noteName (int note);

// attack, decay, sustain, release of the amp envelope, or of the filter envelope.
std::array<juce::String, 4> envelopeParameterIds (bool filter);

} // namespace sv::ui
