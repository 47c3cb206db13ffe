/*
 * Checks that each lock group alone sets exactly the flags of its own parameters, compared as sets
 * of parameter ids, that all groups together leave only the pitch envelope depth unlocked, and
 * that the processor ignores group indices out of range.
 */
#include "processor/LockGroups.h"
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
std::string flagId (size_t flag)
{
    // Flags number all continuous parameters first and the discrete ones after, so a flag at or
    // past numContinuous indexes discreteParams.
    return flag < qmx::numContinuous ? qmx::continuousParams[flag].id : qmx::discreteParams[flag - qmx::numContinuous].id;
}

std::set<std::string> lockedIds (const std::array<bool, numLockFlags>& flags)
{
    std::set<std::string> ids;
    for (size_t f = 0; f < flags.size(); ++f)
        if (flags[f])
            ids.insert (flagId (f));
    return ids;
}
} // namespace

TEST (LockGroups, EachGroupLocksExactlyItsValues)
{
    struct Case
    {
        const char* label;
        std::set<std::string> ids;
    };
    const Case cases[] = {
        { "OSC A", { "oscA_shape", "oscA_level", "oscA_uni_detune", "oscA_uni_spread", "oscA_uni_voices", "oscA_table" } },
        { "SUB", { "sub_level", "sub_shape", "sub_octave" } },
        { "NOISE", { "noise_level", "noise_color" } },
        { "OSC B", { "oscB_shape", "oscB_level", "oscB_fine", "fm_amount", "oscB_semi", "oscB_table", "hard_sync" } },
        { "FILTER", { "filter_cutoff", "filter_reso", "filter_drive", "filter_keytrack", "filter_type" } },
        { "ENVELOPES", { "amp_a", "amp_d", "amp_s", "amp_r", "feg_a", "feg_d", "feg_s", "feg_r", "feg_depth" } },
        { "LFO", { "lfo_rate", "lfo_to_pitch", "lfo_to_cutoff", "lfo_to_amp", "lfo_to_table", "lfo_shape" } },
    };
    // The cases list the groups in index order and are indexed by g below, so their count must
    // equal numLockGroups.
    ASSERT_EQ (std::size (cases), static_cast<size_t> (numLockGroups));

    std::set<std::string> everyLocked;
    for (int g = 0; g < numLockGroups; ++g)
    {
        std::array<bool, numLockGroups> on {};
        on[static_cast<size_t> (g)] = true;
        EXPECT_EQ (std::string (lockGroups()[static_cast<size_t> (g)].label), cases[g].label);
        EXPECT_EQ (lockedIds (lockFlags (on)), cases[g].ids) << cases[g].label;
        everyLocked.insert (cases[g].ids.begin(), cases[g].ids.end());
    }

    // All groups on lock every value but the pitch envelope depth, which is always matched.
    std::array<bool, numLockGroups> all;
    all.fill (true);
    const auto flags = lockFlags (all);
    EXPECT_EQ (lockedIds (flags), everyLocked);
    // The union is one short of numLockFlags, so exactly one flag, the pitch envelope depth
    // checked next, belongs to no group.
    EXPECT_EQ (everyLocked.size(), static_cast<size_t> (numLockFlags - 1));
    EXPECT_FALSE (flags[qmx::cp::pitch_env_depth]);
}

TEST (LockGroups, ProcessorKeepsOnlyTheSevenGroups)
{
    TessarinProcessor p;
    // Each of these is below zero or at or past numLockGroups, so the write is dropped and the
    // group reads back as off.
    for (int g : { -1, 7, 1000 })
    {
        p.setLockGroup (g, true);
        EXPECT_FALSE (p.isLockGroupOn (g));
    }
    p.setLockGroup (6, true);
    EXPECT_TRUE (p.isLockGroupOn (6));
    p.setLockGroup (6, false);
    EXPECT_FALSE (p.isLockGroupOn (6));
    // None of the dropped writes switched on a valid group.
    for (int g = 0; g < numLockGroups; ++g)
        EXPECT_FALSE (p.isLockGroupOn (g));
}
