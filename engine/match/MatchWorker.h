#pragma once
// How every candidate patch of a match is judged: one note rendered by a private voice, brought to
// a -1 dB peak, scored by the matching loss, charged for a tail that rings longer than the target's,
// plus half the loss at the second note when the sample held one. One worker per thread, and the
// batch evaluation that spreads a list of candidates over the workers.

#include "engine/analysis/SourceAnalysis.h"
#include "engine/match/MatchLoss.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SynthVoice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qmx
{
constexpr int matchLength = sourceWindowSamples; // samples of every render and of the target window
constexpr float silentLoss = 1000000.0f; // the score of a silent or broken render

struct MatchWorker
{
    SynthVoice voice;
    AnalyserBank mainBank; // reference: the target
    std::vector<float> renderLeft, renderRight;
    std::vector<float> renderMono; // normalised mono mix of the render
    AnalyserBank secondBank; // reference: the second-note segment
    bool hasSecond = false;
    int32_t secondOffset = 0; // semitones from the match note to the second note
    float targetTail = 1.0f;
    float secondTargetTail = 1.0f;
    float tailWeight = 0.35f;
    int32_t releaseAt = defaultReleaseAt; // -1: the note is held to the end

    MatchWorker();

    float evaluateSegment (const Patch& patch, int note, AnalyserBank& bank, float segmentTargetTail);

    // Loss including the second segment, which a silent main render never adds.
    float evaluate (const Patch& patch, int note);
};

// Peak after the release over the peak of the 0.1 s before it; 1 when there is no release in range
// or the note was already quiet before it.
float tailRatio (const float* samples, int count, int releaseAt);

using MatchWorkers = std::vector<std::unique_ptr<MatchWorker>>;

// Computes the loss of job j with the worker that took it.
using MatchJob = std::function<float (MatchWorker& worker, int job)>;

// Runs jobCount jobs over the workers: worker 0 on the calling thread, one new thread for each
// other worker, all joined before returning. losses[j] receives job j's loss; the caller sizes and
// pre-fills losses. When a thread cannot be started the batch carries on with those that did.
void evaluateBatch (MatchWorkers& workers, int jobCount, const MatchJob& job, std::vector<float>& losses);
} // namespace qmx
