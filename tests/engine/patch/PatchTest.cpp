/*
 * Tests the patch parameter model. Continuous rows are checked against golden mapped values, round
 * trips and inverse clamping. Default Patch values and sanitise are checked for out-of-range norms
 * and classes, and the discrete class counts must add up to numClassesTotal. The modulation source
 * name and polarity functions are also covered.
 */
#include "engine/patch/Patch.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace qmx;

namespace
{
// Looks up a continuous row by id. An unknown id throws with the id as the message, so gtest
// reports a misspelt or renamed id as a test failure.
const ContinuousParamInfo& row (const char* id)
{
    for (auto& r : continuousParams)
        if (std::string (r.id) == id)
            return r;
    throw std::runtime_error (id);
}
} // namespace

TEST (PatchModel, GoldenValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* id; float normalised; float expected; };
    const Case cases[] = {
        { "filter_cutoff", 0.5f, 632.455505f },
        { "filter_cutoff", 2.0f, 20000.0f },
        { "filter_cutoff", nan, 20.0f },
        { "oscA_uni_detune", 0.5f, 12.5f },
        { "lfo_to_pitch", 0.5f, 1.5f },
        { "amp_d", 0.4f, 0.024595f },
        { "amp_r", 0.5f, 0.05f },
        { "lfo_rate", 0.45f, 0.889484f },
    };
    // The tolerance is relative: 2e-4 of the expected value, about 4 Hz at 20000 Hz.
    for (const auto& c : cases)
        EXPECT_NEAR (row (c.id).toValue (c.normalised), c.expected, std::abs (c.expected) * 2e-4f) << c.id << " at " << c.normalised;
}

TEST (PatchModel, EveryRowRoundTrips)
{
    for (const auto& r : continuousParams)
        for (int i = 0; i <= 100; ++i)
        {
            // 101 evenly spaced norms from 0 to 1, including both ends.
            const float t = static_cast<float> (i) / 100.0f;
            EXPECT_NEAR (r.toNormalised (r.toValue (t)), t, 2e-5f) << r.id << " at " << t;
        }
}

TEST (PatchModel, InverseCurveClampsAndHandlesBelowMinimum)
{
    // 10 Hz lies below the 20 Hz floor and clamps to 0, and 1e6 Hz clamps to 1. A negative
    // lfo_to_pitch also gives 0 and is never passed to a cube root.
    EXPECT_EQ (row ("filter_cutoff").toNormalised (10.0f), 0.0f);
    EXPECT_EQ (row ("filter_cutoff").toNormalised (1.0e6f), 1.0f);
    EXPECT_EQ (row ("lfo_to_pitch").toNormalised (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (row ("lfo_to_pitch").toNormalised (0.25f), std::pow (0.25f / 12.0f, 1.0f / 3.0f));
    EXPECT_EQ (row ("filter_cutoff").toNormalised (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (PatchModel, DefaultsAndSanitise)
{
    Patch p;
    EXPECT_EQ (p[DParam::oscB_semi], 4);
    EXPECT_EQ (p.continuous[cp::filter_cutoff], 1.0f);
    EXPECT_EQ (p.continuous[cp::amp_d], 0.4f);

    const float inf = std::numeric_limits<float>::infinity();
    // Norms 0 to 4 receive NaN, +infinity, -infinity, above 1 and below 0. sanitise turns them
    // into 0, 1, 0, 1 and 0.
    p.continuous[0] = std::numeric_limits<float>::quiet_NaN();
    p.continuous[1] = inf;
    p.continuous[2] = -inf;
    p.continuous[3] = 1.5f;
    p.continuous[4] = -0.25f;
    // Classes clamp to each parameter's range: oscB_semi 10 becomes 9, filter_type -3 becomes 0,
    // oscA_table 99 becomes 11.
    p[DParam::oscB_semi] = 10;
    p[DParam::filter_type] = -3;
    p[DParam::oscA_table] = 99;
    p.sanitise();
    EXPECT_EQ (p.continuous[0], 0.0f);
    EXPECT_EQ (p.continuous[1], 1.0f);
    EXPECT_EQ (p.continuous[2], 0.0f);
    EXPECT_EQ (p.continuous[3], 1.0f);
    EXPECT_EQ (p.continuous[4], 0.0f);
    EXPECT_EQ (p[DParam::oscB_semi], 9);
    EXPECT_EQ (p[DParam::filter_type], 0);
    EXPECT_EQ (p[DParam::oscA_table], 11);

    int classes = 0;
    // numClassesTotal must equal the sum of the per-parameter class counts.
    for (auto& d : discreteParams)
        classes += d.count;
    EXPECT_EQ (classes, numClassesTotal);
}

TEST (PatchModel, ModulationSourceNamesAndPolarity)
{
    // Sources 1 to 14 have names. 0, 15 and negative indices all give "-".
    EXPECT_STREQ (modSourceName (1), "LFO 1");
    EXPECT_STREQ (modSourceName (14), "MACRO 4");
    EXPECT_STREQ (modSourceName (0), "-");
    EXPECT_STREQ (modSourceName (15), "-");
    EXPECT_STREQ (modSourceName (-1), "-");
    // Over -2 to 19, exactly sources 1, 2, 6, 8 and 10 count as bipolar.
    for (int s = -2; s < 20; ++s)
        EXPECT_EQ (isBipolarSource (s), s == 1 || s == 2 || s == 6 || s == 8 || s == 10) << s;
}
