#include "engine/match/MatchWorker.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using qmx::MatchWorker;
using qmx::matchLength;

qmx::Patch plainPatch()
{
    qmx::Patch p;
    p.continuous[qmx::cp::oscA_shape] = 0.3f;
    p.continuous[qmx::cp::filter_cutoff] = 0.55f;
    p.continuous[qmx::cp::amp_d] = 0.5f;
    p.continuous[qmx::cp::amp_s] = 0.6f;
    p.continuous[qmx::cp::feg_depth] = 0.7f;
    return p;
}

// A worker whose target is the plain patch at note 57, brought to -1 dB.
std::unique_ptr<MatchWorker> makeWorker()
{
    auto worker = std::make_unique<MatchWorker>();
    worker->voice.render (plainPatch(), 57, worker->renderLeft.data(), worker->renderRight.data(), matchLength, 44100, 44100.0);
    std::vector<float> mono ((size_t) matchLength);
    float peak = 0.0f;
    for (int i = 0; i < matchLength; ++i)
    {
        mono[(size_t) i] = (worker->renderLeft[(size_t) i] + worker->renderRight[(size_t) i]) * 0.5f;
        peak = std::max (peak, std::fabs (mono[(size_t) i]));
    }
    for (auto& v : mono)
        v *= 0.891251f / peak;
    worker->mainBank.setReference (mono.data(), matchLength);
    worker->secondBank.setReference (mono.data(), matchLength);
    worker->targetTail = qmx::tailRatio (mono.data(), matchLength, 44100);
    worker->secondTargetTail = worker->targetTail;
    return worker;
}

TEST (MatchWorker, Defaults)
{
    const MatchWorker w;
    EXPECT_FALSE (w.hasSecond);
    EXPECT_EQ (w.secondOffset, 0);
    EXPECT_EQ (w.targetTail, 1.0f);
    EXPECT_EQ (w.secondTargetTail, 1.0f);
    EXPECT_EQ (w.tailWeight, 0.35f);
    EXPECT_EQ (w.releaseAt, 44100);
    EXPECT_EQ (w.renderMono.size(), (size_t) matchLength);
    ASSERT_EQ (w.mainBank.resolutions.size(), 2u);
    EXPECT_EQ (w.mainBank.resolutions[0].size, 2048);
    EXPECT_EQ (w.secondBank.resolutions[1].size, 512);
    EXPECT_EQ (w.mainBank.envelopeWeight, 0.1f);
}

TEST (MatchWorker, TailRatio)
{
    std::vector<float> x (10000, 0.0f);
    for (int i = 0; i < 5000; ++i)
        x[(size_t) i] = (i % 2 ? 0.5f : -0.5f);
    for (int i = 5000; i < 10000; ++i)
        x[(size_t) i] = 0.25f;
    x[9000] = -1.0f;

    EXPECT_EQ (qmx::tailRatio (x.data(), 10000, 5000), 2.0f);
    EXPECT_EQ (qmx::tailRatio (x.data(), 10000, -1), 1.0f);
    EXPECT_EQ (qmx::tailRatio (x.data(), 10000, 0), 1.0f);
    EXPECT_EQ (qmx::tailRatio (x.data(), 10000, 10000), 1.0f);
    // Only the 4410 samples before the release count; here they are quiet.
    std::vector<float> late (20000, 0.0f);
    late[100] = 1.0f;
    late[15000] = 0.5f;
    EXPECT_EQ (qmx::tailRatio (late.data(), 20000, 10000), 1.0f);
    late[9000] = 0.25f;
    EXPECT_EQ (qmx::tailRatio (late.data(), 20000, 10000), 2.0f);
}

TEST (MatchWorker, IdenticalPatchScoresZeroAndSilentPatchOneMillion)
{
    auto w = makeWorker();
    EXPECT_EQ (w->evaluate (plainPatch(), 57), 0.0f);

    qmx::Patch silent = plainPatch();
    silent.continuous[qmx::cp::oscA_level] = 0.0f;
    w->hasSecond = true;
    w->secondOffset = 5;
    EXPECT_EQ (w->evaluate (silent, 57), 1000000.0f); // no second-segment term on top
}

// A render with NaN or infinite samples must score like a silent one, never as a NaN loss.
TEST (MatchWorker, NonFiniteRenderScoresOneMillion)
{
    auto w = makeWorker();
    w->voice.lfo2Settings.toAmp = std::numeric_limits<float>::infinity();
    w->voice.lfo2Settings.rateHz = 3.0f;
    const float loss = w->evaluate (plainPatch(), 57);

    bool broken = false;
    for (int i = 0; i < matchLength; ++i)
        broken = broken || ! std::isfinite (w->renderLeft[(size_t) i]) || ! std::isfinite (w->renderRight[(size_t) i]);
    ASSERT_TRUE (broken) << "the fixture no longer produces a broken render";
    EXPECT_EQ (loss, 1000000.0f);
}

