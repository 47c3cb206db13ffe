#include "ProcessorProbe.h"
#include "AnalysisTestSupport.h"
#include "AuditionSupport.h"
#include "HostRecorder.h"
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>
#include "Signals.h"

using namespace analysis_test;
using namespace audition_test;

namespace
{
constexpr double deviceRate = 48000.0;
constexpr int matchBudget = 300;
constexpr int sourceNote = 57;

bool done (TessarinProcessor& p)
{
    return p.getAnalysisEngine().getStatus().text.startsWith ("DONE");
}

uint64_t generation (TessarinProcessor& p)
{
    std::lock_guard<std::recursive_mutex> lock (probe (p).analysisEngine.dispatch->mutex);
    return probe (p).analysisEngine.dispatch->generation;
}

// Plays on until no voice sounds and a quarter of a second has stayed below -80 dB (at most a minute).
void playOut (TessarinProcessor& p)
{
    const auto rate = static_cast<int> (probe (p).sampleRate.load());
    int quiet = 0;
    for (int done = 0; done < 60 * rate && quiet < rate / 4; done += blockSize)
    {
        const auto part = play (p, blockSize);
        quiet = testsupport::peakOf (part.left, part.right) < 1.0e-4f && p.getActiveVoiceCount() == 0 ? quiet + blockSize : 0;
    }
}

// The peak of the first 20 ms of a key on the note; the key is then released and its sound played out.
float keyOnset (TessarinProcessor& p, int note)
{
    p.getKeyboardState().noteOn (1, note, 0.8f);
    const auto onset = play (p, static_cast<int> (probe (p).sampleRate.load() * 0.02));
    p.getKeyboardState().noteOff (1, note, 0.0f);
    playOut (p);
    return testsupport::peakOf (onset.left, onset.right);
}

// The rebuild auditioned over the sample's length (stopped there when the sample sustains), played out;
// its RMS over that length.
double auditionPlayedOut (TessarinProcessor& p)
{
    p.playRebuild();
    const auto heard = play (p, static_cast<int> (probe (p).originalExchange.latestCopy()->samples.size()));
    if (probe (p).matchGate.load() < 0)
        p.stopPreview();
    playOut (p);
    return heard.rms (0, heard.left.size());
}

// A key on the note held for 0.3 s and released, its RMS over 0.6 s; its sound is then played out.
double keyHeard (TessarinProcessor& p, int note)
{
    const auto tenth = static_cast<int> (probe (p).sampleRate.load() * 0.1);
    p.getKeyboardState().noteOn (1, note, 0.8f);
    auto heard = play (p, 3 * tenth);
    p.getKeyboardState().noteOff (1, note, 0.0f);
    const auto rest = play (p, 3 * tenth);
    heard.left.insert (heard.left.end(), rest.left.begin(), rest.left.end());
    heard.right.insert (heard.right.end(), rest.right.begin(), rest.right.end());
    playOut (p);
    return heard.rms (0, heard.left.size());
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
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
    probe (p).analysisEngine.pendingRequest.evaluations = matchBudget;

    // Watch what the engine hands to the processor's own handlers.
    std::optional<qmx::Patch> finalPatch;
    std::optional<qmx::Dressing> dressing;
    auto onPatch = probe (p).analysisEngine.onPatch;
    auto onDressing = probe (p).analysisEngine.onDressing;
    probe (p).analysisEngine.onPatch = [&] (const qmx::Patch& patch, int n, bool final)
    {
        if (final)
            finalPatch = patch;
        onPatch (patch, n, final);
    };
    probe (p).analysisEngine.onDressing = [&] (const qmx::Dressing& d)
    {
        dressing = d;
        onDressing (d);
    };

    const auto before = p.getPatch();
    HostRecorder host (p);
    p.startMatch (file.getFullPathName());
    EXPECT_FALSE (probe (p).sourcePresent.load()); // nothing to play until the first patch arrives
    EXPECT_FALSE (probe (p).undoState.isEmpty());

    ASSERT_TRUE (pumpUntil ([&] { return done (p); }, testsupport::matchLimit)) << probe (p).analysisEngine.getStatus().text;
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
    const auto status = probe (p).analysisEngine.getStatus();
    if (probe (p).programPresent.load())
    {
        p.setReconstruction (true);
        EXPECT_EQ (probe (p).analysisEngine.getStatus().loss, status.spectralLoss);
    }
    p.setReconstruction (false);
    EXPECT_EQ (probe (p).analysisEngine.getStatus().loss, status.parametricLoss);

    // The rendered note decays: audition and preview release it after one second.
    EXPECT_EQ (probe (p).matchGate.load(), 44100);
    EXPECT_EQ (probe (p).rebuildPreview.noteOffAt.load(), 44100);

    // The analysed window is ready to play at the device rate.
    const auto source = probe (p).originalExchange.latestCopy();
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->samples.size(), static_cast<size_t> (99840 * deviceRate / 44100.0));

