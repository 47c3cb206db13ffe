// Time the message thread spends preparing the analysed sample for playback at the device rate: the
// longest source a state can hold (30 s) and the analysis window (99840 samples), at the usual device
// rates. The interface stays responsive when this is well under 100 ms. Prints its figures; not a test.

#include "bench/BenchSupport.h"
#include "processor/TessarinProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int repeats = 5;

double measureMs (double deviceRate, int sourceLength)
{
    auto processor = std::make_unique<TessarinProcessor>();
    processor->prepareToPlay (deviceRate, 512);
    std::vector<float> source (static_cast<size_t> (sourceLength));
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.5f * std::sin (0.0313f * static_cast<float> (i));
    processor->setSourceAudio (source);

    double best = 1e9;
    for (int r = 0; r < repeats; ++r)
    {
        const double t0 = bench::threadSeconds();
        processor->rebuildOriginalData();
        best = std::min (best, bench::threadSeconds() - t0);
    }
    return 1000.0 * best;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    for (int length : { 1323000, 99840 })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            std::printf ("prepare source of %7d samples at 44100 Hz for %6.0f Hz: %7.2f ms (target < 100 ms)\n", length, rate,
                         measureMs (rate, length));
    return 0;
}
