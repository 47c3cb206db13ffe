#pragma once

#include "ui/layout/Layers.h"
#include "ui/layout/Rects.h"
#include "ui/trace/TracePictures.h"

#include <vector>

// Where the panel's controls sit, as the art needs them: the interface's own geometry, with the
// captions the art engraves beside them.
namespace skingen::panel
{
using Rect = juce::Rectangle<float>;
namespace layout = sv::ui::layout;
using layout::rect;

struct Knob
{
    Rect bounds, value;
    bool big;
    const char* caption;
};

struct Bar
{
    Rect track, value;
    const char* caption;
    bool bipolar = false; // the fill grows from the middle: the track carries a centre mark
};

inline Knob knob (const layout::KnobSpot& k, const char* caption) { return { rect (k.knob), rect (k.value), k.big, caption }; }
inline Bar bar (const layout::BarSpot& b, const char* caption) { return { rect (b.bar), rect (b.value), caption, b.bipolar }; }

// Design surface and its regions.
const Rect surface = rect (layout::surface);
const Rect pageArea = rect (layout::pageArea);
const Rect traceArea = rect (layout::traceBounds);
const Rect keyboardArea = rect (layout::keyboardArea);
// The trace's field and profile column, in its own coordinates moved by its origin.
const Rect traceField = rect (layout::traceField) + traceArea.getPosition();
const Rect traceProfile = rect (layout::traceProfiles) + traceArea.getPosition();
// The bed the on-screen keys lie in.
const Rect keyBed = keyboardArea.expanded (6.0f, 5.0f).withTrimmedBottom (-4.0f);
// The trace's housing: from the faceplate's left edge to the key bed's right one, so the profile
// column's well sits inside its frame.
const Rect traceHousing = traceArea.withLeft (pageArea.getX()).withRight (keyBed.getRight());
const Rect traceLegend = rect (layout::traceLegend);
const Rect hintBar = rect (layout::hintBar);
const Rect versionBadge = rect (layout::versionText);

// Global strip and read-outs.
const Rect presetName = rect (layout::presetNameField);
const Rect sampleField = rect (layout::sampleField);
const Rect noteValue = rect (layout::noteBox);
const Rect specimen = rect (layout::specimenField);
const Rect matchReadout = rect (layout::matchField);
const Rect lossText = rect (layout::lossText);
const Rect lossMeter = rect (layout::lossMeter);
const Rect bandBars[] = { rect (layout::bandBars[0]), rect (layout::bandBars[1]), rect (layout::bandBars[2]) };
const Rect voicesField = rect (layout::voicesField);
const Rect performanceValues[] = { rect (layout::outputBox), rect (layout::glideBox), rect (layout::bendRangeBox) };

// SYNTH page.
const Rect tableFields[] = { rect (layout::oscATableField), rect (layout::oscBTableField) };
const Rect semiField = rect (layout::semiField);
const Rect envelopeGraphs[] = { rect (layout::envelopeGraphs[0]), rect (layout::envelopeGraphs[1]) };
inline std::vector<Rect> envelopeValues()
{
    std::vector<Rect> boxes;
    for (const auto& b : layout::ampEnvelopeBoxes)
        boxes.push_back (rect (b));
    for (const auto& b : layout::filterEnvelopeBoxes)
        boxes.push_back (rect (b));
    return boxes;
}
inline std::vector<Knob> synthKnobs()
{
    return { knob (layout::oscAKnobs[0], "POSITION"), knob (layout::oscAKnobs[1], "LEVEL"),
             knob (layout::oscAKnobs[2], "DETUNE"),   knob (layout::oscAKnobs[3], "SPREAD"),
             knob (layout::oscBKnobs[0], "POSITION"), knob (layout::oscBKnobs[1], "LEVEL"),
             knob (layout::oscBKnobs[2], "FINE"),     knob (layout::oscBKnobs[3], "FM"),
             knob (layout::subLevelKnob, "LEVEL"),    knob (layout::filterKnobs[0], "CUTOFF"),
             knob (layout::filterKnobs[1], "RESONANCE"), knob (layout::filterKnobs[2], "DRIVE"),
             knob (layout::filterKnobs[3], "KEY TRACK"),
             { rect (layout::lfoRateKnob), rect (layout::lfoRateValue), false, "RATE" } };
}
inline std::vector<Bar> synthBars()
{
    return { bar (layout::noiseBars[0], "LEVEL"), bar (layout::noiseBars[1], "COLOUR"), bar (layout::pitchEnvBar, "PITCH"),
             { rect (layout::lfoDepthBars[0]), rect (layout::lfoDepthValues[0]), "PITCH" },
             { rect (layout::lfoDepthBars[1]), rect (layout::lfoDepthValues[1]), "CUTOFF" },
             { rect (layout::lfoDepthBars[2]), rect (layout::lfoDepthValues[2]), "AMP" },
             { rect (layout::lfoDepthBars[3]), rect (layout::lfoDepthValues[3]), "POSITION" } };
}
// Lock keys: the lock squares grown by five, for the groups OSC A, SUB, NOISE, OSC B, FILTER,
// ENVELOPES and LFO.
inline Rect lockKey (int group) { return rect (layout::lockRects[(size_t) group].grown (layout::lockKeyGrowth)); }

// MOD page.
inline std::vector<Knob> macroKnobs()
{
    return { knob (layout::macroKnobs[0], "MACRO 1"), knob (layout::macroKnobs[1], "MACRO 2"),
             knob (layout::macroKnobs[2], "MACRO 3"), knob (layout::macroKnobs[3], "MACRO 4") };
}
inline Rect modSource (int s) { return rect (layout::modSourceRects[(size_t) s]); }
inline Rect modDest (int s) { return rect (layout::modDestRects[(size_t) s]); }
inline Rect modBar (int s) { return rect (layout::modAmountBars[(size_t) s]); }
inline Rect modAmount (int s) { return rect (layout::modAmountValues[(size_t) s]); }

// FX page.
inline Rect fxSection (int s) { return rect (layout::fxSectionRects[(size_t) s]); }
inline Rect fxKnob (int k) { return rect (layout::fxKnobRects[(size_t) k]); }
inline Rect fxValue (int k) { return rect (layout::fxValueRects[(size_t) k]); }
const char* const fxCaptions[] = { "MIX", "RATE", "DEPTH", "MIX", "TIME", "FEEDBACK", "MIX", "SIZE", "DAMPING" };

// The trace's frequency axis, as the trace itself draws it.
inline float hzToY (float hz, Rect f)
{
    const float h = juce::jlimit (sv::ui::axisLowHz, sv::ui::axisHighHz, hz);
    return f.getY() + (1.0f - (sv::ui::hzToMel (h) - sv::ui::axisLowMel) / sv::ui::axisMelSpan) * f.getHeight();
}
} // namespace skingen::panel
