#pragma once
// Turns a start patch into the patch that sounds most like the analysed sample: octave tries of the
// played note, a pass over every class of the discrete parameters, and three CMA-ES stages over the
// continuous parameters with shrinking steps; at the end the silent parts of the patch are switched
// off unless that costs more than 2 %.

#include "engine/match/CmaEs.h"
#include "engine/match/MatchWorker.h"
#include "engine/patch/Patch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qmx
{
constexpr int numMatchLocks = numContinuous + numDiscrete;

struct MatchOptions
{
    int32_t budget = 1200; // evaluation budget; the search uses at least 150
    int32_t threads = 0; // below 1: the hardware thread count minus 1, at least 1
    float sigma = 0.13f; // the first stage uses at least 0.2
    std::vector<int32_t> filterCandidates; // filter_type classes; only the first is used, and only with two or more
    std::vector<int32_t> noteOffsets { 0, 12, 24, -12, -24 };
    int32_t releaseAt = defaultReleaseAt; // render release sample, -1 for a sustained source
    float tailWeight = 0.35f;
    std::array<bool, numMatchLocks> locks {}; // 30 continuous in table order, then 9 discrete
    const float* secondLeft = nullptr; // second-note segment, matchLength samples, not owned
    const float* secondRight = nullptr;
    int32_t secondOffset = 0; // semitones from the match note to the second note
    std::function<bool (float fraction, float bestLoss)> progress; // false cancels
};

struct MatchResult
{
    Patch patch;
    int32_t midiNote = 0;
    bool noteChanged = false;
    float startLoss = 0.0f;
    float finalLoss = 0.0f;
    int32_t evaluations = 0; // the final clean-up evaluation is not counted
    bool cancelled = false;
};

struct Matcher
{
    // left and right: the analysis window of the source, matchLength samples each. Runs on the calling
    // thread, which also serves as worker 0.
    MatchResult refine (const float* left, const float* right, const Patch& start, int note, const MatchOptions& options) const;
};

// p with the settings of its silent parts back at rest: oscillator B when it is neither heard nor
// modulating A, unison when it has no detune, the sub, the noise colour, the LFO when it goes nowhere,
// the filter envelope when its depth is centred.
Patch tidiedPatch (Patch p);

// Whether the tidied patch replaces the found one: it may cost up to 2 % more.
bool keepsTidied (float tidiedLoss, float bestLoss);

// Continuous parameter indices worth searching for this patch, ascending.
std::vector<int> selectSearchParams (const Patch& patch);

// base with continuous[indices[i]] = values[i], then sanitised.
Patch applySearchVector (const Patch& base, const std::vector<int>& indices, const std::vector<float>& values);

// Tries every other class of each unlocked discrete parameter as one batch; the best one is taken
// when it beats best. progress is told 0 evaluations after each parameter and may stop the pass.
// Returns whether the patch changed.
bool discretePass (MatchWorkers& workers,
                   Patch& patch,
                   int note,
                   float& best,
                   int32_t& evaluations,
                   const std::array<bool, numDiscrete>& locks,
                   const SearchProgress& progress);

// One CMA-ES stage over the given continuous indices of base, every population rendered at note and
// scored on the workers.
CmaSearchResult cmaSearch (MatchWorkers& workers,
                           const Patch& base,
                           const std::vector<int>& indices,
                           int note,
                           float sigma,
                           int budget,
                           uint32_t seed,
                           const SearchProgress& progress);

// Evaluation budget of a stage: int (base x fraction), computed in double so that 900 x 0.26 is 234.
int32_t stageBudget (int32_t base, double fraction);
} // namespace qmx
