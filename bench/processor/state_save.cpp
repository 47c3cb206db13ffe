// Time the message thread spends saving and restoring the host state with the longest sample a state
// can hold (30 s of stereo audio at 44100 Hz): the first save compresses the audio, later saves of the
// unchanged sample reuse the compressed block. Then a host saving the state in a loop on a thread of
// its own while the message thread starts matches: how long the message thread waits in startMatch.
// Then the plain state with more and more attributes on its root or more parameter elements of no
// parameter, as a hostile or damaged block may carry: restore and save must grow with the state's
// size, not with its square, and the save drops what the instrument does not know. Last, the plain
// state with glide's value text long in several ways: restore, the save after it and its size.
// Prints its figures; not a test.

#include "bench/BenchSupport.h"
#include "processor/AnalysisEngine.h"
#include "processor/TessarinProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
constexpr int sourceLength = 1323000;
constexpr int repeats = 5;
constexpr int attributeCounts[] = { 5000, 20000, 80000 };
constexpr int matchesBesideHostSaves = 10;
constexpr int matchSpacingMs = 100; // each match starts this much later into the host's compression

// A noisy tone, so the audio does not compress to nothing.
void installLongSample (AnalysisEngine& engine)
{
    auto source = std::make_shared<AnalysisEngine::SourceAudio>();
    uint32_t noise = 1;
    for (int i = 0; i < sourceLength; ++i)
    {
        noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
        const float n = static_cast<float> (noise) * 2.3283064e-10f - 0.5f;
        source->left.push_back (0.5f * std::sin (0.0313f * static_cast<float> (i)) + 0.05f * n);
        source->right.push_back (0.5f * std::sin (0.0311f * static_cast<float> (i)) - 0.05f * n);
    }
    const juce::ScopedLock lock (engine.statusLock);
    engine.source = source;
    engine.sourceMono.assign (source->left.begin(), source->left.begin() + 99840);
    engine.sourceMel.assign (24576, -3.0f);
    engine.status.stage = AnalysisEngine::Done;
    ++engine.melGeneration;
}

