// The analysed sample inside the saved state: one "SAMPLE" element with the analysis results and
// the compressed audio, so a restored project has its sample without the file or a new analysis.
// A key added here has to be added to the state reader's form (StateBlock.cpp).

#include "processor/AnalysisEngine.h"
#include "processor/SampleAudio.h"
#include "processor/StoredValue.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
const juce::Identifier sampleType { "SAMPLE" };
constexpr int sampleStateVersion = 1;
constexpr int defaultNote = 60;

// A stored number; false when it is not finite.
bool readFinite (const juce::ValueTree& tree, const char* key, double fallback, double& out)
{
    out = static_cast<double> (tree.getProperty (key, fallback));
    return std::isfinite (out);
}

bool readFinite (const juce::ValueTree& tree, const char* key, double fallback, float& out)
{
    double d = 0.0;
    if (! readFinite (tree, key, fallback, d) || ! std::isfinite (static_cast<float> (d)))
        return false;
    out = static_cast<float> (d);
    return true;
}

juce::String confidenceKey (size_t d)
{
    return "confidence" + juce::String (static_cast<int> (d));
}

// What a save takes of the engine under its locks; the audio is compressed after.
struct SavedSample
{
    std::shared_ptr<const AnalysisEngine::SourceAudio> source; // immutable once published
    AnalysisStatus status;
    juce::String path;
    int32_t generation = 0;
    std::shared_ptr<const juce::MemoryBlock> block; // the cached block when it still fits
    std::vector<float> mono, mel;                   // copied only when it does not
};

bool takeSample (const AnalysisEngine& engine, SavedSample& out)
{
    const std::lock_guard<std::mutex> cacheLock (engine.sampleAudioCacheLock);
    const juce::ScopedLock lock (engine.statusLock);
    if (engine.source == nullptr || engine.sourceMono.empty() || engine.sourceMel.empty())
        return false;
    out.source = engine.source;
    out.status = engine.status;
    out.path = engine.samplePath;
    out.generation = engine.melGeneration.load();
    // The source object is immutable and every change of window or picture moves the generation.
    const auto& cache = engine.sampleAudioCache;
    if (cache.source == out.source && cache.melGeneration == out.generation)
    {
        out.block = cache.block;
        return true;
    }
    out.mono = engine.sourceMono;
    out.mel = engine.sourceMel;
    return true;
}

// Compressing up to 10 MB of audio takes a while: it runs outside every lock, and the block is kept
// for the next save of the same sample.
std::shared_ptr<const juce::MemoryBlock> compressedAudio (const AnalysisEngine& engine, const SavedSample& saved)
{
    if (saved.block != nullptr)
        return saved.block;
    if (engine.beforeSampleCompression)
        engine.beforeSampleCompression();
    auto block = std::make_shared<const juce::MemoryBlock> (
        encodeSampleAudio (saved.source->left, saved.source->right, saved.mono, saved.mel));
    const std::lock_guard<std::mutex> cacheLock (engine.sampleAudioCacheLock);
    // A save of a sample the engine no longer holds would push out the block of the one it holds.
    if (engine.melGeneration.load() == saved.generation)
        engine.sampleAudioCache = { saved.source, saved.generation, block };
    return block;
}
} // namespace

