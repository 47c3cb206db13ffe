#include "AnalysisTestSupport.h"
#include "processor/AnalysisEngine.h"
#include "processor/SourceDecoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <fstream>
#include <functional>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "Signals.h"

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
void runJob (AnalysisEngine& engine, const juce::String& path, double seconds = testsupport::matchLimit)
{
    engine.start (path);
    ASSERT_TRUE (pumpUntil ([&] { return ! engine.isThreadRunning() && ! engine.busy; }, seconds))
        << "the job on " << path << " did not end; it shows " << engine.getStatus().text;
    pumpMessages();
}

// An engine for quick jobs: budget 300 on two workers, a recorder attached. With everything locked
// there is nothing to search, and a job only has to come through.
struct QuickEngine
{
    AnalysisEngine engine;
    Recorder recorder;

    explicit QuickEngine (bool lockEverything = false)
    {
        engine.matchThreads = 2;
        engine.pendingRequest.evaluations = 300;
        recorder.attach (engine);
        if (lockEverything)
        {
            engine.pendingRequest.locked.fill (true);
            engine.pendingRequest.lockedValues = analysis_test::knownPatch();
        }
    }
};

// The sine rounded to float before its level is applied, as the files of these tests were written.
std::vector<float> tone (int n, double rate, float level, double hz = 220.0)
{
    return testsupport::scaled (testsupport::sine (n, hz, 1.0, rate), level);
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
        { "cut after its header", [] { return writeRawWav ("cut.wav", 44100, 1, 16, 1, 88200, {}).getFullPathName(); }, "FILE IS EMPTY" },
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
        { "768 kHz, data far beyond the file", [] { return writeRawWav ("fast.wav", 768000, 2, 32, 3, 0xffffff00u, std::vector<uint8_t> (64, 0)).getFullPathName(); }, "FILE IS SILENT" },
        { "data far beyond the file", [] { return writeRawWav ("long.wav", 44100, 2, 16, 1, 0xffffff00u, std::vector<uint8_t> (64, 0)).getFullPathName(); }, "FILE IS SILENT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        QuickEngine quick;
        auto& engine = quick.engine;
        auto& recorder = quick.recorder;
        runJob (engine, c.make(), testsupport::stepLimit);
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

TEST (SourceDecoding, EveryLosslessFormatReadsBack)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto x = tone (22050, 44100.0, 0.5f);
    for (const char* extension : { ".aiff", ".aif", ".flac" })
    {
        SCOPED_TRACE (extension);
        auto file = scratchFolder().getChildFile (juce::String ("format") + extension);
        file.deleteFile();
        auto* format = formats.findFormatForFileExtension (extension);
        ASSERT_NE (format, nullptr);
        {
            std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            stream.release();
            const float* channels[] = { x.data() };
            writer->writeFromFloatArrays (channels, 1, static_cast<int> (x.size()));
        }
        std::vector<float> left, right;
        ASSERT_EQ (decodeSourceFile (formats, file, left, right, {}), DecodeResult::decoded);
        ASSERT_EQ (left.size(), x.size());
        EXPECT_NEAR (left[1000], x[1000], 1.0e-4f);
        EXPECT_EQ (left, right);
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

namespace
{
// Where the audio of a file written by JUCE's writers begins: what precedes it is header.
size_t audioStart (const juce::MemoryBlock& bytes, const juce::String& extension)
{
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    const std::string text (reinterpret_cast<const char*> (b), bytes.getSize());
    if (extension == ".wav")
        return text.find ("data") + 8;
    if (extension == ".aiff")
        return text.find ("SSND") + 16;
    if (extension == ".ogg") // the identification page, then the comment and setup page
        return text.find ("OggS", text.find ("OggS", text.find ("OggS") + 1) + 1);
    size_t at = 4; // "fLaC", then metadata blocks until the one marked last
    bool last = false;
    while (! last && at + 4 <= bytes.getSize())
    {
        last = (b[at] & 0x80) != 0;
        at += 4 + ((size_t (b[at + 1]) << 16) | (size_t (b[at + 2]) << 8) | b[at + 3]);
    }
    return at;
}

float tailPeak (const std::vector<float>& x, size_t n)
{
    return testsupport::peakOf (x, x.size() - std::min (n, x.size()));
}
} // namespace

// A file cut short holds fewer frames than its header promises, and the readers pad what is missing
// with zeros while they report success: only the frames the file holds are decoded.
TEST (SourceDecoding, ACutFileGivesOnlyTheFramesItHolds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    constexpr int frames = 3 * 44100;
    // A tone with a little noise, so that the Ogg file has pages enough to be cut between them.
    std::vector<float> x = tone (frames, 44100.0, 0.4f);
    const auto noise = randomBytes (x.size(), 11);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += 0.1f * (static_cast<float> (noise[i]) / 255.0f - 0.5f);

    struct Format
    {
        const char* extension;
        int channels;
        int bits;
        int quality;
    };
    const Format formatsWritten[] { { ".wav", 1, 16, 0 }, { ".wav", 2, 24, 0 }, { ".aiff", 1, 16, 0 }, { ".flac", 2, 16, 0 }, { ".ogg", 1, 16, 4 } };
    for (const auto& f : formatsWritten)
    {
        const bool plain = juce::String (f.extension) != ".flac" && juce::String (f.extension) != ".ogg";
        const auto whole = scratchFolder().getChildFile (juce::String ("whole") + f.extension);
        whole.deleteFile();
        {
            auto* format = formats.findFormatForFileExtension (f.extension);
            ASSERT_NE (format, nullptr);
            std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (whole);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (stream.get(), 44100.0, static_cast<unsigned> (f.channels), f.bits, {}, f.quality));
            ASSERT_NE (writer, nullptr);
            stream.release();
            const float* channels[] = { x.data(), x.data() };
            writer->writeFromFloatArrays (channels, f.channels, frames);
        }
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        const size_t start = audioStart (bytes, f.extension);
        const size_t size = bytes.getSize();
        ASSERT_LT (start, size);
        const size_t frameBytes = static_cast<size_t> (f.channels * f.bits / 8);

        struct Cut
        {
            const char* label;
            size_t bytes;
        };
        for (const Cut& cut : { Cut { "after the header", start }, Cut { "in the middle", start + (size - start) / 2 },
                                Cut { "one byte short", size - 1 }, Cut { "whole", size } })
        {
            SCOPED_TRACE (juce::String (f.extension) + " " + juce::String (f.channels) + " channels, cut " + cut.label);
            const auto file = scratchFolder().getChildFile (juce::String ("cut") + f.extension);
            file.replaceWithData (bytes.getData(), cut.bytes);
            std::vector<float> left, right;
            const auto result = decodeSourceFile (formats, file, left, right, {});
            if (cut.bytes == start)
            {
                EXPECT_EQ (result, DecodeResult::empty);
                continue;
            }
            ASSERT_EQ (result, DecodeResult::decoded);
            EXPECT_EQ (left.size(), right.size());
            // Nothing of the padding is left: the tone goes on to the last frame.
            EXPECT_GT (tailPeak (left, 64), 0.25f) << left.size();
            const double share = static_cast<double> (cut.bytes - start) / static_cast<double> (size - start);
            if (plain)
                EXPECT_EQ (left.size(), (cut.bytes - start) / frameBytes);
            else if (cut.bytes == size)
                EXPECT_EQ (left.size(), static_cast<size_t> (frames));
            else // a compressed file loses the block or page the cut went through
                EXPECT_NEAR (static_cast<double> (left.size()), share * frames, 0.15 * frames);
        }
    }
}

namespace
{
const std::vector<juce::String> stageTexts { "READING FILE", "NET ESTIMATING", "MATCHING SOUND", "FITTING OUT",
                                             "SPECTRAL SYNTHESIS", "DONE", "DONE - SPECTRAL SYNTHESIS" };

// The texts seen at the notifications come in the job's order (a fast stage may be missed).
void expectTextsInOrder (const std::vector<juce::String>& texts)
{
    int last = -1;
    for (const auto& t : texts)
    {
        const int index = static_cast<int> (std::find (stageTexts.begin(), stageTexts.end(), t) - stageTexts.begin());
        ASSERT_LT (index, static_cast<int> (stageTexts.size())) << t;
        EXPECT_GT (index, last) << t;
        last = index;
    }
}

juce::String knownNoteFile()
{
    static const juce::File file = writeWav ("known57.wav", renderNote (knownPatch(), 57), 44100.0);
    return file.getFullPathName();
}
} // namespace

TEST (AnalysisEngine, WholeJobWithoutModel)
{
    QuickEngine quick;
    auto& engine = quick.engine;
    auto& recorder = quick.recorder;
    runJob (engine, knownNoteFile());

    const auto s = engine.getStatus();
    ASSERT_EQ (s.stage, AnalysisEngine::Done) << s.text;
    EXPECT_EQ (s.progress, 1.0f);
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0], "final 57");
    EXPECT_EQ (recorder.events[1], "dressing");
    EXPECT_EQ (recorder.events[2], "spectral program");
    // The callbacks run before the status says done.
    EXPECT_EQ (recorder.atSpectral.stage, AnalysisEngine::Matching);
    expectTextsInOrder (recorder.texts);
    ASSERT_FALSE (recorder.texts.empty());
    EXPECT_EQ (recorder.texts.front(), "READING FILE");
    EXPECT_EQ (recorder.texts.back(), s.text);
    EXPECT_EQ (s.text, recorder.useSpectral ? "DONE - SPECTRAL SYNTHESIS" : "DONE");
    EXPECT_EQ (std::count (recorder.texts.begin(), recorder.texts.end(), "NET ESTIMATING"), 0);

    EXPECT_EQ (s.note, 57);
    EXPECT_NEAR (s.hz, 220.0f, 3.0f);
    EXPECT_FALSE (s.usedModel);
    EXPECT_GT (s.evaluations, 0);
    EXPECT_GT (s.spectralLoss, 0.0f);
    EXPECT_LE (s.parametricLoss, s.initialLoss);
    EXPECT_EQ (s.loss, recorder.useSpectral ? s.spectralLoss : s.parametricLoss);
    EXPECT_FALSE (engine.busy.load());

    std::vector<float> mono, mel;
    engine.copySourceMono (mono);
    EXPECT_EQ (mono.size(), static_cast<size_t> (qmx::melWindowSamples));
    ASSERT_TRUE (engine.copySourceMel (mel));
    EXPECT_EQ (mel.size(), static_cast<size_t> (qmx::melPictureSize));
    EXPECT_TRUE (engine.hasSource());
}

