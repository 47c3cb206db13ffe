/*
 * Tests the matcher that refines a start patch toward a target sound. The target is rendered once
 * from a known patch at note 57 and cached, and most tests start from a copy of that patch with
 * the cutoff and amp decay moved. The options helper locks every parameter except a chosen few and
 * keeps the budget small, so the search, evaluation counts and progress calls stay short and can
 * be predicted. Later tests check the pure helpers on their own: stage budgets, which rows are
 * searched, applying a search vector, tidying silent parts and the rule for keeping the tidied
 * patch.
 */
#include "engine/match/Matcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using qmx::DParam;
using qmx::matchLength;
namespace cp = qmx::cp;

// The patch the target is rendered from.
qmx::Patch targetPatch()
{
    // These are the values the matcher has to find again, so RecoversAKnownPatch expects 0.55 for
    // the cutoff and 0.7 for the amp decay.
    qmx::Patch p;
    p.continuous[cp::oscA_shape] = 0.3f;
    p.continuous[cp::filter_cutoff] = 0.55f;
    p.continuous[cp::filter_reso] = 0.3f;
    p.continuous[cp::amp_d] = 0.7f;
    p.continuous[cp::amp_s] = 0.3f;
    p.continuous[cp::feg_depth] = 0.7f;
    return p;
}

// Holds the target as two channel buffers of matchLength samples each.
struct Target
{
    std::vector<float> left = std::vector<float> ((size_t) matchLength);
    std::vector<float> right = std::vector<float> ((size_t) matchLength);
};

const Target& target()
{
    // A function-local static is built once, on first use; every later call returns the same
    // buffers, so the pointers handed to the options as second references stay valid for the whole
    // test run.
    static const Target t = []
    {
        Target r;
        qmx::SynthVoice voice;
        voice.render (targetPatch(), 57, r.left.data(), r.right.data(), matchLength, 44100, 44100.0);
        return r;
    }();
    return t;
}

// Only the listed continuous parameters and discrete classes are searched; small, fast matches.
qmx::MatchOptions lockedOptions (std::initializer_list<int> freeContinuous, std::initializer_list<DParam> freeDiscrete)
{
    qmx::MatchOptions o;
    // With a budget of 150, the stages get 57, 54 and 39 evaluations. In generations of 8 that
    // gives 7, 6 and 4 generations, which is the breakdown ExactEvaluationCountsAndProgress counts
    // on.
    o.budget = 150;
    o.threads = 2;
    // Only the start note is tried unless a test widens this list.
    o.noteOffsets = { 0 };
    // Locks cover the continuous rows first and then the discrete parameters, so a discrete
    // parameter's lock sits at numContinuous plus its enum value.
    o.locks.fill (true);
    for (int i : freeContinuous)
        o.locks[(size_t) i] = false;
    for (DParam d : freeDiscrete)
        o.locks[(size_t) (qmx::numContinuous + static_cast<int> (d))] = false;
    return o;
}

// Only two values differ from the target patch: the cutoff moves from 0.55 to 0.75 and the amp
// decay from 0.7 to 0.45.
qmx::Patch movedStart()
{
    qmx::Patch p = targetPatch();
    p.continuous[cp::filter_cutoff] = 0.75f;
    p.continuous[cp::amp_d] = 0.45f;
    return p;
}

qmx::MatchResult refine (const qmx::Patch& start, const qmx::MatchOptions& options)
{
    return qmx::Matcher {}.refine (target().left.data(), target().right.data(), start, 57, options);
}

TEST (Matcher, StageBudgetsAreComputedInDouble)
{
    const struct
    {
        int base, first, second, third;
    } rows[] = { { 150, 57, 54, 39 }, { 300, 114, 108, 78 }, { 900, 342, 324, 234 }, { 2400, 912, 864, 624 } };
    for (const auto& r : rows)
    {
        EXPECT_EQ (qmx::stageBudget (r.base, 0.38), r.first) << r.base;
        EXPECT_EQ (qmx::stageBudget (r.base, 0.36), r.second) << r.base;
        EXPECT_EQ (qmx::stageBudget (r.base, 0.26), r.third) << r.base;
    }
}

