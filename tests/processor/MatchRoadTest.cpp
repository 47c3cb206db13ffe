#include "AnalysisTestSupport.h"
#include "HostRecorder.h"
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>
#include "ProcessorProbe.h"

using namespace analysis_test;

namespace
{
constexpr double deviceRate = 48000.0;
constexpr int blockSize = 512;
constexpr int matchBudget = 300;
constexpr int sourceNote = 57;

struct Played
{
    std::vector<float> left, right;
    bool finite = true;

    double rms (size_t from, size_t to) const
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += 0.5 * (static_cast<double> (left[i]) * left[i] + static_cast<double> (right[i]) * right[i]);
        return std::sqrt (sum / static_cast<double> (to - from));
    }
};

// Runs the audio callback for at least the given number of samples, without MIDI.
Played play (TessarinProcessor& p, int samples)
{
    Played out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += blockSize)
    {
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const float l = buffer.getSample (0, i);
            const float r = buffer.getSample (1, i);
            out.finite = out.finite && std::isfinite (l) && std::isfinite (r);
            out.left.push_back (l);
            out.right.push_back (r);
        }
    }
    return out;
}

bool done (TessarinProcessor& p)
{
    return p.getAnalysisEngine().getStatus().text.startsWith ("DONE");
}

uint64_t generation (TessarinProcessor& p)
{
    std::lock_guard<std::recursive_mutex> lock (p.getAnalysisEngine().dispatch->mutex);
    return p.getAnalysisEngine().dispatch->generation;
}
} // namespace

// The whole road as the interface drives it: a sample dropped on the instrument is matched, the result
// lands in the parameters, the modulation and the effects, and sample and rebuild are auditioned.
TEST (MatchRoad, DroppedSampleLandsAndAuditionsAtMatchedLoudness)
{
    const auto file = writeWav ("road.wav", renderNote (knownPatch(), sourceNote), 44100.0);

    TessarinProcessor p;
    p.setRateAndBufferSizeDetails (deviceRate, blockSize);
    p.prepareToPlay (deviceRate, blockSize);
    p.setMatchBudget (matchBudget);

    // Watch what the engine hands to the processor's own handlers.
    std::optional<qmx::Patch> finalPatch;
    std::optional<qmx::Dressing> dressing;
    auto onPatch = p.getAnalysisEngine().onPatch;
    auto onDressing = p.getAnalysisEngine().onDressing;
    p.getAnalysisEngine().onPatch = [&] (const qmx::Patch& patch, int n, bool final)
    {
        if (final)
            finalPatch = patch;
        onPatch (patch, n, final);
    };
    p.getAnalysisEngine().onDressing = [&] (const qmx::Dressing& d)
    {
        dressing = d;
        onDressing (d);
    };

    const auto before = p.getPatch();
    HostRecorder host (p);
    p.startMatch (file.getFullPathName());
    EXPECT_FALSE (probe (p).sourcePresent.load()); // nothing to play until the first patch arrives
    EXPECT_TRUE (p.canUndoAnalysis());

    ASSERT_TRUE (pumpUntil ([&] { return done (p); })) << p.getAnalysisEngine().getStatus().text;
    ASSERT_TRUE (finalPatch.has_value());
    ASSERT_TRUE (dressing.has_value());

    auto expected = *finalPatch;
    expected.sanitise();
    EXPECT_EQ (p.getPatch(), expected);
    for (const auto& row : qmx::continuousParams)
        EXPECT_NE (host.events[row.id].find ('='), std::string::npos) << row.id;
    for (const auto& row : qmx::discreteParams)
        EXPECT_NE (host.events[row.id].find ('='), std::string::npos) << row.id;

    const std::pair<const char*, float> effects[] = {
        { "fx_chorus_mix", dressing->chorusMix }, { "fx_chorus_rate", dressing->chorusRate }, { "fx_chorus_depth", dressing->chorusDepth },
        { "fx_delay_mix", dressing->delayMix },   { "fx_delay_time", dressing->delayTime },   { "fx_delay_fb", dressing->delayFeedback },
        { "fx_reverb_mix", dressing->reverbMix }, { "fx_reverb_size", dressing->reverbSize }, { "fx_reverb_damp", dressing->reverbDamp },
    };
    for (const auto& [id, value] : effects)
    {
        EXPECT_EQ (host.events[id], "<=>") << id;
        EXPECT_FLOAT_EQ (probe (p).parameters.getRawParameterValue (id)->load(), value) << id;
    }
    EXPECT_EQ (p.getModTable().slots, dressing->modulation.slots);

    // The loss shown follows the reconstruction chosen; the auditions below use the synth patch.
    const auto status = p.getAnalysisEngine().getStatus();
    if (probe (p).programPresent.load())
    {
        p.setReconstruction (true);
        EXPECT_EQ (p.getAnalysisEngine().getStatus().loss, status.spectralLoss);
    }
    p.setReconstruction (false);
    EXPECT_EQ (p.getAnalysisEngine().getStatus().loss, status.parametricLoss);

    // The rendered note decays: audition and preview release it after one second.
    EXPECT_EQ (probe (p).matchGate.load(), 44100);
    EXPECT_EQ (p.getRebuildPreview().noteOffAt.load(), 44100);

    // The analysed window is ready to play at the device rate.
    const auto source = probe (p).originalExchange.latestCopy();
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->samples.size(), static_cast<size_t> (99840 * deviceRate / 44100.0));

    // The preview measures the matched sound's loudness for the level-matched audition.
    const int pictures = p.getRebuildPreview().melGeneration.load();
    p.requestRebuildPreview();
    ASSERT_TRUE (pumpUntil ([&] { return p.getRebuildPreview().melGeneration.load() > pictures; }, 20.0));

    const auto length = static_cast<int> (source->samples.size());
    p.playOriginal();
    const auto original = play (p, length + 8 * blockSize);
    EXPECT_TRUE (original.finite);
    EXPECT_EQ (probe (p).sourcePosition.load(), -1); // the source stopped by itself at its end
    EXPECT_LT (original.rms (static_cast<size_t> (length) + 2 * blockSize, original.left.size()), 1e-6);

    p.playRebuild();
    const auto rebuild = play (p, length);
    EXPECT_TRUE (rebuild.finite);
    EXPECT_GT (rebuild.rms (0, static_cast<size_t> (length)), 1e-3);

    // The preview renders the patch without the modulation routes, and the dressing's velocity route
    // reshapes the filter envelope at the audition's velocity: the loudness of the two is compared on the
    // patch as the preview renders it.
    p.setModTable ({});
    p.stopPreview();
    play (p, length); // let the first audition's release die away
    p.playRebuild();
    const auto plain = play (p, length);
    EXPECT_TRUE (plain.finite);

    const double originalRms = original.rms (0, static_cast<size_t> (length));
    const double rebuildRms = plain.rms (0, static_cast<size_t> (length));
    EXPECT_GT (originalRms, 1e-3);
    EXPECT_NEAR (20.0 * std::log10 (rebuildRms / originalRms), 0.0, 1.0) << originalRms << " " << rebuildRms;

    // Undo returns to the sound from before the match, once.
    p.undoLastAnalysis();
    EXPECT_EQ (p.getPatch(), before);
    EXPECT_FALSE (p.canUndoAnalysis());
    p.loadFactoryPreset (4);
    p.undoLastAnalysis();
    EXPECT_EQ (p.getPatchName(), "Glass Bell");
}

