// A host may save the state from a thread of its own while the message thread starts matches (each
// saving the state for its undo first), restores a sample and drops one. Also built under
// ThreadSanitizer (sample_state_threads_tsan), where an unguarded access fails the run.

#include "AnalysisTestSupport.h"
#include "SampleFixture.h"
#include "processor/AnalysisEngine.h"
#include "processor/SampleAudio.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <gtest/gtest.h>

using namespace analysis_test;

TEST (SampleStateThreads, AHostThreadSavesWhileMatchesStartAndSamplesGo)
{
    constexpr int rounds = 7; // the last keeps its sample for the final saves
    constexpr int noteLength = 22050;
    const juce::File notes[] = { writeWav ("host-save-a.wav", renderNote (knownPatch(), 57, noteLength), 44100.0),
                                 writeWav ("host-save-b.wav", renderNote (knownPatch(), 64, noteLength), 44100.0) };
    AnalysisEngine engine;
    engine.matchThreads = 1;
    engine.pendingRequest.evaluations = 300;

    std::atomic<bool> finished { false };
    std::atomic<int> savesWithSample { 0 };
    std::thread host ([&]
    {
        while (! finished)
        {
            const auto element = engine.writeSampleState();
            if (! element.isValid())
            {
                std::this_thread::yield();
                continue;
            }
            // A block of the sample as it was at some moment: whole, never a mix of two.
            SampleAudio audio;
            if (decodeSampleAudio (*element["audio"].getBinaryData(), audio))
                ++savesWithSample;
            else
                ADD_FAILURE() << "a save from the host's thread wrote a block that does not read back";
        }
    });

    for (int round = 0; round < rounds; ++round)
    {
        const auto undo = engine.writeSampleState(); // what the start of a match keeps for its undo
        engine.start (notes[round % 2].getFullPathName());
        std::vector<float> mel;
        EXPECT_TRUE (pumpUntil ([&] { return engine.copySourceMel (mel) || engine.getStatus().stage == AnalysisEngine::Failed; }));
        EXPECT_TRUE (engine.writeSampleState().isValid());
        if (round % 3 == 1)
            EXPECT_TRUE (engine.readSampleState (undo)); // "Undo last analysis"
        else if (round % 3 == 2)
            engine.clear();
    }
    // Let the host's thread see the last sample too.
    const int seen = savesWithSample;
    EXPECT_TRUE (pumpUntil ([&] { return savesWithSample > seen; }));
    finished = true;
    host.join();
    engine.shutdown();
    pumpMessages();
    EXPECT_GT (savesWithSample.load(), 0);
}

// A host's save that is compressing the sample holds nothing the message thread takes: the save that
// starts a match (for its undo) and the undo's restore go through meanwhile. The host's save is held
// just before its compression until the message thread is done.
TEST (SampleStateThreads, AHostSaveThatCompressesHoldsUpNoOtherSave)
{
    AnalysisEngine engine;
    installSample (engine);
    const auto messageThread = std::this_thread::get_id();
    std::promise<void> hostCompressing, release;
    auto released = release.get_future();
    std::atomic<bool> hostResumed { false };
    engine.beforeSampleCompression = [&]
    {
        if (std::this_thread::get_id() == messageThread)
            return;
        hostCompressing.set_value();
        // Only so that a save which waits for this one fails the test instead of hanging it.
        const std::chrono::duration<double> failAfter (testsupport::stretched (testsupport::stepLimit));
        released.wait_for (failAfter);
        hostResumed = true;
    };

    juce::ValueTree hostElement;
    std::thread host ([&] { hostElement = engine.writeSampleState(); });
    hostCompressing.get_future().wait();
    const auto element = engine.writeSampleState();
    const bool restored = engine.readSampleState (element);
    EXPECT_FALSE (hostResumed.load()) << "the message thread waited for the host's compression";
    release.set_value();
    host.join();

    EXPECT_TRUE (restored);
    ASSERT_TRUE (element.isValid() && hostElement.isValid());
    // Both compressed the same sample: the same bytes, which the next save reuses.
    EXPECT_EQ (*element["audio"].getBinaryData(), *hostElement["audio"].getBinaryData());
    EXPECT_EQ (*engine.writeSampleState()["audio"].getBinaryData(), *element["audio"].getBinaryData());
}
