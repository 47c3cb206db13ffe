// Wall time of a whole analysis job, from the file to "DONE", on a 2 s recorded note and on a 30 s
// recording (rendered here with FluidSynth when it is installed), at budgets 300 and 900, with the
// machine's worker count and with one worker; each stage's share as the status notifications show it.
// Then the stages around the match one by one on the 30 s file: the digest of what the decoder read
// (taken with each decode, and checked again when the same file is dropped once more), decode, resample, source analysis,
// model inputs, dressing, spectral program and the comparison renders. Prints its figures; not a test.

#include "engine/analysis/ModelInputs.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/dsp/Resampler.h"
#include "engine/match/MatchLoss.h"
#include "engine/synth/SpectralPlayer.h"
#include "engine/synth/SynthVoice.h"
#include "processor/AnalysisEngine.h"
#include "processor/FileDigest.h"
#include "processor/SourceDecoding.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace juce::detail
{
// Declared here for the hand-run message loop in runJob, which calls it with true repeatedly until
// it returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using Clock = std::chrono::steady_clock;

double since (Clock::time_point t0)
{
    return std::chrono::duration<double> (Clock::now() - t0).count();
}

// The root of the source tree, fixed at build time by the macro; the short test note is read from
// under it.
const juce::File repository (SYLVERN_SOURCE_DIR);

// A one-track MIDI file: program, one note held for `seconds`, then its note-off.
juce::MemoryBlock midiNote (int program, int note, double seconds)
{
    juce::MidiMessageSequence track;
    const double ticksPerSecond = 960.0; // 480 ticks a beat at 120 bpm
    track.addEvent (juce::MidiMessage::programChange (1, program), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0.0);
    // The note-off falls at seconds times 960 ticks, so 31 s gives tick 29760, in line with the
    // 480 ticks per quarter set below.
    track.addEvent (juce::MidiMessage::noteOff (1, note), seconds * ticksPerSecond);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

// A 30 s string ensemble note rendered with the General MIDI soundfont; an empty file when FluidSynth
// or the soundfont is missing.
juce::File renderLongRecording (const juce::File& folder)
{
    // These are fixed install paths. If either file is absent, the 30 s figures are skipped.
    const juce::File soundfont ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    const juce::File fluidsynth ("/usr/bin/fluidsynth");
    if (! soundfont.existsAsFile() || ! fluidsynth.existsAsFile())
        return {};
    const auto mid = folder.getChildFile ("long.mid");
    const auto wav = folder.getChildFile ("long.wav");
    mid.replaceWithData (midiNote (48, 57, 31.0).getData(), midiNote (48, 57, 31.0).getSize());
    juce::ChildProcess process;
    // Runs FluidSynth without MIDI input or shell, quietly, at gain 1.0, rendering the MIDI file
    // at 44100 Hz into wav.
    juce::StringArray command { fluidsynth.getFullPathName(), "-ni", "-q", "-g", "1.0", "-r", "44100", "-F",
                                wav.getFullPathName(), soundfont.getFullPathName(), mid.getFullPathName() };
    // A failure to start, a run longer than 120 s or a nonzero exit code all give an empty File,
    // which main detects with existsAsFile.
    if (! process.start (command, 0) || ! process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
        return {};
    return wav;
}

struct JobFigures
{
    double total = 0.0;
    // Only the first time a text appears is kept, so a status repeated later does not move its
    // time.
    std::map<juce::String, double> firstSeen; // seconds after start, per status text
    AnalysisStatus status;
};

JobFigures runJob (const juce::File& file, int budget, int threads)
{
    AnalysisEngine engine;
    engine.matchThreads = threads;
    engine.pendingRequest.evaluations = budget;
    JobFigures figures;
    const auto t0 = Clock::now();
    // The callback captures figures, t0 and engine by reference. This holds because the engine
    // lives only inside this function.
    engine.onStatusChanged = [&]
    {
        const auto text = engine.getStatus().text;
        if (figures.firstSeen.count (text) == 0)
            figures.firstSeen[text] = since (t0);
    };
    engine.start (file.getFullPathName());
    // Drains all pending messages so status callbacks run on this thread, then sleeps 200 µs
    // before checking again. The wait ends once the engine is neither busy nor running its thread.
    while (engine.busy.load() || engine.isThreadRunning())
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true))
        {
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    // One last drain delivers notifications posted as the job finished, before total and the final
    // status are read.
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
    figures.total = since (t0);
    figures.status = engine.getStatus();
    return figures;
}

void printJob (const char* label, const juce::File& file, int budget, int threads)
{
    const auto f = runJob (file, budget, threads);
    // A status that never appears reads as -1, so the spans computed from it are not durations for
    // that run.
    auto at = [&] (const char* text) { return f.firstSeen.count (text) != 0 ? f.firstSeen.at (text) : -1.0; };
    // Stage spans are differences between first sightings. The match runs from MATCHING SOUND to
    // FITTING OUT, the dressing from FITTING OUT to SPECTRAL SYNTHESIS, and the rest runs until
    // the end.
    const double matching = at ("MATCHING SOUND");
    const double fitting = at ("FITTING OUT");
    const double spectral = at ("SPECTRAL SYNTHESIS");
    const double done = f.total;
    std::printf ("%-10s budget %4d, %d worker(s): %6.2f s total | to matching %5.3f s, match %6.2f s, dressing %5.3f s, "
                 "spectral + comparison %5.3f s | %s, loss %.4g (start %.4g), %d evaluations\n",
                 label, budget, threads, done, matching, fitting - matching, spectral - fitting, done - spectral,
                 f.status.text.toRawUTF8(), static_cast<double> (f.status.loss), static_cast<double> (f.status.initialLoss),
                 f.status.evaluations);
}

// The stages around the match, one at a time, on one file.
void printStages (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<float> left, right;

    // The fastest of a few decodes with and without the record: the digest's share is their difference.
    constexpr int decodes = 5;
    std::optional<FileDigest> digest;
    double plainDecode = 1e9, decode = 1e9;
    // Each pass times one decode without and one with a ReadRecord. Keeping the minimum of each
    // damps noise, and their difference can come out slightly negative when the digest costs
    // little.
    for (int i = 0; i < decodes; ++i)
    {
        auto t0 = Clock::now();
        decodeSourceFile (formats, file, left, right, {});
        plainDecode = std::min (plainDecode, since (t0));
        t0 = Clock::now();
        ReadRecord record;
        decodeSourceFile (formats, file, left, right, {}, &record);
        digest = record.digest();
        decode = std::min (decode, since (t0));
    }
    const double digestTime = decode - plainDecode;
    auto t0 = Clock::now();
    // The check is false when no digest was produced; otherwise it tests the file on disk against
    // the last digest taken.
    const bool same = digest.has_value() && fileHolds (file, *digest);
    const double check = since (t0);

    t0 = Clock::now();
    std::vector<float> at48, back;
    // Only the left channel is resampled: up to 48 kHz once, then back down twice to cost both
    // channels of a 48 kHz file.
    qmx::resample (left, 44100.0, at48, 48000.0);
    const double resampleUp = since (t0);
    t0 = Clock::now();
    qmx::resample (at48, 48000.0, back, 44100.0);
    qmx::resample (at48, 48000.0, back, 44100.0);
    const double resample = since (t0); // both channels of a 48 kHz file

    t0 = Clock::now();
    const auto analysis = qmx::analyseSource (left.data(), right.data(), static_cast<int32_t> (left.size()));
    const double analyse = since (t0);

    t0 = Clock::now();
    qmx::MelAnalyser mel;
    qmx::ModelInputs inputs;
    qmx::computeModelInputs (mel, analysis.left.data(), analysis.right.data(), qmx::sourceWindowSamples, inputs);
    const double modelInputs = since (t0);

    qmx::MatchResult result;
    // Builds a default match result with only the cutoff set and the note taken from the model
    // inputs. This lets the dressing, the spectral program and the renders run without a real
    // match.
    result.patch.continuous[qmx::cp::filter_cutoff] = 0.7f;
    result.midiNote = inputs.midiNote;
    t0 = Clock::now();
    const auto dressing = qmx::buildDressing (analysis, result, result.midiNote);
    const double dress = since (t0);
    (void) dressing;

    t0 = Clock::now();
    const int onset = analysis.onset;
    // Takes samples from the onset on, at most SpectralProgram::maxLength of them, scaled so the
    // source peak reaches sourcePeakLevel.
    const int n = std::min (static_cast<int> (left.size()) - onset, qmx::SpectralProgram::maxLength);
    const float gain = qmx::sourcePeakLevel / analysis.peak;
    std::vector<float> pl (static_cast<size_t> (n)), pr (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        pl[static_cast<size_t> (i)] = gain * left[static_cast<size_t> (onset + i)];
        pr[static_cast<size_t> (i)] = gain * right[static_cast<size_t> (onset + i)];
    }
    const auto program = qmx::buildSpectralProgram (pl.data(), pr.data(), n, result.midiNote, {});
    const double spectral = since (t0);

    t0 = Clock::now();
    constexpr int length = qmx::sourceWindowSamples;
    std::vector<float> rl (static_cast<size_t> (length)), rr (static_cast<size_t> (length));
    qmx::SpectralPlayer player;
    player.start (program.get(), 44100.0, result.midiNote);
    // The spectral player renders one sample per call over the whole analysis window, followed by
    // one distance. The synth voice is then rendered and compared twice.
    for (int i = 0; i < length; ++i)
        player.render (rl[static_cast<size_t> (i)], rr[static_cast<size_t> (i)], 1.0);
    qmx::spectralDistance (analysis.left.data(), analysis.right.data(), rl.data(), rr.data(), length);
    qmx::SynthVoice voice;
    for (int r = 0; r < 2; ++r)
    {
        voice.render (result.patch, result.midiNote, rl.data(), rr.data(), length, analysis.releaseAt, 44100.0);
        qmx::spectralDistance (analysis.left.data(), analysis.right.data(), rl.data(), rr.data(), length);
    }
    const double comparison = since (t0);

    // The sum leaves out resampling, since a 44.1 kHz file skips it; the second printed figure
    // adds it back.
    const double aroundMatch = decode + analyse + modelInputs + dress + spectral + comparison;
    std::printf ("%s (%.2f MB): digest of what the decoder read %.4f s (decode with it less decode without), "
                 "check of a held sample's digest against the file %.4f s (%s)\n",
                 file.getFileName().toRawUTF8(), static_cast<double> (file.getSize()) / 1.0e6, digestTime, check,
                 same ? "same" : "differs");
    std::printf ("stages on %s (%.1f s at 44100 Hz): decode %.3f s, resample 48 -> 44.1 kHz %.3f s (44.1 -> 48 %.3f s), "
                 "source analysis %.3f s, model inputs %.3f s, dressing %.3f s, spectral program %.3f s, comparison renders %.3f s\n",
                 file.getFileName().toRawUTF8(), static_cast<double> (left.size()) / 44100.0, decode, resample, resampleUp,
                 analyse, modelInputs, dress, spectral, comparison);
    std::printf ("around the match: %.3f s (%.3f s with the resampling of a 48 kHz file; target under 1 s)\n", aroundMatch,
                 aroundMatch + resample);
}
} // namespace

int main()
{
    // Sets up JUCE, including the message queue that runJob drains by hand.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sylvern-bench-analysis");
    folder.createDirectory();

    const auto shortNote = repository.getChildFile ("tests/data/notes/strings_a3.wav");
    const auto longRecording = renderLongRecording (folder);
    // Takes logical CPUs less two, with at least one, the same count printed as the job's default
    // worker count.
    const int machine = std::max (static_cast<int> (std::thread::hardware_concurrency()) - 2, 1);
    std::printf ("logical CPUs %u; the job uses %d worker(s) by default\n", std::thread::hardware_concurrency(), machine);

    // Budgets form the outer loop and worker counts the inner one. Each combination runs on the
    // short note and then, if it was rendered, on the long recording.
    for (int budget : { 300, 900 })
        for (int threads : { machine, 1 })
        {
            printJob ("2.5 s note", shortNote, budget, threads);
            if (longRecording.existsAsFile())
                printJob ("30 s", longRecording, budget, threads);
        }
    if (longRecording.existsAsFile())
        printStages (longRecording);
    else
        std::printf ("FluidSynth or its soundfont is missing: no 30 s recording\n");
    // The short note's stages are always printed, and the temporary folder holding the MIDI and
    // WAV files is removed afterwards.
    printStages (shortNote);
    folder.deleteRecursively();
    return 0;
}
