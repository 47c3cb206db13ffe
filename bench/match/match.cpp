// Figures of the matcher: evaluations per second on one core and on all cores, the wall time of one
// refinement at several budgets, and (with "quality") how well refinements recover a fixed, seeded set
// of target patches from the default start.
//
//   bench_match            speed figures
//   bench_match quality    recovery of 20 seeded targets at budget 900

#include "bench/BenchSupport.h"
#include "engine/match/Matcher.h"
#include "engine/match/MatchWorker.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SynthVoice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Returns wall-clock seconds, unlike threadSeconds, and is used where several threads work at
// once.
double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

using bench::threadSeconds;

// Returns CPU time summed over all threads of the process, so a refinement on eight threads counts
// every worker's share.
double processSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

struct Rng
{
    uint32_t state;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // The top 24 bits of a draw times 2^-24 lie in [0, 1), so uniform returns values in [lo, hi).
    // For example, uniform (0.5f, 1.0f) with a fraction of 0.25 gives 0.625.
    float uniform (float lo, float hi) { return lo + (hi - lo) * (float) (next() >> 8) * 0x1p-24f; }
    bool chance (float p) { return uniform (0.0f, 1.0f) < p; }
    // n must be positive; below (12) gives a value from 0 to 11.
    int below (int n) { return (int) (next() % (uint32_t) n); }
};

struct Target
{
    qmx::Patch patch;
    int note = 60;
    std::vector<float> left, right;
};

Target renderTarget (const qmx::Patch& patch, int note)
{
    Target t;
    t.patch = patch;
    t.note = note;
    t.left.resize (qmx::matchLength);
    t.right.resize (qmx::matchLength);
    qmx::SynthVoice voice;
    // The note-off comes at sample 44100, which is 1 s at the 44100 Hz render rate, and the length
    // is the matcher's matchLength.
    voice.render (patch, note, t.left.data(), t.right.data(), qmx::matchLength, 44100, 44100.0);
    return t;
}

// A one-voice patch with a filter envelope: the typical case of the speed figures.
qmx::Patch speedPatch()
{
    // Values are written straight into continuous, so they are normalised positions rather than
    // units as with bench::setValue.
    qmx::Patch p;
    p.continuous[qmx::cp::oscA_shape] = 0.3f;
    p.continuous[qmx::cp::filter_cutoff] = 0.55f;
    p.continuous[qmx::cp::filter_reso] = 0.3f;
    p.continuous[qmx::cp::amp_d] = 0.5f;
    p.continuous[qmx::cp::amp_s] = 0.6f;
    p.continuous[qmx::cp::feg_depth] = 0.7f;
    return p;
}

// Random but musically plausible: a sounding oscillator A, optional B, sub and noise, a filter that
// lets something through, no LFO most of the time.
Target randomTarget (Rng& rng)
{
    // Draws a whole patch and note, renders them and keeps the result only if the louder channel
    // peaks above 0.001. Rejected draws still advance rng, so every later target depends on how
    // many tries came before it.
    for (;;)
    {
        qmx::Patch p;
        auto& c = p.continuous;
        using namespace qmx::cp;
        c[oscA_shape] = rng.uniform (0.0f, 1.0f);
        c[oscA_level] = rng.uniform (0.5f, 1.0f);
        p[qmx::DParam::oscA_table] = rng.below (12);
        if (rng.chance (0.3f))
        {
            p[qmx::DParam::oscA_uni_voices] = 1 + rng.below (3);
            c[oscA_uni_detune] = rng.uniform (0.1f, 0.6f);
            c[oscA_uni_spread] = rng.uniform (0.2f, 1.0f);
        }
        if (rng.chance (0.5f))
        {
            c[oscB_level] = rng.uniform (0.2f, 0.8f);
            c[oscB_shape] = rng.uniform (0.0f, 1.0f);
            c[oscB_fine] = rng.uniform (0.4f, 0.6f);
            p[qmx::DParam::oscB_semi] = rng.below (10);
            p[qmx::DParam::oscB_table] = rng.below (12);
        }
        if (rng.chance (0.3f))
        {
            c[sub_level] = rng.uniform (0.1f, 0.5f);
            p[qmx::DParam::sub_shape] = rng.below (3);
        }
        if (rng.chance (0.2f))
        {
            c[noise_level] = rng.uniform (0.05f, 0.3f);
            c[noise_color] = rng.uniform (0.0f, 1.0f);
        }
        // Picks one of the first two filter types 70 per cent of the time, otherwise any of the
        // four.
        p[qmx::DParam::filter_type] = rng.chance (0.7f) ? rng.below (2) : rng.below (4);
        c[filter_cutoff] = rng.uniform (0.4f, 1.0f);
        c[filter_reso] = rng.uniform (0.0f, 0.5f);
        c[filter_drive] = rng.uniform (0.0f, 0.3f);
        c[amp_a] = rng.uniform (0.0f, 0.4f);
        c[amp_d] = rng.uniform (0.2f, 0.7f);
        c[amp_s] = rng.uniform (0.2f, 1.0f);
        c[amp_r] = rng.uniform (0.2f, 0.6f);
        if (rng.chance (0.5f))
        {
            c[feg_depth] = rng.uniform (0.55f, 0.8f);
            c[feg_a] = rng.uniform (0.0f, 0.3f);
            c[feg_d] = rng.uniform (0.2f, 0.6f);
            c[feg_s] = rng.uniform (0.0f, 0.7f);
            c[feg_r] = rng.uniform (0.2f, 0.6f);
        }
        if (rng.chance (0.2f))
        {
            c[lfo_rate] = rng.uniform (0.3f, 0.6f);
            c[lfo_to_pitch] = rng.uniform (0.1f, 0.3f);
        }
        p.sanitise();
        // The note is drawn from 36 to 84.
        const int note = 36 + rng.below (49);
        Target t = renderTarget (p, note);
        float peak = 0.0f;
        for (int i = 0; i < qmx::matchLength; ++i)
            peak = std::max ({ peak, std::fabs (t.left[(size_t) i]), std::fabs (t.right[(size_t) i]) });
        if (peak > 0.001f)
            return t;
    }
}

