// Runs in a folder without the inference runtime, in a process of its own: the runtime is looked up
// once per process, so this cannot share a process with the tests that load it.

#include "engine/analysis/ModelInputs.h"
#include "engine/analysis/ModelRunner.h"
#include "platform/Platform.h"
#include "platform/RuntimeLibrary.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace qmx;

TEST (ModelRunnerWithoutRuntime, LoadFailsAndTheInstrumentWorksOn)
{
    const std::string beside = platform::moduleDirectory() + "/" + platform::inferenceRuntimeName;
    ASSERT_FALSE (platform::exists (beside)) << beside << " must not exist for this test";

    ModelRunner runner;
    std::string error;
    EXPECT_FALSE (runner.load ("synth_matcher.onnx", error));
    // The status names the file and carries the system loader's reason.
    EXPECT_EQ (error, "libonnxruntime.so.1 liegt nicht neben dem Plugin (libonnxruntime.so.1: cannot open shared object file: No such file or directory)");
    const std::string firstError = error;
    EXPECT_FALSE (runner.isLoaded());
    EXPECT_EQ (platform::loadInferenceRuntime(), nullptr);

    // Nothing of the runtime was mapped into the process.
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        EXPECT_EQ (line.find (platform::inferenceRuntimeName), std::string::npos) << line;

    // A second attempt gives the same answer, and running is refused without touching the patch.
    error.clear();
    EXPECT_FALSE (runner.load ("synth_matcher.onnx", error));
    EXPECT_EQ (error, firstError);
    const ModelInputs inputs;
    Patch patch;
    patch.continuous[0] = 0.3f;
    const Patch before = patch;
    EXPECT_FALSE (runner.run (inputs, patch, error));
    EXPECT_EQ (error, "Kein Modell geladen.");
    EXPECT_EQ (patch, before);
    EXPECT_FLOAT_EQ (runner.classConfidence (DParam::filter_type), 0.25f);
}
