// Time the message thread spends saving and restoring the host state with the longest sample a state
// can hold (30 s of stereo audio at 44100 Hz): the first save compresses the audio, later saves of the
// unchanged sample reuse the compressed block. Prints its figures; not a test.

#include "bench/BenchSupport.h"
#include "processor/AnalysisEngine.h"
#include "processor/TessarinProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{
constexpr int sourceLength = 1323000;
constexpr int repeats = 5;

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
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = std::make_unique<TessarinProcessor>();
    installLongSample (processor->analysisEngine);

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
    return 0;
}