TEST (AnalysisEngine, LocksKeepTheirValuesAndTheResultParametric)
{
    QuickEngine quick;
    auto& engine = quick.engine;
    auto& recorder = quick.recorder;
    // The filter group: cutoff, resonance and type stay as the request says.
    const size_t filterType = qmx::numContinuous + static_cast<size_t> (qmx::DParam::filter_type);
    for (size_t i : { static_cast<size_t> (qmx::cp::filter_cutoff), static_cast<size_t> (qmx::cp::filter_reso), filterType })
        engine.pendingRequest.locked[i] = true;
    engine.pendingRequest.lockedValues.continuous[qmx::cp::filter_cutoff] = 0.42f;
    engine.pendingRequest.lockedValues.continuous[qmx::cp::filter_reso] = 0.1f;
    engine.pendingRequest.lockedValues.discrete[static_cast<size_t> (qmx::DParam::filter_type)] = 2;
    runJob (engine, knownNoteFile());

    const auto s = engine.getStatus();
    ASSERT_EQ (s.stage, AnalysisEngine::Done);
    EXPECT_EQ (s.text, "DONE");
    EXPECT_FALSE (recorder.useSpectral);
    EXPECT_EQ (recorder.finalPatch.continuous[qmx::cp::filter_cutoff], 0.42f);
    EXPECT_EQ (recorder.finalPatch.continuous[qmx::cp::filter_reso], 0.1f);
    EXPECT_EQ (recorder.finalPatch.discrete[static_cast<size_t> (qmx::DParam::filter_type)], 2);
    EXPECT_EQ (s.loss, s.parametricLoss);
}

