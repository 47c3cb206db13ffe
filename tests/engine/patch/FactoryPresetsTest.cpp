/*
 * Checks the built-in presets against a table written by parameter id and class label. Each stored
 * override holds a row or parameter index and a value or class index; the test turns these back
 * into ids and labels through the parameter tables and compares them, preset by preset, in stored
 * order. It also checks that no preset writes the same parameter twice. Indices outside the tables
 * turn into "?", so a bad index fails the comparison instead of reading outside an array.
 */
#include "engine/patch/FactoryPresets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace qmx;

namespace
{
// One continuous override, named by its parameter id.
struct Value
{
    const char* id;
    float value;
};

// One discrete override, given by the label of its class rather than by its index, so reordering a
// parameter's classes shows up as a label mismatch.
struct Choice
{
    const char* id;
    const char* label;
};

// Empty lists, as for Init, mean the preset overrides nothing.
struct Expected
{
    const char* name;
    std::vector<Value> continuous;
    std::vector<Choice> discrete;
};

// The presets as the sound designers wrote them down: by parameter id and class label, in stored order.
// clang-format off
const std::vector<Expected> expectedPresets {
    { "Init", {}, {} },
    { "Saw Lead", { { "oscA_shape", 0.72f }, { "oscA_level", 1 }, { "oscA_uni_detune", 0.3f }, { "oscA_uni_spread", 0.75f },
                    { "filter_cutoff", 0.72f }, { "filter_reso", 0.22f }, { "filter_drive", 0.3f }, { "amp_a", 0.02f }, { "amp_d", 0.45f },
                    { "amp_s", 0.85f }, { "amp_r", 0.35f }, { "feg_depth", 0.62f }, { "feg_d", 0.35f } },
                  { { "oscA_table", "Classic" }, { "oscA_uni_voices", "5" }, { "filter_type", "LP 24" } } },
    { "Deep Sub Bass", { { "oscA_shape", 0 }, { "oscA_level", 0.85f }, { "sub_level", 0.95f }, { "filter_cutoff", 0.34f },
                         { "filter_reso", 0.18f }, { "amp_a", 0 }, { "amp_d", 0.42f }, { "amp_s", 0.7f }, { "amp_r", 0.22f },
                         { "feg_depth", 0.58f }, { "feg_d", 0.24f } },
                       { { "oscA_table", "Classic" }, { "sub_octave", "-2 Oct" }, { "sub_shape", "Sine" } } },
    { "Reese", { { "oscA_shape", 0.7f }, { "oscA_level", 1 }, { "oscB_level", 0.9f }, { "oscB_shape", 0.7f }, { "oscB_fine", 0.62f },
                 { "oscA_uni_detune", 0.42f }, { "oscA_uni_spread", 0.5f }, { "filter_cutoff", 0.46f }, { "filter_reso", 0.3f },
                 { "filter_drive", 0.45f }, { "amp_s", 0.95f }, { "amp_r", 0.3f } },
               { { "oscA_table", "Classic" }, { "oscB_table", "Classic" }, { "oscA_uni_voices", "3" }, { "filter_type", "LP 24" } } },
    { "Glass Bell", { { "oscA_shape", 0.55f }, { "oscA_level", 0.9f }, { "filter_cutoff", 0.86f }, { "filter_reso", 0.1f }, { "amp_a", 0 },
                      { "amp_d", 0.62f }, { "amp_s", 0 }, { "amp_r", 0.58f }, { "feg_depth", 0.44f }, { "feg_d", 0.4f } },
                    { { "oscA_table", "Bell" }, { "filter_type", "LP 12" } } },
    { "Vowel Pad", { { "oscA_shape", 0.35f }, { "oscA_level", 0.9f }, { "oscA_uni_detune", 0.34f }, { "oscA_uni_spread", 0.9f },
                     { "filter_cutoff", 0.78f }, { "filter_reso", 0.16f }, { "amp_a", 0.42f }, { "amp_d", 0.6f }, { "amp_s", 0.9f },
                     { "amp_r", 0.6f }, { "lfo_rate", 0.28f }, { "lfo_to_cutoff", 0.3f } },
                   { { "oscA_table", "Formant" }, { "oscA_uni_voices", "5" }, { "lfo_shape", "Sine" } } },
    { "Drawbar Organ", { { "oscA_shape", 0.75f }, { "oscA_level", 1 }, { "filter_cutoff", 0.9f }, { "filter_reso", 0.05f }, { "amp_a", 0 },
                         { "amp_d", 0.1f }, { "amp_s", 1 }, { "amp_r", 0.12f }, { "feg_depth", 0.5f } },
                       { { "oscA_table", "Organ" }, { "filter_type", "LP 12" } } },
    { "Sync Scream", { { "oscA_shape", 0.5f }, { "oscA_level", 0.9f }, { "oscB_level", 0.85f }, { "oscB_shape", 0.8f },
                       { "filter_cutoff", 0.8f }, { "filter_reso", 0.25f }, { "filter_drive", 0.4f }, { "amp_s", 0.9f }, { "amp_r", 0.25f },
                       { "lfo_rate", 0.35f }, { "lfo_to_cutoff", 0.35f } },
                     { { "oscA_table", "Sync" }, { "oscB_table", "Classic" }, { "hard_sync", "On" }, { "oscB_semi", "0" } } },
    { "FM Keys", { { "oscA_shape", 0 }, { "oscA_level", 1 }, { "oscB_level", 0.8f }, { "oscB_shape", 0 }, { "fm_amount", 0.55f },
                   { "filter_cutoff", 0.82f }, { "amp_a", 0 }, { "amp_d", 0.5f }, { "amp_s", 0.35f }, { "amp_r", 0.38f } },
                 { { "oscA_table", "Classic" }, { "oscB_table", "Classic" }, { "oscB_semi", "+12" } } },
    { "Nylon Pluck", { { "oscA_shape", 0.3f }, { "oscA_level", 0.95f }, { "filter_cutoff", 0.74f }, { "filter_reso", 0.14f }, { "amp_a", 0 },
                       { "amp_d", 0.38f }, { "amp_s", 0 }, { "amp_r", 0.3f }, { "feg_depth", 0.66f }, { "feg_d", 0.22f } },
                     { { "oscA_table", "Pluck" }, { "filter_type", "LP 24" } } },
    { "Digital Chime", { { "oscA_shape", 0.8f }, { "oscA_level", 0.9f }, { "filter_cutoff", 0.88f }, { "filter_reso", 0.08f }, { "amp_a", 0 },
                         { "amp_d", 0.55f }, { "amp_s", 0.15f }, { "amp_r", 0.5f }, { "lfo_rate", 0.6f }, { "lfo_to_pitch", 0.12f } },
                       { { "oscA_table", "Digital" }, { "lfo_shape", "Triangle" } } },
    { "Breath Noise", { { "oscA_level", 0.25f }, { "oscA_shape", 0.2f }, { "noise_level", 0.85f }, { "noise_color", 0.55f },
                        { "filter_cutoff", 0.62f }, { "filter_reso", 0.34f }, { "amp_a", 0.28f }, { "amp_d", 0.5f }, { "amp_s", 0.7f },
                        { "amp_r", 0.45f } },
                      { { "oscA_table", "Spectral" }, { "filter_type", "BP 12" } } },
};
// clang-format on

std::string continuousId (int row)
{
    // "?" matches no real id, so an out-of-range row fails the comparison.
    return row >= 0 && row < numContinuous ? continuousParams[static_cast<size_t> (row)].id : "?";
}

std::string discreteId (int param)
{
    return param >= 0 && param < numDiscrete ? discreteParams[static_cast<size_t> (param)].id : "?";
}

std::string classLabel (int param, int cls)
{
    // The parameter is checked first because its row is needed to know how many classes it has.
    if (param < 0 || param >= numDiscrete)
        return "?";
    const auto& row = discreteParams[static_cast<size_t> (param)];
    // The class index must be below that parameter's count before its label can be read.
    return cls >= 0 && cls < row.count ? row.valueLabels[static_cast<size_t> (cls)] : "?";
}
} // namespace

