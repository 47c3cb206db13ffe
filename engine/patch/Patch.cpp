/*
 * Fills the two parameter tables and implements the patch and modulation-route helpers declared in
 * Patch.h. A patch holds only normalised continuous values and class indices. toValue maps a
 * normalised value through its row's curve to the shown unit, and toNormalised maps back; both
 * clamp the normalised side to 0..1. The Patch constructor and sanitise read the same tables, so a
 * row's default and class count govern every patch. The modulation helpers edit a ModTable's slots
 * in place and treat source 0 as an empty slot.
 */
#include "engine/patch/Patch.h"

#include "engine/dsp/ExactlyEqual.h"

#include <algorithm>
#include <cmath>

namespace qmx
{
namespace
{
    constexpr auto lin = ParamCurve::linear;
    constexpr auto expo = ParamCurve::exponential;
    constexpr auto pw = ParamCurve::power;

    // NaN is tested first because every comparison with NaN is false, so NaN would otherwise fall
    // through and be returned unchanged; -inf becomes 0 and +inf becomes 1.
    float clamp01OrZero (float x)
    {
        if (std::isnan (x) || x < 0.0f)
            return 0.0f;
        return x > 1.0f ? 1.0f : x;
    }
} // namespace

// clang-format off
const std::array<ContinuousParamInfo, numContinuous> continuousParams { {
    { "oscA_shape",      "Osc A Position",   "",   0.0f,    1.0f,     lin,  1.0f, 0.0f,  1.6f },
    { "oscA_level",      "Osc A Level",      "",   0.0f,    1.0f,     lin,  1.0f, 1.0f,  1.2f },
    { "oscA_uni_detune", "Unison Detune",    "ct", 0.0f,    50.0f,    pw,   2.0f, 0.0f,  0.8f },
    { "oscA_uni_spread", "Unison Spread",    "%",  0.0f,    100.0f,   lin,  1.0f, 0.5f,  0.4f },
    { "oscB_shape",      "Osc B Position",   "",   0.0f,    1.0f,     lin,  1.0f, 0.0f,  1.2f },
    { "oscB_level",      "Osc B Level",      "",   0.0f,    1.0f,     lin,  1.0f, 0.0f,  1.2f },
    { "oscB_fine",       "Osc B Fine",       "ct", -50.0f,  50.0f,    lin,  1.0f, 0.5f,  0.7f },
    { "fm_amount",       "FM Amount",        "",   0.0f,    1.0f,     pw,   2.0f, 0.0f,  1.1f },
    { "sub_level",       "Sub Level",        "",   0.0f,    1.0f,     lin,  1.0f, 0.0f,  1.0f },
    { "noise_level",     "Noise Level",      "",   0.0f,    1.0f,     pw,   2.0f, 0.0f,  1.0f },
    { "noise_color",     "Noise Colour",     "",   0.0f,    1.0f,     lin,  1.0f, 1.0f,  0.4f },
    { "filter_cutoff",   "Cutoff",           "Hz", 20.0f,   20000.0f, expo, 1.0f, 1.0f,  2.5f },
    { "filter_reso",     "Resonance",        "Q",  0.5f,    18.0f,    expo, 1.0f, 0.0f,  1.5f },
    { "filter_drive",    "Drive",            "dB", 0.0f,    24.0f,    lin,  1.0f, 0.0f,  0.8f },
    { "filter_keytrack", "Key Track",        "%",  0.0f,    100.0f,   lin,  1.0f, 0.0f,  0.5f },
    { "amp_a",           "Amp Attack",       "s",  0.0005f, 1.5f,     expo, 1.0f, 0.0f,  2.0f },
    { "amp_d",           "Amp Decay",        "s",  0.001f,  3.0f,     expo, 1.0f, 0.4f,  1.6f },
    { "amp_s",           "Amp Sustain",      "",   0.0f,    1.0f,     lin,  1.0f, 1.0f,  1.8f },
    { "amp_r",           "Amp Release",      "s",  0.001f,  2.5f,     expo, 1.0f, 0.5f,  1.4f },
    { "feg_a",           "Filter Attack",    "s",  0.0005f, 1.5f,     expo, 1.0f, 0.0f,  1.0f },
    { "feg_d",           "Filter Decay",     "s",  0.001f,  3.0f,     expo, 1.0f, 0.4f,  1.0f },
    { "feg_s",           "Filter Sustain",   "",   0.0f,    1.0f,     lin,  1.0f, 0.5f,  1.0f },
    { "feg_r",           "Filter Release",   "s",  0.001f,  2.5f,     expo, 1.0f, 0.45f, 0.6f },
    { "feg_depth",       "Filter Env Depth", "st", -72.0f,  72.0f,    lin,  1.0f, 0.5f,  1.8f },
    { "lfo_rate",        "LFO Rate",         "Hz", 0.05f,   30.0f,    expo, 1.0f, 0.45f, 0.9f },
    { "lfo_to_pitch",    "LFO to Pitch",     "st", 0.0f,    12.0f,    pw,   3.0f, 0.0f,  0.9f },
    { "lfo_to_cutoff",   "LFO to Cutoff",    "st", 0.0f,    48.0f,    pw,   3.0f, 0.0f,  0.9f },
    { "lfo_to_amp",      "LFO to Amp",       "%",  0.0f,    100.0f,   pw,   2.0f, 0.0f,  0.9f },
    { "lfo_to_table",    "LFO to Position",  "%",  0.0f,    100.0f,   pw,   2.0f, 0.0f,  1.0f },
    { "pitch_env_depth", "Pitch Env Depth",  "st", -48.0f,  48.0f,    lin,  1.0f, 0.5f,  1.4f },
} };

#define SV_TABLE_LABELS "Classic", "Pulse", "Harmonics", "Odd/Even", "Formant", "Organ", "Bell", "Reed", "Digital", "Spectral", "Sync", "Pluck"

// A row's count says how many leading entries of values and valueLabels are used; the rest stay
// zero and null. defaultClass indexes those used entries, so oscB_semi's 4 selects the value 0.
const std::array<DParamInfo, numDiscrete> discreteParams { {
    { "oscA_uni_voices", "Unison Voices", 4,  { 1, 3, 5, 7 }, { "1", "3", "5", "7" }, 0, 1.0f },
    { "oscB_semi", "Osc B Coarse", 10, { -24, -12, -7, -5, 0, 5, 7, 12, 19, 24 },
      { "-24", "-12", "-7", "-5", "0", "+5", "+7", "+12", "+19", "+24" }, 4, 1.5f },
    { "sub_shape",   "Sub Shape",   3,  { 0, 1, 2 }, { "Sine", "Triangle", "Square" }, 0, 0.6f },
    { "sub_octave",  "Sub Octave",  2,  { -1, -2 }, { "-1 Oct", "-2 Oct" }, 0, 0.6f },
    { "filter_type", "Filter Type", 4,  { 0, 1, 2, 3 }, { "LP 24", "LP 12", "BP 12", "HP 12" }, 0, 1.5f },
    { "lfo_shape",   "LFO Shape",   5,  { 0, 1, 2, 3, 4 }, { "Sine", "Triangle", "Saw Down", "Square", "S&H" }, 0, 0.8f },
    { "oscA_table",  "Osc A Table", 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, { SV_TABLE_LABELS }, 0, 2.0f },
    { "oscB_table",  "Osc B Table", 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, { SV_TABLE_LABELS }, 0, 1.4f },
    { "hard_sync",   "Hard Sync",   2,  { 0, 1 }, { "Off", "On" }, 0, 1.0f },
} };
// clang-format on
#undef SV_TABLE_LABELS

// Example on filter_cutoff (20..20000 Hz, exponential): 0.5 gives 20 * 1000^0.5, about 632 Hz. On
// oscA_uni_detune (power, skew 2, 0..50 ct), 0.5 gives 0.25 * 50 = 12.5 ct.
float ContinuousParamInfo::toValue (float normalised) const
{
    const float t = clamp01OrZero (normalised);
    switch (curve)
    {
        case ParamCurve::linear: return min + t * (max - min);
        case ParamCurve::exponential: return min * std::pow (max / min, t);
        case ParamCurve::power: return min + std::pow (t, skew) * (max - min);
    }
    return min;
}

// Inverts toValue and clamps afterwards. A value outside the row's range maps to 0 or 1, and a log
// or power that yields NaN or -inf (an exponential value at or below 0, a power value below min)
// becomes 0. Example: 12.5 ct on oscA_uni_detune gives 0.25^(1/2) = 0.5.
float ContinuousParamInfo::toNormalised (float value) const
{
    float t = 0.0f;
    switch (curve)
    {
        case ParamCurve::linear: t = (value - min) / (max - min); break;
        case ParamCurve::exponential: t = std::log (value / min) / std::log (max / min); break;
        case ParamCurve::power: t = std::pow ((value - min) / (max - min), 1.0f / skew); break;
        default: return 0.0f;
    }
    return clamp01OrZero (t);
}

// Both arrays have the tables' lengths, so index i of the patch is row i of its table.
Patch::Patch()
{
    for (size_t i = 0; i < continuous.size(); ++i)
        continuous[i] = continuousParams[i].defaultValue;
    for (size_t d = 0; d < discrete.size(); ++d)
        discrete[d] = discreteParams[d].defaultClass;
}

void Patch::sanitise()
{
    for (auto& v : continuous)
        v = clamp01OrZero (v);
    for (size_t d = 0; d < discrete.size(); ++d)
    {
        // Clamps into 0..count-1; for oscB_semi (count 10), class 12 becomes 9 and -3 becomes 0.
        const int32_t last = discreteParams[d].count - 1;
        discrete[d] = discrete[d] < 0 ? 0 : (discrete[d] > last ? last : discrete[d]);
    }
}

// index is not checked and must lie in 0..numContinuous-1.
float continuousValue (const Patch& patch, int index)
{
    return continuousParams[static_cast<size_t> (index)].toValue (patch.continuous[static_cast<size_t> (index)]);
}

// dest must name a continuous row. Because the amount test is exact, any non-zero amount, however
// tiny, keeps the slot live.
bool isLiveSlot (const ModSlot& slot)
{
    return slot.source != 0 && slot.dest >= 0 && slot.dest < numContinuous && ! exactlyEqual (slot.amount, 0.0f)
           && ! std::isnan (slot.amount);
}

int32_t liveSlotCount (const ModTable& table)
{
    return static_cast<int32_t> (std::count_if (table.slots.begin(), table.slots.end(), isLiveSlot));
}

const char* modSourceName (int source)
{
    static constexpr const char* names[] = { "-",        "LFO 1",       "LFO 2",      "AMP ENV", "FILTER ENV",
                                             "VELOCITY", "KEY TRACK",   "MOD WHEEL",  "PITCH WHEEL",
                                             "AFTERTOUCH", "RANDOM",    "MACRO 1",    "MACRO 2", "MACRO 3",
                                             "MACRO 4" };
    // Source 0 and any index outside 1..14 both give the placeholder "-", so an out-of-range
    // source never reads past the array.
    return source >= 1 && source < numModSources ? names[source] : names[0];
}

// In ModSource order these are lfo1, lfo2, keyTrack, pitchWheel and random; every other source is
// unipolar.
bool isBipolarSource (int source)
{
    return source == 1 || source == 2 || source == 6 || source == 8 || source == 10;
}

int assignModSlot (ModTable& table, int source, int dest, float amount)
{
    auto& slots = table.slots;
    auto it = std::find_if (slots.begin(), slots.end(),
                            [&] (const ModSlot& s) { return s.source == source && s.dest == dest; });
    // When no slot routes this pair yet, the first empty slot (source 0) is overwritten whole and
    // takes its polarity from the source. A pair that is already routed keeps its polarity, and
    // only its amount changes.
    if (it == slots.end())
    {
        it = std::find_if (slots.begin(), slots.end(), [] (const ModSlot& s) { return s.source == 0; });
        if (it == slots.end())
            return -1;
        *it = { source, dest, amount, isBipolarSource (source) };
    }
    it->amount = amount;
    return static_cast<int> (it - slots.begin());
}

// Each matching slot is reset to the default ModSlot, so it reads as empty (source 0, dest -1) and
// assignModSlot can refill it.
void clearModSlotsForDest (ModTable& table, int dest)
{
    for (auto& slot : table.slots)
        if (slot.dest == dest)
            slot = {};
}

} // namespace qmx
