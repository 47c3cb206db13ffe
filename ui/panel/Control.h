#pragma once

// One control of the instrument's panel: a plain record drawn, hit-tested and refreshed by the
// Panel, which holds them all in build order. Rectangles are in design pixels.

#include "ui/interaction/ControlKind.h"

#include <array>
#include <functional>
#include <juce_graphics/juce_graphics.h>

namespace sv::ui
{

// What a control is, for the code that must tell it from the others of its kind.
enum class ControlRole
{
    plain,          // known by its parameter and callbacks alone
    sizeKey,        // a window size key
    matchKey,       // the SYLVERN key, which shows the analysis progress
    noteBox,        // the sample's note
    coarseStep,     // an arrow beside Osc B's interval
    lockKey,        // a lock group's key, drawn as a padlock
    ampEnvelope,
    filterEnvelope, // its picture also sets the filter envelope's depth
};

struct Control
{
    using Kind = ControlKind;
    using enum ControlKind; // Control::Knob and the rest

    static constexpr juce::uint32 jade = 0xff79f8c2;
    static constexpr juce::uint32 rose = 0xffc03166;
    static constexpr juce::uint32 red = 0xffff5c4a;

    int page = -1; // -1 every page, 0 SYNTH, 1 MOD, 2 FX; stamped when appended
    Kind kind = None;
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

    ControlRole role = ControlRole::plain;
};

// A record of one kind at its place, with its hint and accent colour; the caller fills in the rest.
Control makeControl (ControlKind kind, juce::Rectangle<float> bounds, juce::String hint = {}, juce::uint32 colour = Control::jade);

// attack, decay, sustain, release of the amp envelope, or of the filter envelope.
std::array<juce::String, 4> envelopeParameterIds (bool filter);

} // namespace sv::ui
