#pragma once

#include "ui/layout/Layers.h"

#include <vector>

// Where the panel's controls sit, as the art needs them: the same rectangles the control catalogue
// builds, in design pixels.
namespace skingen::panel
{
using Rect = juce::Rectangle<float>;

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
};

// Design surface and its regions.
const Rect surface { 0, 0, 1597, 1103 };
const Rect pageArea { 33, 507, 1531, 377 };
const Rect traceArea { 41, 125, 922, 361 };
const Rect traceField { 81, 155, 726, 301 };
const Rect traceProfile { 819, 155, 144, 301 };
const Rect keyboardArea { 38, 902, 928, 79 };
const Rect hintBar { 244, 1019, 1109, 54 };
const Rect versionBadge { 1377, 1015, 184, 62 };

// Global strip.
const Rect presetName { 659, 32, 272, 50 };
const Rect sampleField { 997, 166, 512, 26 };
const Rect noteValue { 1031, 201, 168, 26 };
const Rect specimen { 997, 236, 554, 38 };
const Rect matchReadout { 997, 367, 554, 30 };
const Rect lossMeter { 1227, 423, 324, 8 };
const Rect bandBars[] = { { 1343, 449, 40, 32 }, { 1427, 449, 40, 32 }, { 1511, 449, 40, 32 } };
struct Caption
{
    Rect box;
    const char* text;
};
const Rect voicesField { 997, 932, 84, 26 };
const Rect performanceValues[] = { { 1089, 932, 100, 26 }, { 1377, 932, 84, 26 }, { 1469, 932, 74, 26 } };

// SYNTH page.
const Rect tableFields[] = { { 46, 559, 220, 30 }, { 305, 559, 220, 30 } };
const Rect semiField { 339, 844, 76, 26 };
const Rect envelopeGraphs[] = { { 1098, 577, 207, 50 }, { 1098, 717, 207, 50 } };
const Rect envelopeValues[] = { { 1098, 633, 101, 26 }, { 1203, 633, 101, 26 }, { 1098, 663, 101, 26 }, { 1203, 663, 101, 26 },
                                { 1098, 773, 101, 26 }, { 1203, 773, 101, 26 }, { 1098, 803, 101, 26 }, { 1203, 803, 101, 26 } };
const std::vector<Knob> synthKnobs {
    { { 68, 626.5f, 62, 62 }, { 50, 684, 98, 26 }, false, "POSITION" },
    { { 182, 626.5f, 62, 62 }, { 164, 684, 98, 26 }, false, "LEVEL" },
    { { 68, 747.5f, 62, 62 }, { 50, 805, 98, 26 }, false, "DETUNE" },
    { { 182, 747.5f, 62, 62 }, { 164, 805, 98, 26 }, false, "SPREAD" },
    { { 327, 626.5f, 62, 62 }, { 309, 684, 98, 26 }, false, "POSITION" },
    { { 441, 626.5f, 62, 62 }, { 423, 684, 98, 26 }, false, "LEVEL" },
    { { 327, 747.5f, 62, 62 }, { 309, 805, 98, 26 }, false, "FINE" },
    { { 441, 747.5f, 62, 62 }, { 423, 805, 98, 26 }, false, "FM" },
    { { 630, 606.5f, 62, 62 }, { 568, 664, 186, 26 }, false, "LEVEL" },
    { { 822.5f, 624.5f, 76, 76 }, { 801, 703, 119, 26 }, true, "CUTOFF" },
    { { 957.5f, 624.5f, 76, 76 }, { 936, 703, 119, 26 }, true, "RESONANCE" },
    { { 822.5f, 766.5f, 76, 76 }, { 801, 845, 119, 26 }, true, "DRIVE" },
    { { 957.5f, 766.5f, 76, 76 }, { 936, 845, 119, 26 }, true, "KEY TRACK" },
    { { 1416.5f, 660.5f, 62, 62 }, { 1378, 718, 139, 26 }, false, "RATE" },
};
const std::vector<Bar> synthBars {
    { { 618, 820, 80, 8 }, { 698, 811, 60, 26 }, "LEVEL" },
    { { 626, 854, 80, 8 }, { 706, 845, 52, 26 }, "COLOUR" },
    { { 1150, 854, 89, 8 }, { 1239, 845, 66, 26 }, "PITCH" },
    { { 1428, 758, 63, 8 }, { 1491, 749, 60, 26 }, "PITCH" },
    { { 1428, 790, 63, 8 }, { 1491, 781, 60, 26 }, "CUTOFF" },
    { { 1428, 822, 63, 8 }, { 1491, 813, 60, 26 }, "AMP" },
    { { 1428, 854, 63, 8 }, { 1491, 845, 60, 26 }, "POSITION" },
};
// Lock pads: grown by five from the lock squares, for the groups OSC A, SUB, NOISE, OSC B, FILTER,
// ENVELOPES and LFO.
const float lockX[] = { 245, 737, 715, 504, 1038, 1284, 1530 };
inline Rect lockKey (int group) { return { lockX[group] - 5.0f, 519, 28, 28 }; }