TEST (Matcher, SelectSearchParams)
{
    qmx::Patch quiet; // defaults: oscB off, no unison, no noise, feg_depth 0.5, no LFO
    // Vectors are compared element by element, so both the chosen rows and their order must match.
    const std::vector<int> expected { cp::oscA_shape, cp::oscA_level, cp::oscA_uni_detune, cp::oscB_level, cp::fm_amount,
                                      cp::sub_level, cp::noise_level, cp::filter_cutoff, cp::filter_reso, cp::filter_drive,
                                      cp::filter_keytrack, cp::amp_a, cp::amp_d, cp::amp_s, cp::amp_r, cp::feg_depth,
                                      cp::lfo_to_pitch, cp::lfo_to_cutoff, cp::lfo_to_amp, cp::lfo_to_table, cp::pitch_env_depth };
    EXPECT_EQ (qmx::selectSearchParams (quiet), expected);

    // Even small moves away from the resting values, such as feg_depth at 0.53 instead of 0.5 or
    // an LFO amount of 0.02, are enough to bring every continuous row back into the search, in
    // index order.
    qmx::Patch busy;
    busy.continuous[cp::oscB_level] = 0.5f;
    busy.continuous[cp::oscA_uni_detune] = 0.2f;
    busy.continuous[cp::noise_level] = 0.2f;
    busy.continuous[cp::feg_depth] = 0.53f;
    busy.continuous[cp::lfo_to_amp] = 0.02f;
    std::vector<int> all (qmx::numContinuous);
    for (int i = 0; i < qmx::numContinuous; ++i)
        all[(size_t) i] = i;
    EXPECT_EQ (qmx::selectSearchParams (busy), all);

    // FM alone keeps oscillator B's shape and fine tuning in play.
    qmx::Patch fm;
    fm.continuous[cp::fm_amount] = 0.3f;
    const auto withFm = qmx::selectSearchParams (fm);
    EXPECT_NE (std::find (withFm.begin(), withFm.end(), cp::oscB_shape), withFm.end());
    EXPECT_NE (std::find (withFm.begin(), withFm.end(), cp::oscB_fine), withFm.end());
}

TEST (Matcher, ApplySearchVector)
{
    qmx::Patch base;
    // Three indices but only two values, so the values pair with the indices by position.
    const auto p = qmx::applySearchVector (base, { cp::filter_cutoff, cp::amp_d, cp::amp_s }, { 0.25f, 1.5f });
    EXPECT_EQ (p.continuous[cp::filter_cutoff], 0.25f);
    EXPECT_EQ (p.continuous[cp::amp_d], 1.0f); // sanitised
    EXPECT_EQ (p.continuous[cp::amp_s], base.continuous[cp::amp_s]); // beyond the shorter list
}

// Worker threads only share out the jobs: any thread count gives the same match bit for bit.
TEST (Matcher, SameResultWithOneAndThreeThreads)
{
    for (const bool withSecond : { false, true }) // every worker needs both references
    {
        // Four continuous rows and one discrete class are free, so the run goes through both the
        // continuous stages and the discrete passes.
        auto options = lockedOptions ({ cp::filter_cutoff, cp::amp_d, cp::amp_s, cp::oscA_shape }, { DParam::sub_shape });
        if (withSecond)
        {
            options.secondLeft = target().left.data();
            options.secondRight = target().right.data();
            options.secondOffset = 5;
        }
        // Only the thread count changes between the two runs; the options and the start are
        // otherwise identical.
        options.threads = 1;
        const auto one = refine (movedStart(), options);
        options.threads = 3;
        const auto three = refine (movedStart(), options);
        EXPECT_EQ (one.patch, three.patch) << withSecond;
        EXPECT_EQ (one.finalLoss, three.finalLoss) << withSecond;
        EXPECT_EQ (one.startLoss, three.startLoss) << withSecond;
        EXPECT_EQ (one.evaluations, three.evaluations) << withSecond;
    }
}

// Target rendered from a patch; the start is that patch with the cutoff and the amp decay moved.
TEST (Matcher, RecoversAKnownPatch)
{
    // amp_s is free but starts at its target value, so only the two moved rows are checked, each
    // within a tolerance.
    auto options = lockedOptions ({ cp::filter_cutoff, cp::amp_d, cp::amp_s }, {});
    options.threads = 3;
    const auto result = refine (movedStart(), options);
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (result.midiNote, 57);
    EXPECT_LT (result.finalLoss, 0.5f * result.startLoss);
    EXPECT_NEAR (result.patch.continuous[cp::filter_cutoff], 0.55f, 0.05f);
    EXPECT_NEAR (result.patch.continuous[cp::amp_d], 0.7f, 0.08f);

    // Locked parameters keep their start values (the clean-up has nothing to change here).
    const qmx::Patch start = movedStart();
    // Every discrete parameter is locked here, so the whole discrete array can be compared at once
    // below.
    for (int i = 0; i < qmx::numContinuous; ++i)
    {
        if (options.locks[(size_t) i])
        {
            EXPECT_EQ (result.patch.continuous[(size_t) i], start.continuous[(size_t) i]) << i;
        }
    }
    EXPECT_EQ (result.patch.discrete, start.discrete);
}