    // Sample and rebuild play at one loudness, the rebuild with the dressing's routes (the velocity route
    // reshapes the filter envelope at the audition's velocity) and its effects.
    p.requestRebuildPreview();
    ASSERT_TRUE (previewSettled (p));
    const Audition heard = audition (p, { Press::original, Press::rebuild });
    EXPECT_TRUE (heard.finite);
    EXPECT_TRUE (heard.sourceStopped); // the source stopped by itself at its end
    ASSERT_EQ (heard.heard.size(), 2u);
    EXPECT_GT (heard.heard[0].level, 1e-3);
    EXPECT_LT (largestDifferenceDb (heard), 1.0) << heard.heard[0].level << " " << heard.heard[1].level;

    // Undo returns to the sound from before the match, once.
    p.undoLastAnalysis();
    EXPECT_EQ (p.getPatch(), before);
    EXPECT_TRUE (probe (p).undoState.isEmpty());
    p.loadFactoryPreset (4);
    p.undoLastAnalysis();
    EXPECT_EQ (probe (p).patchName, "Glass Bell");
}

// Recorded notes matched and auditioned as a user hears them, at two device rates and in every order the
// keys may be pressed in: first as the match left them (the spectral rebuild where it chose one), then as
// the synth patch with the routes and the effects of the dressing, then followed by keys. Among them a
// short pizzicato whose dressing brings a delay and a room, and short sounds whose energy lies in their
// first milliseconds: a pluck, a struck bar, a knock and a low plucked note.
class MatchRoadNotes : public testing::TestWithParam<const char*>
{
};

TEST_P (MatchRoadNotes, SampleAndRebuildAuditionAtOneLoudness)
{
    const juce::File file (juce::String (SYLVERN_TEST_DATA) + "/notes/" + GetParam() + ".wav");
    ASSERT_TRUE (file.existsAsFile());

    TessarinProcessor p;
    p.setRateAndBufferSizeDetails (44100.0, blockSize);
    p.prepareToPlay (44100.0, blockSize);
    probe (p).analysisEngine.pendingRequest.evaluations = matchBudget;
    p.startMatch (file.getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return done (p); }, testsupport::matchLimit)) << probe (p).analysisEngine.getStatus().text;

    std::vector<bool> reconstructions { p.isSpectralActive() };
    if (reconstructions[0])
        reconstructions.push_back (false);
    for (const bool spectral : reconstructions)
    {
        SCOPED_TRACE (spectral ? "spectral" : "synth");
        if (spectral != p.isSpectralActive())
            p.setReconstruction (spectral);
        ASSERT_TRUE (previewSettled (p));
        for (const double rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (rate);
            // Each order as the first presses after the match: the synth path open, nothing playing.
            for (const auto& order : orders())
            {
                SCOPED_TRACE (order.name);
                p.setRateAndBufferSizeDetails (rate, blockSize);
                p.prepareToPlay (rate, blockSize);
                p.requestRebuildPreview(); // as the interface's next refresh does: the level at this rate
                ASSERT_TRUE (previewSettled (p));
                const Audition heard = audition (p, order.presses);
                EXPECT_TRUE (heard.finite);
                EXPECT_GT (heard.heard.front().level, 1e-3);
                EXPECT_LT (largestDifferenceDb (heard), 1.0);
            }
        }
    }

    // What an audition leaves for the next sound, however far it raised the rebuild: the first key after
    // it plays as the same key does later, and a chord then leaves the next audition as loud as the last.
    const int note = p.getMidiNote();
    auditionPlayedOut (p);
    const float keyAfterAudition = keyOnset (p, note);
    EXPECT_LT (std::abs (decibels (keyAfterAudition / keyOnset (p, note))), 1.0);
    const double before = auditionPlayedOut (p);
    constexpr int chord[] = { -12, -8, -5, 0, 4, 7 };
    for (const int offset : chord)
        p.getKeyboardState().noteOn (1, note + offset, 1.0f);
    play (p, blockSize * 8);
    for (const int offset : chord)
        p.getKeyboardState().noteOff (1, note + offset, 0.0f);
    playOut (p);
    EXPECT_LT (std::abs (decibels (auditionPlayedOut (p) / before)), 0.5);

    // A key a tenth of a second after an audition was stopped while it sounded plays as the same key
    // later: nothing of the audition comes back, and nothing of the key's attack is faded in.
    const auto tenth = static_cast<int> (probe (p).sampleRate.load() * 0.1);
    p.playRebuild();
    play (p, 3 * tenth);
    p.stopPreview();
    play (p, tenth);
    const double keyAfterStop = keyHeard (p, note);
    EXPECT_LT (std::abs (decibels (keyAfterStop / keyHeard (p, note))), 0.1);
}