// A note set by hand while a match runs starts the match again at that note; dragging over the same note
// does not restart it again.
TEST (MatchRoad, ManualNoteRestartsARunningMatchOnce)
{
    const auto file = writeWav ("renote.wav", renderNote (knownPatch(), sourceNote), 44100.0);

    TessarinProcessor p;
    p.setMatchBudget (matchBudget);
    p.startMatch (file.getFullPathName());

    const auto started = generation (p);
    p.setMidiNote (sourceNote - 12);
    EXPECT_EQ (generation (p), started + 1);
    EXPECT_EQ (p.getAnalysisEngine().currentRequest.note.load(), sourceNote - 12);
    p.setMidiNote (sourceNote - 12);
    EXPECT_EQ (generation (p), started + 1);

    // The job is given up; no match is under way any more.
    p.getAnalysisEngine().requestStop();
    ASSERT_TRUE (p.getAnalysisEngine().waitForThreadToExit (-1));

    // Without a match under way a new note is only taken over; nothing is analysed again.
    p.setMidiNote (sourceNote);
    EXPECT_EQ (generation (p), started + 2);
    EXPECT_EQ (p.getMidiNote(), sourceNote);
    EXPECT_FALSE (p.getAnalysisEngine().isThreadRunning());
}

TEST (MatchRoad, LockedGroupsAndManualNoteGoIntoTheRequest)
{
    TessarinProcessor p;
    p.loadFactoryPreset (2);
    p.setLockGroup (4, true);
    p.setMidiNote (45);
    const auto patch = p.getPatch();

    // A path that names nothing: the job fails at once, but the request it was given is what counts.
    p.startMatch (scratchFolder().getChildFile ("missing.wav").getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return p.getAnalysisEngine().getStatus().stage == AnalysisEngine::Failed; }));

    const auto& request = p.getAnalysisEngine().currentRequest;
    EXPECT_EQ (request.note.load(), 45);
    EXPECT_EQ (request.lockedValues, patch);
    for (int i = 0; i < numLockFlags; ++i)
    {
        const bool filter = (i >= qmx::cp::filter_cutoff && i <= qmx::cp::filter_keytrack)
                            || i == qmx::numContinuous + static_cast<int> (qmx::DParam::filter_type);
        EXPECT_EQ (request.locked[static_cast<size_t> (i)], filter) << i;
    }
}

TEST (MatchRoad, PreviewIsRequestedOnlyWhenTheSoundChanged)
{
    TessarinProcessor p;
    auto* cutoff = p.findParameter ("filter_cutoff");

    // Marks the preview's request slot; a new request overwrites the mark.
    auto mark = [&]
    {
        const juce::ScopedLock lock (p.getRebuildPreview().requestLock);
        p.getRebuildPreview().requestedNote = -7;
        p.getRebuildPreview().requestPending = false;
    };
    auto sent = [&]
    {
        const juce::ScopedLock lock (p.getRebuildPreview().requestLock);
        return p.getRebuildPreview().requestedNote != -7;
    };

    cutoff->setValueNotifyingHost (0.5f);
    p.requestRebuildPreview();
    EXPECT_TRUE (sent());

    struct Step
    {
        float cutoffChange;
        int note; // 0 keeps it
        bool reconstruction;
        bool expectSent;
    };
    const Step steps[] = {
        { 0.0f, 0, false, false },  { 5e-6f, 0, false, false }, { 2e-5f, 0, false, true },
        { 0.0f, 0, false, false },  { 0.0f, 62, false, true },   { 0.0f, 0, true, true },
    };
    for (const auto& s : steps)
    {
        mark();
        if (s.cutoffChange > 0.0f)
            cutoff->setValueNotifyingHost (cutoff->getValue() + s.cutoffChange);
        if (s.note > 0)
            p.setMidiNote (s.note);
        if (s.reconstruction)
            p.setReconstruction (false); // the switch always asks for a preview
        else
            p.requestRebuildPreview();
        EXPECT_EQ (sent(), s.expectSent) << s.cutoffChange << " " << s.note << " " << s.reconstruction;
    }
}
