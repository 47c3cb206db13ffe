// The trace's two costs: redrawing from its cached picture at the largest window scale (every
// repaint), and rebuilding that cache (field image, three contour levels, profiles) when a picture
// or a filter setting changes. Both pictures come from real renders of the dense patch and a
// brighter variant of it. Prints its figures; not a test.

#include "bench/BenchSupport.h"
#include "engine/analysis/MelAnalyser.h"
#include "engine/synth/SynthVoice.h"
#include "processor/TessarinProcessor.h"
#include "ui/trace/Trace.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace sv::ui
{
// Sets the trace's pictures as its poll would after a finished analysis.
struct TraceTestAccess
{
    Trace& t;
    void show (Grid sample, Grid rebuild)
    {
        t.sampleGrid = std::move (sample);
        t.rebuildGrid = std::move (rebuild);
        t.sampleGeneration = 1;
        t.rebuildGeneration = 1;
        t.contoursShown = true;
    }
    void invalidate() { t.cacheKey = 0; }
};
} // namespace sv::ui

namespace
{
constexpr float scale = 1.5f; // the largest window size
constexpr int redraws = 400;
constexpr int rebuilds = 40;

sv::ui::Grid picture (const qmx::Patch& patch)
{
    std::vector<float> left ((size_t) qmx::melWindowSamples), right (left.size()), mono (left.size());
    qmx::SynthVoice voice;
    voice.render (patch, 48, left.data(), right.data(), (int) left.size(), 44100, 44100.0);
    float peak = 1e-9f;
    for (size_t i = 0; i < mono.size(); ++i)
        peak = std::max (peak, std::abs (mono[i] = 0.5f * (left[i] + right[i])));
    for (auto& v : mono)
        v /= peak;
    qmx::MelAnalyser analyser;
    sv::ui::Grid g;
    analyser.logMelFrames (mono.data(), (int) mono.size(), g);
    return g;
}

double millisecondsPer (int count, const std::function<void()>& fn)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run)
    {
        const double start = bench::threadSeconds();
        for (int i = 0; i < count; ++i)
            fn();
        best = std::min (best, (bench::threadSeconds() - start) * 1000.0 / count);
    }
    return best;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    TessarinProcessor processor;
    sv::ui::PanelHost host { processor, {} };
    sv::ui::Trace trace (&host);
    trace.setBounds (0, 0, 922, 361);

    qmx::Patch brighter = bench::densePatch();
    bench::setValue (brighter, qmx::cp::filter_cutoff, 4000.0f);
    sv::ui::TraceTestAccess access { trace };
    access.show (picture (bench::densePatch()), picture (brighter));

    // The window at that scale, with the trace at its place on the panel (41, 125).
    juce::Image screen (juce::Image::ARGB, (int) (963 * scale), (int) (486 * scale), true);
    juce::Graphics g (screen);
    g.addTransform (juce::AffineTransform::translation (41.0f, 125.0f).scaled (scale));
    const auto paint = [&] {
        juce::Graphics::ScopedSaveState saved (g);
        trace.paint (g);
    };
    paint();

    const double redraw = millisecondsPer (redraws, paint);
    const double rebuild = millisecondsPer (rebuilds, [&] {
        access.invalidate();
        paint();
    }) - redraw;

    std::printf ("trace redraw from cache at %.0f %%: %.3f ms (target under 2 ms)\n", scale * 100.0f, redraw);
    std::printf ("trace cache rebuild (field image, three contour levels, profiles): %.3f ms (target under 15 ms)\n", rebuild);
    return 0;
}