// MOD page.
const std::vector<Knob> macroKnobs {
    { { 77.2f, 596.5f, 62, 62 }, { 50, 654, 116.5f, 26 }, false, "MACRO 1" },
    { { 214.8f, 596.5f, 62, 62 }, { 187.5f, 654, 116.5f, 26 }, false, "MACRO 2" },
    { { 77.2f, 717.5f, 62, 62 }, { 50, 775, 116.5f, 26 }, false, "MACRO 3" },
    { { 214.8f, 717.5f, 62, 62 }, { 187.5f, 775, 116.5f, 26 }, false, "MACRO 4" },
};
inline Rect modSource (int s) { return { s < 8 ? 377.0f : 985.5f, 579.0f + 36.0f * (float) (s % 8), 178, 26 }; }
inline Rect modDest (int s) { return { s < 8 ? 563.0f : 1171.5f, 579.0f + 36.0f * (float) (s % 8), 210, 26 }; }
inline Rect modBar (int s) { return { s < 8 ? 781.0f : 1389.5f, 588.0f + 36.0f * (float) (s % 8), 99.5f, 8 }; }
inline Rect modAmount (int s) { return { s < 8 ? 880.5f : 1489.0f, 579.0f + 36.0f * (float) (s % 8), 62, 26 }; }

// FX page.
const Rect fxSections[] = { { 46, 559, 476, 110 }, { 561, 559, 476, 110 }, { 1076, 559, 475, 110 } };
const float fxKnobX[] = { 83, 246, 409, 598, 761, 924, 1112.8f, 1275.5f, 1438.2f };
const Rect fxValues[] = { { 50, 795, 142, 26 }, { 213, 795, 142, 26 }, { 376, 795, 142, 26 },
                          { 565, 795, 142, 26 }, { 728, 795, 142, 26 }, { 891, 795, 142, 26 },
                          { 1080, 795, 141.7f, 26 }, { 1242.7f, 795, 141.6f, 26 }, { 1405.3f, 795, 141.7f, 26 } };
const char* const fxCaptions[] = { "MIX", "RATE", "DEPTH", "MIX", "TIME", "FEEDBACK", "MIX", "SIZE", "DAMPING" };
inline Rect fxKnob (int k) { return { fxKnobX[k], 711.5f, 76, 76 }; }

// The trace's frequency axis: linear in mel from 30 Hz at the bottom to 20000 Hz at the top.
inline float hzToY (float hz, Rect f)
{
    const float mel = 2595.0f * std::log10 (1.0f + juce::jlimit (30.0f, 20000.0f, hz) / 700.0f);
    return f.getY() + (1.0f - (mel - 47.293438f) / 3769.62f) * f.getHeight();
}
} // namespace skingen::panel
