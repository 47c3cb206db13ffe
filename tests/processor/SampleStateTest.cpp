/*
 * Tests the saved form of an analysed sample. AnalysisEngine::writeSampleState turns the engine's
 * status, path and compressed audio into a ValueTree, and readSampleState restores the engine from
 * one or, on refusal, leaves it without a sample. Cases start from the element written for the
 * fixture from installSample and edit single properties to show what is refused, clamped or
 * defaulted. The processor's host state is checked to carry that element byte for byte, and its
 * search depth to be clamped when read back.
 */
#include "processor/AnalysisEngine.h"
#include "processor/SampleAudio.h"
#include "processor/TessarinProcessor.h"
#include "PersistenceHelpers.h"
#include "SampleFixture.h"

#include <gtest/gtest.h>
#include "ProcessorProbe.h"

using namespace persistence_test;

namespace
{
// A sample counts as present only when the engine reports a source and its mono window has the
// full sampleWindowLength.
bool hasSample (AnalysisEngine& engine)
{
    std::vector<float> mono;
    engine.copySourceMono (mono);
    return engine.hasSource() && mono.size() == sampleWindowLength;
}

// Equal when neither value orders before the other, comparing without == on floating point.
bool same (float a, float b) { return ! (a < b) && ! (b < a); }
bool same (double a, double b) { return ! (a < b) && ! (b < a); }

} // namespace

TEST (SampleState, WrittenAndReadBackAsAfterTheAnalysis)
{
    AnalysisEngine engine;
    EXPECT_FALSE (engine.writeSampleState().isValid()) << "nothing to save without a sample";
    // An invalid, default-constructed tree is read as "no sample" and reported as success.
    EXPECT_TRUE (engine.readSampleState ({})) << "no element restores an empty engine";

    installSample (engine);
    const auto element = engine.writeSampleState();
    ASSERT_TRUE (element.isValid());
    EXPECT_EQ (element.getPropertyName (0).toString(), "version");
    // The property order is fixed: "version" comes first and the compressed audio is the
    // thirtieth.
    EXPECT_EQ (element.getPropertyName (29).toString(), "audio");
    EXPECT_TRUE (element.isEquivalentTo (engine.writeSampleState())) << "writing twice gives the same element";

    AnalysisEngine restored;
    ASSERT_TRUE (restored.readSampleState (element));
    const auto s = restored.getStatus();
    const auto o = engine.getStatus();
    EXPECT_EQ (s.stage, AnalysisEngine::Done);
    EXPECT_TRUE (same (s.progress, 1.0f));
    // A restored status carries its own text instead of the fixture's "DONE".
    EXPECT_EQ (s.text, juce::String ("SAMPLE RESTORED"));
    EXPECT_TRUE (s.name == o.name && s.note == o.note && same (s.hz, o.hz) && same (s.loss, o.loss) && same (s.initialLoss, o.initialLoss)
                 && same (s.parametricLoss, o.parametricLoss) && same (s.spectralLoss, o.spectralLoss) && same (s.rt60, o.rt60)
                 && s.confidence == o.confidence && s.evaluations == o.evaluations && same (s.seconds, o.seconds)
                 && s.sustained && s.usedModel && s.room && ! s.delay);
    EXPECT_EQ (restored.getSamplePath(), juce::String ("/samples/tone.wav"));
    std::vector<float> a, b;
    engine.copySourceMono (a);
    restored.copySourceMono (b);
    EXPECT_EQ (a, b);
    // Writing the restored engine reproduces the element, so no field is lost or changed in the
    // round trip.
    EXPECT_TRUE (restored.writeSampleState().isEquivalentTo (element));
}

