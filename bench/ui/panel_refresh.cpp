// The interface's two costs: one 16 ms refresh when nothing changed, and a full repaint of the
// window at 150 % with the software renderer. Prints its figures; not a test.

#include "bench/BenchSupport.h"
#include "ui/TessarinEditor.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    TessarinProcessor processor;
    processor.getStateTree().setProperty ("uiScale", 150, nullptr);
    TessarinEditor editor (processor);
    auto& panel = editor.getPanel();
    for (int i = 0; i < 5; ++i)
        panel.updateFromProcessor();

    constexpr int refreshes = 2000;
    std::vector<double> refreshRuns;
    for (int run = 0; run < 5; ++run)
    {
        const double start = bench::threadSeconds();
        for (int i = 0; i < refreshes; ++i)
            panel.updateFromProcessor();
        refreshRuns.push_back ((bench::threadSeconds() - start) / refreshes);
    }

    // An opaque window paints into an RGB back buffer.
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    std::vector<double> paintRuns;
    for (int run = 0; run < 7; ++run)
    {
        juce::Graphics g (image);
        const double start = bench::threadSeconds();
        editor.paintEntireComponent (g, true);
        paintRuns.push_back (bench::threadSeconds() - start);
    }

    std::printf ("refresh with nothing changed: %.3f ms (median of 5 x %d)\n", 1e3 * median (refreshRuns), refreshes);
    std::printf ("full repaint at 150 %% (%d x %d), software renderer: %.2f ms (median of 7, first %.2f ms)\n",
                 editor.getWidth(), editor.getHeight(), 1e3 * median (paintRuns), 1e3 * paintRuns.front());
    return 0;
}
