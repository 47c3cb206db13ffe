// The analysis job: one run of the analysis thread matches one sample, stage by stage.

#include "processor/AnalysisEngine.h"
#include "processor/SourceDecoding.h"

#include "engine/analysis/ModelInputs.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/match/MatchLoss.h"
#include "engine/synth/SpectralPlayer.h"
#include "engine/synth/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

namespace
{
// Progress values the status jumps to: estimating at 5%, then matching from 10%, rising to 100%
// with the refinement fraction. The closing stages sit at 99% until the delivery sets 1.
constexpr float estimatingProgress = 0.05f;
constexpr float matchingProgress = 0.1f;
constexpr float finishingProgress = 0.99f;
constexpr float silentPeak = 1.0e-6f;   // a file this quiet holds no note
constexpr float startCutoff = 0.7f;     // the default start patch opens the filter and the sustain less
constexpr float startSustain = 0.7f;
constexpr float startSigma = 0.13f;
constexpr float tailWeight = 0.35f;
// With a parametric loss of 0.40, the spectral loss must be under 0.38 for the program to be
// chosen.
constexpr float spectralAdvantage = 0.95f; // spectral wins only when clearly better
// With 8 logical CPUs the refinement gets 6 workers; with 2 or fewer it still gets 1.
constexpr int freeCpus = 2;                // left to the interface and the audio thread

const juce::String failedText { "ANALYSIS FAILED" };

// Overwrites each locked entry with the request's kept value; locked holds the continuous entries
// first, then the discrete ones from index numContinuous on.
void applyLocks (qmx::Patch& patch, const AnalysisRequest& request)
{
    for (int i = 0; i < qmx::numContinuous; ++i)
        if (request.locked[static_cast<size_t> (i)])
            patch.continuous[static_cast<size_t> (i)] = request.lockedValues.continuous[static_cast<size_t> (i)];
    for (int d = 0; d < qmx::numDiscrete; ++d)
        if (request.locked[static_cast<size_t> (qmx::numContinuous + d)])
            patch.discrete[static_cast<size_t> (d)] = request.lockedValues.discrete[static_cast<size_t> (d)];
}

bool anyLock (const AnalysisRequest& request)
{
    return std::any_of (request.locked.begin(), request.locked.end(), [] (bool b) { return b; });
}

// Peak of (left + right) / 2 over the shorter channel; channels in opposite phase give 0 here even
// when each one is loud.
float monoPeak (const std::vector<float>& left, const std::vector<float>& right)
{
    float peak = 0.0f;
    for (size_t i = 0; i < left.size() && i < right.size(); ++i)
        peak = std::max (peak, std::abs ((left[i] + right[i]) * 0.5f));
    return peak;
}
} // namespace

void AnalysisEngine::run()
{
    // Whatever goes wrong inside a job (memory, a thread that cannot start, an inference error) ends
    // the job, never the host.
    try
    {
        runJob();
    }
    catch (...)
    {
        // An exception during a requested stop ends the job quietly and leaves the status to
        // whoever stopped it.
        if (threadShouldExit())
            return;
        try
        {
            setStatus (Failed, 0.0f, failedText);
        }
        catch (...)
        {
            // If even setting the status throws, busy is still cleared so that the engine can
            // accept another start.
            busy = false;
        }
    }
}