TEST (SampleState, RefusedElementsLeaveTheEngineCleared)
{
    AnalysisEngine source;
    installSample (source);
    const auto valid = source.writeSampleState();
    // The uncompressed audio bytes of a valid element, from which the altered audio cases are
    // rebuilt.
    const auto raw = decompress (*valid["audio"].getBinaryData());
    using T = juce::ValueTree;
    using S = AnalysisStatus;
    // An empty `acceptedAs` means the element must be refused. Otherwise the read must succeed and
    // the predicate must hold on the resulting status and engine.
    struct Case { const char* name; std::function<void (T&)> edit; std::function<bool (const S&, AnalysisEngine&)> acceptedAs; };
    const std::function<bool (const S&, AnalysisEngine&)> refused;
    // Accepted edits are repaired, not refused. A note of 200 clamps to 127 and a missing note
    // becomes 60. A relative path is dropped. A missing parametric loss takes the overall loss,
    // 0.625. An unfinished analysis comes back Idle at progress 0, with confidence 7 clamped to 1.
    const Case cases[] = {
        { "version 2", [] (T& t) { t.setProperty ("version", 2, nullptr); }, refused },
        { "no version", [] (T& t) { t.removeProperty ("version", nullptr); }, refused },
        { "no audio", [] (T& t) { t.removeProperty ("audio", nullptr); }, refused },
        { "audio as text", [] (T& t) { t.setProperty ("audio", "1.AAAA", nullptr); }, refused },
        { "gzip audio", [&] (T& t) { t.setProperty ("audio", juce::var (compress (raw, 31)), nullptr); }, refused },
        { "extra byte", [&] (T& t) { auto r = raw; r.append ("", 1); t.setProperty ("audio", juce::var (compress (r)), nullptr); }, refused },
        { "NaN pitch", [] (T& t) { t.setProperty ("hz", std::nan (""), nullptr); }, refused },
        { "infinite confidence", [] (T& t) { t.setProperty ("confidence4", "inf", nullptr); }, refused },
        { "infinite seconds", [] (T& t) { t.setProperty ("seconds", "-inf", nullptr); }, refused },
        { "note 200", [] (T& t) { t.setProperty ("note", 200, nullptr); }, [] (const S& s, AnalysisEngine&) { return s.note == 127; } },
        { "no note", [] (T& t) { t.removeProperty ("note", nullptr); }, [] (const S& s, AnalysisEngine&) { return s.note == 60; } },
        { "relative path", [] (T& t) { t.setProperty ("path", "samples/tone.wav", nullptr); },
          [] (const S&, AnalysisEngine& e) { return e.getSamplePath().isEmpty(); } },
        { "no parametric loss", [] (T& t) { t.removeProperty ("parametricLoss", nullptr); t.setProperty ("loss", 0.625, nullptr); },
          [] (const S& s, AnalysisEngine&) { return same (s.parametricLoss, 0.625f); } },
        { "unfinished", [] (T& t) { t.setProperty ("finished", false, nullptr); t.setProperty ("confidence0", 7.0, nullptr); },
          [] (const S& s, AnalysisEngine&) { return s.stage == AnalysisEngine::Idle && same (s.progress, 0.0f) && same (s.confidence[0], 1.0f); } },
    };
    for (const auto& c : cases)
    {
        AnalysisEngine engine;
        // Each engine already holds a sample, so a refusal is seen to clear it and not merely to
        // skip the read.
        installSample (engine, "/before.wav");
        auto edited = valid.createCopy();
        c.edit (edited);
        // The std::function converts to true only when a predicate was given.
        const bool accepted = static_cast<bool> (c.acceptedAs);
        EXPECT_EQ (engine.readSampleState (edited), accepted) << c.name;
        EXPECT_EQ (hasSample (engine), accepted) << c.name;
        EXPECT_TRUE (! accepted || c.acceptedAs (engine.getStatus(), engine)) << c.name;
    }
}

TEST (SampleState, HostStateCarriesTheSampleByteExact)
{
    TessarinProcessor original;
    installSample (original.getAnalysisEngine());
    original.setMatchBudget (2400);
    const auto saved = stateOf (original);
    // Two saves of an unchanged processor give identical bytes.
    EXPECT_EQ (stateOf (original), saved);

    TessarinProcessor fresh;
    fresh.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_TRUE (hasSample (fresh.getAnalysisEngine()));
    // The message in the check below states what this check requires.
    EXPECT_TRUE (probe (fresh).sourcePresent.load()) << "the restored window is handed to the source playback";
    EXPECT_EQ (fresh.getMatchBudget(), 2400);
    EXPECT_EQ (stateOf (fresh), saved);

    // Without a sample in the block the engine is cleared and the playback emptied.
    TessarinProcessor empty;
    // A fresh processor's state has no sample, and reading it over a restored one must remove that
    // sample.
    const auto emptyState = stateOf (empty);
    fresh.setStateInformation (emptyState.getData(), static_cast<int> (emptyState.getSize()));
    EXPECT_FALSE (fresh.getAnalysisEngine().hasSource());
    EXPECT_FALSE (probe (fresh).sourcePresent.load());
}

TEST (SampleState, SearchDepthIsClampedToTheBudgets)
{
    TessarinProcessor source;
    const auto saved = stateOf (source);
    // "5" rises to the lower budget, 150. "100000" falls to the upper one, 2400. "nan" takes 900,
    // and "300" is in range and kept.
    for (const auto& [text, expected] : { std::pair { "5", 150 }, std::pair { "100000", 2400 }, std::pair { "nan", 900 }, std::pair { "300", 300 } })
    {
        // The state is decoded to XML, one attribute is rewritten and it is encoded back, so only
        // searchDepth differs from a real save.
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        xml->setAttribute ("searchDepth", text);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        TessarinProcessor p;
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (p.getMatchBudget(), expected) << text;
    }
}
