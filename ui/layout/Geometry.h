#pragma once

// Where everything sits on the instrument's design surface: one source of geometry for the panel's
// controls and painters and for the program that draws the skin's art, so the two always agree.
// Plain constexpr data with no framework types; rectangles are {x, y, w, h} in design pixels of the
// 1597 x 1103 surface.

#include <array>
#include <cstddef>

namespace sv::ui::layout
{

struct Rect
{
    float x = 0, y = 0, w = 0, h = 0;

    constexpr float right() const noexcept { return x + w; }
    constexpr float bottom() const noexcept { return y + h; }
    constexpr float centreX() const noexcept { return x + w * 0.5f; }
    constexpr float centreY() const noexcept { return y + h * 0.5f; }
    constexpr bool isEmpty() const noexcept { return w <= 0 || h <= 0; }
    constexpr Rect grown (float d) const noexcept
    {
        const float nw = w + 2 * d, nh = h + 2 * d;
        return { x - d, y - d, nw < 0 ? 0 : nw, nh < 0 ? 0 : nh };
    }
    constexpr bool operator== (const Rect&) const = default;
};

// Smallest rectangle holding both; an empty side yields the other one.
constexpr Rect unite (Rect a, Rect b) noexcept
{
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    const float l = a.x < b.x ? a.x : b.x, t = a.y < b.y ? a.y : b.y;
    const float r = a.right() > b.right() ? a.right() : b.right();
    const float bo = a.bottom() > b.bottom() ? a.bottom() : b.bottom();
    return { l, t, r - l, bo - t };
}

// A knob or bar with the value box beneath or beside it.
struct KnobSpot
{
    const char* paramId;
    Rect knob;
    Rect value;
    bool big;
    bool bipolar;
};

struct BarSpot
{
    const char* paramId;
    Rect bar;
    Rect value;
    bool bipolar;
};

inline constexpr float designWidth = 1597.0f;
inline constexpr float designHeight = 1103.0f;
inline constexpr Rect surface { 0, 0, designWidth, designHeight };

// ---------------------------------------------------------------- global strip (every page)

inline constexpr std::array<Rect, 3> pageKeys { { { 268, 26, 89, 62 }, { 365, 26, 89, 62 }, { 462, 26, 89, 62 } } };
inline constexpr Rect muteKey { 1253, 26, 76, 62 };
inline constexpr Rect saveKey { 1001, 26, 76, 62 };
inline constexpr Rect loadKey { 1085, 26, 76, 62 };
inline constexpr Rect menuKey { 1169, 26, 76, 62 };
inline constexpr std::array<int, 4> sizeSteps { 75, 100, 125, 150 };
inline constexpr std::array<Rect, 4> sizeKeys { { { 1337, 30, 52, 40 }, { 1393, 30, 52, 40 }, { 1449, 30, 52, 40 }, { 1505, 30, 52, 40 } } };
inline constexpr Rect presetPrevKey { 611, 32, 44, 50 };
inline constexpr Rect presetNextKey { 935, 32, 44, 50 };
inline constexpr Rect presetNameField { 659, 32, 272, 50 };
inline constexpr Rect sampleField { 997, 166, 512, 26 };
inline constexpr Rect ejectKey { 1517, 166, 34, 26 };
inline constexpr Rect notePrevKey { 997, 200, 30, 28 };
inline constexpr Rect noteBox { 1031, 201, 168, 26 };
inline constexpr Rect noteNextKey { 1203, 200, 30, 28 };
inline constexpr std::array<Rect, 3> auditionKeys { { { 1245, 200, 98, 28 }, { 1349, 200, 98, 28 }, { 1453, 200, 98, 28 } } };
inline constexpr Rect specimenField { 997, 236, 554, 38 };
inline constexpr Rect matchKey { 997, 296, 254, 40 };
// The track inside the SYLVERN key that a running match's progress fills, right of its indicator.
inline constexpr Rect matchProgressTrack { matchKey.x + 34, matchKey.y + 4, matchKey.w - 38, matchKey.h - 8 };
inline constexpr std::array<int, 3> depthBudgets { 300, 900, 2400 };
inline constexpr std::array<Rect, 3> depthKeys { { { 1259, 302, 93.3f, 28 }, { 1358.3f, 302, 93.4f, 28 }, { 1457.7f, 302, 93.3f, 28 } } };
inline constexpr Rect depthKeysArea { 1259, 302, 292, 28 };
inline constexpr Rect matchField { 997, 367, 554, 30 };
inline constexpr Rect keyboardArea { 38, 902, 928, 79 };
inline constexpr Rect outputBox { 1089, 932, 100, 26 };
inline constexpr Rect glideBox { 1377, 932, 84, 26 };
inline constexpr Rect bendRangeBox { 1469, 932, 74, 26 };
inline constexpr Rect voicesField { 997, 932, 84, 26 };
inline constexpr std::array<Rect, 3> playKeys { { { 1197, 931, 54, 28 }, { 1256, 931, 54, 28 }, { 1315, 931, 54, 28 } } };

// ---------------------------------------------------------------- read-outs, trace, footer

inline constexpr Rect traceBounds { 41, 125, 922, 361 };
// The trace's field and profile column, in the trace's own coordinates.
inline constexpr Rect traceField { 40, 30, 726, 301 };
inline constexpr Rect traceProfiles { 778, 30, 144, 301 };
// The art's key to the trace's colours (sample and rebuild), in the strip above the field: clear of
// the lane where the cutoff label rides when the cutoff is at the top.
inline constexpr Rect traceLegend { 196, 129, 176, 20 };
inline constexpr Rect lossText { 997, 405, 218, 26 };
inline constexpr Rect lossMeter { 1227, 423, 324, 8 };
inline constexpr std::array<Rect, 3> bandBars { { { 1343, 449, 40, 32 }, { 1427, 449, 40, 32 }, { 1511, 449, 40, 32 } } };
inline constexpr Rect hintBar { 244, 1019, 1109, 54 };
inline constexpr Rect hintText { 258, 1019, 1081, 54 };
inline constexpr Rect versionText { 1377, 1015, 184, 62 };

// The light faceplate that holds the page's controls; texts inside it are drawn dark.
inline constexpr Rect pageArea { 33, 507, 1531, 377 };

// ---------------------------------------------------------------- SYNTH page

// Oscillator A
inline constexpr Rect oscATableField { 46, 559, 220, 30 };
inline constexpr std::array<KnobSpot, 4> oscAKnobs { {
    { "oscA_shape", { 68, 626.5f, 62, 62 }, { 50, 684, 98, 26 }, false, false },
    { "oscA_level", { 182, 626.5f, 62, 62 }, { 164, 684, 98, 26 }, false, false },
    { "oscA_uni_detune", { 68, 747.5f, 62, 62 }, { 50, 805, 98, 26 }, false, false },
    { "oscA_uni_spread", { 182, 747.5f, 62, 62 }, { 164, 805, 98, 26 }, false, false },
} };
inline constexpr std::array<Rect, 4> uniVoiceKeys { { { 108, 843, 35.8f, 28 }, { 148.8f, 843, 35.7f, 28 }, { 189.5f, 843, 35.7f, 28 }, { 230.2f, 843, 35.8f, 28 } } };

// Oscillator B
inline constexpr Rect oscBTableField { 305, 559, 220, 30 };
inline constexpr std::array<KnobSpot, 4> oscBKnobs { {
    { "oscB_shape", { 327, 626.5f, 62, 62 }, { 309, 684, 98, 26 }, false, false },
    { "oscB_level", { 441, 626.5f, 62, 62 }, { 423, 684, 98, 26 }, false, false },
    { "oscB_fine", { 327, 747.5f, 62, 62 }, { 309, 805, 98, 26 }, false, true },
    { "fm_amount", { 441, 747.5f, 62, 62 }, { 423, 805, 98, 26 }, false, false },
} };
inline constexpr Rect coarsePrevKey { 305, 843, 30, 28 };
inline constexpr Rect semiField { 339, 844, 76, 26 };
inline constexpr Rect coarseNextKey { 419, 843, 30, 28 };
inline constexpr Rect syncKey { 457, 843, 68, 28 };

// Sub oscillator and noise
inline constexpr KnobSpot subLevelKnob { "sub_level", { 630, 606.5f, 62, 62 }, { 568, 664, 186, 26 }, false, false };
inline constexpr std::array<Rect, 2> subOctaveKeys { { { 564, 698, 94.5f, 28 }, { 663.5f, 698, 94.5f, 28 } } };
inline constexpr std::array<Rect, 3> subShapeKeys { { { 564, 731, 61.3f, 28 }, { 630.3f, 731, 61.4f, 28 }, { 696.7f, 731, 61.3f, 28 } } };
inline constexpr std::array<BarSpot, 2> noiseBars { {
    { "noise_level", { 618, 820, 80, 8 }, { 698, 811, 60, 26 }, false },
    { "noise_color", { 626, 854, 80, 8 }, { 706, 845, 52, 26 }, false },
} };

// Filter
inline constexpr std::array<Rect, 4> filterTypeKeys { { { 797, 559, 61.8f, 28 }, { 863.8f, 559, 61.7f, 28 }, { 930.5f, 559, 61.7f, 28 }, { 997.2f, 559, 61.8f, 28 } } };
inline constexpr std::array<KnobSpot, 4> filterKnobs { {
    { "filter_cutoff", { 822.5f, 624.5f, 76, 76 }, { 801, 703, 119, 26 }, true, false },
    { "filter_reso", { 957.5f, 624.5f, 76, 76 }, { 936, 703, 119, 26 }, true, false },
    { "filter_drive", { 822.5f, 766.5f, 76, 76 }, { 801, 845, 119, 26 }, true, false },
    { "filter_keytrack", { 957.5f, 766.5f, 76, 76 }, { 936, 845, 119, 26 }, true, false },
} };

// Envelopes: the two graphs, their A D S R boxes (amp then filter, in A D S R order) and the pitch bar
inline constexpr std::array<Rect, 2> envelopeGraphs { { { 1098, 577, 207, 50 }, { 1098, 717, 207, 50 } } };
inline constexpr std::array<Rect, 4> ampEnvelopeBoxes { { { 1098, 633, 101, 26 }, { 1203, 633, 101, 26 }, { 1098, 663, 101, 26 }, { 1203, 663, 101, 26 } } };
inline constexpr std::array<Rect, 4> filterEnvelopeBoxes { { { 1098, 773, 101, 26 }, { 1203, 773, 101, 26 }, { 1098, 803, 101, 26 }, { 1203, 803, 101, 26 } } };
inline constexpr BarSpot pitchEnvBar { "pitch_env_depth", { 1150, 854, 89, 8 }, { 1239, 845, 66, 26 }, true };

// LFO: select keys, five shape keys, rate knob and four depth bars (pitch, cutoff, amp, table)
inline constexpr std::array<Rect, 2> lfoSelectKeys { { { 1344, 559, 101, 28 }, { 1450, 559, 101, 28 } } };
inline constexpr std::array<Rect, 5> lfoShapeKeys { { { 1344, 595, 37.4f, 28 }, { 1386.4f, 595, 37.4f, 28 }, { 1428.8f, 595, 37.4f, 28 }, { 1471.2f, 595, 37.4f, 28 }, { 1513.6f, 595, 37.4f, 28 } } };
inline constexpr Rect lfoRateKnob { 1416.5f, 660.5f, 62, 62 };
inline constexpr Rect lfoRateValue { 1378, 718, 139, 26 };
inline constexpr std::array<Rect, 4> lfoDepthBars { { { 1428, 758, 63, 8 }, { 1428, 790, 63, 8 }, { 1428, 822, 63, 8 }, { 1428, 854, 63, 8 } } };
inline constexpr std::array<Rect, 4> lfoDepthValues { { { 1491, 749, 60, 26 }, { 1491, 781, 60, 26 }, { 1491, 813, 60, 26 }, { 1491, 845, 60, 26 } } };

// Lock pads of the groups OSC A, SUB, NOISE, OSC B, FILTER, ENVELOPES, LFO. The key around a pad is
// the pad grown by 5 px; a click repaints it grown by 8 px.
inline constexpr std::array<Rect, 7> lockRects { {
    { 245, 524, 18, 18 }, { 737, 524, 18, 18 }, { 715, 524, 18, 18 }, { 504, 524, 18, 18 },
    { 1038, 524, 18, 18 }, { 1284, 524, 18, 18 }, { 1530, 524, 18, 18 },
} };
inline constexpr float lockKeyGrowth = 5.0f;
inline constexpr float lockRepaintGrowth = 8.0f;

// ---------------------------------------------------------------- MOD page

inline constexpr std::array<KnobSpot, 4> macroKnobs { {
    { "macro1", { 77.2f, 596.5f, 62, 62 }, { 50, 654, 116.5f, 26 }, false, false },
    { "macro2", { 214.8f, 596.5f, 62, 62 }, { 187.5f, 654, 116.5f, 26 }, false, false },
    { "macro3", { 77.2f, 717.5f, 62, 62 }, { 50, 775, 116.5f, 26 }, false, false },
    { "macro4", { 214.8f, 717.5f, 62, 62 }, { 187.5f, 775, 116.5f, 26 }, false, false },
} };

namespace detail
{
    // Slots 0..7 fill the left column, 8..15 the right one, 36 px apart.
    constexpr std::array<Rect, 16> modColumn (float leftX, float rightX, float y0, float w, float h)
    {
        std::array<Rect, 16> rows {};
        for (int k = 0; k < 16; ++k)
            rows[(std::size_t) k] = { k < 8 ? leftX : rightX, y0 + 36.0f * (float) (k % 8), w, h };
        return rows;
    }

