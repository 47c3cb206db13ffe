/*
 * Defines the built-in preset list. buildPresets writes each entry as a name, a list of
 * (continuous index, value) pairs and a list of (discrete index, class) pairs. factoryPresets
 * builds that list once and hands out the same reference on every call. An entry names only the
 * parameters it sets.
 */
#include "engine/patch/FactoryPresets.h"

namespace qmx
{
namespace
{
    // Turns a DParam into the plain int index that the discrete pairs use; the continuous pairs
    // take cp:: indices directly.
    constexpr int d (DParam p) { return static_cast<int> (p); }

    // Every continuous value listed lies between 0 and 1, and every discrete value is a class
    // index of its parameter. Init lists no parameters at all. Several entries meet the matcher's
    // rest rules: Drawbar Organ's feg_depth of exactly 0.5 is the centred value at which
    // selectSearchParams drops the filter envelope stages; Sync Scream's oscB_semi class 4 is the
    // class tidiedPatch marks as 0 semitones; Vowel Pad, Sync Scream and Digital Chime set an LFO
    // destination above 0.01, so their LFO rate stays in the search.
    std::vector<FactoryPreset> buildPresets()
    {
        using D = DParam;
        // clang-format off
        return {
            { "Init", {}, {} },
            { "Saw Lead",
              { { cp::oscA_shape, 0.72f }, { cp::oscA_level, 1.0f }, { cp::oscA_uni_detune, 0.3f }, { cp::oscA_uni_spread, 0.75f },
                { cp::filter_cutoff, 0.72f }, { cp::filter_reso, 0.22f }, { cp::filter_drive, 0.3f }, { cp::amp_a, 0.02f },
                { cp::amp_d, 0.45f }, { cp::amp_s, 0.85f }, { cp::amp_r, 0.35f }, { cp::feg_depth, 0.62f }, { cp::feg_d, 0.35f } },
              { { d (D::oscA_table), 0 }, { d (D::oscA_uni_voices), 2 }, { d (D::filter_type), 0 } } },
            { "Deep Sub Bass",
              { { cp::oscA_shape, 0.0f }, { cp::oscA_level, 0.85f }, { cp::sub_level, 0.95f }, { cp::filter_cutoff, 0.34f },
                { cp::filter_reso, 0.18f }, { cp::amp_a, 0.0f }, { cp::amp_d, 0.42f }, { cp::amp_s, 0.7f }, { cp::amp_r, 0.22f },
                { cp::feg_depth, 0.58f }, { cp::feg_d, 0.24f } },
              { { d (D::oscA_table), 0 }, { d (D::sub_octave), 1 }, { d (D::sub_shape), 0 } } },
            { "Reese",
              { { cp::oscA_shape, 0.7f }, { cp::oscA_level, 1.0f }, { cp::oscB_level, 0.9f }, { cp::oscB_shape, 0.7f },
                { cp::oscB_fine, 0.62f }, { cp::oscA_uni_detune, 0.42f }, { cp::oscA_uni_spread, 0.5f }, { cp::filter_cutoff, 0.46f },
                { cp::filter_reso, 0.3f }, { cp::filter_drive, 0.45f }, { cp::amp_s, 0.95f }, { cp::amp_r, 0.3f } },
              { { d (D::oscA_table), 0 }, { d (D::oscB_table), 0 }, { d (D::oscA_uni_voices), 1 }, { d (D::filter_type), 0 } } },
            { "Glass Bell",
              { { cp::oscA_shape, 0.55f }, { cp::oscA_level, 0.9f }, { cp::filter_cutoff, 0.86f }, { cp::filter_reso, 0.1f },
                { cp::amp_a, 0.0f }, { cp::amp_d, 0.62f }, { cp::amp_s, 0.0f }, { cp::amp_r, 0.58f }, { cp::feg_depth, 0.44f },
                { cp::feg_d, 0.4f } },
              { { d (D::oscA_table), 6 }, { d (D::filter_type), 1 } } },
            { "Vowel Pad",
              { { cp::oscA_shape, 0.35f }, { cp::oscA_level, 0.9f }, { cp::oscA_uni_detune, 0.34f }, { cp::oscA_uni_spread, 0.9f },
                { cp::filter_cutoff, 0.78f }, { cp::filter_reso, 0.16f }, { cp::amp_a, 0.42f }, { cp::amp_d, 0.6f }, { cp::amp_s, 0.9f },
                { cp::amp_r, 0.6f }, { cp::lfo_rate, 0.28f }, { cp::lfo_to_cutoff, 0.3f } },
              { { d (D::oscA_table), 4 }, { d (D::oscA_uni_voices), 2 }, { d (D::lfo_shape), 0 } } },
            { "Drawbar Organ",
              { { cp::oscA_shape, 0.75f }, { cp::oscA_level, 1.0f }, { cp::filter_cutoff, 0.9f }, { cp::filter_reso, 0.05f },
                { cp::amp_a, 0.0f }, { cp::amp_d, 0.1f }, { cp::amp_s, 1.0f }, { cp::amp_r, 0.12f }, { cp::feg_depth, 0.5f } },
              { { d (D::oscA_table), 5 }, { d (D::filter_type), 1 } } },
            { "Sync Scream",
              { { cp::oscA_shape, 0.5f }, { cp::oscA_level, 0.9f }, { cp::oscB_level, 0.85f }, { cp::oscB_shape, 0.8f },
                { cp::filter_cutoff, 0.8f }, { cp::filter_reso, 0.25f }, { cp::filter_drive, 0.4f }, { cp::amp_s, 0.9f },
                { cp::amp_r, 0.25f }, { cp::lfo_rate, 0.35f }, { cp::lfo_to_cutoff, 0.35f } },
              { { d (D::oscA_table), 10 }, { d (D::oscB_table), 0 }, { d (D::hard_sync), 1 }, { d (D::oscB_semi), 4 } } },
            { "FM Keys",
              { { cp::oscA_shape, 0.0f }, { cp::oscA_level, 1.0f }, { cp::oscB_level, 0.8f }, { cp::oscB_shape, 0.0f },
                { cp::fm_amount, 0.55f }, { cp::filter_cutoff, 0.82f }, { cp::amp_a, 0.0f }, { cp::amp_d, 0.5f }, { cp::amp_s, 0.35f },
                { cp::amp_r, 0.38f } },
              { { d (D::oscA_table), 0 }, { d (D::oscB_table), 0 }, { d (D::oscB_semi), 7 } } },
            { "Nylon Pluck",
              { { cp::oscA_shape, 0.3f }, { cp::oscA_level, 0.95f }, { cp::filter_cutoff, 0.74f }, { cp::filter_reso, 0.14f },
                { cp::amp_a, 0.0f }, { cp::amp_d, 0.38f }, { cp::amp_s, 0.0f }, { cp::amp_r, 0.3f }, { cp::feg_depth, 0.66f },
                { cp::feg_d, 0.22f } },
              { { d (D::oscA_table), 11 }, { d (D::filter_type), 0 } } },
            { "Digital Chime",
              { { cp::oscA_shape, 0.8f }, { cp::oscA_level, 0.9f }, { cp::filter_cutoff, 0.88f }, { cp::filter_reso, 0.08f },
                { cp::amp_a, 0.0f }, { cp::amp_d, 0.55f }, { cp::amp_s, 0.15f }, { cp::amp_r, 0.5f }, { cp::lfo_rate, 0.6f },
                { cp::lfo_to_pitch, 0.12f } },
              { { d (D::oscA_table), 8 }, { d (D::lfo_shape), 1 } } },
            { "Breath Noise",
              { { cp::oscA_level, 0.25f }, { cp::oscA_shape, 0.2f }, { cp::noise_level, 0.85f }, { cp::noise_color, 0.55f },
                { cp::filter_cutoff, 0.62f }, { cp::filter_reso, 0.34f }, { cp::amp_a, 0.28f }, { cp::amp_d, 0.5f }, { cp::amp_s, 0.7f },
                { cp::amp_r, 0.45f } },
              { { d (D::oscA_table), 9 }, { d (D::filter_type), 2 } } },
        };
        // clang-format on
    }
} // namespace

// Returns a read-only reference that stays valid for the rest of the program.
const std::vector<FactoryPreset>& factoryPresets()
{
    // A function-local static: built on the first call only, with C++11 making that first
    // initialisation thread-safe, and reused by every later call.
    static const std::vector<FactoryPreset> presets = buildPresets();
    return presets;
}

} // namespace qmx