TEST (AnalysisEngine, FloatFileWithNaNCompletes)
{
    auto note = renderNote (knownPatch(), 57, 44100);
    note[0][5000] = std::numeric_limits<float>::quiet_NaN();
    note[1][6000] = std::numeric_limits<float>::infinity();
    const auto file = writeWav ("nan-note.wav", note, 44100.0, 32);
    QuickEngine quick (true);
    auto& engine = quick.engine;
    auto& recorder = quick.recorder;
    engine.pendingRequest.note = 57;
    runJob (engine, file.getFullPathName());
    const auto s = engine.getStatus();
    EXPECT_EQ (s.stage, AnalysisEngine::Done) << s.text;
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0], "final 57");
    EXPECT_TRUE (std::isfinite (s.loss));
}

TEST (AnalysisEngine, RecordedNotesComplete)
{
    struct Case
    {
        const char* file;
        int note;
    };
    // A held string note and a plucked bass note that dies away.
    for (const Case& c : { Case { "strings_a3.wav", 57 }, Case { "bass_e2.wav", 40 } })
    {
        SCOPED_TRACE (c.file);
        QuickEngine quick;
        auto& engine = quick.engine;
        auto& recorder = quick.recorder;
        runJob (engine, testNotes + c.file);
        const auto s = engine.getStatus();
        EXPECT_EQ (s.stage, AnalysisEngine::Done) << s.text;
        EXPECT_EQ (s.note, c.note);
        EXPECT_EQ (recorder.finalNote % 12, c.note % 12);
        EXPECT_LE (s.parametricLoss, s.initialLoss);
        EXPECT_EQ (recorder.events.size(), 3u);
    }
}