INSTANTIATE_TEST_SUITE_P (RecordedNotes, MatchRoadNotes,
                          testing::Values ("bass_e2", "pizzicato_a2", "strings_a3", "clavinet_c4", "xylophone_c6",
                                           "woodblock_c5", "pickbass_e1"));

// A note set by hand while a match runs starts the match again at that note; dragging over the same note
// does not restart it again.
TEST (MatchRoad, ManualNoteRestartsARunningMatchOnce)
{
    const auto file = writeWav ("renote.wav", renderNote (knownPatch(), sourceNote), 44100.0);

    TessarinProcessor p;
    probe (p).analysisEngine.pendingRequest.evaluations = matchBudget;
    p.startMatch (file.getFullPathName());

    const auto started = generation (p);
    p.setMidiNote (sourceNote - 12);
    EXPECT_EQ (generation (p), started + 1);
    EXPECT_EQ (probe (p).analysisEngine.currentRequest.note.load(), sourceNote - 12);
    p.setMidiNote (sourceNote - 12);
    EXPECT_EQ (generation (p), started + 1);

    // The job is given up; no match is under way any more.
    probe (p).analysisEngine.requestStop();
    ASSERT_TRUE (probe (p).analysisEngine.waitForThreadToExit (testsupport::stretchedMilliseconds (testsupport::stepLimit)))
        << "the job went on after it was given up";

    // Without a match under way a new note is only taken over; nothing is analysed again.
    p.setMidiNote (sourceNote);
    EXPECT_EQ (generation (p), started + 2);
    EXPECT_EQ (probe (p).note.load(), sourceNote);
    EXPECT_FALSE (probe (p).analysisEngine.isThreadRunning());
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
    ASSERT_TRUE (pumpUntil ([&] { return probe (p).analysisEngine.getStatus().stage == AnalysisEngine::Failed; }));

    const auto& request = probe (p).analysisEngine.currentRequest;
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
    auto* cutoff = probe (p).parameters.getParameter ("filter_cutoff");

    // Marks the preview's request slot; a new request overwrites the mark.
    auto mark = [&]
    {
        const juce::ScopedLock lock (probe (p).rebuildPreview.requestLock);
        probe (p).rebuildPreview.requestedNote = -7;
        probe (p).rebuildPreview.requestPending = false;
    };
    auto sent = [&]
    {
        const juce::ScopedLock lock (probe (p).rebuildPreview.requestLock);
        return probe (p).rebuildPreview.requestedNote != -7;
    };

    cutoff->setValueNotifyingHost (0.5f);
    p.requestRebuildPreview();
    EXPECT_TRUE (sent());

    struct Step
    {
        float cutoffChange;
        int note; // 0 keeps it
        bool reconstruction;
        const char* audition; // a parameter that shapes the audition besides the patch, "route" or "rate"
        bool expectSent;
    };
    const Step steps[] = {
        { 0.0f, 0, false, nullptr, false },         { 5e-6f, 0, false, nullptr, false }, { 2e-5f, 0, false, nullptr, true },
        { 0.0f, 0, false, nullptr, false },         { 0.0f, 62, false, nullptr, true },  { 0.0f, 0, true, nullptr, true },
        { 0.0f, 0, false, "fx_reverb_mix", true },  { 0.0f, 0, false, "macro2", true },  { 0.0f, 0, false, "lfo2_to_amp", true },
        { 0.0f, 0, false, "route", true },          { 0.0f, 0, false, "rate", true },    { 0.0f, 0, false, nullptr, false },
    };
    for (const auto& s : steps)
    {
        mark();
        if (s.cutoffChange > 0.0f)
            cutoff->setValueNotifyingHost (cutoff->getValue() + s.cutoffChange);
        if (s.note > 0)
            p.setMidiNote (s.note);
        if (s.audition != nullptr && juce::String (s.audition) == "route")
            p.assignModSlot (static_cast<int> (qmx::ModSource::velocity), qmx::cp::feg_depth);
        else if (s.audition != nullptr && juce::String (s.audition) == "rate")
            p.prepareToPlay (96000.0, 512); // the device's rate: the level is measured where it is heard
        else if (s.audition != nullptr)
            probe (p).parameters.getParameter (s.audition)->setValueNotifyingHost (0.4f);
        if (s.reconstruction)
            p.setReconstruction (false); // the switch always asks for a preview
        else
            p.requestRebuildPreview();
        EXPECT_EQ (sent(), s.expectSent) << s.cutoffChange << " " << s.note << " " << s.reconstruction << " "
                                         << (s.audition != nullptr ? s.audition : "");
    }
}