double msOf (const std::function<void()>& fn)
{
    const double t0 = bench::threadSeconds();
    fn();
    return 1000.0 * (bench::threadSeconds() - t0);
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Each round hands the engine a new sample, as a finished match does, so the host's next save
// compresses it; the message thread starts a match at a later point of that compression each round.
// The wait is startMatch's wall time less its own CPU time: what it spent blocked (or preempted).
void timeMatchesBesideHostSaves()
{
    TessarinProcessor p;
    auto& engine = p.getAnalysisEngine();
    std::atomic<bool> finished { false };
    std::atomic<int> saves { 0 };
    std::thread host ([&]
    {
        juce::MemoryBlock block;
        while (! finished)
        {
            p.getStateInformation (block);
            ++saves;
        }
    });

    const auto missing =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sylvern-bench-missing.wav");
    double longestWait = 0.0, longestStart = 0.0;
    for (int round = 0; round < matchesBesideHostSaves; ++round)
    {
        installLongSample (engine);
        std::this_thread::sleep_for (std::chrono::milliseconds (round * matchSpacingMs));
        const double wall0 = wallSeconds(), cpu0 = bench::threadSeconds();
        p.startMatch (missing.getFullPathName());
        const double wall = wallSeconds() - wall0, cpu = bench::threadSeconds() - cpu0;
        longestWait = std::max (longestWait, wall - cpu);
        longestStart = std::max (longestStart, wall);
        while (engine.isThreadRunning())
            std::this_thread::yield();
    }
    finished = true;
    host.join();
    std::printf ("host saving in a loop (%d saves) beside %d matches: longest wait in startMatch %8.1f ms, "
                 "longest startMatch %8.1f ms\n",
                 saves.load(), matchesBesideHostSaves, 1000.0 * longestWait, 1000.0 * longestStart);
}

using Piece = std::function<std::string (int)>;
using Place = std::function<size_t (const std::string&)>; // where in the state's text

// The plain state of a fresh processor with `extra` written into its text where `at` finds, wrapped
// by hand: the names in it are nowhere else yet, as in a block a host hands over.
juce::MemoryBlock plainStateWith (const std::string& extra, const Place& at)
{
    TessarinProcessor plain;
    juce::MemoryBlock state;
    plain.getStateInformation (state);
    constexpr size_t headerBytes = 8;
    std::string text (static_cast<const char*> (state.getData()) + headerBytes, state.getSize() - headerBytes - 1);
    text.insert (at (text), extra);

    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Restore and save of the plain state with more and more pieces written in where `at` finds.
void timeMany (const char* what, const Piece& piece, const Place& at)
{
    for (const int count : attributeCounts)
    {
        std::string extra;
        for (int i = 0; i < count; ++i)
            extra += piece (i);
        const auto state = plainStateWith (extra, at);
        TessarinProcessor p;
        const double restore = msOf ([&] { p.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
        juce::MemoryBlock saved;
        const double save = msOf ([&] { p.getStateInformation (saved); });
        std::printf ("plain state + %5d %s (%.2f MB): restore %9.1f ms, then save %9.1f ms (%.3f MB)\n", count, what,
                     static_cast<double> (state.getSize()) / 1.0e6, restore, save, static_cast<double> (saved.getSize()) / 1.0e6);
    }
}
// Restore and save of the plain state whose glide value is `text`.
void timeGlideValue (const char* what, const std::string& text)
{
    const std::string key = "id=\"glide\" value=\"";
    const auto state = plainStateWith (text, [&key] (const std::string& t) { return t.find (key) + key.size(); });
    TessarinProcessor p;
    const double restore = msOf ([&] { p.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    juce::MemoryBlock saved;
    const double save = msOf ([&] { p.getStateInformation (saved); });
    std::printf ("glide value %-34s (%.3f MB): restore %7.1f ms, then save %7.1f ms (%.0f B)\n", what,
                 static_cast<double> (state.getSize()) / 1.0e6, restore, save, static_cast<double> (saved.getSize()));
}

void timeGlideValues()
{
    timeGlideValue ("as written by a save", "");
    timeGlideValue ("10 MB of letters before it", std::string (10000000, 'q'));
    timeGlideValue ("0.25 and 100 KB of other characters", "0.25" + std::string (100000, ';'));
    timeGlideValue ("50,000 spaces before it", std::string (50000, ' '));
    timeGlideValue ("a number of 200,000 digits before it", "0." + std::string (199998, '3'));
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = std::make_unique<TessarinProcessor>();
    installLongSample (processor->getAnalysisEngine());

    juce::MemoryBlock state;
    const double first = msOf ([&] { processor->getStateInformation (state); });
    double again = 1e9, restore = 1e9;
    for (int r = 0; r < repeats; ++r)
    {
        again = std::min (again, msOf ([&] { processor->getStateInformation (state); }));
        auto fresh = std::make_unique<TessarinProcessor>();
        restore = std::min (restore, msOf ([&] { fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize())); }));
    }
    std::printf ("state with a 30 s stereo sample: %.1f MB\n", static_cast<double> (state.getSize()) / 1.0e6);
    std::printf ("first save (compresses the audio):  %8.1f ms\n", first);
    std::printf ("later save of the unchanged sample: %8.1f ms\n", again);
    std::printf ("restore into a fresh processor:     %8.1f ms\n", restore);
    timeMatchesBesideHostSaves();
    timeMany ("root attributes", [] (int i) { return " a" + std::to_string (i) + "=\"1\""; },
              [] (const std::string& text) { return text.find (' ', text.find ("<OrvantaSylvern")); });
    // Parameter elements of no parameter the instrument has.
    timeMany ("unknown PARAMs", [] (int i) { return "<PARAM id=\"x" + std::to_string (i) + "\" value=\"1\"/>"; },
              [] (const std::string& text) { return text.find ("<MODULATION"); });
    timeGlideValues();
    return 0;
}
