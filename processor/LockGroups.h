#pragma once
// The seven groups of patch values that the user can keep out of a match.

#include "engine/match/Matcher.h"
#include "engine/patch/Patch.h"

#include <array>
#include <vector>

constexpr int numLockGroups = 7;
constexpr int numLockFlags = qmx::numMatchLocks; // continuous values, then classes

struct LockGroup
{
    const char* label;
    std::vector<int> continuous; // rows of qmx::continuousParams
    std::vector<int> discrete;   // qmx::DParam indices
};

// Built on first use; read-only afterwards.
const std::array<LockGroup, numLockGroups>& lockGroups();

// The lock flags of a match request for the groups that are on.
std::array<bool, numLockFlags> lockFlags (const std::array<bool, numLockGroups>& groupsOn);