TEST (FactoryPresets, EveryPresetHoldsExactlyItsOverridesInOrder)
{
    const auto& presets = factoryPresets();
    // ASSERT ends the test here if the sizes differ, so the loop below never indexes past the
    // shorter list.
    ASSERT_EQ (presets.size(), expectedPresets.size());
    for (size_t p = 0; p < presets.size(); ++p)
    {
        const auto& got = presets[p];
        const auto& want = expectedPresets[p];
        // Adds the preset name to every failure reported inside this iteration.
        SCOPED_TRACE (want.name);
        EXPECT_EQ (std::string (got.name), want.name);

        // The sizes must match before the loop indexes both lists by the same i.
        ASSERT_EQ (got.continuous.size(), want.continuous.size());
        for (size_t i = 0; i < got.continuous.size(); ++i)
        {
            EXPECT_EQ (continuousId (got.continuous[i].first), want.continuous[i].id) << "override " << i;
            // The stored values are compared with exact equality against the table's float
            // literals.
            EXPECT_EQ (got.continuous[i].second, want.continuous[i].value) << want.continuous[i].id;
        }
        ASSERT_EQ (got.discrete.size(), want.discrete.size());
        for (size_t i = 0; i < got.discrete.size(); ++i)
        {
            EXPECT_EQ (discreteId (got.discrete[i].first), want.discrete[i].id) << "override " << i;
            // The class is compared through its label, so this fails if either the parameter or
            // the class index is wrong.
            EXPECT_EQ (classLabel (got.discrete[i].first, got.discrete[i].second), want.discrete[i].label) << want.discrete[i].id;
        }

        // No parameter is written twice by one preset.
        std::set<int> rows, params;
        // std::set::insert returns false in .second when the element is already present, which
        // flags a duplicate write.
        for (const auto& [row, value] : got.continuous)
            EXPECT_TRUE (rows.insert (row).second) << continuousId (row);
        for (const auto& [param, cls] : got.discrete)
            EXPECT_TRUE (params.insert (param).second) << discreteId (param);
    }
}