// start 1, note passes 2 + 2 (the third offset is out of range), filter start 1, three discrete
// passes of 3 + 1 alternatives, stages of 7, 6 and 4 generations of 8.
TEST (Matcher, ExactEvaluationCountsAndProgress)
{
    auto options = lockedOptions ({ cp::filter_cutoff, cp::amp_d, cp::filter_reso }, { DParam::filter_type, DParam::sub_octave });
    // From note 57 the offsets give 69, 117 and 45. Since 117 is above 108, each note pass tries
    // just 69 and 45, which makes 2 evaluations.
    options.noteOffsets = { 0, 12, 60, -12 };
    options.filterCandidates = { 1, 0 };
    std::vector<float> fractions;
    // Returning true lets the search go on; the best loss it is given must stay finite throughout.
    options.progress = [&] (float fraction, float best)
    {
        EXPECT_TRUE (std::isfinite (best));
        fractions.push_back (fraction);
        return true;
    };
    const auto result = refine (targetPatch(), options);
    // The total is 154: the start, then each note pass, the filter start, the three discrete
    // passes and the generations of each stage, in the order they run.
    EXPECT_EQ (result.evaluations, 1 + 2 + 1 + 4 + 56 + 2 + 4 + 48 + 4 + 32);
    EXPECT_EQ (result.midiNote, 57);
    EXPECT_FALSE (result.noteChanged);
    EXPECT_EQ (result.patch[DParam::filter_type], 0); // back from the filter start
    // 7 + 6 + 4 = 17 generations, plus 3 passes over 2 free discrete parameters, gives 23 progress
    // calls.
    EXPECT_EQ (fractions.size(), 17u + 3u * 2u); // every generation and every tried discrete parameter
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
    EXPECT_EQ (fractions.back(), 1.0f);
    // This allowance is the same rule keepsTidied uses: the tidied patch may cost up to 2 percent
    // more, plus 0.0001.
    EXPECT_LE (result.finalLoss, 1.02f * result.startLoss + 0.0001f);
}

TEST (Matcher, CancellationThroughProgress)
{
    // Cancelled after the first generation of stage 1: nothing later runs, the clean-up is not counted.
    auto options = lockedOptions ({ cp::filter_cutoff, cp::amp_d }, { DParam::sub_shape });
    int calls = 0;
    // The first call returns false, so the run stops there.
    options.progress = [&] (float, float)
    {
        ++calls;
        return false;
    };
    // Settings that make no sound, which the clean-up resets at no cost.
    qmx::Patch start = movedStart();
    start.continuous[cp::lfo_rate] = 0.8f;
    start[DParam::lfo_shape] = 3;
    start[DParam::sub_octave] = 1;
    start[DParam::oscB_semi] = 7;
    start.continuous[cp::noise_color] = 0.2f;
    const auto result = refine (start, options);
    EXPECT_TRUE (result.cancelled);
    EXPECT_EQ (calls, 1);
    // The start evaluation plus one generation of 8.
    EXPECT_EQ (result.evaluations, 1 + 8);
    EXPECT_LE (result.finalLoss, result.startLoss);
    // These reset values are the same resting values that TidyingPutsSilentPartsAtRest expects for
    // the LFO, sub, oscillator B and noise.
    EXPECT_EQ (result.patch.continuous[cp::lfo_rate], 0.45f);
    EXPECT_EQ (result.patch[DParam::lfo_shape], 0);
    EXPECT_EQ (result.patch[DParam::sub_octave], 0);
    EXPECT_EQ (result.patch[DParam::oscB_semi], 4);
    EXPECT_EQ (result.patch.continuous[cp::noise_color], 1.0f);

    // Cancelled inside the filter-start pass: it stops after its first parameter.
    options.filterCandidates = { 2, 0 };
    // Unlocking a second discrete parameter gives the filter-start pass more than one parameter to
    // stop short of.
    options.locks[(size_t) (qmx::numContinuous + static_cast<int> (DParam::oscA_uni_voices))] = false;
    calls = 0;
    const auto early = refine (movedStart(), options);
    EXPECT_TRUE (early.cancelled);
    EXPECT_EQ (calls, 1);
    // The start, one filter-start evaluation, and 3 evaluations for the first parameter before the
    // false return ends the pass.
    EXPECT_EQ (early.evaluations, 1 + 1 + 3);
}

TEST (Matcher, SilentTargetAndNoteLimits)
{
    // A silent target is used as it is; the octave tries stay within 12 .. 108.
    const std::vector<float> silence ((size_t) matchLength, 0.0f);
    auto options = lockedOptions ({ cp::filter_cutoff }, {});
    options.noteOffsets = { 0, 12, 24, -24 };
    options.progress = [] (float, float) { return false; };
    // Started at note 100: 112 and 124 are above 108, so only 100 - 24 = 76 is tried, followed by
    // the first generation before the false return stops the run.
    const auto result = qmx::Matcher {}.refine (silence.data(), silence.data(), targetPatch(), 100, options);
    EXPECT_EQ (result.evaluations, 1 + 1 + 8); // only 76 is tried
    EXPECT_TRUE (std::isfinite (result.startLoss));
    EXPECT_TRUE (std::isfinite (result.finalLoss));
    EXPECT_TRUE (result.cancelled);
}
} // namespace

