#pragma once
// The analysis thread: turns one audio file into a matched sound, one job per start. Keeps the request
// the next job uses, the status the interface polls, the decoded source, its analysis window and mel
// picture, and hands every result to the message thread so that results of a cancelled or superseded
// job, or of an engine that is gone, never arrive.

#include "engine/analysis/MelAnalyser.h"
#include "engine/analysis/ModelRunner.h"
#include "engine/match/Dressing.h"
#include "engine/match/Matcher.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SpectralProgram.h"
#include "processor/FileDigest.h"

namespace qmx
{
struct ModelInputs;
struct SourceAnalysis;
} // namespace qmx

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// What the next job uses. The note and the budget are atomics because the interface and the state code
// read them while a job may be starting; copies take a snapshot of each field.
struct AnalysisRequest
{
    std::atomic<int32_t> evaluations { 900 }; // refinement budget: 300, 900 or 2400
    std::atomic<int32_t> note { -1 };         // MIDI note to match at; -1 = the detected note
    std::array<bool, qmx::numMatchLocks> locked {}; // 30 continuous in table order, then 9 discrete
    qmx::Patch lockedValues;                  // what locked entries keep

    AnalysisRequest() = default;
    AnalysisRequest (const AnalysisRequest& other) { *this = other; }
    AnalysisRequest& operator= (const AnalysisRequest& other)
    {
        evaluations = other.evaluations.load();
        note = other.note.load();
        locked = other.locked;
        lockedValues = other.lockedValues;
        return *this;
    }
};

// The snapshot the interface polls.
struct AnalysisStatus
{
    int32_t stage = 0; // AnalysisEngine::Stage
    float progress = 0.0f;
    float loss = 0.0f;           // the loss shown: best while matching, then of the chosen reconstruction
    float initialLoss = 0.0f;    // of the starting patch
    float parametricLoss = 0.0f; // of the matched patch
    float spectralLoss = 0.0f;   // of the spectral program; 0 when none was built
    juce::String text;           // in capitals
    juce::String name;           // file name of the sample
    int32_t note = 60;           // detected MIDI note
    float hz = 0.0f;             // detected fundamental; 0 when none
    bool polyphonic = false;     // weak pitch estimate
    bool trimmed = false;
    bool sustained = false;
    bool usedModel = false;
    bool room = false;
    bool delay = false;
    bool width = false;
    float rt60 = 0.0f;
    std::array<float, qmx::numDiscrete> confidence {};
    int32_t evaluations = 0;
    double seconds = 0.0; // wall-clock time of the refinement
};

class AnalysisEngine : public juce::Thread
{
public:
    enum Stage : int32_t
    {
        Idle = 0,
        Reading = 1,
        Estimating = 2,
        Matching = 3,
        Done = 4,
        Failed = 5,
    };

    // The whole decoded source at 44100 Hz (at most 30 s of the file); immutable once published.
    struct SourceAudio
    {
        std::vector<float> left;
        std::vector<float> right;
        // What the decoder read of the file; none for a restored sample, or for a file that changed
        // while it was read.
        std::optional<FileDigest> decodedFrom {};
    };

    // When a start with the loaded sample's path reuses its decoded audio instead of reading the file:
    // a dropped or chosen file only while it holds the bytes the audio was decoded from (a restored
    // sample was not decoded here, so its file is read again); a restart at a new note and the match
    // key always, even when the file is gone, unless a drop's check of the file is still to come.
    // The bytes are checked by the job, never on the message thread: start looks at the size alone.
    enum class SourceReuse
    {
        whileFileUnchanged,
        always,
    };

    // Shared with every posted call, so that a call arriving after a restart or after the engine is
    // gone finds out and does nothing.
    struct DispatchState
    {
        std::recursive_mutex mutex; // guards the two fields and the running of every posted call
        AnalysisEngine* engine = nullptr;
        uint64_t generation = 0;
    };

    AnalysisEngine();
    ~AnalysisEngine() override;

    void run() override;

    // Cancels and joins a running job, then analyses the file at path (message thread).
    void start (const juce::String& path, SourceReuse reuse = SourceReuse::whileFileUnchanged);
    bool loadModel (const juce::String& path);
    // Drops every result the running job has posted or will post; does not stop the thread.
    void cancel();
    // cancel, then asks the thread to stop, without waiting.
    void requestStop();
    // No result reaches anyone after this; the thread is joined without a time limit.
    void shutdown();
    // Forgets the sample: status, path, source and pictures.
    void clear();

    AnalysisStatus getStatus() const;
    void copySourceMono (std::vector<float>& out) const;
    bool copySourceMel (std::vector<float>& out) const;
    juce::String getSamplePath() const;
    bool hasSource() const;

