// Runs beside a stand-in runtime library (FakeOldRuntime.cpp) that offers no function table for the
// API version the runner asks for, in a process of its own.

#include "engine/analysis/ModelRunner.h"
#include "platform/Platform.h"
#include "platform/RuntimeLibrary.h"

#include <gtest/gtest.h>
#include <string>

using namespace qmx;

TEST (ModelRunnerWithOldRuntime, LoadFailsWithoutCallingThroughAMissingTable)
{
    ModelRunner runner;
    std::string error;
    EXPECT_FALSE (runner.load ("synth_matcher.onnx", error));
    EXPECT_EQ (error, "libonnxruntime.so.1 ist zu alt (Version 1.6.0): API-Version 28 wird nicht unterstuetzt");
    EXPECT_FALSE (runner.isLoaded());

    error.clear();
    EXPECT_FALSE (runner.load ("synth_matcher.onnx", error));
    EXPECT_EQ (error, "libonnxruntime.so.1 ist zu alt (Version 1.6.0): API-Version 28 wird nicht unterstuetzt");

    // The stand-in beside the program was asked once per process, for version 28 whatever the header's.
    void* library = platform::loadInferenceRuntime();
    ASSERT_NE (library, nullptr);
    const auto* requests = static_cast<const int*> (platform::findSymbol (library, "fakeRuntimeApiRequests"));
    const auto* version = static_cast<const uint32_t*> (platform::findSymbol (library, "fakeRuntimeLastRequestedVersion"));
    ASSERT_NE (requests, nullptr) << "the stand-in runtime must lie beside the test program";
    ASSERT_NE (version, nullptr);
    EXPECT_EQ (*requests, 1);
    EXPECT_EQ (*version, 28u);
}
