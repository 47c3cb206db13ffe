// The host state: everything a host project keeps of the instrument in one block, read on the
// message thread. A host may save from a thread of its own: everything the save reads is atomic or
// copied under a lock the audio thread never takes. A key added here has to be added to the
// reader's form (StateBlock.cpp).

#include "processor/PatchName.h"
#include "processor/StateBlock.h"
#include "processor/StoredValue.h"
#include "processor/SpectralBlob.h"
#include "processor/TessarinProcessor.h"

#include "engine/analysis/SourceAnalysis.h"

#include <algorithm>
#include <cmath>
#include <climits>

namespace
{
const juce::Identifier modulationType { "MODULATION" };
const juce::Identifier slotType { "SLOT" };
const juce::Identifier sampleType { "SAMPLE" };
const juce::Identifier spectralScoreKey { "spectralScore" };
const juce::Identifier patchNameKey { "patchName" };

constexpr int maxMatchGate = qmx::sourceWindowSamples;
constexpr int defaultNote = 60;
constexpr int minSearchDepth = 150; // the search budgets' range
constexpr int maxSearchDepth = 2400;

// Every child of a type: a spliced or hand-edited state may hold more than one.
void removeAll (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

// Parameter values the framework would read as NaN or infinity keep the parameter's current value.
void keepCurrentForNonFiniteValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value"))
            continue;
        auto* parameter = parameters.getParameter (child["id"].toString());
        if (parameter == nullptr || std::isfinite (static_cast<float> (child["value"])))
            continue;
        child.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }
}

// Longer than any number the framework writes: such a text is never its own.
constexpr size_t maxNumberTextLength = 32;

// Whether a value is what the framework leaves alone on a parameter that holds `held`: its own
// text of the number it reads, and that number equal to `held` within its tolerance.
bool isFrameworkTextOf (const juce::var& value, float held)
{
    if (value.isVoid())
        return false;
    // Counted no further than the bound: a value may be megabytes long.
    const auto text = value.toString();
    if (text.getCharPointer().lengthUpTo (maxNumberTextLength + 1) > maxNumberTextLength)
        return false;
    const auto read = static_cast<float> (value);
    return juce::approximatelyEqual (read, held) && juce::var (static_cast<double> (read)).toString() == text;
}

// The framework reads a value's number from the front of its text and keeps the text as long as
// the parameter stands at that number, so anything after the number, and a number the parameter
// clamped without moving, would be written into every later save. Each value that is not already
// the framework's own text of the number its parameter holds becomes that number, as the framework
// writes it when the parameter moves; a clean state keeps its bytes.
void writeHeldValues (juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : parameters.state)
    {
        if (! child.hasType ("PARAM"))
            continue;
        const auto* raw = parameters.getRawParameterValue (child["id"].toString());
        if (raw == nullptr)
            continue;
        if (const float held = raw->load(); ! isFrameworkTextOf (child["value"], held))
            child.setProperty ("value", held, nullptr);
    }
}
} // namespace

void TessarinProcessor::storeUiScale (int percent)
{
    const std::lock_guard<std::mutex> lock (stateTreeWriteLock);
    parameters.state.setProperty ("uiScale", percent, nullptr);
}

void TessarinProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree tree;
    {
        const std::lock_guard<std::mutex> lock (stateTreeWriteLock);
        tree = parameters.copyState();
    }

    removeAll (tree, modulationType);
    juce::ValueTree modulation (modulationType);
    const auto table = getModTable();
    for (size_t i = 0; i < table.slots.size(); ++i)
    {
        const auto& slot = table.slots[i];
        if (slot.source == 0)
            continue;
        juce::ValueTree child (slotType);
        child.setProperty ("i", static_cast<int> (i), nullptr);
        child.setProperty ("src", slot.source, nullptr);
        child.setProperty ("dst", slot.dest, nullptr);
        child.setProperty ("amt", static_cast<double> (slot.amount), nullptr);
        child.setProperty ("bi", slot.bipolar, nullptr);
        modulation.appendChild (child, nullptr);
    }
    tree.appendChild (modulation, nullptr);

    int locks = 0;
    for (int g = 0; g < numLockGroups; ++g)
        locks |= isLockGroupOn (g) ? 1 << g : 0;
    tree.setProperty (patchNameKey, patchName.get(), nullptr);
    tree.setProperty ("presetIndex", patchHistory.getPresetIndex(), nullptr);
    tree.setProperty ("locks", locks, nullptr);
    tree.setProperty ("searchDepth", analysisEngine.pendingRequest.evaluations.load(), nullptr);
    tree.setProperty ("muted", muted.load(), nullptr);
    tree.setProperty ("note", note.load(), nullptr);
    tree.setProperty ("noteManual", noteManual.load(), nullptr);
    tree.setProperty ("matchGate", matchGate.load(), nullptr);

    tree.removeProperty (spectralScoreKey, nullptr);
    if (auto program = programExchange.latestCopy())
        tree.setProperty (spectralScoreKey, juce::var (encodeSpectralProgram (std::move (program))), nullptr);

    removeAll (tree, sampleType);
    if (auto sample = analysisEngine.writeSampleState(); sample.isValid())
        tree.appendChild (sample, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void TessarinProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The state belongs to the message thread. A host may call from another thread (a Linux host
    // without a run loop for the plug-in leaves the message thread to the plug-in's own): the
    // restore then runs on the message thread while the caller waits, as if it were a direct call.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        mm != nullptr && ! mm->isThisTheMessageThread() && ! mm->currentThreadHasLockedMessageManager())
    {
        struct Call
        {
            TessarinProcessor* processor;
            const void* data;
            int size;
        } call { this, data, sizeInBytes };
        mm->callFunctionOnMessageThread ([] (void* c) -> void*
        {
            auto& restore = *static_cast<Call*> (c);
            restore.processor->setStateInformation (restore.data, restore.size);
            return nullptr;
        }, &call);
        return;
    }

    auto tree = readStateBlock (data, sizeInBytes, parameters.state.getType(),
                                [this] (const juce::String& id) { return parameters.getParameter (id) != nullptr; });
    if (! tree.isValid())
        return;

    analysisEngine.requestStop();

    std::shared_ptr<const qmx::SpectralProgram> program;
    if (const auto* blob = tree[spectralScoreKey].getBinaryData())
        program = decodeSpectralProgram (*blob);
    tree.removeProperty (spectralScoreKey, nullptr);
    const auto sample = tree.getChildWithName (sampleType);
    removeAll (tree, sampleType);

    // Joins the analysis thread; a refused sample leaves the engine cleared.
    std::vector<float> mono;
    if (analysisEngine.readSampleState (sample))
        analysisEngine.copySourceMono (mono);
    setSourceAudio (mono);
    auditionSource.forgetPreview();
    previewRequest = previewStop;

    const int gate = std::clamp (storedInt (tree["matchGate"], qmx::defaultReleaseAt), -1, maxMatchGate);
    matchGate = gate;
    rebuildPreview.noteOffAt = gate;

    auto table = getModTable();
    table.slots.fill (qmx::ModSlot {});
    setModTable (table);
    for (const auto& child : tree.getChildWithName (modulationType))
    {
        const int i = storedInt (child["i"], -1);
        if (i < 0 || i >= qmx::numModSlots)
            continue;
        auto& slot = table.slots[static_cast<size_t> (i)];
        slot.source = storedInt (child["src"], 0);
        slot.dest = storedInt (child["dst"], -1);
        slot.amount = static_cast<float> (static_cast<double> (child.getProperty ("amt", 0.0)));
        slot.bipolar = static_cast<bool> (child.getProperty ("bi", true));
    }
    setModTable (table);

    keepCurrentForNonFiniteValues (tree, parameters);
    // Cut before the tree is kept, so a long name is held nowhere.
    if (tree.hasProperty (patchNameKey))
        tree.setProperty (patchNameKey, boundedPatchName (tree[patchNameKey].toString()), nullptr);
    parameters.replaceState (tree);
    {
        const std::lock_guard<std::mutex> lock (stateTreeWriteLock);
        writeHeldValues (parameters);
    }

    setSpectralProgram (std::move (program), reconstructionParam->load() > 0.5f);

    if (tree.hasProperty (patchNameKey))
        patchName = tree[patchNameKey].toString();
    patchHistory.restorePresetIndex (storedInt (tree["presetIndex"], patchHistory.getPresetIndex()));
    if (tree.hasProperty ("locks"))
    {
        const int locks = storedInt (tree["locks"], 0);
        for (int g = 0; g < numLockGroups; ++g)
            setLockGroup (g, (locks >> g & 1) != 0);
    }
    auto& evaluations = analysisEngine.pendingRequest.evaluations;
    evaluations = std::clamp (storedInt (tree["searchDepth"], evaluations.load()), minSearchDepth, maxSearchDepth);
    muted = static_cast<bool> (tree.getProperty ("muted", false));
    noteManual = static_cast<bool> (tree.getProperty ("noteManual", false));
    note = std::clamp (storedInt (tree["note"], defaultNote), 0, 127);
    analysisEngine.pendingRequest.note = noteManual ? note.load() : -1;

    voiceResetRequest = true;
}
