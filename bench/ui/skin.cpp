// The skin's costs: decoding every layer image on first use against finding it in the cache
// afterwards, and one full repaint of the plate with every knob at the largest window scale. Given
// the art program's path, it also times one run of it (what it adds to a build). Prints its
// figures; not a test.
//
// bench_skin [<path to skingen> <font folder>]

#include "bench/BenchSupport.h"
#include "ui/layout/Rects.h"
#include "ui/skin/Skin.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>

namespace
{
namespace layout = sv::ui::layout;
constexpr float scale = 1.5f; // the largest window size
constexpr int repaints = 20;

double decodeAllLayers()
{
    const double t0 = bench::threadSeconds();
    int valid = 0;
    for (int i = 0; i < layout::layerCount; ++i)
        valid += sv::ui::skin::layerImage ((layout::Layer) i).isValid() ? 1 : 0;
    if (valid != layout::layerCount)
        std::printf ("warning: %d of %d layers decoded\n", valid, layout::layerCount);
    return bench::threadSeconds() - t0;
}

double repaintEverything()
{
    juce::Image canvas (juce::Image::ARGB, juce::roundToInt (1597 * scale), juce::roundToInt (1103 * scale), true);
    const double t0 = bench::threadSeconds();
    for (int r = 0; r < repaints; ++r)
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        sv::ui::skin::drawPlate (g, layout::rect (layout::surface));
        float v = 0.1f;
        for (const auto* knobs : { &layout::oscAKnobs, &layout::oscBKnobs, &layout::filterKnobs })
            for (const auto& k : *knobs)
            {
                sv::ui::skin::drawKnob (g, layout::rect (k.knob).getCentre(), v, k.big, k.bipolar);
                v += 0.07f;
            }
    }
    return (bench::threadSeconds() - t0) / repaints;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double first = decodeAllLayers();
    const double cached = decodeAllLayers();
    std::printf ("layer images, first use (decode):   %8.1f ms for %d\n", first * 1e3, layout::layerCount);
    std::printf ("layer images, afterwards (cached):  %8.3f ms for %d\n", cached * 1e3, layout::layerCount);
    std::printf ("full repaint, plate + 12 knobs x%.1f: %7.1f ms\n", scale, repaintEverything() * 1e3);

    if (argc > 2)
    {
        const auto out = juce::File::createTempFile ("skin");
        juce::ChildProcess art;
        const auto t0 = std::chrono::steady_clock::now();
        if (art.start (juce::StringArray { argv[1], out.getFullPathName(), argv[2] }) && art.waitForProcessToFinish (120000))
            std::printf ("art program, one run (wall clock):  %8.2f s\n",
                         std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        out.deleteRecursively();
    }
    return 0;
}
