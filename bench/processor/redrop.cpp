// A long recording dropped again at the same size: how long start() holds the message thread, and how
// long from start() until the job has its audio (the held audio reused or the file read again; the
// status leaves "READING FILE" once the source is analysed). The recording is a sparse WAV of several
// GB whose first seconds hold a note; the rest are holes, which take no disk space. Rows: a short file
// of the same note for comparison, the long file with the same bytes, and the long file with one byte
// changed far past the 30 s the analysis reads; for each, the job's check of the held audio against
// the file on its own. Prints its figures; not a test.

#include "processor/AnalysisEngine.h"
#include "processor/FileDigest.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint64_t longFileBytes = 4'000'000'000ull; // within the 32-bit sizes of a plain WAV header
constexpr uint64_t changedByteAt = 3'000'000'000ull; // far past the first 30 s
constexpr int repeats = 3;
constexpr int channels = 2;
constexpr int bytesPerSample = 2;
constexpr uint32_t rate = 44100;
constexpr uint32_t headerBytes = 44;

const juce::File repository (SYLVERN_SOURCE_DIR);

double since (Clock::time_point t0)
{
    return std::chrono::duration<double> (Clock::now() - t0).count();
}

void pumpMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A 16-bit stereo WAV whose header promises `totalBytes` of file; the note's frames come first, the
// rest is a hole made by growing the file (no disk space).
bool writeWav (const juce::File& file, const std::vector<float>& note, uint64_t totalBytes)
{
    const uint64_t frameBytes = channels * bytesPerSample;
    const uint64_t wanted = totalBytes > headerBytes ? (totalBytes - headerBytes) / frameBytes * frameBytes : 0;
    const uint64_t dataBytes = std::max<uint64_t> (wanted, note.size() * frameBytes);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (static_cast<uint32_t> (36 + dataBytes)));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // integer samples
    out.writeShort (channels);
    out.writeInt (static_cast<int> (rate));
    out.writeInt (static_cast<int> (rate * frameBytes));
    out.writeShort (static_cast<short> (frameBytes));
    out.writeShort (8 * bytesPerSample);
    out.write ("data", 4);
    out.writeInt (static_cast<int> (static_cast<uint32_t> (dataBytes)));
    for (const float v : note)
        for (int c = 0; c < channels; ++c)
            out.writeShort (static_cast<short> (std::clamp (v, -1.0f, 1.0f) * 32767.0f));
    if (! file.replaceWithData (out.getData(), out.getDataSize()))
        return false;
    std::error_code error;
    std::filesystem::resize_file (file.getFullPathName().toStdString(), headerBytes + dataBytes, error);
    return ! error;
}

std::vector<float> recordedNote()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (repository.getChildFile ("tests/data/notes/strings_a3.wav")));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

void flipByte (const juce::File& file, uint64_t at)
{
    std::fstream f (file.getFullPathName().toStdString(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekg (static_cast<std::streamoff> (at));
    char b = 0;
    f.read (&b, 1);
    b = static_cast<char> (b ^ 0x5a);
    f.seekp (static_cast<std::streamoff> (at));
    f.write (&b, 1);
}

struct Drop
{
    double start = 0.0;   // start() on the message thread
    double reading = 0.0; // from start() until the status leaves "READING FILE"
    double job = 0.0;     // from start() until the job is done
};

// Everything locked: nothing to search, so the job is mostly its reading.
void prepare (AnalysisEngine& engine)
{
    engine.matchThreads = 2;
    engine.pendingRequest.evaluations = 300;
    engine.pendingRequest.locked.fill (true);
}

Drop drop (AnalysisEngine& engine, const juce::File& file)
{
    Drop d;
    bool read = false;
    const auto t0 = Clock::now();
    engine.start (file.getFullPathName());
    d.start = since (t0);
    for (;;)
    {
        const auto s = engine.getStatus();
        if (! read && s.stage != AnalysisEngine::Idle && s.stage != AnalysisEngine::Reading)
        {
            read = true;
            d.reading = since (t0);
        }
        if (! engine.busy && ! engine.isThreadRunning())
            break;
        pumpMessages();
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    pumpMessages();
    d.job = since (t0);
    if (! read)
        d.reading = d.job; // the job failed while reading
    return d;
}

void print (const char* label, const Drop& d, const AnalysisEngine& engine)
{
    std::printf ("%-44s start() %9.3f ms | to the audio %9.3f ms | job %7.3f s | %s\n", label, 1000.0 * d.start,
                 1000.0 * d.reading, d.job, engine.getStatus().text.toRawUTF8());
}

// The first drop, then `repeats` drops again with the file as `change` leaves it; the fastest shown.
void dropTwice (const char* label, const juce::File& file, const std::function<void()>& change)
{
    AnalysisEngine engine;
    prepare (engine);
    const Drop first = drop (engine, file);
    std::printf ("%-44s first drop: start() %.3f ms, job %.3f s\n", label, 1000.0 * first.start, first.job);
    Drop best { 1e9, 1e9, 1e9 };
    for (int r = 0; r < repeats; ++r)
    {
        change();
        const Drop d = drop (engine, file);
        best = { std::min (best.start, d.start), std::min (best.reading, d.reading), std::min (best.job, d.job) };
    }
    print ("  dropped again", best, engine);

    // The job's check on its own: what the reuse decision reads of the file.
    std::optional<FileDigest> digest;
    {
        const juce::ScopedLock lock (engine.statusLock);
        if (engine.source != nullptr)
            digest = engine.source->decodedFrom;
    }
    if (! digest.has_value())
        return;
    double check = 1e9;
    bool holds = false;
    for (int r = 0; r < repeats; ++r)
    {
        const auto t0 = Clock::now();
        holds = fileHolds (file, *digest);
        check = std::min (check, since (t0));
    }
    std::printf ("  the check on the analysis thread: %.3f ms over %zu blocks of the file (%s)\n", 1000.0 * check,
                 digest->blocks.size(), holds ? "same bytes" : "other bytes");
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sylvern-bench-redrop");
    folder.createDirectory();
    const auto note = recordedNote();
    const auto shortFile = folder.getChildFile ("short.wav");
    const auto longFile = folder.getChildFile ("long.wav");
    if (note.empty() || ! writeWav (shortFile, note, 0) || ! writeWav (longFile, note, longFileBytes))
    {
        std::printf ("cannot write the recordings in %s\n", folder.getFullPathName().toRawUTF8());
        folder.deleteRecursively();
        return 1;
    }

    const juce::String shortLabel = "short file (" + juce::String (shortFile.getSize() / 1.0e6, 2) + " MB), same bytes";
    const juce::String longLabel = "long file (" + juce::String (longFile.getSize() / 1.0e9, 2) + " GB), same bytes";
    dropTwice (shortLabel.toRawUTF8(), shortFile, [] {});
    dropTwice (longLabel.toRawUTF8(), longFile, [] {});
    dropTwice ("long file, a byte past 30 s changed each time", longFile, [&] { flipByte (longFile, changedByteAt); });
    folder.deleteRecursively();
    return 0;
}
