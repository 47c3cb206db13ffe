#include "engine/match/MatchWorker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

namespace qmx
{
namespace
{
    constexpr float silentRenderPeak = 0.000001f;
    constexpr int tailWindow = 4410; // 0.1 s before the release
    constexpr float quietBeforeRelease = 0.0001f;
    constexpr float secondSegmentShare = 0.5f;
    constexpr int32_t coarseFft = 2048; // the two resolutions of both banks
    constexpr int32_t fineFft = 512;
    constexpr float bankEnvelopeWeight = 0.1f;
} // namespace

MatchWorker::MatchWorker()
    : mainBank ({ coarseFft, fineFft }, bankEnvelopeWeight),
      renderLeft ((size_t) matchLength),
      renderRight ((size_t) matchLength),
      renderMono ((size_t) matchLength),
      secondBank ({ coarseFft, fineFft }, bankEnvelopeWeight)
{
}

float MatchWorker::evaluateSegment (const Patch& patch, int note, AnalyserBank& bank, float segmentTargetTail)
{
    voice.render (patch, note, renderLeft.data(), renderRight.data(), matchLength, releaseAt, analysisRate);

    // A NaN or infinite sample makes the peak infinite: such a render scores like a silent one.
    const float peak = stereoPeak (renderLeft.data(), renderRight.data(), matchLength);
    if (! std::isfinite (peak) || peak < silentRenderPeak)
        return silentLoss;

    const float gain = sourcePeakLevel / peak;
    for (int i = 0; i < matchLength; ++i)
        renderMono[(size_t) i] = (renderLeft[(size_t) i] + renderRight[(size_t) i]) * 0.5f * gain;

    const float loss = bank.loss (renderMono.data(), matchLength);
    const float ratio = tailRatio (renderMono.data(), matchLength, releaseAt);
    const float excess = std::log2 (std::max (ratio, 1.0f)) - std::log2 (std::max (segmentTargetTail, 1.0f));
    return excess > 0.0f ? loss + tailWeight * excess : loss;
}

float MatchWorker::evaluate (const Patch& patch, int note)
{
    const float main = evaluateSegment (patch, note, mainBank, targetTail);
    if (! hasSecond || ! (main < silentLoss))
        return main;
    const int secondNote = std::clamp (note + secondOffset, 0, 127);
    return main + secondSegmentShare * evaluateSegment (patch, secondNote, secondBank, secondTargetTail);
}

float tailRatio (const float* x, int count, int releaseAt)
{
    if (releaseAt <= 0 || releaseAt >= count)
        return 1.0f;
    float before = 0.0f;
    for (int i = releaseAt - std::min (releaseAt, tailWindow); i < releaseAt; ++i)
        before = std::max (before, std::fabs (x[i]));
    float after = 0.0f;
    for (int i = releaseAt; i < count; ++i)
        after = std::max (after, std::fabs (x[i]));
    return before >= quietBeforeRelease ? after / before : 1.0f;
}

void evaluateBatch (MatchWorkers& workers, int jobCount, const MatchJob& job, std::vector<float>& losses)
{
    if (workers.empty() || jobCount <= 0)
        return;

    // Any worker may throw: the first exception stops the batch and is passed on after the join.
    std::atomic<int> next { 0 };
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] (size_t w)
    {
        MatchWorker& worker = *workers[w];
        try
        {
            for (int j = next.fetch_add (1); j < jobCount; j = next.fetch_add (1))
                losses[(size_t) j] = job (worker, j);
        }
        catch (...)
        {
            next = jobCount;
            const std::lock_guard<std::mutex> hold (failureLock);
            if (! failure)
                failure = std::current_exception();
        }
    };

    std::vector<std::thread> threads;
    // A batch smaller than the workers starts only as many threads as it has jobs.
    const size_t used = std::min (workers.size(), static_cast<size_t> (jobCount));
    threads.reserve (used - 1);
    for (size_t w = 1; w < used; ++w)
    {
        try
        {
            threads.emplace_back (work, w);
        }
        catch (...)
        {
            // Out of threads: the shared job counter lets the threads already running (and this one)
            // finish every job.
            break;
        }
    }

    work (0);
    for (auto& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception (failure);
}
} // namespace qmx