TEST (AnalysisEngine, ANewStartDropsEverythingOfTheOldJob)
{
    QuickEngine quick;
    auto& engine = quick.engine;
    auto& recorder = quick.recorder;
    engine.pendingRequest.evaluations = 2400;
    engine.start (knownNoteFile());
    // Wait without running the posted calls until the refinement is under way, so that status
    // notifications of the first job are queued.
    ASSERT_TRUE (testsupport::waitUntil ([&] { return engine.getStatus().text == "MATCHING SOUND"; }, testsupport::matchLimit))
        << "the refinement never began; the job shows " << engine.getStatus().text;

    const auto missing = scratchFolder().getChildFile ("gone.wav").getFullPathName();
    engine.start (missing);
    const auto between = engine.getStatus();
    EXPECT_TRUE (between.stage == AnalysisEngine::Idle || between.stage == AnalysisEngine::Reading || between.stage == AnalysisEngine::Failed);
    EXPECT_EQ (between.name, "gone.wav");
    EXPECT_EQ (between.note, 60);
    std::vector<float> mel;
    EXPECT_FALSE (engine.copySourceMel (mel));

    ASSERT_TRUE (pumpUntil ([&] { return ! engine.isThreadRunning() && ! engine.busy; }));
    pumpMessages();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (engine.getStatus().text, "UNSUPPORTED FORMAT");
    // Only the second job's notifications arrived.
    for (const auto& t : recorder.texts)
        EXPECT_TRUE (t == "READING FILE" || t == "UNSUPPORTED FORMAT") << t;
}

TEST (AnalysisEngine, CancelKeepsTheJobRunningButDeliversNothing)
{
    QuickEngine quick (true);
    auto& engine = quick.engine;
    auto& recorder = quick.recorder;
    engine.start (knownNoteFile());
    engine.cancel();
    EXPECT_FALSE (engine.busy.load());
    ASSERT_TRUE (pumpUntil ([&] { return ! engine.isThreadRunning(); }, testsupport::matchLimit));
    pumpMessages();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_TRUE (recorder.texts.empty());
    EXPECT_FALSE (engine.busy.load());
}

TEST (AnalysisEngine, DestroyedWithResultsQueuedRunsNoneOfThem)
{
    int calls = 0;
    {
        AnalysisEngine engine;
        engine.matchThreads = 2;
        engine.pendingRequest.evaluations = 300;
        engine.pendingRequest.locked.fill (true);
        engine.pendingRequest.lockedValues = knownPatch();
        engine.onPatch = [&] (const qmx::Patch&, int, bool) { ++calls; };
        engine.onDressing = [&] (const qmx::Dressing&) { ++calls; };
        engine.onSpectral = [&] (std::shared_ptr<const qmx::SpectralProgram>, bool) { ++calls; };
        engine.onStatusChanged = [&] { ++calls; };
        engine.start (knownNoteFile());
        // The whole job runs and posts while nothing is dispatched.
        ASSERT_TRUE (testsupport::waitUntil ([&] { return ! engine.isThreadRunning(); }, testsupport::matchLimit))
            << "the job did not end; it shows " << engine.getStatus().text;
        EXPECT_TRUE (engine.busy.load());
    }
    pumpMessages();
    EXPECT_EQ (calls, 0);
}