    constexpr double roundToTenth (double v) { return (double) (long long) (v * 10.0 + 0.5) / 10.0; }
}

inline constexpr std::array<Rect, 16> modSourceRects = detail::modColumn (377, 985.5f, 579, 178, 26);
inline constexpr std::array<Rect, 16> modDestRects = detail::modColumn (563, 1171.5f, 579, 210, 26);
inline constexpr std::array<Rect, 16> modAmountBars = detail::modColumn (781, 1389.5f, 588, 99.5f, 8);
inline constexpr std::array<Rect, 16> modAmountValues = detail::modColumn (880.5f, 1489, 579, 62, 26);

// ---------------------------------------------------------------- FX page

// Knobs and value boxes in parameter order: chorus mix, rate, depth, delay mix, time, feedback,
// reverb mix, size, damping.
inline constexpr std::array<const char*, 9> fxParamIds { "fx_chorus_mix", "fx_chorus_rate", "fx_chorus_depth",
                                                         "fx_delay_mix", "fx_delay_time", "fx_delay_fb",
                                                         "fx_reverb_mix", "fx_reverb_size", "fx_reverb_damp" };
inline constexpr std::array<Rect, 9> fxKnobRects { {
    { 83, 711.5f, 76, 76 }, { 246, 711.5f, 76, 76 }, { 409, 711.5f, 76, 76 },
    { 598, 711.5f, 76, 76 }, { 761, 711.5f, 76, 76 }, { 924, 711.5f, 76, 76 },
    { 1112.8f, 711.5f, 76, 76 }, { 1275.5f, 711.5f, 76, 76 }, { 1438.2f, 711.5f, 76, 76 },
} };
inline constexpr std::array<Rect, 9> fxValueRects { {
    { 50, 795, 142, 26 }, { 213, 795, 142, 26 }, { 376, 795, 142, 26 },
    { 565, 795, 142, 26 }, { 728, 795, 142, 26 }, { 891, 795, 142, 26 },
    { 1080, 795, 141.7f, 26 }, { 1242.7f, 795, 141.6f, 26 }, { 1405.3f, 795, 141.7f, 26 },
} };
// Frames of the CHORUS, DELAY and REVERB pictures.
inline constexpr std::array<Rect, 3> fxSectionRects { { { 46, 559, 476, 110 }, { 561, 559, 476, 110 }, { 1076, 559, 475, 110 } } };

// ---------------------------------------------------------------- on-screen keyboard

// 42 white keys from C0 (MIDI 12) to B5 (MIDI 83); each edge at 38 + k x 928 / 42 rounded to a tenth.
inline constexpr int keyboardWhiteKeys = 42;
inline constexpr int keyboardLowestNote = 12;
inline constexpr std::array<Rect, keyboardWhiteKeys> keyboardKeys = []
{
    std::array<Rect, keyboardWhiteKeys> keys {};
    auto edge = [] (int k) { return detail::roundToTenth (38.0 + k * 928.0 / 42.0); };
    for (int k = 0; k < keyboardWhiteKeys; ++k)
        keys[(std::size_t) k] = { (float) edge (k), 902, (float) (edge (k + 1) - edge (k)), 79 };
    return keys;
}();

// Semitone offsets of the white keys within an octave.
inline constexpr std::array<int, 7> whiteKeySemitones { 0, 2, 4, 5, 7, 9, 11 };

constexpr int whiteKeyNote (int whiteIndex) noexcept
{
    return keyboardLowestNote + 12 * (whiteIndex / 7) + whiteKeySemitones[(std::size_t) (whiteIndex % 7)];
}

// A black key follows white key k (its note + 1) for C, D, F, G and A, never after the last key.
constexpr bool hasBlackKeyAfter (int whiteIndex) noexcept
{
    const int m = whiteIndex % 7;
    return whiteIndex < keyboardWhiteKeys - 1 && (m == 0 || m == 1 || m == 3 || m == 4 || m == 5);
}

// The black key's area, derived from the white key that precedes it.
constexpr Rect blackKeyAfter (Rect white) noexcept
{
    return { white.x + 0.7f * white.w, white.y, 0.6f * white.w, 0.62f * white.h };
}

} // namespace sv::ui::layout