void AnalysisEngine::runJob()
{
    // Refers to the copy that start took, so changes made to pendingRequest during the job do not
    // reach it.
    const AnalysisRequest& request = currentRequest;
    setStatus (Reading, 0.0f, "READING FILE");

    auto decoded = readSource();
    // A null result means readSource already set the failed status or the job was stopped.
    if (decoded == nullptr || threadShouldExit())
        return;

    const qmx::SourceAnalysis analysis = qmx::analyseSource (decoded->left.data(), decoded->right.data(),
                                                             static_cast<int32_t> (decoded->left.size()));
    // The match hears the mono mix of the window: a stereo file whose channels cancel is as silent as
    // an empty one.
    if (analysis.peak < silentPeak || monoPeak (analysis.left, analysis.right) < silentPeak)
    {
        setStatus (Failed, 0.0f, "FILE IS SILENT");
        return;
    }

    qmx::ModelInputs inputs;
    // The model inputs come from the analysed window of qmx::sourceWindowSamples samples, not from
    // the whole file.
    qmx::computeModelInputs (melAnalyser, analysis.left.data(), analysis.right.data(), qmx::sourceWindowSamples, inputs);
    // Publishing before the match gives the interface the window, the mel picture and the detected
    // pitch while the slower stages run; the decoded audio becomes the held source for later
    // reuse.
    publishAnalysis (analysis, inputs, std::move (decoded));
    if (threadShouldExit())
        return;

    // A requested note of 0 or above overrides the detected one: note 48 is matched at 48 whatever
    // pitch was detected.
    const int note = request.note >= 0 ? static_cast<int> (request.note) : inputs.midiNote;
    StartPoint start = estimateStart (inputs, note);
    if (threadShouldExit())
        return;
    // Locks are applied after the estimate, so a locked value wins over the model's guess in the
    // starting patch.
    applyLocks (start.patch, request);
    setStatus (Matching, matchingProgress, "MATCHING SOUND");

    const qmx::MatchResult result = refineMatch (analysis, start, note);
    if (threadShouldExit())
        return;

    setStatus (Matching, finishingProgress, "FITTING OUT");
    const qmx::Dressing dressing = fitDressing (analysis, result);
    if (threadShouldExit())
        return;

    auto program = buildProgram (analysis, result);
    // The losses are measured (and shown) even when a lock keeps the patch.
    const bool spectralBetter = program != nullptr && spectralWins (*program, analysis, result, start.patch, note);
    // Any lock at all keeps the parametric patch in use, however much better the program measured.
    const bool useSpectral = spectralBetter && ! anyLock (request);

    if (threadShouldExit())
        return;
    Delivery delivery { result.patch, result.midiNote, dressing, std::move (program), useSpectral };
    // The result goes through post, so a job cancelled or superseded after this point delivers
    // nothing.
    post ([delivery = std::move (delivery)] (AnalysisEngine& engine) { engine.deliverResult (delivery); });
}

// Returns the pending source, checking it against the file first when a check is owed. A failed
// check forgets both the pending and the held source, so the file is read anew.
std::shared_ptr<const AnalysisEngine::SourceAudio> AnalysisEngine::reusableSource()
{
    std::shared_ptr<const SourceAudio> held;
    bool check = false;
    {
        const juce::ScopedLock lock (statusLock);
        held = pendingSource;
        check = sourceUnchecked;
    }
    // With no pending source, or with no check owed, the pending value (possibly null) is used as
    // it stands.
    if (held == nullptr || ! check)
        return held;

    if (beforeSourceCheck)
        beforeSourceCheck();
    const bool holds = held->decodedFrom.has_value()
                       && fileHolds (sourceFile, *held->decodedFrom, [this] { return threadShouldExit(); });
    if (threadShouldExit())
        return nullptr; // stopped: the check is still owed
    const juce::ScopedLock lock (statusLock);
    sourceUnchecked = false;
    if (holds)
        return held;
    // The file holds other bytes now: its old audio is no longer the sample's.
    pendingSource = nullptr;
    source = nullptr;
    return nullptr;
}

std::shared_ptr<AnalysisEngine::SourceAudio> AnalysisEngine::readSource()
{
    auto decoded = std::make_shared<SourceAudio>();
    const auto reused = reusableSource();
    if (threadShouldExit())
        return nullptr;
    if (reused != nullptr)
    {
        *decoded = *reused;
        return decoded;
    }

    // The digest is of the bytes the decoder was given: a file that changes while it is read has none.
    const auto cancelled = [this] { return threadShouldExit(); };
    ReadRecord record;
    const auto result = decodeSourceFile (formatManager, sourceFile, decoded->left, decoded->right, cancelled, &record);
    decoded->decodedFrom = record.digest();
    switch (result)
    {
        case DecodeResult::decoded:
            return decoded;
        case DecodeResult::unsupported:
            setStatus (Failed, 0.0f, "UNSUPPORTED FORMAT");
            return nullptr;
        case DecodeResult::empty:
            setStatus (Failed, 0.0f, "FILE IS EMPTY");
            return nullptr;
        // A cancelled decode sets no status; the caller who stopped the job owns it.
        case DecodeResult::cancelled:
            return nullptr;
    }
    return nullptr;
}

