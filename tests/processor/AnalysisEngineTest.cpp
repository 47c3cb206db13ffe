#include "AnalysisTestSupport.h"
#include "processor/AnalysisEngine.h"
#include "processor/SourceDecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace analysis_test;

namespace
{
// Everything the engine hands to the message thread, in order of arrival.
struct Recorder
{
    std::vector<std::string> events;
    std::vector<juce::String> texts; // status text at each notification, repeats removed
    AnalysisStatus atSpectral;
    qmx::Patch finalPatch;
    int finalNote = -1;
    bool useSpectral = false;

    void attach (AnalysisEngine& engine)
    {
        engine.onPatch = [this] (const qmx::Patch& p, int note, bool final)
        {
            events.push_back ((final ? "final " : "interim ") + std::to_string (note));
            if (final)
            {
                finalPatch = p;
                finalNote = note;
            }
        };
        engine.onDressing = [this] (const qmx::Dressing&) { events.push_back ("dressing"); };
        engine.onSpectral = [this, &engine] (std::shared_ptr<const qmx::SpectralProgram> program, bool spectral)
        {
            events.push_back (program != nullptr ? "spectral program" : "spectral none");
            useSpectral = spectral;
            atSpectral = engine.getStatus();
        };
        engine.onStatusChanged = [this, &engine]
        {
            const auto text = engine.getStatus().text;
            if (texts.empty() || texts.back() != text)
                texts.push_back (text);
        };
    }
};

// Starts a job and waits until it has ended and everything it posted has run.
void runJob (AnalysisEngine& engine, const juce::String& path, double seconds = 60.0)
{
    engine.start (path);
    ASSERT_TRUE (pumpUntil ([&] { return ! engine.isThreadRunning() && ! engine.busy; }, seconds)) << path;
    pumpMessages();
}

std::vector<float> tone (int n, double rate, float level, double hz = 220.0)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = level * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return x;
}

std::vector<uint8_t> randomBytes (size_t n, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::vector<uint8_t> b (n);
    for (auto& x : b)
        x = static_cast<uint8_t> (rng());
    return b;
}

std::vector<float> negated (std::vector<float> x)
{
    for (auto& v : x)
        v = -v;
    return x;
}

const juce::String testNotes = SYLVERN_TEST_DATA "/notes/";
} // namespace