qmx::MatchWorkers makeWorkers (int count, const Target& target)
{
    std::vector<float> mono (qmx::matchLength);
    float peak = 0.0f;
    for (int i = 0; i < qmx::matchLength; ++i)
    {
        mono[(size_t) i] = (target.left[(size_t) i] + target.right[(size_t) i]) * 0.5f;
        peak = std::max (peak, std::fabs (mono[(size_t) i]));
    }
    // Scales the mono mix so its peak becomes 0.891251, the level every worker's reference then
    // holds.
    for (auto& v : mono)
        v *= 0.891251f / peak;
    qmx::MatchWorkers workers;
    // Every worker gets the same reference and tail ratio, so any of them can score any candidate.
    for (int w = 0; w < count; ++w)
    {
        workers.push_back (std::make_unique<qmx::MatchWorker>());
        workers.back()->mainBank.setReference (mono.data(), qmx::matchLength);
        workers.back()->targetTail = qmx::tailRatio (mono.data(), qmx::matchLength, 44100);
    }
    return workers;
}

int analysisThreads()
{
    // hardware_concurrency may report 0, and the max keeps at least one thread.
    return std::max ((int) std::thread::hardware_concurrency() - 2, 1);
}

void speed()
{
    const Target target = renderTarget (speedPatch(), 57);
    const int cores = std::max ((int) std::thread::hardware_concurrency(), 1);

    // One core: candidates near the target, as in a search.
    {
        // Cutoff steps by 0.0005 per candidate, from 0.5 to 0.5995, close to the target's 0.55, so
        // the loop resembles a search near the answer. The summed losses are printed as a checksum
        // so that each evaluation's result is used.
        auto workers = makeWorkers (1, target);
        const int count = 200;
        qmx::Patch candidate = target.patch;
        const double start = threadSeconds();
        float sink = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            candidate.continuous[qmx::cp::filter_cutoff] = 0.5f + 0.0005f * (float) i;
            sink += workers[0]->evaluate (candidate, target.note);
        }
        const double s = threadSeconds() - start;
        std::printf ("one core: %.2f ms CPU per evaluation (target 6.7), %.1f evaluations/s (checksum %g)\n", 1000.0 * s / count,
                     count / s, sink);
    }

    // The two parts of an evaluation on one core, in thread CPU time: the render and the loss.
    {
        auto workers = makeWorkers (1, target);
        qmx::MatchWorker& w = *workers[0];
        const int count = 100;
        double renderSeconds = 0.0, lossSeconds = 0.0;
        float sink = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            qmx::Patch candidate = target.patch;
            candidate.continuous[qmx::cp::filter_cutoff] = 0.5f + 0.0005f * (float) i;
            // Times the render and the loss separately in thread CPU time. The mono mixdown
            // between t1 and t2 is counted in neither figure.
            const double t0 = threadSeconds();
            w.voice.render (candidate, target.note, w.renderLeft.data(), w.renderRight.data(), qmx::matchLength, w.releaseAt, 44100.0);
            const double t1 = threadSeconds();
            for (int k = 0; k < qmx::matchLength; ++k)
                w.renderMono[(size_t) k] = (w.renderLeft[(size_t) k] + w.renderRight[(size_t) k]) * 0.5f;
            const double t2 = threadSeconds();
            sink += w.mainBank.loss (w.renderMono.data(), qmx::matchLength);
            lossSeconds += threadSeconds() - t2;
            renderSeconds += t1 - t0;
        }
        std::printf ("one core, parts: render %.2f ms, loss %.2f ms (checksum %g)\n", 1000.0 * renderSeconds / count,
                     1000.0 * lossSeconds / count, sink);
    }

    // All cores through the batch evaluation.
    {
        auto workers = makeWorkers (cores, target);
        const int jobs = 24 * cores;
        std::vector<float> losses ((size_t) jobs, 0.0f);
        const auto start = Clock::now();
        // The rate is jobs over wall time, because the batch runs across all workers; there are 24
        // jobs per core.
        qmx::evaluateBatch (workers, jobs, [&] (qmx::MatchWorker& w, int j)
                            {
                                qmx::Patch candidate = target.patch;
                                candidate.continuous[qmx::cp::filter_cutoff] = 0.5f + 0.0005f * (float) j;
                                return w.evaluate (candidate, target.note);
                            },
                            losses);
        const double s = secondsSince (start);
        std::printf ("%d cores: %.1f evaluations/s\n", cores, jobs / s);
    }

    // Whole refinements from the default patch: NORM (900) and DEEP (2400) on eight threads (targets
    // 2 s and 5 s of wall time) and on one, with the CPU time of the whole process per evaluation; on
    // a busy machine the wall time shows the load, the CPU time the work.
    for (int budget : { 900, 2400 })
        for (int threads : { 8, 1 })
        {
            qmx::MatchOptions options;
            options.budget = budget;
            options.threads = threads;
            // Restricts the refinement to the single note offset 0.
            options.noteOffsets = { 0 };
            const auto start = Clock::now();
            const double cpuStart = processSeconds();
            const auto result = qmx::Matcher {}.refine (target.left.data(), target.right.data(), qmx::Patch {}, target.note, options);
            const double s = secondsSince (start);
            // Process CPU time divided by the evaluation count gives a per-evaluation cost that
            // can be compared across thread counts. The wall time shows how much of that work ran
            // in parallel.
            const double cpu = processSeconds() - cpuStart;
            std::printf ("refine budget %4d, %d threads: %.2f s wall, %.2f s CPU (%.2f ms per evaluation), %d evaluations, loss %.4f -> %.4f\n",
                         budget, options.threads, s, cpu, 1000.0 * cpu / result.evaluations, result.evaluations, result.startLoss,
                         result.finalLoss);
        }
}

