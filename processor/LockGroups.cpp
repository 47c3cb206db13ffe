/*
 * Defines the seven lock groups as rows of continuous parameters and DParam indices, and turns the
 * groups that are on into the flags of a match request. The flags hold the continuous values
 * first: discrete index k sets flag numContinuous + k. The processor's switches for each group are
 * atomics, read and written here with range checks.
 */
#include "processor/LockGroups.h"

#include "processor/TessarinProcessor.h"

namespace
{
constexpr int d (qmx::DParam p)
{
    return static_cast<int> (p);
}
} // namespace

const std::array<LockGroup, numLockGroups>& lockGroups()
{
    using namespace qmx::cp;
    using D = qmx::DParam;
    // "pitch_env_depth" belongs to no group: it is always matched.
    static const std::array<LockGroup, numLockGroups> groups { {
        { "OSC A", { oscA_shape, oscA_level, oscA_uni_detune, oscA_uni_spread }, { d (D::oscA_uni_voices), d (D::oscA_table) } },
        { "SUB", { sub_level }, { d (D::sub_shape), d (D::sub_octave) } },
        { "NOISE", { noise_level, noise_color }, {} },
        { "OSC B", { oscB_shape, oscB_level, oscB_fine, fm_amount }, { d (D::oscB_semi), d (D::oscB_table), d (D::hard_sync) } },
        { "FILTER", { filter_cutoff, filter_reso, filter_drive, filter_keytrack }, { d (D::filter_type) } },
        { "ENVELOPES", { amp_a, amp_d, amp_s, amp_r, feg_a, feg_d, feg_s, feg_r, feg_depth }, {} },
        { "LFO", { lfo_rate, lfo_to_pitch, lfo_to_cutoff, lfo_to_amp, lfo_to_table }, { d (D::lfo_shape) } },
    } };
    // A function-local static: built once on the first call, and C++ makes that first build safe
    // across threads.
    return groups;
}

std::array<bool, numLockFlags> lockFlags (const std::array<bool, numLockGroups>& groupsOn)
{
    std::array<bool, numLockFlags> locked {};
    for (size_t g = 0; g < groupsOn.size(); ++g)
    {
        if (! groupsOn[g])
            continue;
        for (int i : lockGroups()[g].continuous)
            locked[static_cast<size_t> (i)] = true;
        for (int k : lockGroups()[g].discrete)
            locked[static_cast<size_t> (qmx::numContinuous + k)] = true;
    }
    return locked;
}

void TessarinProcessor::setLockGroup (int group, bool on)
{
    // A group outside the range is ignored.
    if (group >= 0 && group < numLockGroups)
        lockGroupOn[static_cast<size_t> (group)] = on;
}

bool TessarinProcessor::isLockGroupOn (int group) const
{
    // A group outside the range reads as off.
    return group >= 0 && group < numLockGroups && lockGroupOn[static_cast<size_t> (group)].load();
}