TEST (AnalysisEngine, TheSamePathReusesTheDecodedAudio)
{
    const auto file = writeWav ("reuse.wav", renderNote (knownPatch(), 57, 44100), 44100.0);
    QuickEngine quick (true);
    auto& engine = quick.engine;
    runJob (engine, file.getFullPathName());
    ASSERT_EQ (engine.getStatus().stage, AnalysisEngine::Done);

    // From here on the engine decodes nothing: only a job that reuses the audio can still succeed.
    engine.formatManager.clearFormats();
    runJob (engine, file.getFullPathName());
    EXPECT_EQ (engine.getStatus().stage, AnalysisEngine::Done) << engine.getStatus().text;
    EXPECT_EQ (engine.getStatus().note, 57);

    // A restart at a new note reuses the audio whatever the file holds now, and when it is gone.
    const std::vector<std::pair<const char*, std::function<void()>>> fileNow {
        { "other bytes", [&] { file.replaceWithText ("not audio"); } },
        { "gone", [&] { file.deleteFile(); } },
    };
    for (const auto& [label, change] : fileNow)
    {
        SCOPED_TRACE (label);
        change();
        engine.pendingRequest.note = 60;
        engine.start (file.getFullPathName(), AnalysisEngine::SourceReuse::always);
        ASSERT_TRUE (pumpUntil ([&] { return ! engine.isThreadRunning() && ! engine.busy; }, testsupport::matchLimit));
        pumpMessages();
        const auto s = engine.getStatus();
        EXPECT_EQ (s.stage, AnalysisEngine::Done) << s.text;
        EXPECT_EQ (s.note, 57); // the detected note is still shown
    }

    // Another path decodes again.
    const auto copy = scratchFolder().getChildFile ("reuse-copy.wav");
    writeWav ("reuse-copy.wav", renderNote (knownPatch(), 57, 44100), 44100.0);
    runJob (engine, copy.getFullPathName());
    EXPECT_EQ (engine.getStatus().text, "UNSUPPORTED FORMAT");
}

// A sample saved again under the same name is read again when dropped or chosen: what a new match
// hears is what the file holds now. That holds at the same size and modification time (a copy that
// keeps both), and for a sample restored from a saved state, which was never read from the file.
TEST (AnalysisEngine, ASampleSavedAgainUnderItsNameIsReadAgain)
{
    struct Case
    {
        const char* label;
        bool restored;
        std::vector<std::vector<float>> now;
        bool timeKept;
        const char* text;
        int note;
    };
    const auto otherNote = renderNote (knownPatch(), 64, 44100);
    const std::vector<float> quiet (44100, 0.0f);
    const std::vector<std::vector<float>> silence { quiet, quiet };
    const std::vector<Case> cases {
        { "another note", false, otherNote, false, "DONE", 64 },
        { "another note, size and time kept", false, otherNote, true, "DONE", 64 },
        { "silence", false, silence, false, "FILE IS SILENT", 60 },
        { "restored, another note", true, otherNote, false, "DONE", 64 },
        { "restored, another note, size and time kept", true, otherNote, true, "DONE", 64 },
    };
    const juce::Time readAt (2024, 0, 1, 12, 0); // whole seconds, so that setting it again restores it
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = writeWav ("saved-again.wav", renderNote (knownPatch(), 57, 44100), 44100.0);
        ASSERT_TRUE (file.setLastModificationTime (readAt));
        const auto firstSize = file.getSize();
        QuickEngine quick (true);
        auto& engine = quick.engine;
        runJob (engine, file.getFullPathName());
        ASSERT_EQ (engine.getStatus().note, 57);
        if (c.restored)
        {
            ASSERT_TRUE (engine.readSampleState (engine.writeSampleState()));
            ASSERT_EQ (engine.getSamplePath(), file.getFullPathName());
        }

        writeWav ("saved-again.wav", c.now, 44100.0);
        ASSERT_EQ (file.getSize(), firstSize);
        ASSERT_TRUE (file.setLastModificationTime (c.timeKept ? readAt : readAt + juce::RelativeTime::seconds (10.0)));
        runJob (engine, file.getFullPathName());
        const auto s = engine.getStatus();
        EXPECT_EQ (s.text, juce::String (c.text));
        EXPECT_EQ (s.note, c.note);
    }
}

