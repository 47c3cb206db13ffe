#include "AnalysisTestSupport.h"
#include "processor/ModelLookup.h"
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace analysis_test;

// The processor shuts its analysis down first: a job in the middle of its refinement and a preview
// render in progress both end with it, and nothing the job posted reaches anyone afterwards.
TEST (AnalysisOwnership, DestroyingTheProcessorMidJobDeliversNothing)
{
    const auto file = writeWav ("owned.wav", renderNote (knownPatch(), 57), 44100.0);
    int calls = 0;
    for (int round = 0; round < 2; ++round)
    {
        auto processor = std::make_unique<TessarinProcessor>();
        auto& engine = processor->getAnalysisEngine();
        EXPECT_FALSE (engine.isThreadRunning());
        EXPECT_TRUE (processor->getRebuildPreview().isThreadRunning());
        // No model beside the test program: the engine was asked for the one beside the module.
        EXPECT_EQ (engine.modelStatus, "Modelldatei nicht gefunden: " + findModelFile ("synth_matcher.onnx"));

        engine.onPatch = [&] (const qmx::Patch&, int, bool) { ++calls; };
        engine.onDressing = [&] (const qmx::Dressing&) { ++calls; };
        engine.onSpectral = [&] (std::shared_ptr<const qmx::SpectralProgram>, bool) { ++calls; };
        engine.onStatusChanged = [&] { ++calls; };
        engine.matchThreads = 2;
        engine.pendingRequest.evaluations = 2400;
        engine.start (file.getFullPathName());
        processor->getRebuildPreview().request (knownPatch(), 57, nullptr);
        ASSERT_TRUE (testsupport::waitUntil ([&] { return engine.getStatus().text == "MATCHING SOUND"; }, testsupport::matchLimit))
            << "the refinement never began; the job shows " << engine.getStatus().text;

        // Ending the job, not waiting for its refinement: 10 s of an optimised build.
        const auto t0 = std::chrono::steady_clock::now();
        processor.reset();
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count(), testsupport::stretched (10.0));
        pumpMessages();
    }
    EXPECT_EQ (calls, 0);
}
