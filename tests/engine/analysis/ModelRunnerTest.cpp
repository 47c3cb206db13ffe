#include "engine/analysis/ModelInputs.h"
#include "engine/analysis/ModelRunner.h"
#include "platform/RuntimeLibrary.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <malloc.h>
#include <string>
#include <unistd.h>

using namespace qmx;

// The stand-in networks are written by tools/make_test_models.py with Debian's python3 and its onnx.
#ifndef SYLVERN_PYTHON
#define SYLVERN_PYTHON "/usr/bin/python3"
#endif
#ifndef SYLVERN_MODEL_TOOL
#define SYLVERN_MODEL_TOOL SYLVERN_TEST_DATA "/../../tools/make_test_models.py"
#endif

namespace
{
const float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr std::array<int, numDiscrete> classCounts { 4, 10, 3, 2, 4, 5, 12, 12, 2 };

// Written once per test process; the tool replaces each file atomically, so parallel test processes
// never read a half-written model.
std::string modelPath (const char* name)
{
    static const std::string folder = []
    {
        const std::string out = std::string (SYLVERN_BUILD_DIR) + "/tests/models";
        const std::string command = std::string ("'") + SYLVERN_PYTHON + "' '" + SYLVERN_MODEL_TOOL + "' '" + out + "'";
        const int status = std::system (command.c_str());
        EXPECT_EQ (status, 0) << command;
        return out;
    }();
    return folder + "/" + name;
}

float& melAt (ModelInputs& in, int band, int frame)
{
    return in.mel[size_t (band * melFrames + frame)];
}

// A picture of multiples of 1/255 (which quantisation keeps) that differ between neighbouring bands
// and frames, so a transposed picture would read other values; and
// band 3 holds 1 under the 54 scores that the echo model reads from band 2.
ModelInputs patternInputs()
{
    ModelInputs in;
    for (int b = 0; b < melBands; ++b)
        for (int t = 0; t < melFrames; ++t)
            melAt (in, b, t) = float ((b * 7 + t * 3) % 256) / 255.0f;
    for (int t = 0; t < melFrames; ++t)
        in.rms[size_t (t)] = float ((t * 5 + 11) % 256) / 255.0f;
    for (int i = 0; i < numClassesTotal; ++i)
        melAt (in, 3, i) = 1.0f;
    return in;
}

// Echo model: scores come from band 2, divided by band 3; 0 in both makes a NaN score.
void setScores (ModelInputs& in, const std::array<float, numClassesTotal>& scores)
{
    for (int i = 0; i < numClassesTotal; ++i)
    {
        melAt (in, 2, i) = std::isnan (scores[size_t (i)]) ? 0.0f : scores[size_t (i)];
        melAt (in, 3, i) = std::isnan (scores[size_t (i)]) ? 0.0f : 1.0f;
    }
}

Patch distinctPatch()
{
    Patch p;
    for (int i = 0; i < numContinuous; ++i)
        p.continuous[size_t (i)] = 0.77f;
    for (int d = 0; d < numDiscrete; ++d)
        p.discrete[size_t (d)] = 1;
    return p;
}

std::array<float, numDiscrete> confidences (const ModelRunner& runner)
{
    std::array<float, numDiscrete> c {};
    for (int d = 0; d < numDiscrete; ++d)
        c[size_t (d)] = runner.classConfidence (DParam (d));
    return c;
}

std::array<int32_t, numDiscrete> runnerUps (const ModelRunner& runner)
{
    std::array<int32_t, numDiscrete> r {};
    for (int d = 0; d < numDiscrete; ++d)
        r[size_t (d)] = runner.runnerUpClass (DParam (d));
    return r;
}

std::string readLink (const char* path)
{
    char buffer[4096];
    const ssize_t n = readlink (path, buffer, sizeof (buffer) - 1);
    return n > 0 ? std::string (buffer, size_t (n)) : std::string();
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class ModelRunnerEcho : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (runner.load (modelPath ("echo.onnx"), error)) << error;
        ASSERT_TRUE (runner.isLoaded());
    }