void quality()
{
    // The fixed seed gives the same 20 targets every run, as long as randomTarget and the
    // parameter set stay unchanged.
    Rng rng { 0x2f6b1d3u };
    std::vector<double> ratios;
    std::printf ("%3s %4s %10s %10s %8s %10s %7s\n", "#", "note", "start", "final", "ratio", "param err", "secs");
    for (int i = 0; i < 20; ++i)
    {
        const Target target = randomTarget (rng);
        qmx::MatchOptions options;
        options.budget = 900;
        options.threads = analysisThreads();
        options.noteOffsets = { 0 };
        const auto start = Clock::now();
        const auto result = qmx::Matcher {}.refine (target.left.data(), target.right.data(), qmx::Patch {}, target.note, options);
        const double s = secondsSince (start);

        double error = 0.0;
        // Takes the mean absolute difference over all continuous parameters, in normalised units.
        for (int k = 0; k < qmx::numContinuous; ++k)
            error += std::fabs ((double) result.patch.continuous[(size_t) k] - (double) target.patch.continuous[(size_t) k]);
        error /= qmx::numContinuous;
        // Divides the final loss by the start loss; the 1e-9 floor keeps a zero start loss from
        // dividing by zero. A ratio below 1 means the refinement improved on the default start.
        const double ratio = result.finalLoss / std::max (result.startLoss, 1.0e-9f);
        ratios.push_back (ratio);
        std::printf ("%3d %4d %10.4f %10.4f %8.4f %10.4f %7.2f\n", i, target.note, result.startLoss, result.finalLoss, ratio, error, s);
    }
    std::sort (ratios.begin(), ratios.end());
    // With exactly 20 ratios, the median is the mean of the 10th and 11th sorted entries. Changing
    // the target count means changing these indices too.
    std::printf ("median ratio %.4f\n", 0.5 * (ratios[9] + ratios[10]));
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0); // figures appear as they are measured
    // Any other argument, or none, runs the speed figures.
    if (argc > 1 && std::strcmp (argv[1], "quality") == 0)
        quality();
    else
        speed();
    return 0;
}
