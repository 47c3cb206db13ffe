#pragma once
// The instrument's own parameters around the patch: output, play settings, the second LFO, the macros,
// the nine effect settings and the reconstruction choice. One row per parameter holds every number its
// host range, value text, typed text and use in the audio callback and the effects chain derive from.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace qmx
{
// How a parameter's raw value x becomes the value it shows and the engine uses.
enum class InstrumentScale : int32_t
{
    raw,         // x itself, over its own host range low .. high
    linear,      // low + (high - low) x, x in 0 .. 1
    exponential, // low (high / low)^x, x in 0 .. 1
    squared,     // high x^2, x in 0 .. 1 (low is 0)
    choice,      // a class index into the row's choices
};

constexpr int maxInstrumentChoices = 5;

struct InstrumentParamInfo
{
    const char* id;
    const char* label;
    InstrumentScale scale;
    double low;         // the shown value's range; of a raw row also its host range (a choice row: unused)
    double high;
    const char* unit;   // of the shown value
    float step;         // a raw row's host interval (0: continuous)
    float skew;         // a raw row's host skew
    float defaultValue; // raw
    std::array<const char*, maxInstrumentChoices> choices {}; // a choice row's labels, null after the last

    constexpr double span() const { return high - low; }

    constexpr int choiceCount() const
    {
        int n = 0;
        while (n < maxInstrumentChoices && choices[static_cast<size_t> (n)] != nullptr)
            ++n;
        return n;
    }

    // The value shown and used at raw x, in single precision as the engine computes it.
    float valueOf (float x) const
    {
        switch (scale)
        {
            case InstrumentScale::linear: return static_cast<float> (low) + static_cast<float> (span()) * x;
            case InstrumentScale::exponential: return static_cast<float> (low) * std::pow (static_cast<float> (high / low), x);
            case InstrumentScale::squared: return static_cast<float> (high) * (x * x);
            case InstrumentScale::raw:
            case InstrumentScale::choice: break;
        }
        return x;
    }

    // The raw value of a shown value of a linear, exponential or squared row.
    double rawOf (double value) const
    {
        switch (scale)
        {
            case InstrumentScale::linear: return (value - low) * (1.0 / span());
            case InstrumentScale::exponential: return std::log (value * (1.0 / low)) * (1.0 / std::log (high / low));
            case InstrumentScale::squared: return std::sqrt (value / high);
            case InstrumentScale::raw:
            case InstrumentScale::choice: break;
        }
        return value;
    }
};

// Indices of the rows, in the order the host sees the parameters (after the patch's).
namespace ip
{
    enum : int
    {
        output, play_mode, glide, bend_range, lfo2_shape, lfo2_rate, lfo2_to_pitch, lfo2_to_cutoff, lfo2_to_amp,
        lfo2_to_table, macro1, macro2, macro3, macro4, fx_chorus_mix, fx_chorus_rate, fx_chorus_depth, fx_delay_mix,
        fx_delay_time, fx_delay_fb, fx_reverb_mix, fx_reverb_size, fx_reverb_damp, reconstruction,
    };
}

constexpr int numInstrumentParams = 24;
constexpr int numEffectParams = 9; // from ip::fx_chorus_mix, in the order of the effects settings

namespace instrument_table
{
    constexpr auto raw = InstrumentScale::raw;
    constexpr auto lin = InstrumentScale::linear;
    constexpr auto expo = InstrumentScale::exponential;
    constexpr auto sq = InstrumentScale::squared;
    constexpr auto cho = InstrumentScale::choice;

// clang-format off
inline constexpr std::array<InstrumentParamInfo, numInstrumentParams> instrumentParams { {
    { "output",          "Output",            raw,   -36.0,  12.0,    "dB", 0.1f, 1.0f, 0.0f },
    { "play_mode",       "Play Mode",         cho,   0.0,    0.0,     "",   1.0f, 1.0f, 0.0f, { "Poly", "Mono", "Legato" } },
    { "glide",           "Glide",             raw,   0.0,    1.0,     "s",  0.0f, 0.4f, 0.0f },
    { "bend_range",      "Bend Range",        raw,   0.0,    24.0,    "st", 1.0f, 1.0f, 2.0f },
    { "lfo2_shape",      "LFO 2 Shape",       cho,   0.0,    0.0,     "",   1.0f, 1.0f, 0.0f, { "Sine", "Triangle", "Saw Down", "Square", "S&H" } },
    { "lfo2_rate",       "LFO 2 Rate",        expo,  0.05,   30.0,    "Hz", 0.0f, 1.0f, 0.35f },
    { "lfo2_to_pitch",   "LFO 2 to Pitch",    sq,    0.0,    12.0,    "st", 0.0f, 1.0f, 0.0f },
    { "lfo2_to_cutoff",  "LFO 2 to Cutoff",   sq,    0.0,    48.0,    "st", 0.0f, 1.0f, 0.0f },
    { "lfo2_to_amp",     "LFO 2 to Amp",      sq,    0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "lfo2_to_table",   "LFO 2 to Position", sq,    0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "macro1",          "Macro 1",           lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "macro2",          "Macro 2",           lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "macro3",          "Macro 3",           lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "macro4",          "Macro 4",           lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "fx_chorus_mix",   "Chorus Mix",        lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "fx_chorus_rate",  "Chorus Rate",       lin,   0.05,   5.0,     "Hz", 0.0f, 1.0f, 0.3f },
    { "fx_chorus_depth", "Chorus Depth",      lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.35f },
    { "fx_delay_mix",    "Delay Mix",         lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "fx_delay_time",   "Delay Time",        lin,   20.0,   1000.0,  "ms", 0.0f, 1.0f, 0.35f },
    { "fx_delay_fb",     "Delay Feedback",    lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.35f },
    { "fx_reverb_mix",   "Reverb Mix",        lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.0f },
    { "fx_reverb_size",  "Reverb Size",       lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.6f },
    { "fx_reverb_damp",  "Reverb Damping",    lin,   0.0,    100.0,   "%",  0.0f, 1.0f, 0.4f },
    { "reconstruction",  "Reconstruction",    cho,   0.0,    0.0,     "",   1.0f, 1.0f, 0.0f, { "Parametric", "Spectral" } },
} };
// clang-format on
} // namespace instrument_table

using instrument_table::instrumentParams;

constexpr const InstrumentParamInfo& instrumentParam (int index)
{
    return instrumentParams[static_cast<size_t> (index)];
}
} // namespace qmx