    Patch runEcho (const ModelInputs& in)
    {
        Patch patch = distinctPatch();
        std::string error;
        EXPECT_TRUE (runner.run (in, patch, error)) << error;
        return patch;
    }

    ModelRunner runner;
};
} // namespace

TEST (ModelRunnerRuntime, IsLoadedFromBesideTheProgram)
{
    const std::string program = readLink ("/proc/self/exe");
    ASSERT_FALSE (program.empty());
    const std::string directory = platform::moduleDirectory();
    EXPECT_EQ (directory, program.substr (0, program.find_last_of ('/')));

    ASSERT_NE (platform::loadInferenceRuntime(), nullptr)
        << platform::inferenceRuntimeName << " must lie beside the test program in " << directory;
    EXPECT_EQ (platform::loadInferenceRuntime(), platform::loadInferenceRuntime());

    // The mapped copy is the one beside the program, not one found through the system's search.
    std::ifstream maps ("/proc/self/maps");
    std::string line, mapped;
    while (std::getline (maps, line))
        if (line.find (platform::inferenceRuntimeName) != std::string::npos)
            mapped = line.substr (line.find ('/'));
    EXPECT_EQ (mapped, directory + "/" + platform::inferenceRuntimeName);
}

TEST (ModelRunnerRuntime, FreshRunnerHasFlatScores)
{
    const ModelRunner runner;
    EXPECT_FALSE (runner.isLoaded());
    for (int d = 0; d < numDiscrete; ++d)
    {
        EXPECT_FLOAT_EQ (runner.classConfidence (DParam (d)), 1.0f / float (classCounts[size_t (d)])) << d;
        EXPECT_EQ (runner.runnerUpClass (DParam (d)), 1) << d;
    }
}

TEST_F (ModelRunnerEcho, QuantisesPictureAndLevelsButNotConditions)
{
    ModelInputs in = patternInputs();
    // Echoed as "cont" 0..7: mel band 0, frames 0..7.
    const float melValues[8] = { 0.5f, 0.00195f, 0.00197f, 1.7f, -0.3f, qnan, 0.2f, 1.0f };
    const int melSteps[8] = { 128, 0, 1, 255, 0, 0, 51, 255 };
    // Echoed as "cont" 16..23: rms frames 0..7.
    const float rmsValues[8] = { 0.25f, 0.0f, 0.998f, 2.0f, -1.0f, qnan, 0.75f, 0.1f };
    const int rmsSteps[8] = { 64, 0, 254, 255, 0, 0, 191, 26 };
    for (int i = 0; i < 8; ++i)
    {
        melAt (in, 0, i) = melValues[i];
        in.rms[size_t (i)] = rmsValues[i];
    }
    in.pitchCond = 0.123456f;
    in.pitchConfidence = 0.3337f;
    in.stereoSpread = 0.999f;

    const Patch patch = runEcho (in);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (patch.continuous[size_t (i)], float (melSteps[i]) / 255.0f, 1e-6f) << "mel " << melValues[i];
        EXPECT_NEAR (patch.continuous[size_t (16 + i)], float (rmsSteps[i]) / 255.0f, 1e-6f) << "rms " << rmsValues[i];
    }
    // The three conditions pass unquantised (quantised they would read 31/255, 85/255 and 1).
    EXPECT_EQ (patch.continuous[27], 0.123456f);
    EXPECT_EQ (patch.continuous[28], 0.3337f);
    EXPECT_EQ (patch.continuous[29], 0.999f);
}

TEST_F (ModelRunnerEcho, PictureIsBandMajor)
{
    const ModelInputs in = patternInputs();
    const Patch patch = runEcho (in);
    struct Pick { int cont; int band; int frame; };
    const Pick picks[] = { { 8, 1, 0 }, { 9, 1, 1 }, { 11, 1, 3 }, { 12, 127, 189 }, { 14, 127, 191 }, { 15, 64, 100 } };
    for (const auto& p : picks)
        EXPECT_NEAR (patch.continuous[size_t (p.cont)], float ((p.band * 7 + p.frame * 3) % 256) / 255.0f, 1e-6f)
            << "band " << p.band << " frame " << p.frame;
    const int rmsFrames[] = { 189, 190, 191 };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (patch.continuous[size_t (24 + i)], float ((rmsFrames[i] * 5 + 11) % 256) / 255.0f, 1e-6f);
}