juce::ValueTree AnalysisEngine::writeSampleState() const
{
    SavedSample sample;
    if (! takeSample (*this, sample))
        return {};
    const AnalysisStatus& saved = sample.status;

    juce::ValueTree tree (sampleType);
    tree.setProperty ("version", sampleStateVersion, nullptr);
    tree.setProperty ("path", sample.path, nullptr);
    tree.setProperty ("name", saved.name, nullptr);
    tree.setProperty ("note", saved.note, nullptr);
    tree.setProperty ("hz", static_cast<double> (saved.hz), nullptr);
    tree.setProperty ("sustained", saved.sustained, nullptr);
    tree.setProperty ("finished", saved.stage == Done, nullptr);
    tree.setProperty ("loss", static_cast<double> (saved.loss), nullptr);
    tree.setProperty ("parametricLoss", static_cast<double> (saved.parametricLoss), nullptr);
    tree.setProperty ("spectralLoss", static_cast<double> (saved.spectralLoss), nullptr);
    tree.setProperty ("initialLoss", static_cast<double> (saved.initialLoss), nullptr);
    tree.setProperty ("usedModel", saved.usedModel, nullptr);
    tree.setProperty ("evaluations", saved.evaluations, nullptr);
    tree.setProperty ("seconds", saved.seconds, nullptr);
    tree.setProperty ("polyphonic", saved.polyphonic, nullptr);
    tree.setProperty ("trimmed", saved.trimmed, nullptr);
    tree.setProperty ("room", saved.room, nullptr);
    tree.setProperty ("delay", saved.delay, nullptr);
    tree.setProperty ("width", saved.width, nullptr);
    tree.setProperty ("rt60", static_cast<double> (saved.rt60), nullptr);
    for (size_t d = 0; d < saved.confidence.size(); ++d)
        tree.setProperty (confidenceKey (d), static_cast<double> (saved.confidence[d]), nullptr);
    tree.setProperty ("audio", juce::var (*compressedAudio (*this, sample)), nullptr);
    return tree;
}

bool AnalysisEngine::readSampleState (const juce::ValueTree& tree)
{
    clear();
    if (! tree.isValid())
        return true;
    if (storedInt (tree["version"], 0) != sampleStateVersion)
        return false;
    const auto* block = tree["audio"].getBinaryData();
    if (block == nullptr || block->getSize() > maxSampleAudioBytes)
        return false;
    SampleAudio audio;
    if (! decodeSampleAudio (*block, audio))
        return false;

    AnalysisStatus restored;
    const bool finished = static_cast<bool> (tree.getProperty ("finished", false));
    restored.stage = finished ? Done : Idle;
    restored.progress = finished ? 1.0f : 0.0f;
    restored.name = tree["name"].toString();
    restored.text = "SAMPLE RESTORED";
    restored.note = std::clamp (storedInt (tree["note"], defaultNote), 0, 127);
    restored.sustained = static_cast<bool> (tree.getProperty ("sustained", false));
    restored.usedModel = static_cast<bool> (tree.getProperty ("usedModel", false));
    restored.evaluations = storedInt (tree["evaluations"], 0);
    restored.polyphonic = static_cast<bool> (tree.getProperty ("polyphonic", false));
    restored.trimmed = static_cast<bool> (tree.getProperty ("trimmed", false));
    restored.room = static_cast<bool> (tree.getProperty ("room", false));
    restored.delay = static_cast<bool> (tree.getProperty ("delay", false));
    restored.width = static_cast<bool> (tree.getProperty ("width", false));
    if (! readFinite (tree, "hz", 0.0, restored.hz) || ! readFinite (tree, "loss", 0.0, restored.loss)
        || ! readFinite (tree, "parametricLoss", restored.loss, restored.parametricLoss)
        || ! readFinite (tree, "spectralLoss", 0.0, restored.spectralLoss)
        || ! readFinite (tree, "initialLoss", 0.0, restored.initialLoss)
        || ! readFinite (tree, "seconds", 0.0, restored.seconds) || ! readFinite (tree, "rt60", 0.0, restored.rt60))
        return false;
    for (size_t d = 0; d < restored.confidence.size(); ++d)
    {
        float c = 0.0f;
        if (! readFinite (tree, confidenceKey (d).toRawUTF8(), 0.0, c))
            return false;
        restored.confidence[d] = std::clamp (c, 0.0f, 1.0f);
    }

    const auto path = tree["path"].toString();
    auto restoredSource = std::make_shared<const SourceAudio> (SourceAudio { std::move (audio.left), std::move (audio.right) });
    auto kept = std::make_shared<const juce::MemoryBlock> (*block);
    int32_t generation = 0;
    const std::lock_guard<std::mutex> cacheLock (sampleAudioCacheLock);
    {
        const juce::ScopedLock lock (statusLock);
        source = restoredSource;
        sourceMono = std::move (audio.window);
        sourceMel = std::move (audio.mel);
        samplePath = juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : juce::String();
        status = restored;
        generation = ++melGeneration;
    }
    // The block just read is what the next save writes for this sample, byte for byte.
    sampleAudioCache = { restoredSource, generation, std::move (kept) };
    return true;
}
