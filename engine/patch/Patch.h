#pragma once
// The vocabulary of a sound: the patch record, the tables that give every patch parameter its
// id, range, curve and default, and the modulation routes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qmx
{
constexpr int numContinuous = 30;
constexpr int numDiscrete = 9;
constexpr int maxClasses = 12;
constexpr int numClassesTotal = 54; // sum of the class counts, the length of the network's class output

enum class ParamCurve : int32_t
{
    linear = 0,
    exponential = 1,
    power = 2,
};

struct ContinuousParamInfo
{
    const char* id;
    const char* label;
    const char* unit; // "" where the value has no unit
    float min;
    float max;
    ParamCurve curve;
    float skew;
    float defaultValue; // normalised
    float weight;

    float toValue (float normalised) const;
    float toNormalised (float value) const;
};

enum class DParam : int32_t
{
    oscA_uni_voices = 0,
    oscB_semi,
    sub_shape,
    sub_octave,
    filter_type,
    lfo_shape,
    oscA_table,
    oscB_table,
    hard_sync,
};

struct DParamInfo
{
    const char* id;
    const char* label;
    int32_t count;
    std::array<float, maxClasses> values;
    std::array<const char*, maxClasses> valueLabels;
    int32_t defaultClass;
    float weight;
};

extern const std::array<ContinuousParamInfo, numContinuous> continuousParams;
extern const std::array<DParamInfo, numDiscrete> discreteParams;

// Indices of the continuous rows, for code that reads one parameter by name.
namespace cp
{
    enum : int
    {
        oscA_shape, oscA_level, oscA_uni_detune, oscA_uni_spread, oscB_shape, oscB_level, oscB_fine,
        fm_amount, sub_level, noise_level, noise_color, filter_cutoff, filter_reso, filter_drive,
        filter_keytrack, amp_a, amp_d, amp_s, amp_r, feg_a, feg_d, feg_s, feg_r, feg_depth, lfo_rate,
        lfo_to_pitch, lfo_to_cutoff, lfo_to_amp, lfo_to_table, pitch_env_depth,
    };
}

struct Patch
{
    std::array<float, numContinuous> continuous;
    std::array<int32_t, numDiscrete> discrete;

    Patch();

    int32_t& operator[] (DParam d) { return discrete[static_cast<size_t> (d)]; }
    int32_t operator[] (DParam d) const { return discrete[static_cast<size_t> (d)]; }

    // NaN and values below 0 become 0, values above 1 become 1; class indices clamp to their row.
    void sanitise();

    bool operator== (const Patch&) const = default;
};

float continuousValue (const Patch& patch, int index);

enum class ModSource : int32_t
{
    none = 0,
    lfo1,
    lfo2,
    ampEnv,
    filterEnv,
    velocity,
    keyTrack,
    modWheel,
    pitchWheel,
    aftertouch,
    random,
    macro1,
    macro2,
    macro3,
    macro4,
};

constexpr int numModSources = 15; // including "none"
constexpr int numModSlots = 16;

struct ModSlot
{
    int32_t source = 0;
    int32_t dest = -1;
    float amount = 0.0f;
    bool bipolar = true;

    bool operator== (const ModSlot&) const = default;
};

struct ModTable
{
    std::array<ModSlot, numModSlots> slots {};
    int32_t activeCount = 0;

    bool operator== (const ModTable&) const = default;
};

// A slot is live when it has a source, a destination and an amount that is neither 0 nor NaN.
bool isLiveSlot (const ModSlot& slot);
int32_t liveSlotCount (const ModTable& table);

const char* modSourceName (int source);
bool isBipolarSource (int source);

// Routes source to dest with amount: the slot that already routes that pair takes the amount, else the
// first slot without a source is filled (polarity from the source). Returns the slot, or -1 when every
// slot holds a source and the table stays as it was.
int assignModSlot (ModTable& table, int source, int dest, float amount);

// Every slot aimed at dest, live or silent, becomes an empty slot.
void clearModSlotsForDest (ModTable& table, int dest);

} // namespace qmx