void AnalysisEngine::publishAnalysis (const qmx::SourceAnalysis& analysis, const qmx::ModelInputs& inputs,
                                      std::shared_ptr<const SourceAudio> decoded)
{
    std::vector<float> mono (analysis.left.size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (analysis.left[i] + analysis.right[i]) * 0.5f;
    // Both pictures are built outside the lock and only swapped in under it, so readers holding
    // statusLock wait just for the swap.
    std::vector<float> mel = inputs.mel;
    {
        const juce::ScopedLock lock (statusLock);
        sourceMono.swap (mono);
        status.note = inputs.midiNote;
        status.hz = inputs.f0Hz;
        status.polyphonic = inputs.weakPitch;
        status.trimmed = analysis.trimmed;
        status.sustained = analysis.sustained;
        source = std::move (decoded);
        sourceMel.swap (mel);
    }
    // Bumped after the swap, so code comparing generations sees that a new window and mel picture
    // are in place.
    ++melGeneration;
}

AnalysisEngine::StartPoint AnalysisEngine::estimateStart (const qmx::ModelInputs& inputs, int note)
{
    // Without a loaded model, or when inference fails, the job starts from this default patch with
    // all four filter candidates.
    StartPoint start;
    start.patch.continuous[qmx::cp::filter_cutoff] = startCutoff;
    start.patch.continuous[qmx::cp::amp_s] = startSustain;
    if (! modelRunner.isLoaded())
        return start;

    setStatus (Estimating, estimatingProgress, "NET ESTIMATING");
    qmx::Patch estimate {};
    std::string error;
    if (! modelRunner.run (inputs, estimate, error))
        return start;

    start.patch = estimate;
    // The model's best filter class and its runner-up become the only filter candidates; when the
    // two agree, only one is tried.
    const int32_t best = estimate[qmx::DParam::filter_type];
    const int32_t second = modelRunner.runnerUpClass (qmx::DParam::filter_type);
    start.filterCandidates = { best };
    if (second != best)
        start.filterCandidates.push_back (second);
    {
        const juce::ScopedLock lock (statusLock);
        status.usedModel = true;
        for (int d = 0; d < qmx::numDiscrete; ++d)
            status.confidence[static_cast<size_t> (d)] = modelRunner.classConfidence (static_cast<qmx::DParam> (d));
    }
    // The interim patch reaches the instrument at once, as the locks leave it.
    qmx::Patch interim = estimate;
    // Posted with final set to false, so the instrument can sound the estimate before refinement
    // ends.
    applyLocks (interim, currentRequest);
    post ([interim, note] (AnalysisEngine& engine)
          {
              if (engine.onPatch)
                  engine.onPatch (interim, note, false);
          });
    return start;
}

qmx::MatchResult AnalysisEngine::refineMatch (const qmx::SourceAnalysis& analysis, const StartPoint& start, int note)
{
    const AnalysisRequest& request = currentRequest;
    const double startedMs = juce::Time::getMillisecondCounterHiRes();

    qmx::MatchOptions options;
    options.budget = request.evaluations;
    options.threads = matchThreads > 0 ? static_cast<int32_t> (matchThreads)
                                       : std::max (static_cast<int32_t> (std::thread::hardware_concurrency()) - freeCpus, 1);
    options.sigma = startSigma;
    options.filterCandidates = start.filterCandidates;
    // A locked filter type pins the candidates to the starting patch's type, which applyLocks has
    // already set to the locked value.
    if (request.locked[static_cast<size_t> (qmx::numContinuous) + static_cast<size_t> (qmx::DParam::filter_type)])
        options.filterCandidates = { start.patch[qmx::DParam::filter_type] };
    // With a forced note, the match stays at offset 0 from that note.
    if (request.note >= 0)
        options.noteOffsets = { 0 };
    options.releaseAt = analysis.releaseAt;
    options.tailWeight = tailWeight;
    options.locks = request.locked;
    // A second region of the source, when the analysis found one, is handed to the match with its
    // offset.
    if (analysis.hasSecond)
    {
        options.secondLeft = analysis.secondLeft.data();
        options.secondRight = analysis.secondRight.data();
        options.secondOffset = analysis.secondOffset;
    }
    options.progress = [this] (float fraction, float best) { return matchProgress (fraction, best); };

    const qmx::MatchResult result = matcher.refine (analysis.left.data(), analysis.right.data(), start.patch, note, options);
    // After a stop the result is not written to the status; runJob returns without using it.
    if (! threadShouldExit())
    {
        const juce::ScopedLock lock (statusLock);
        status.loss = result.finalLoss;
        status.parametricLoss = result.finalLoss;
        status.initialLoss = result.startLoss;
        status.evaluations = result.evaluations;
        status.seconds = (juce::Time::getMillisecondCounterHiRes() - startedMs) * 0.001;
    }
    return result;
}

qmx::Dressing AnalysisEngine::fitDressing (const qmx::SourceAnalysis& analysis, const qmx::MatchResult& result)
{
    const qmx::Dressing dressing = qmx::buildDressing (analysis, result, result.midiNote);
    if (threadShouldExit())
        return dressing;
    const juce::ScopedLock lock (statusLock);
    status.room = dressing.room;
    status.delay = dressing.delay;
    status.width = dressing.width;
    status.rt60 = dressing.rt60;
    return dressing;
}

std::shared_ptr<const qmx::SpectralProgram> AnalysisEngine::buildProgram (const qmx::SourceAnalysis& analysis,
                                                                          const qmx::MatchResult& result)
{
    std::shared_ptr<const SourceAudio> held;
    {
        const juce::ScopedLock lock (statusLock);
        // The held source is taken under the lock and released once copied, so a clear in the
        // meantime can free the audio.
        held = source;
    }
    if (held == nullptr)
        return nullptr;

    setStatus (Matching, finishingProgress, "SPECTRAL SYNTHESIS");
    // The program covers the whole decoded file from the onset, at the window's -1 dB reference.
    const int onset = std::clamp (analysis.onset, 0, static_cast<int> (held->left.size()));
    const int n = std::min (static_cast<int> (held->left.size()) - onset, qmx::SpectralProgram::maxLength);
    // A window peaking at half the reference level is doubled; analysis.peak is at least
    // silentPeak here, because the silence check returned earlier.
    const float gain = qmx::sourcePeakLevel / analysis.peak;
    std::vector<float> programLeft (static_cast<size_t> (n)), programRight (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        programLeft[static_cast<size_t> (i)] = gain * held->left[static_cast<size_t> (onset + i)];
        programRight[static_cast<size_t> (i)] = gain * held->right[static_cast<size_t> (onset + i)];
    }
    held = nullptr;
    return qmx::buildSpectralProgram (programLeft.data(), programRight.data(), n, result.midiNote,
                                      [this] { return spectralCancelled(); });
}

bool AnalysisEngine::spectralWins (const qmx::SpectralProgram& program, const qmx::SourceAnalysis& analysis,
                                   const qmx::MatchResult& result, const qmx::Patch& start, int note)
{
    // The three candidates compared on one measure: program, matched patch and start patch.
    constexpr int length = qmx::sourceWindowSamples;
    // One buffer pair serves all three renders, and each distance is taken right after its render.
    std::vector<float> renderLeft (static_cast<size_t> (length), 0.0f), renderRight (static_cast<size_t> (length), 0.0f);
    auto distance = [&]
    {
        return qmx::spectralDistance (analysis.left.data(), analysis.right.data(), renderLeft.data(), renderRight.data(), length);
    };

    qmx::SpectralPlayer player;
    // The program plays at the matched note over one window length at the analysis rate.
    player.start (&program, qmx::analysisRate, result.midiNote);
    for (int i = 0; i < length; ++i)
        player.render (renderLeft[static_cast<size_t> (i)], renderRight[static_cast<size_t> (i)], 1.0);
    const float spectralLoss = distance();

    qmx::SynthVoice voice;
    voice.render (result.patch, result.midiNote, renderLeft.data(), renderRight.data(), length, analysis.releaseAt, qmx::analysisRate);
    const float parametricLoss = distance();
    voice.render (start, note, renderLeft.data(), renderRight.data(), length, analysis.releaseAt, qmx::analysisRate);
    const float startLoss = distance();

    {
        const juce::ScopedLock lock (statusLock);
        status.spectralLoss = spectralLoss;
        status.parametricLoss = parametricLoss;
        status.initialLoss = startLoss;
    }
    return spectralLoss < spectralAdvantage * parametricLoss;
}

// Called by the matcher with its fraction done and its best loss; returning false asks it to stop.
bool AnalysisEngine::matchProgress (float fraction, float best)
{
    {
        const juce::ScopedLock lock (statusLock);
        status.stage = Matching;
        status.progress = matchingProgress + (1.0f - matchingProgress) * fraction;
    }
    postStatusNotification();
    {
        const juce::ScopedLock lock (statusLock);
        status.loss = best;
    }
    return ! threadShouldExit();
}

bool AnalysisEngine::spectralCancelled()
{
    return threadShouldExit();
}

void AnalysisEngine::deliverResult (const Delivery& delivery)
{
    // A handler may cancel or start the next job; this delivery then no longer speaks for the status.
    // (Posted calls run under the dispatch mutex, so the generation is read safely here.)
    const uint64_t token = dispatch->generation;
    if (onPatch)
        onPatch (delivery.patch, delivery.note, true);
    if (onDressing)
        onDressing (delivery.dressing);
    if (onSpectral)
        onSpectral (delivery.program, delivery.useSpectral);
    // When a handler started another job or cancelled this one, the generation has changed, and
    // this delivery leaves the status and busy alone.
    if (dispatch->generation != token)
        return;
    {
        const juce::ScopedLock lock (statusLock);
        status.stage = Done;
        status.progress = 1.0f;
        status.text = delivery.useSpectral ? "DONE - SPECTRAL SYNTHESIS" : "DONE";
    }
    postStatusNotification();
    {
        const juce::ScopedLock lock (statusLock);
        // Checked again under the lock, since the stage may have moved on after it was set to
        // Done.
        if (status.stage == Done)
            status.loss = delivery.useSpectral ? status.spectralLoss : status.parametricLoss;
    }
    busy = false;
}