namespace
{
constexpr double recordingSeconds = 40.0; // 10 s more than the decoder reads

// A note at the start of a 40 s recording, silence after it, notes after the audio.
WavWithNotes writeLongRecording (const juce::String& name)
{
    auto note = renderNote (knownPatch(), 57, 44100);
    const auto frames = static_cast<size_t> (recordingSeconds * 44100.0);
    note[0].resize (frames, 0.0f);
    note[1].resize (frames, 0.0f);
    return writeWavWithNotes (name, note[0], note[1]);
}

uint64_t byteAtSecond (const WavWithNotes& wav, double seconds)
{
    constexpr uint64_t frameBytes = 4;
    return wav.audioAt + static_cast<uint64_t> (seconds * 44100.0) * frameBytes;
}

// Counts the opens and reads of one file as the kernel reports them, by whoever makes them; a look
// at its size or kind is neither.
class FileWatch
{
public:
    explicit FileWatch (const juce::File& file) : fd (inotify_init1 (IN_NONBLOCK))
    {
        if (fd >= 0)
            watching = inotify_add_watch (fd, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~FileWatch()
    {
        if (fd >= 0)
            close (fd);
    }
    FileWatch (const FileWatch&) = delete;
    FileWatch& operator= (const FileWatch&) = delete;

    bool works() const { return watching; }

    // Opens and reads since the last call.
    int accesses()
    {
        int count = 0;
        alignas (inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
            for (ssize_t at = 0; at < got; ++count)
                at += static_cast<ssize_t> (sizeof (inotify_event) + reinterpret_cast<const inotify_event*> (buffer + at)->len);
        return count;
    }

private:
    int fd = -1;
    bool watching = false;
};
} // namespace

// A recording dropped again at its size is read again when a byte the decoder reads of it changed:
// its header, its first 30 s, the notes a reader reads after the audio. When only bytes past those
// changed it is the same recording to the decoder, and its audio is reused.
TEST (AnalysisEngine, ARecordingDroppedAgainIsReadAgainOnlyWhereTheDecoderReadsIt)
{
    struct Case
    {
        const char* label;
        std::function<void (const WavWithNotes&)> change;
        bool readAgain;
    };
    const std::vector<Case> cases {
        { "the same bytes", [] (const WavWithNotes&) {}, false },
        { "a sample at 35 s", [] (const WavWithNotes& w) { flipByte (w.file, byteAtSecond (w, 35.0)); }, false },
        { "a byte of the header", [] (const WavWithNotes& w) { flipByte (w.file, 28); }, true },
        { "a sample at 29 s", [] (const WavWithNotes& w) { flipByte (w.file, byteAtSecond (w, 29.0)); }, true },
        { "a byte of the notes after the audio", [] (const WavWithNotes& w) { flipByte (w.file, w.notesAt + 20); }, true },
        { "one byte more", [] (const WavWithNotes& w) { w.file.appendData ("", 1); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto wav = writeLongRecording ("long.wav");
        QuickEngine quick (true);
        auto& engine = quick.engine;
        runJob (engine, wav.file.getFullPathName());
        ASSERT_EQ (engine.getStatus().text, "DONE");

        // From here on the engine decodes nothing: only a job that reuses the audio can still succeed.
        engine.formatManager.clearFormats();
        c.change (wav);
        runJob (engine, wav.file.getFullPathName());
        EXPECT_EQ (engine.getStatus().text, juce::String (c.readAgain ? "UNSUPPORTED FORMAT" : "DONE"));
    }
}

// The bytes of a file dropped again are checked by the job, not by start on the message thread: until
// the job's check, nobody has opened or read the file since start was called, the name is shown, and
// what counts is what the file holds when the job looks. A restart that reuses the audio whatever the
// file holds (a new note, the match key) still owes the check of a drop whose job stopped before it
// was done.
TEST (AnalysisEngine, TheJobChecksAFileDroppedAgainNotTheMessageThread)
{
    struct Case
    {
        const char* label;
        bool restartWhileChecking;
    };
    for (const Case& c : { Case { "the file changes after start returned", false },
                           Case { "a restart at a new note while the check waits", true } })
    {
        SCOPED_TRACE (c.label);
        const auto file = writeWav ("checked.wav", renderNote (knownPatch(), 57, 44100), 44100.0);
        const auto size = file.getSize();
        QuickEngine quick (true);
        auto& engine = quick.engine;
        runJob (engine, file.getFullPathName());
        ASSERT_EQ (engine.getStatus().note, 57);

        std::atomic<int> checks { 0 };
        std::atomic<bool> onMessageThread { false };
        std::atomic<bool> release { false };
        engine.beforeSourceCheck = [&]
        {
            onMessageThread = onMessageThread || juce::MessageManager::getInstance()->isThisTheMessageThread();
            if (++checks == 1)
                while (! release && ! engine.threadShouldExit())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };
        FileWatch watch (file);
        ASSERT_TRUE (watch.works());
        engine.start (file.getFullPathName());
        ASSERT_TRUE (pumpUntil ([&] { return checks.load() == 1; }));
        EXPECT_EQ (watch.accesses(), 0);
        const auto waiting = engine.getStatus();
        EXPECT_EQ (waiting.text, "READING FILE");
        EXPECT_EQ (waiting.name, "checked.wav");
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        ASSERT_GT (watch.accesses(), 0) << "the watch sees a read";

        writeWav ("checked.wav", renderNote (knownPatch(), 64, 44100), 44100.0);
        ASSERT_EQ (file.getSize(), size);
        if (c.restartWhileChecking)
        {
            engine.pendingRequest.note = 60;
            engine.start (file.getFullPathName(), AnalysisEngine::SourceReuse::always);
        }
        release = true;
        ASSERT_TRUE (pumpUntil ([&] { return ! engine.isThreadRunning() && ! engine.busy; }));
        pumpMessages();
        EXPECT_FALSE (onMessageThread);
        EXPECT_EQ (checks.load(), c.restartWhileChecking ? 2 : 1);
        const auto s = engine.getStatus();
        EXPECT_EQ (s.text, "DONE");
        EXPECT_EQ (s.note, 64); // detected in the file as it is now
    }
}

TEST (AnalysisEngine, ClearForgetsTheSample)
{
    QuickEngine quick (true);
    auto& engine = quick.engine;
    runJob (engine, knownNoteFile());
    ASSERT_TRUE (engine.hasSource());
    const int generation = engine.melGeneration.load();
    int notified = 0;
    engine.onStatusChanged = [&] { ++notified; };
    engine.clear();
    EXPECT_EQ (notified, 1);
    EXPECT_FALSE (engine.hasSource());
    EXPECT_TRUE (engine.getSamplePath().isEmpty());
    EXPECT_GT (engine.melGeneration.load(), generation);
    std::vector<float> mel, mono { 1.0f };
    EXPECT_FALSE (engine.copySourceMel (mel));
    engine.copySourceMono (mono);
    EXPECT_TRUE (mono.empty());
    const auto s = engine.getStatus();
    EXPECT_EQ (s.stage, AnalysisEngine::Idle);
    EXPECT_TRUE (s.text.isEmpty() && s.name.isEmpty());
    EXPECT_EQ (s.note, 60);
}

TEST (AnalysisEngine, ModelLoading)
{
    AnalysisEngine engine;
    EXPECT_EQ (engine.modelStatus, "kein Modell geladen");
    const auto missing = scratchFolder().getChildFile ("none.onnx").getFullPathName();
    EXPECT_FALSE (engine.loadModel (missing));
    EXPECT_EQ (engine.modelStatus, "Modelldatei nicht gefunden: " + missing);
    EXPECT_FALSE (engine.loadModel (scratchFolder().getFullPathName()));
    EXPECT_TRUE (engine.modelStatus.startsWith ("Modelldatei nicht gefunden: "));
    const auto notModel = scratchFolder().getChildFile ("text.onnx");
    notModel.replaceWithText ("no model");
    EXPECT_FALSE (engine.loadModel (notModel.getFullPathName()));
    EXPECT_FALSE (engine.modelStatus.startsWith ("Modelldatei nicht gefunden"));
    EXPECT_FALSE (engine.modelRunner.isLoaded());
}

namespace
{
// The stand-in network of the engine's tests (tools/make_test_models.py), written once per process.
juce::String echoModel()
{
    static const juce::String path = []
    {
        const juce::String folder = juce::String (SYLVERN_BUILD_DIR) + "/tests/processor/models";
        const juce::String command = juce::String ("'") + SYLVERN_PYTHON + "' '" + SYLVERN_MODEL_TOOL + "' '" + folder + "'";
        EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
        return folder + "/echo.onnx";
    }();
    return path;
}
} // namespace

TEST (AnalysisEngine, WithAModelTheInterimPatchComesFirst)
{
    QuickEngine quick (true);
    auto& engine = quick.engine;
    auto& recorder = quick.recorder;
    ASSERT_TRUE (engine.loadModel (echoModel())) << engine.modelStatus;
    EXPECT_EQ (engine.modelStatus, "Modell geladen");
    engine.pendingRequest.note = 57;
    runJob (engine, knownNoteFile());

    const auto s = engine.getStatus();
    ASSERT_EQ (s.stage, AnalysisEngine::Done) << s.text;
    EXPECT_TRUE (s.usedModel);
    ASSERT_EQ (recorder.events.size(), 4u);
    EXPECT_EQ (recorder.events[0], "interim 57");
    EXPECT_EQ (recorder.events[1], "final 57");
    EXPECT_EQ (recorder.events[2], "dressing");
    EXPECT_EQ (s.text, "DONE"); // every value locked: parametric
    expectTextsInOrder (recorder.texts);
    for (float c : s.confidence)
        EXPECT_TRUE (c > 0.0f && c <= 1.0f) << c;
}

namespace
{
// Address space the process holds now, in bytes.
rlim_t addressSpaceInUse()
{
    std::ifstream statm ("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return static_cast<rlim_t> (pages) * static_cast<rlim_t> (::sysconf (_SC_PAGESIZE));
}


// The address sanitizer ends the process when memory runs out, before any exception is thrown.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool outOfMemoryEndsTheProcess = true;
#else
constexpr bool outOfMemoryEndsTheProcess = false;
#endif

// Runs a job on file with just enough address space for the thread and its heap, not for 30 s of
// two channels at 768 kHz, and exits 0 when it ended as a failure with its text and not busy.
[[noreturn]] void jobWithoutMemory (const juce::File& file)
{
    AnalysisEngine engine;
    const rlimit limit { addressSpaceInUse() + (128u << 20), RLIM_INFINITY };
    ::setrlimit (RLIMIT_AS, &limit);
    engine.start (file.getFullPathName());
    if (! testsupport::waitUntil ([&] { return ! engine.isThreadRunning(); }))
        std::exit (2);
    const auto s = engine.getStatus();
    std::exit (s.stage == AnalysisEngine::Failed && s.text == "ANALYSIS FAILED" && ! engine.busy ? 0 : 1);
}
} // namespace

// Whatever escapes the stages (here memory that runs out while a long file is read) ends the job with
// a failure, never the host.
TEST (AnalysisEngineDeathTest, AnExceptionEndsTheJobNotTheHost)
{
    if (outOfMemoryEndsTheProcess)
        GTEST_SKIP() << "the address sanitizer ends the process on memory that runs out";
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // 30 s of two float channels at 768 kHz, as a sparse file: its size holds every frame it promises.
    constexpr std::uintmax_t headerBytes = 44;
    constexpr std::uintmax_t frameBytes = 2 * 4;
    const auto file = writeRawWav ("huge.wav", 768000, 2, 32, 3, 0xffffff00u, {});
    std::filesystem::resize_file (file.getFullPathName().toStdString(), headerBytes + 30 * 768000 * frameBytes);
    EXPECT_EXIT (jobWithoutMemory (file), testing::ExitedWithCode (0), "");
    file.deleteFile();
}