// Each silent part goes back to its resting settings, and only that part: a patch whose parts all
// sound is left alone.
TEST (Matcher, TidyingPutsSilentPartsAtRest)
{
    // Every row is at 0.7 and every discrete class is set, so no part counts as silent and
    // tidiedPatch must return an equal patch.
    qmx::Patch sounding;
    sounding.continuous.fill (0.7f);
    sounding.discrete = { 2, 7, 1, 1, 2, 3, 5, 6, 1 };
    EXPECT_EQ (qmx::tidiedPatch (sounding), sounding);

    struct Case
    {
        const char* part;
        std::vector<int> silence; // continuous rows set to 0 (feg_depth: to 0.5)
        qmx::Patch expected;
    };
    // Builds a copy of the sounding patch with the given rows and classes overwritten.
    auto with = [&] (std::initializer_list<std::pair<int, float>> values, std::initializer_list<std::pair<DParam, int32_t>> classes)
    {
        qmx::Patch p = sounding;
        for (auto [row, v] : values)
            p.continuous[(size_t) row] = v;
        for (auto [d, c] : classes)
            p[d] = c;
        return p;
    };
    // Each case silences one part and expects only that part's settings to move to rest, while the
    // other parts keep 0.7.
    const Case cases[] = {
        { "oscillator B", { cp::oscB_level, cp::fm_amount },
          with ({ { cp::oscB_level, 0.0f }, { cp::fm_amount, 0.0f }, { cp::oscB_fine, 0.5f }, { cp::oscB_shape, 0.0f } },
                { { DParam::oscB_semi, 4 }, { DParam::oscB_table, 0 }, { DParam::hard_sync, 0 } }) },
        { "unison", { cp::oscA_uni_detune },
          with ({ { cp::oscA_uni_detune, 0.0f }, { cp::oscA_uni_spread, 0.5f } }, { { DParam::oscA_uni_voices, 0 } }) },
        { "sub", { cp::sub_level }, with ({ { cp::sub_level, 0.0f } }, { { DParam::sub_shape, 0 }, { DParam::sub_octave, 0 } }) },
        { "noise", { cp::noise_level }, with ({ { cp::noise_level, 0.0f }, { cp::noise_color, 1.0f } }, {}) },
        { "LFO", { cp::lfo_to_pitch, cp::lfo_to_cutoff, cp::lfo_to_amp, cp::lfo_to_table },
          with ({ { cp::lfo_to_pitch, 0.0f }, { cp::lfo_to_cutoff, 0.0f }, { cp::lfo_to_amp, 0.0f }, { cp::lfo_to_table, 0.0f },
                  { cp::lfo_rate, 0.45f } },
                { { DParam::lfo_shape, 0 } }) },
        { "filter envelope", { cp::feg_depth },
          with ({ { cp::feg_depth, 0.5f }, { cp::feg_a, 0.0f }, { cp::feg_d, 0.4f }, { cp::feg_s, 0.5f }, { cp::feg_r, 0.3f } }, {}) },
    };
    for (const Case& c : cases)
    {
        qmx::Patch silent = sounding;
        for (int row : c.silence)
            silent.continuous[(size_t) row] = row == cp::feg_depth ? 0.5f : 0.0f;
        EXPECT_EQ (qmx::tidiedPatch (silent), c.expected) << c.part;
    }
}

TEST (Matcher, TheTidiedPatchIsKeptWhenItCostsAtMostTwoPercentMore)
{
    struct Case
    {
        float tidied, best;
        bool kept;
    };
    // The cases fit the rule tidied <= 1.02 * best + 0.0001. For a best of 1.0 the limit is
    // 1.0201, so 1.0200999 is kept and 1.0202 is not; for a best of 0 the limit is 0.0001, so
    // 0.00011 is rejected.
    const Case cases[] = {
        { 1.0f, 1.0f, true },      { 1.02f, 1.0f, true },   { 1.0200999f, 1.0f, true }, { 1.0202f, 1.0f, false },
        { 2.04f, 2.0f, true },     { 2.0404f, 2.0f, false }, { 0.0001f, 0.0f, true },   { 0.00011f, 0.0f, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ (qmx::keepsTidied (c.tidied, c.best), c.kept) << c.tidied << " against " << c.best;
}