TEST_F (ModelRunnerEcho, ContinuousOutputsAreClampedToTheUnitRange)
{
    ModelInputs in = patternInputs();
    in.pitchCond = -0.5f;
    in.pitchConfidence = qnan;
    in.stereoSpread = 1.5f;
    const Patch patch = runEcho (in);
    EXPECT_EQ (patch.continuous[27], 0.0f);
    EXPECT_EQ (patch.continuous[28], 0.0f);
    EXPECT_EQ (patch.continuous[29], 1.0f);
}

TEST_F (ModelRunnerEcho, PicksTheFirstBestClassPerBlockAndNeverNaN)
{
    const float a = 0.2f, b = 0.6f, lo = 0.1f, hi = 0.9f;
    // Blocks of 4, 10, 3, 2, 4, 5, 12, 12 and 2 scores.
    const std::array<float, numClassesTotal> scores {
        a, b, b, lo,                                  // tie: first best 1, runner-up 2
        qnan, lo, a, lo, a, hi, lo, a, lo, a,          // NaN in front never wins: 5
        qnan, qnan, qnan,                                // nothing real: 0
        a, qnan,                                       // 0
        b, b, b, b,                                   // all equal: 0, runner-up 1
        lo, a, lo, a, hi,                             // last: 4
        lo, a, qnan, hi, lo, hi, a, lo, a, lo, a, lo,  // tie after a NaN: 3, runner-up 5
        hi, b, a, lo, lo, lo, lo, lo, lo, lo, lo, b,  // first: 0, runner-up 1
        lo, hi,                                       // 1, runner-up 0
    };
    ModelInputs in = patternInputs();
    setScores (in, scores);
    const Patch patch = runEcho (in);

    const std::array<int32_t, numDiscrete> best { 1, 5, 0, 0, 0, 4, 3, 0, 1 };
    for (int d = 0; d < numDiscrete; ++d)
        EXPECT_EQ (patch.discrete[size_t (d)], best[size_t (d)]) << discreteParams[size_t (d)].id;

    EXPECT_EQ (runner.runnerUpClass (DParam::oscA_uni_voices), 2);
    EXPECT_EQ (runner.runnerUpClass (DParam::filter_type), 1);
    EXPECT_EQ (runner.runnerUpClass (DParam::oscA_table), 5);
    EXPECT_EQ (runner.runnerUpClass (DParam::oscB_table), 1);
    EXPECT_EQ (runner.runnerUpClass (DParam::hard_sync), 0);

    // Softmax of the top class over the quantised scores.
    EXPECT_FLOAT_EQ (runner.classConfidence (DParam::filter_type), 0.25f);
    const double gap = (230.0 - 26.0) / 255.0; // 0.9 and 0.1 quantised
    EXPECT_NEAR (runner.classConfidence (DParam::hard_sync), 1.0 / (1.0 + std::exp (-gap)), 1e-6);
    EXPECT_EQ (runner.classConfidence (DParam::sub_shape), 0.0f); // only NaN scores
}

TEST (ModelRunnerOutputs, ShortContinuousOutputKeepsTheRestOfThePatch)
{
    ModelRunner runner;
    std::string error;
    ASSERT_TRUE (runner.load (modelPath ("cont20.onnx"), error)) << error;
    ModelInputs in = patternInputs();
    for (int t = 0; t < numContinuous; ++t)
        melAt (in, 0, t) = float (t + 1) / 255.0f;

    Patch patch = distinctPatch();
    ASSERT_TRUE (runner.run (in, patch, error)) << error;
    for (int i = 0; i < numContinuous; ++i)
        EXPECT_NEAR (patch.continuous[size_t (i)], i < 20 ? float (i + 1) / 255.0f : 0.77f, 1e-6f) << i;
}

