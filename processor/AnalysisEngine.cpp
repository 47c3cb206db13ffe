#include "processor/AnalysisEngine.h"

#include <juce_events/juce_events.h>

namespace
{
// The file name of a path as this platform spells it (the whole text when it holds no separator).
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

// A relative path is taken from the working folder, as the file readers would.
juce::File fileAt (const juce::String& path)
{
    return path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool sameFile (const juce::String& a, const juce::String& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a == b;
    return fileAt (a) == fileAt (b);
}

// Whether the held audio may stand for the file: always when no check is asked for, else only when it
// was decoded here from a file of the size the file has now. Reads nothing of the file: the job
// checks its bytes.
bool heldAudioMayServe (const AnalysisEngine::SourceAudio* source, const juce::String& path, bool check)
{
    if (source == nullptr)
        return false;
    if (! check)
        return true;
    return source->decodedFrom.has_value() && mayHold (fileAt (path), *source->decodedFrom);
}
} // namespace

AnalysisEngine::AnalysisEngine() : juce::Thread ("Orvanta Sylvern Analyse")
{
    formatManager.registerBasicFormats();
    dispatch->engine = this;
}

AnalysisEngine::~AnalysisEngine()
{
    shutdown();
}

void AnalysisEngine::shutdown()
{
    {
        const std::lock_guard<std::recursive_mutex> lock (dispatch->mutex);
        ++dispatch->generation;
        dispatch->engine = nullptr;
    }
    signalThreadShouldExit();
    stopThread (-1);
}

void AnalysisEngine::cancel()
{
    const std::lock_guard<std::recursive_mutex> lock (dispatch->mutex);
    ++dispatch->generation;
    busy = false;
}

void AnalysisEngine::requestStop()
{
    cancel();
    signalThreadShouldExit();
}

void AnalysisEngine::stopJob()
{
    cancel();
    signalThreadShouldExit();
    stopThread (-1);
}

void AnalysisEngine::resetStatus()
{
    status = AnalysisStatus {};
}

void AnalysisEngine::start (const juce::String& path, SourceReuse reuse)
{
    stopJob();
    std::shared_ptr<const SourceAudio> held;
    bool samePath = false;
    bool check = reuse == SourceReuse::whileFileUnchanged;
    {
        const juce::ScopedLock lock (statusLock);
        held = source;
        samePath = sameFile (path, samplePath);
        // A drop's check that a stopped job never finished is still owed, whoever starts again.
        check = check || sourceUnchecked;
    }
    // The file is looked at outside the lock, which a host saving on a thread of its own takes meanwhile.
    const bool reusable = samePath && heldAudioMayServe (held.get(), path, check);

    {
        const juce::ScopedLock lock (statusLock);
        if (reusable)
        {
            pendingSource = source;
            sourceUnchecked = check;
        }
        else
        {
            pendingSource = nullptr;
            source = nullptr;
            sourceUnchecked = false;
        }
        samplePath = path;
        resetStatus();
        status.name = fileNameOf (path);
        sourceMono.clear();
        sourceMel.clear();
    }
    ++melGeneration;

    currentRequest = pendingRequest;
    {
        const std::lock_guard<std::recursive_mutex> lock (dispatch->mutex);
        dispatchToken = dispatch->generation;
    }
    sourceFile = fileAt (path);
    busy = true;

    if (! isThreadRunning() && ! startThread (juce::Thread::Priority::low))
    {
        // Without a thread there is no job: end it here rather than leave the engine busy for ever.
        busy = false;
        const juce::ScopedLock lock (statusLock);
        status.stage = Failed;
        status.progress = 0.0f;
        status.text = "ANALYSIS FAILED";
    }
}

bool AnalysisEngine::loadModel (const juce::String& path)
{
    if (path.isNotEmpty() && fileAt (path).existsAsFile())
    {
        std::string error;
        if (modelRunner.load (path.toStdString(), error))
        {
            modelStatus = "Modell geladen";
            return true;
        }
        modelStatus = juce::String::fromUTF8 (error.c_str());
        return false;
    }
    modelStatus = "Modelldatei nicht gefunden: " + path;
    return false;
}

void AnalysisEngine::clear()
{
    stopJob();
    {
        const juce::ScopedLock lock (statusLock);
        resetStatus();
        samplePath.clear();
        sourceMono.clear();
        sourceMel.clear();
        source = nullptr;
        pendingSource = nullptr;
        sourceUnchecked = false;
    }
    sourceFile = juce::File();
    ++melGeneration;
    if (onStatusChanged)
        onStatusChanged();
}

AnalysisStatus AnalysisEngine::getStatus() const
{
    const juce::ScopedLock lock (statusLock);
    return status;
}

void AnalysisEngine::copySourceMono (std::vector<float>& out) const
{
    const juce::ScopedLock lock (statusLock);
    out = sourceMono;
}

bool AnalysisEngine::copySourceMel (std::vector<float>& out) const
{
    const juce::ScopedLock lock (statusLock);
    if (sourceMel.empty())
        return false;
    out = sourceMel;
    return true;
}

juce::String AnalysisEngine::getSamplePath() const
{
    const juce::ScopedLock lock (statusLock);
    return samplePath;
}

bool AnalysisEngine::hasSource() const
{
    const juce::ScopedLock lock (statusLock);
    return source != nullptr;
}

void AnalysisEngine::setStatus (Stage stage, float progress, const juce::String& text)
{
    if (stage == Failed)
        busy = false;
    {
        const juce::ScopedLock lock (statusLock);
        status.progress = progress;
        status.stage = stage;
        if (text.isNotEmpty())
            status.text = text;
    }
    postStatusNotification();
}

void AnalysisEngine::postStatusNotification()
{
    post ([] (AnalysisEngine& engine)
          {
              if (engine.onStatusChanged)
                  engine.onStatusChanged();
          });
}

void AnalysisEngine::post (std::function<void (AnalysisEngine&)> fn)
{
    auto record = dispatch;
    const uint64_t token = dispatchToken;
    juce::MessageManager::callAsync ([record = std::move (record), token, fn = std::move (fn)]
                                     {
                                         const std::lock_guard<std::recursive_mutex> lock (record->mutex);
                                         if (record->engine != nullptr && record->generation == token)
                                             fn (*record->engine);
                                     });
}
