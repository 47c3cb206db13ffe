/*
 * Refines a start patch toward the source sample. refine levels the source's mid channel, builds
 * one MatchWorker per thread, and keeps the working patch, note, best loss and evaluation count in
 * a Refinement. The run goes in this order: an opening octave pass, an optional filter-type try
 * with a discrete pass, three CMA-ES stages with note and discrete passes between them, and a tidy
 * step. Most steps replace the patch or note only when their loss beats the current best; the
 * filter-type try restarts from its candidate instead, and the tidy step may accept a slightly
 * worse loss. A false answer from the progress callback sets a flag that every later stage checks.
 */
#include "engine/match/Matcher.h"

#include "engine/analysis/NoteRange.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace qmx
{
namespace
{
    // A target mid channel whose peak is at or below this is left unscaled rather than divided by
    // a near-zero peak.
    constexpr float silentTargetPeak = 0.000001f;
    // refine raises options.budget to this floor before the stages; with 150, the stages get 57,
    // 54 and 39 evaluations.
    constexpr int32_t minBudget = 150;
    // With best at 2.0, another octave is taken only when it scores below 1.94.
    constexpr float noteGain = 0.97f; // another octave must be 3 % better
    // With a best loss of 1.0, the tidied patch is kept up to 1.02 plus cleanupSlack, that is
    // 1.0201; the slack still lets a tidied patch through when best is 0.
    constexpr float cleanupTolerance = 1.02f; // the tidied patch may cost up to 2 % more
    constexpr float cleanupSlack = 0.0001f;

    constexpr float firstStageMinSigma = 0.2f;
    // The three stage shares sum to 1: a base of 1200 gives 456, 432 and 312 evaluations.
    constexpr double firstStageShare = 0.38;
    constexpr double secondStageShare = 0.36;
    constexpr double thirdStageShare = 0.26;
    constexpr float secondStageSigma = 0.075f;
    constexpr float secondStageSigmaAfterNoteChange = 0.14f;
    constexpr float thirdStageSigma = 0.022f;
    constexpr uint32_t firstStageSeed = 0x5eed;
    constexpr uint32_t secondStageSeed = 0xbeef;
    constexpr uint32_t thirdStageSeed = 0xf00d;

    constexpr float inactive = 0.01f; // a level or depth at or below this makes its dependants moot
    // A feg_depth of 0.51 counts as centred and drops the filter envelope stages from the search;
    // 0.53 does not.
    constexpr float centreDistance = 0.02f; // filter envelope depth this close to 0.5 (0 st) is off

    // Switches off what makes no sound, so the patch reads as what it plays.

    // The working state of one refinement.
    struct Refinement
    {
        const MatchOptions& options;
        MatchWorkers workers;
        Patch current;
        int note = 0;
        float best = 0.0f;
        // Counts every render, including those of the note pass and the filter try that forward
        // never sees; the final tidy evaluation is not added.
        int32_t evaluations = 0;
        bool cancelled = false;
        // The base that stageBudget splits among the stages; refine sets it to max(150,
        // options.budget).
        int32_t budgetBase = minBudget;
        // Discrete lock flags copied out of options.locks, whose discrete part follows the
        // continuous one.
        std::array<bool, numDiscrete> discreteLocks {};

        explicit Refinement (const MatchOptions& o)
            : options (o)
        {
        }

        // Counts evaluations and reports progress; a false answer cancels.
        bool forward (int done)
        {
            evaluations += done;
            // Without a progress callback the count still grows and the search never cancels.
            if (! options.progress)
                return true;
            // The fraction uses options.budget (at least 1), not budgetBase, and is capped at 1:
            // 600 evaluations of a budget of 1200 report 0.5, and 1500 report 1.
            const int32_t budget = std::max (options.budget, 1);
            const float fraction = std::min ((float) evaluations / (float) budget, 1.0f);
            if (! options.progress (fraction, best))
            {
                cancelled = true;
                return false;
            }
            return true;
        }

        SearchProgress forwarder()
        {
            return [this] (int done) { return forward (done); };
        }

        // Tries the other octaves of the current note; returns whether the note moved.
        bool notePass()
        {
            bool moved = false;
            // note and best are updated inside the loop, so later offsets are taken from the moved
            // note against the new best: starting from 48, a move by +12 to 60 makes +24 try 84.
            for (int offset : options.noteOffsets)
            {
                if (offset == 0)
                    continue;
                // Widened to 64 bits so that an extreme offset cannot overflow before the range
                // check.
                const int64_t candidate = (int64_t) note + offset;
                if (candidate < lowestMatchNote || candidate > highestMatchNote)
                    continue;
                // Rendered one at a time on worker 0, on the calling thread, and not reported
                // through forward.
                const float loss = workers[0]->evaluate (current, (int) candidate);
                evaluations += 1;
                if (loss < noteGain * best)
                {
                    note = (int) candidate;
                    best = loss;
                    moved = true;
                }
            }
            return moved;
        }

        void runDiscretePass()
        {
            discretePass (workers, current, note, best, evaluations, discreteLocks, forwarder());
        }

        void runStage (float sigma, double fraction, uint32_t seed)
        {
            if (cancelled)
                return;
            std::vector<int> indices = selectSearchParams (current);
            // Locked continuous parameters are kept out of the search vector, so applySearchVector
            // leaves them at current's values.
            std::erase_if (indices, [this] (int i) { return options.locks[(size_t) i]; });

            const auto search = cmaSearch (workers, current, indices, note, sigma,
                                           stageBudget (budgetBase, fraction), seed, forwarder());
            if (search.bestLoss < best)
            {
                best = search.bestLoss;
                current = applySearchVector (current, indices, search.best);
            }
        }
    };
} // namespace

int32_t stageBudget (int32_t base, double fraction)
{
    // Truncates toward zero: 150 x 0.38 gives 57, and 1200 x 0.26 gives 312.
    return (int32_t) ((double) base * fraction);
}

std::vector<int> selectSearchParams (const Patch& patch)
{
    const auto& c = patch.continuous;
    std::array<bool, numContinuous> drop {};
    // B's shape and fine tune are dropped when B is at or below inactive and either A or the FM
    // amount is too; they stay while B is heard or while FM reaches a heard A.
    if (c[cp::oscB_level] <= inactive && (c[cp::oscA_level] <= inactive || c[cp::fm_amount] <= inactive))
        drop[cp::oscB_shape] = drop[cp::oscB_fine] = true;
    if (c[cp::oscA_uni_detune] <= inactive)
        drop[cp::oscA_uni_spread] = true;
    if (c[cp::noise_level] <= inactive)
        drop[cp::noise_color] = true;
    if (std::fabs (c[cp::feg_depth] - 0.5f) < centreDistance)
        drop[cp::feg_a] = drop[cp::feg_d] = drop[cp::feg_s] = drop[cp::feg_r] = true;
    // The LFO rate stays in the search only while at least one LFO destination depth is above
    // inactive.
    const float lfoDepth = std::max ({ c[cp::lfo_to_pitch], c[cp::lfo_to_cutoff], c[cp::lfo_to_amp], c[cp::lfo_to_table] });
    if (! (lfoDepth > inactive))
        drop[cp::lfo_rate] = true;

    std::vector<int> indices;
    indices.reserve (numContinuous);
    // Walked in order, so the result is ascending, and position i of a search vector belongs to
    // parameter indices[i].
    for (int i = 0; i < numContinuous; ++i)
        if (! drop[(size_t) i])
            indices.push_back (i);
    return indices;
}

Patch applySearchVector (const Patch& base, const std::vector<int>& indices, const std::vector<float>& values)
{
    Patch p = base;
    // Only the common length is applied: surplus values or indices are ignored, and an index
    // outside the continuous table is skipped.
    const size_t n = std::min (indices.size(), values.size());
    for (size_t i = 0; i < n; ++i)
        if (indices[i] >= 0 && indices[i] < numContinuous)
            p.continuous[(size_t) indices[i]] = values[i];
    p.sanitise();
    return p;
}

bool discretePass (MatchWorkers& workers,
                   Patch& patch,
                   int note,
                   float& best,
                   int32_t& evaluations,
                   const std::array<bool, numDiscrete>& locks,
                   const SearchProgress& progress)
{
    bool changed = false;
    std::vector<int32_t> alternatives;
    std::vector<float> losses;
    alternatives.reserve (maxClasses);
    for (int d = 0; d < numDiscrete; ++d)
    {
        if (locks[(size_t) d])
            continue;
        // Every class but the current one is tried; a parameter with a single class has no
        // alternatives and is skipped.
        const int32_t current = patch.discrete[(size_t) d];
        alternatives.clear();
        for (int32_t k = 0; k < discreteParams[(size_t) d].count; ++k)
            if (k != current)
                alternatives.push_back (k);
        if (alternatives.empty())
            continue;

        // Pre-filled so that a job that never ran keeps 1e30 and cannot win against a smaller
        // best.
        losses.assign (alternatives.size(), 1.0e30f);
        evaluateBatch (workers, (int) alternatives.size(), [&] (MatchWorker& worker, int j)
                       {
                           Patch candidate = patch;
                           candidate.discrete[(size_t) d] = alternatives[(size_t) j];
                           return worker.evaluate (candidate, note);
                       },
                       losses);
        // Added straight to the caller's count, which the progress call below reads, so that call
        // passes 0.
        evaluations += (int32_t) alternatives.size();

        // The strict comparison keeps the earliest alternative on ties: losses of 0.8, 0.6 and 0.6
        // pick the second one.
        size_t winner = 0;
        for (size_t j = 1; j < losses.size(); ++j)
            if (losses[j] < losses[winner])
                winner = j;
        // At most one class per parameter changes, and later parameters are tried against the
        // patch with this change already in place.
        if (losses[winner] < best)
        {
            patch.discrete[(size_t) d] = alternatives[winner];
            best = losses[winner];
            changed = true;
        }

        // Checked after each parameter, so a cancel lands between batches and leaves patch
        // matching best.
        if (progress && ! progress (0))
            break;
    }
    return changed;
}

CmaSearchResult cmaSearch (MatchWorkers& workers,
                           const Patch& base,
                           const std::vector<int>& indices,
                           int note,
                           float sigma,
                           int budget,
                           uint32_t seed,
                           const SearchProgress& progress)
{
    std::vector<float> start;
    start.reserve (indices.size());
    for (int i : indices)
        start.push_back (base.continuous[(size_t) i]);

    auto evaluatePopulation = [&] (const std::vector<std::vector<float>>& candidates, std::vector<float>& losses)
    {
        // Each candidate is written onto base, not onto an earlier candidate, and rendered at the
        // fixed note.
        evaluateBatch (workers, (int) candidates.size(), [&] (MatchWorker& worker, int j)
                       { return worker.evaluate (applySearchVector (base, indices, candidates[(size_t) j]), note); },
                       losses);
    };
    return cmaSearch (start, sigma, budget, seed, evaluatePopulation, progress);
}

Patch tidiedPatch (Patch p)
{
    auto& c = p.continuous;
    // These resets test <= 0 rather than inactive, so only parts that are fully off are put back
    // at rest, while selectSearchParams drops parts up to 0.01.
    if (c[cp::oscB_level] <= 0.0f && (c[cp::fm_amount] <= 0.0f || c[cp::oscA_level] <= 0.0f))
    {
        p[DParam::oscB_semi] = 4; // 0 semitones
        c[cp::oscB_fine] = 0.5f;
        c[cp::oscB_shape] = 0.0f;
        c[cp::fm_amount] = 0.0f;
        p[DParam::oscB_table] = 0;
        p[DParam::hard_sync] = 0;
    }
    if (c[cp::oscA_uni_detune] <= 0.0f)
    {
        p[DParam::oscA_uni_voices] = 0;
        c[cp::oscA_uni_spread] = 0.5f;
    }
    if (c[cp::sub_level] <= 0.0f)
    {
        p[DParam::sub_shape] = 0;
        p[DParam::sub_octave] = 0;
    }
    if (c[cp::noise_level] <= 0.0f)
        c[cp::noise_color] = 1.0f;
    if (c[cp::lfo_to_pitch] <= 0.0f && c[cp::lfo_to_cutoff] <= 0.0f && c[cp::lfo_to_amp] <= 0.0f
        && c[cp::lfo_to_table] <= 0.0f)
    {
        c[cp::lfo_rate] = 0.45f;
        p[DParam::lfo_shape] = 0;
    }
    // Sets a negative FM amount to 0; a positive one is left alone.
    if (c[cp::fm_amount] <= 0.0f)
        c[cp::fm_amount] = 0.0f;
    // A much tighter centre test than centreDistance: the depth must lie within 0.0001 of 0.5.
    if (std::fabs (c[cp::feg_depth] - 0.5f) < 0.0001f)
    {
        c[cp::feg_a] = 0.0f;
        c[cp::feg_d] = 0.4f;
        c[cp::feg_s] = 0.5f;
        c[cp::feg_r] = 0.3f;
    }
    return p;
}

bool keepsTidied (float tidiedLoss, float bestLoss)
{
    return tidiedLoss <= cleanupTolerance * bestLoss + cleanupSlack;
}

namespace
{
    // The source's mid channel, brought to the level every render is compared at.
    std::vector<float> levelledTarget (const float* left, const float* right)
    {
        std::vector<float> target ((size_t) matchLength);
        float peak = 0.0f;
        for (size_t i = 0; i < target.size(); ++i)
        {
            target[i] = (left[i] + right[i]) * 0.5f;
            peak = std::max (peak, std::fabs (target[i]));
        }
        if (peak > silentTargetPeak)
        {
            // The same gain rule as evaluateSegment, so the target peak and every render peak sit
            // at sourcePeakLevel.
            const float gain = sourcePeakLevel / peak;
            for (auto& t : target)
                t *= gain;
        }
        return target;
    }

    // The second note's mid channel, empty when the options carry none.
    std::vector<float> secondTarget (const MatchOptions& options)
    {
        std::vector<float> second;
        // A missing channel or a zero offset means no second segment; makeWorkers tests whether
        // the returned vector is empty.
        if (options.secondLeft == nullptr || options.secondRight == nullptr || options.secondOffset == 0)
            return second;
        second.resize ((size_t) matchLength);
        for (size_t i = 0; i < second.size(); ++i)
            second[i] = (options.secondLeft[i] + options.secondRight[i]) * 0.5f;
        return second;
    }

    MatchWorkers makeWorkers (const MatchOptions& options, const std::vector<float>& target, const std::vector<float>& second)
    {
        int workerCount = options.threads;
        // hardware_concurrency may return 0, and the max still keeps one worker; with 8 hardware
        // threads, there are 7 workers.
        if (workerCount < 1)
            workerCount = std::max ((int) std::thread::hardware_concurrency() - 1, 1);
        // Measured once on the levelled target and copied to every worker; the second segment is
        // charged against this same ratio.
        const float targetTail = tailRatio (target.data(), matchLength, options.releaseAt);

        MatchWorkers workers;
        workers.reserve ((size_t) workerCount);
        for (int w = 0; w < workerCount; ++w)
        {
            auto worker = std::make_unique<MatchWorker>();
            // The first worker analyses the references; the others copy its banks (the same bits) rather
            // than analysing them again one after the other.
            if (w == 0)
                worker->mainBank.setReference (target.data(), matchLength);
            else
                worker->mainBank = workers[0]->mainBank;
            worker->targetTail = targetTail;
            worker->tailWeight = options.tailWeight;
            if (! second.empty())
            {
                if (w == 0)
                    worker->secondBank.setReference (second.data(), matchLength);
                else
                    worker->secondBank = workers[0]->secondBank;
                worker->secondOffset = options.secondOffset;
                worker->hasSecond = true;
                worker->secondTargetTail = targetTail;
            }
            worker->releaseAt = options.releaseAt;
            workers.push_back (std::move (worker));
        }
        return workers;
    }

    // With two or more filter candidates, the first is tried in place of the start's filter type and
    // the discrete pass settles the rest.
    void tryFilterCandidates (Refinement& r, const std::vector<int32_t>& filterCandidates)
    {
        if (filterCandidates.size() < 2)
            return;
        const int32_t last = discreteParams[static_cast<size_t> (DParam::filter_type)].count - 1;
        r.current[DParam::filter_type] = std::clamp (filterCandidates[0], 0, last);
        // best is overwritten, not compared: the run continues from the candidate filter even when
        // it scores worse than the start.
        r.best = r.workers[0]->evaluate (r.current, r.note);
        r.evaluations += 1;
        r.runDiscretePass();
    }

    // Three CMA-ES stages of shrinking step size; between them the other octaves and the discrete
    // classes get their turn. Returns whether the note moved.
    bool runStages (Refinement& r, float startSigma)
    {
        bool noteChanged = false;
        // The first stage steps at least 0.2, so only a small options.sigma is widened here.
        r.runStage (std::max (startSigma, firstStageMinSigma), firstStageShare, firstStageSeed);

        if (! r.cancelled)
        {
            // The note and discrete passes run only while the run is not cancelled; runStage
            // checks the flag itself.
            noteChanged = r.notePass();
            if (! r.cancelled)
                r.runDiscretePass();
        }

        r.runStage (noteChanged ? secondStageSigmaAfterNoteChange : secondStageSigma, secondStageShare, secondStageSeed);

        if (! r.cancelled)
            r.runDiscretePass();

        r.runStage (thirdStageSigma, thirdStageShare, thirdStageSeed);
        return noteChanged;
    }

    // The tidied patch replaces the result when it costs little more.
    void keepTidiedIfCloseEnough (Refinement& r)
    {
        // Tidied and scored on worker 0 even after a cancel, and this evaluation is not added to
        // the count.
        const Patch cleaned = tidiedPatch (r.current);
        const float cleanedLoss = r.workers[0]->evaluate (cleaned, r.note);
        if (keepsTidied (cleanedLoss, r.best))
        {
            r.current = cleaned;
            r.best = cleanedLoss;
        }
    }
} // namespace

MatchResult Matcher::refine (const float* left, const float* right, const Patch& start, int note, const MatchOptions& options) const
{
    MatchResult result;
    result.patch = start;
    result.midiNote = note;

    Refinement r (options);
    r.workers = makeWorkers (options, levelledTarget (left, right), secondTarget (options));
    // options.locks lists the continuous flags first, so discrete parameter d reads entry
    // numContinuous + d.
    for (int d = 0; d < numDiscrete; ++d)
        r.discreteLocks[(size_t) d] = options.locks[(size_t) (numContinuous + d)];

    std::vector<int32_t> filterCandidates = options.filterCandidates;
    // Falls back to the start's own filter type; a single candidate makes tryFilterCandidates do
    // nothing.
    if (filterCandidates.empty())
        filterCandidates.push_back (start[DParam::filter_type]);

    r.current = start;
    r.note = note;
    // The start's score becomes both startLoss and the first best that every later step must beat.
    r.best = r.workers[0]->evaluate (start, note);
    result.startLoss = r.best;
    r.evaluations = 1;

    // The opening octave pass: a move here shows in midiNote but does not set noteChanged, which
    // only runStages sets.
    r.notePass();
    result.midiNote = r.note;

    r.budgetBase = std::max (minBudget, options.budget);
    tryFilterCandidates (r, filterCandidates);
    if (runStages (r, options.sigma))
        result.noteChanged = true;
    keepTidiedIfCloseEnough (r);

    result.patch = r.current;
    result.midiNote = r.note;
    result.finalLoss = r.best;
    result.evaluations = r.evaluations;
    result.cancelled = r.cancelled;
    return result;
}
} // namespace qmx