// Every failure leaves the caller's patch and the stored scores as they were.
TEST (ModelRunnerFailures, ReportTheirTextAndChangeNothing)
{
    const std::string cannotLoad = "ONNX-Modell laesst sich nicht laden: ";
    struct Case
    {
        const char* what;
        bool echoFirst; // load and run the echo model first, so that there are scores to keep
        const char* model; // loaded after the echo model; nullptr for none
        bool loadFails;
        std::string expected; // the whole text, or its fixed beginning when the runtime's message follows
        bool exact;
    };
    const Case cases[] = {
        { "no model file", true, "missing.onnx", true, cannotLoad, false },
        { "unreadable file", true, "not_a_model.onnx", true, cannotLoad, false },
        { "53 logits", true, "logits53.onnx", false,
          "Modell passt nicht zum Parametersatz: es liefert 30/53, erwartet werden 30/54. Das Netz muss neu trainiert werden.", true },
        { "float16 logits", true, "logits_fp16.onnx", false,
          "Inferenz fehlgeschlagen: Ausgabe \"logits\" liefert keine 32-Bit-Gleitkommawerte (Elementtyp 10)", true },
        { "run without a session", false, nullptr, false, "Kein Modell geladen.", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ModelRunner runner;
        ModelInputs in = patternInputs();
        std::array<float, numClassesTotal> scores {};
        for (int i = 0; i < numClassesTotal; ++i)
            scores[size_t (i)] = float ((i * 37) % 23) / 22.0f;
        setScores (in, scores);
        std::string error;
        if (c.echoFirst)
        {
            ASSERT_TRUE (runner.load (modelPath ("echo.onnx"), error)) << error;
            Patch first;
            ASSERT_TRUE (runner.run (in, first, error)) << error;
        }
        const auto confidenceBefore = confidences (runner);
        const auto runnerUpBefore = runnerUps (runner);

        error.clear();
        bool ok = true;
        if (c.model != nullptr)
            ok = runner.load (modelPath (c.model), error);
        EXPECT_EQ (ok, ! c.loadFails);
        Patch patch = distinctPatch();
        if (ok)
            ok = runner.run (in, patch, error);
        EXPECT_FALSE (ok);

        if (c.exact)
            EXPECT_EQ (error, c.expected);
        else
            EXPECT_TRUE (error.rfind (c.expected, 0) == 0 && error.size() > c.expected.size()) << error;
        EXPECT_EQ (patch, distinctPatch());
        EXPECT_EQ (confidences (runner), confidenceBefore);
        EXPECT_EQ (runnerUps (runner), runnerUpBefore);

        // A failed load keeps the model loaded before.
        if (c.loadFails)
        {
            EXPECT_TRUE (runner.isLoaded());
            EXPECT_TRUE (runner.run (in, patch, error)) << error;
        }
    }
}

// Runs that succeed, stop at the size check or fail on the output type must not hold on to tensors.
// (Loads are left out: the runtime itself keeps a little memory for every session it has opened.)
TEST (ModelRunnerFailures, RunsReleaseEveryTensor)
{
    ModelRunner echo, shortLogits, halfFloats;
    std::string error;
    ASSERT_TRUE (echo.load (modelPath ("echo.onnx"), error)) << error;
    ASSERT_TRUE (shortLogits.load (modelPath ("logits53.onnx"), error)) << error;
    ASSERT_TRUE (halfFloats.load (modelPath ("logits_fp16.onnx"), error)) << error;
    const ModelInputs in = patternInputs();

    const auto everyPath = [&]
    {
        Patch patch;
        std::string message;
        EXPECT_TRUE (echo.run (in, patch, message));
        EXPECT_FALSE (shortLogits.run (in, patch, message));
        EXPECT_FALSE (halfFloats.run (in, patch, message));
    };
    for (int i = 0; i < 20; ++i)
        everyPath();
    const size_t before = heapInUse();
    constexpr int repeats = 200;
    for (int i = 0; i < repeats; ++i)
        everyPath();
    const size_t after = heapInUse();
    // One kept input or output tensor per pass would add well over 100 bytes per pass.
    EXPECT_LT (after, before + size_t (repeats) * 16) << "grew by " << (after - before) << " bytes";
}