    // The "SAMPLE" element of the saved state; defined with the sample state.
    juce::ValueTree writeSampleState() const;
    bool readSampleState (const juce::ValueTree& tree);

    std::function<void (const qmx::Patch&, int note, bool final)> onPatch;
    std::function<void (const qmx::Dressing&)> onDressing;
    std::function<void (std::shared_ptr<const qmx::SpectralProgram>, bool useSpectral)> onSpectral;
    std::function<void()> onStatusChanged;

    AnalysisRequest pendingRequest;
    std::atomic<bool> busy { false };
    std::shared_ptr<DispatchState> dispatch = std::make_shared<DispatchState>();
    uint64_t dispatchToken = 0;
    AnalysisRequest currentRequest;

    juce::AudioFormatManager formatManager;
    juce::File sourceFile;
    juce::String samplePath;
    std::shared_ptr<const SourceAudio> source;
    std::shared_ptr<const SourceAudio> pendingSource;
    // The held source has yet to be checked against the file at samplePath: the job reuses it only
    // when the file holds the bytes it was decoded from, and forgets it otherwise.
    bool sourceUnchecked = false;

    // guards status, samplePath, source, pendingSource, sourceUnchecked, sourceMono, sourceMel
    juce::CriticalSection statusLock;
    AnalysisStatus status;
    std::vector<float> sourceMono; // the 99840-sample analysis window, (left + right) x 0.5
    std::vector<float> sourceMel;  // the source's mel picture, 24576 values
    std::atomic<int32_t> melGeneration { 0 };

    // The compressed "audio" block of the last saved or restored sample, kept while the source and
    // the window's generation stay the same (SampleState.cpp). A host may save from a thread of its
    // own beside the message thread: the cache is used only under its lock, taken before statusLock,
    // never by the audio thread and never while a block is compressed, so that no save waits for
    // another one's compression (two saves at once may both compress).
    struct SampleAudioCache
    {
        std::shared_ptr<const SourceAudio> source;
        int32_t melGeneration = -1;
        std::shared_ptr<const juce::MemoryBlock> block;
    };
    mutable SampleAudioCache sampleAudioCache;
    mutable std::mutex sampleAudioCacheLock;
    // Called on the saving thread just before a sample's audio is compressed, with no lock held; the
    // tests hold a save there.
    std::function<void()> beforeSampleCompression;
    // Called on the analysis thread just before the held source is checked against the file; the
    // tests hold a job there.
    std::function<void()> beforeSourceCheck;

    qmx::MelAnalyser melAnalyser;
    qmx::Matcher matcher;
    qmx::ModelRunner modelRunner;
    juce::String modelStatus { "kein Modell geladen" };

    // Refinement workers; below 1 the machine's logical CPUs less two, at least one.
    int32_t matchThreads = 0;

private:
    struct Delivery
    {
        qmx::Patch patch;
        int note = 60;
        qmx::Dressing dressing;
        std::shared_ptr<const qmx::SpectralProgram> program;
        bool useSpectral = false;
    };

    void setStatus (Stage stage, float progress, const juce::String& text);
    void post (std::function<void (AnalysisEngine&)> fn);
    void postStatusNotification();
    void stopJob();
    void resetStatus();

    // The job (AnalysisJob.cpp), stage by stage.
    struct StartPoint
    {
        qmx::Patch patch;
        std::vector<int32_t> filterCandidates { 0, 1, 2, 3 };
    };
    void runJob();
    std::shared_ptr<SourceAudio> readSource(); // null when the job ended
    std::shared_ptr<const SourceAudio> reusableSource(); // null when the file is to be read
    void publishAnalysis (const qmx::SourceAnalysis& analysis, const qmx::ModelInputs& inputs,
                          std::shared_ptr<const SourceAudio> decoded);
    StartPoint estimateStart (const qmx::ModelInputs& inputs, int note);
    qmx::MatchResult refineMatch (const qmx::SourceAnalysis& analysis, const StartPoint& start, int note);
    qmx::Dressing fitDressing (const qmx::SourceAnalysis& analysis, const qmx::MatchResult& result);
    std::shared_ptr<const qmx::SpectralProgram> buildProgram (const qmx::SourceAnalysis& analysis, const qmx::MatchResult& result);
    bool spectralWins (const qmx::SpectralProgram& program, const qmx::SourceAnalysis& analysis,
                       const qmx::MatchResult& result, const qmx::Patch& start, int note);
    bool matchProgress (float fraction, float best);
    bool spectralCancelled();
    void deliverResult (const Delivery& delivery);

    JUCE_DECLARE_NON_COPYABLE (AnalysisEngine)
};