TEST (AnalysisEngine, FailuresEndTheJobWithTheirTextAndPostNoResult)
{
    const uint8_t nanRate[10] = { 0x7f, 0xff, 0xc0, 0, 0, 0, 0, 0, 0, 0 };
    const uint8_t zeroRate[10] = {};
    const auto quiet = tone (44100, 44100.0, std::pow (10.0f, -130.0f / 20.0f));

    struct Case
    {
        const char* label;
        std::function<juce::String()> make;
        const char* text;
    };
    const std::vector<Case> cases {
        { "missing file", [] { return scratchFolder().getChildFile ("nothing-here.wav").getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "random bytes", [] { auto f = scratchFolder().getChildFile ("noise.wav"); auto b = randomBytes (4000, 7); f.replaceWithData (b.data(), b.size()); return f.getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "a folder", [] { return scratchFolder().getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "a FIFO", [] { auto f = scratchFolder().getChildFile ("pipe.wav"); ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); return f.getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "header only", [] { return writeRawWav ("empty.wav", 44100, 1, 16, 1, 0, {}).getFullPathName(); }, "FILE IS EMPTY" },
        { "all zeros", [] { return writeWav ("zeros.wav", { std::vector<float> (44100, 0.0f) }, 44100.0).getFullPathName(); }, "FILE IS SILENT" },
        { "-130 dBFS", [&] { return writeWav ("quiet.wav", { quiet }, 44100.0, 32).getFullPathName(); }, "FILE IS SILENT" },
        { "channels that cancel", [] { auto t = tone (88200, 44100.0, 0.5f); return writeWav ("cancel.wav", { t, negated (t) }, 44100.0).getFullPathName(); }, "FILE IS SILENT" },
        // Headers that promise what the file does not hold.
        { "rate 0", [] { return writeRawWav ("rate0.wav", 0, 1, 16, 1, 64, randomBytes (64, 1)).getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "rate 4294967295", [] { return writeRawWav ("ratemax.wav", 0xffffffffu, 1, 16, 1, 64, randomBytes (64, 2)).getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "AIFF rate NaN", [&] { return writeRawAiff ("ratenan.aiff", nanRate, 32, 1, randomBytes (64, 3)).getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "AIFF rate 0", [&] { return writeRawAiff ("rate0.aiff", zeroRate, 32, 1, randomBytes (64, 4)).getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "65535 channels", [] { return writeRawWav ("wide.wav", 44100, 65535, 16, 1, 0xfffffff0u, std::vector<uint8_t> (64, 0)).getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "3000 channels", [] { return writeRawWav ("wide3000.wav", 44100, 3000, 16, 1, 0xfffffff0u, std::vector<uint8_t> (64, 0)).getFullPathName(); }, "UNSUPPORTED FORMAT" },
        { "data far beyond the file", [] { return writeRawWav ("long.wav", 44100, 2, 16, 1, 0xffffff00u, std::vector<uint8_t> (64, 0)).getFullPathName(); }, "FILE IS SILENT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        AnalysisEngine engine;
        Recorder recorder;
        recorder.attach (engine);
        runJob (engine, c.make(), 20.0);
        const auto s = engine.getStatus();
        EXPECT_EQ (s.stage, AnalysisEngine::Failed);
        EXPECT_EQ (s.text, juce::String (c.text));
        EXPECT_EQ (s.progress, 0.0f);
        EXPECT_TRUE (recorder.events.empty());
        EXPECT_FALSE (engine.busy.load());
        std::vector<float> mono { 1.0f };
        engine.copySourceMono (mono);
        EXPECT_TRUE (mono.empty());
    }
}

TEST (SourceDecoding, RatesLengthsAndChannels)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case
    {
        const char* label;
        double rate;
        double seconds;
        int channels;
        size_t expected; // samples per channel at 44100 Hz
    };
    const Case cases[] {
        { "44101 Hz kept as it is", 44101.0, 1.0, 2, 44101 },
        { "44099 Hz kept as it is", 44099.0, 1.0, 2, 44099 },
        { "44102 Hz resampled", 44102.0, 1.0, 2, 44100 },
        { "48000 Hz resampled", 48000.0, 0.5, 1, 22050 },
        { "60 s cut to 30 s", 44100.0, 60.0, 1, 1323000 },
        { "mono duplicated", 44100.0, 0.5, 1, 22050 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const int n = static_cast<int> (std::lround (c.rate * c.seconds));
        std::vector<std::vector<float>> channels { tone (n, c.rate, 0.5f) };
        if (c.channels == 2)
            channels.push_back (tone (n, c.rate, 0.25f, 330.0));
        const auto file = writeWav ("decode.wav", channels, c.rate, 16);
        std::vector<float> left, right;
        ASSERT_EQ (decodeSourceFile (formats, file, left, right, {}), DecodeResult::decoded);
        EXPECT_EQ (left.size(), c.expected);
        EXPECT_EQ (right.size(), c.expected);
        if (c.channels == 1)
            EXPECT_EQ (left, right);
        else
            EXPECT_NE (left, right);
    }
}

TEST (SourceDecoding, NonFiniteSamplesBecomeZero)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto x = tone (4410, 44100.0, 0.5f);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    x[20] = std::numeric_limits<float>::infinity();
    x[30] = -std::numeric_limits<float>::infinity();
    const auto file = writeWav ("nan.wav", { x }, 44100.0, 32);
    std::vector<float> left, right;
    ASSERT_EQ (decodeSourceFile (formats, file, left, right, {}), DecodeResult::decoded);
    ASSERT_EQ (left.size(), x.size());
    for (size_t i : { 10u, 20u, 30u })
        EXPECT_EQ (left[i], 0.0f) << i;
    EXPECT_EQ (left[11], x[11]);
}