TEST (MatchWorker, TailPenalty)
{
    // The filter envelope holds the cutoff far down while the note is held; after the release it opens
    // again under a long amp release, so the tail is louder than the sound before it.
    auto w = makeWorker();
    qmx::Patch ringing = plainPatch();
    ringing.continuous[qmx::cp::filter_cutoff] = 0.9f;
    ringing.continuous[qmx::cp::feg_depth] = 0.0f;
    ringing.continuous[qmx::cp::feg_s] = 1.0f;
    ringing.continuous[qmx::cp::feg_r] = 0.2f;
    ringing.continuous[qmx::cp::amp_r] = 0.95f;

    w->tailWeight = 0.0f;
    const float plain = w->evaluate (ringing, 57);
    const float ratio = qmx::tailRatio (w->renderMono.data(), matchLength, 44100);
    ASSERT_GT (ratio, 2.0f * std::max (w->targetTail, 1.0f));
    w->tailWeight = 0.35f;
    const float excess = std::log2 (std::max (ratio, 1.0f)) - std::log2 (std::max (w->targetTail, 1.0f));
    EXPECT_EQ (w->evaluate (ringing, 57), plain + 0.35f * excess);

    // A tail that decays at least as fast as the target's is not charged.
    w->targetTail = ratio;
    EXPECT_EQ (w->evaluate (ringing, 57), plain);

    // A sustained source (no release) is never charged.
    w->targetTail = 1.0f;
    w->releaseAt = -1;
    w->tailWeight = 0.0f;
    const float held = w->evaluate (ringing, 57);
    w->tailWeight = 100.0f;
    EXPECT_EQ (w->evaluate (ringing, 57), held);
}

TEST (MatchWorker, SecondSegmentAddsHalfItsLossAtTheClampedNote)
{
    auto w = makeWorker();
    const qmx::Patch p = plainPatch();
    const float main = w->evaluateSegment (p, 120, w->mainBank, w->targetTail);
    const float second = w->evaluateSegment (p, 127, w->secondBank, w->secondTargetTail);
    const float low = w->evaluateSegment (p, 0, w->secondBank, w->secondTargetTail);
    const float mainLow = w->evaluateSegment (p, 3, w->mainBank, w->targetTail);
    ASSERT_NE (second, low);

    w->hasSecond = true;
    w->secondOffset = 12;
    EXPECT_EQ (w->evaluate (p, 120), main + 0.5f * second);
    w->secondOffset = -12;
    EXPECT_EQ (w->evaluate (p, 3), mainLow + 0.5f * low);
}

// Every job runs exactly once and lands in its own slot, whatever the number of workers.
TEST (MatchBatch, FillsEverySlotOnceWithAnyWorkerCount)
{
    for (int count : { 1, 3 })
    {
        qmx::MatchWorkers workers;
        for (int i = 0; i < count; ++i)
            workers.push_back (std::make_unique<MatchWorker>());

        const int jobs = 50;
        std::vector<std::atomic<int>> runs (jobs);
        std::atomic<bool> offThread { false };
        const auto caller = std::this_thread::get_id();
        std::vector<float> losses (jobs, 1.0e30f);
        qmx::evaluateBatch (workers, jobs, [&] (MatchWorker& w, int j)
                            {
                                runs[(size_t) j].fetch_add (1);
                                if (std::this_thread::get_id() != caller)
                                    offThread = true;
                                EXPECT_EQ (&w == workers[0].get(), std::this_thread::get_id() == caller);
                                return (float) j * 0.5f;
                            },
                            losses);
        for (int j = 0; j < jobs; ++j)
        {
            EXPECT_EQ (runs[(size_t) j].load(), 1);
            EXPECT_EQ (losses[(size_t) j], (float) j * 0.5f);
        }
        if (count == 1)
        {
            EXPECT_FALSE (offThread.load()); // one worker: no thread is created
        }
    }
}

// When no worker thread can be started the batch still finishes every job on the calling thread,
// instead of an exception escaping with threads left unjoined.
TEST (MatchBatch, CarriesOnWhenThreadsCannotStart)
{
    pthread_attr_t previous, huge;
    ASSERT_EQ (pthread_getattr_default_np (&previous), 0);
    ASSERT_EQ (pthread_attr_init (&huge), 0);
    ASSERT_EQ (pthread_attr_setstacksize (&huge, (size_t) 1 << 46), 0); // no thread gets a stack this large
    ASSERT_EQ (pthread_setattr_default_np (&huge), 0);

    qmx::MatchWorkers workers;
    for (int i = 0; i < 3; ++i)
        workers.push_back (std::make_unique<MatchWorker>());
    std::vector<float> losses (20, 1.0e30f);
    int onCaller = 0;
    const auto caller = std::this_thread::get_id();
    EXPECT_NO_THROW (qmx::evaluateBatch (workers, 20, [&] (MatchWorker&, int j)
                                         {
                                             onCaller += std::this_thread::get_id() == caller ? 1 : 0;
                                             return (float) j;
                                         },
                                         losses));

    pthread_setattr_default_np (&previous);
    pthread_attr_destroy (&huge);
    pthread_attr_destroy (&previous);

    EXPECT_EQ (onCaller, 20);
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ (losses[(size_t) j], (float) j);
}
// An exception on any worker thread reaches the caller after every thread is joined, instead of
// ending the process.
TEST (MatchBatch, PassesOnAnExceptionFromAnyWorker)
{
    qmx::MatchWorkers workers;
    for (int i = 0; i < 3; ++i)
        workers.push_back (std::make_unique<MatchWorker>());
    std::vector<float> losses (200, 1.0e30f);
    EXPECT_THROW (qmx::evaluateBatch (workers, 200, [&] (MatchWorker& w, int j)
                                      {
                                          if (&w != workers[0].get())
                                              throw std::runtime_error ("worker failed");
                                          std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                          return (float) j;
                                      },
                                      losses),
                  std::runtime_error);
}
} // namespace
