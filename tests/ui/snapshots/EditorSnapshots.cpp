// Snapshots of the instrument's window: a processor with a restored state holding a matched sample,
// its editor, a few timer ticks, then the editor painted into images by the software renderer, as
// its window paints itself. Run on a virtual display, as the window would be. The PNGs stay in the build tree for a person to look
// at; the checks below read exact colours at the centres of opaque shapes and compare pages.
// Usage: ui_snapshots <sample.wav> <output folder>

#include "ui/TessarinEditor.h"
#include "ui/layout/Rects.h"
#include "ui/layout/Layers.h"

#include "BinaryData.h"

#include <cstdio>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
int failures = 0;

void check (bool ok, const juce::String& what)
{
    std::printf ("%s  %s\n", ok ? "ok  " : "FAIL", what.toRawUTF8());
    failures += ok ? 0 : 1;
}

void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

juce::Image snapshot (TessarinEditor& editor)
{
    for (int i = 0; i < 3; ++i)
        editor.timerCallback();
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

void save (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    std::printf ("wrote %s\n", file.getFullPathName().toRawUTF8());
}

juce::String hex (juce::Colour c) { return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8); }

void expectColour (const juce::Image& image, juce::Point<float> p, juce::uint32 expected, const juce::String& what)
{
    const auto got = image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
    check (got.getARGB() == expected, what + " at " + p.toString() + ": " + hex (got) + ", expected " + hex (juce::Colour (expected)));
}

// Where two snapshots differ, outside the allowed areas: the number of such pixels.
int differencesOutside (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& allowed)
{
    int outside = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y) && ! allowed.containsPoint ({ x, y }))
                ++outside;
    return outside;
}

// A state block with a matched sample: a fast match of the sample, saved as a host would save it.
template <typename Processor>
juce::MemoryBlock matchedState (Processor& source, const juce::File& sample)
{
    juce::MemoryBlock state;
    if constexpr (requires { source.startMatch (sample.getFullPathName()); })
    {
        source.analysisEngine.pendingRequest.evaluations = 300;
        source.startMatch (sample.getFullPathName());
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (juce::Time::getMillisecondCounter() < deadline && source.analysisEngine.getStatus().stage != 4)
            pump (50);
        pump (100);
        const auto status = source.analysisEngine.getStatus();
        check (status.stage == 4, "the sample was matched: " + status.text);
    }
    else
    {
        std::printf ("note  this build cannot start a match: the snapshots show an unmatched state\n");
    }
    source.getStateInformation (state);
    return state;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::printf ("usage: ui_snapshots <sample.wav> <output folder>\n");
        return 2;
    }
    std::setvbuf (stdout, nullptr, _IONBF, 0);
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File sample { juce::String (argv[1]) }, folder { juce::String (argv[2]) };
    folder.createDirectory();

    TessarinProcessor source;
    const auto state = matchedState (source, sample);
    TessarinProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.parameters.state.setProperty ("uiScale", 100, nullptr);
    {
        TessarinEditor editor (processor);
        editor.setVisible (true);
        pump (300);
        auto& panel = editor.getPanel();
        check (editor.getWidth() == 1597 && editor.getHeight() == 1103, "the window is 1597 x 1103 at 100 %");

        const auto synth = snapshot (editor);
        save (synth, folder.getChildFile ("synth.png"));

        // The rose marker of the sample's note on the on-screen keyboard.
        const int note = processor.note.load();
        check (note == 60, "the sample's note is C4: " + juce::String (note));
        expectColour (synth, { 658.7f + 18.1f / 2, 955.0f + 10.0f }, 0xffd0668d, "current-note rose core");

        // Envelope handles of the restored patch.
        for (const auto& c : panel.controls)
        {
            if (c.kind != sv::ui::Control::Envelope)
                continue;
            const auto ids = sv::ui::envelopeParameterIds (c.index == 1);
            float v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = processor.parameters.getParameter (ids[(size_t) i])->getValue();
            const float x0 = c.bounds.getX() + 8, w = c.bounds.getWidth() - 16, top = c.bounds.getY() + 12, bottom = c.bounds.getBottom() - 8;
            const juce::Point<float> p0 { x0 + 0.16f * w * v[0], top };
            const juce::Point<float> p1 { p0.x + 0.34f * w * v[1], bottom - (bottom - top) * v[2] };
            const juce::Point<float> p2 { x0 + w - 0.26f * w * v[3], p1.y };
            for (const auto& p : { p0, p1, p2 })
                expectColour (synth, p, 0xffabfad8, "envelope handle core " + juce::String (c.index));
        }

        // A key held on the on-screen keyboard: its pressed image and the jade marker.
        const int held = 64;
        panel.startKeyboardNote (held);
        const auto pressed = snapshot (editor);
        save (pressed, folder.getChildFile ("synth_key_held.png"));
        const auto& row = sv::ui::layout::keyImages[(size_t) (held - 12)];
        const auto keyRect = juce::Rectangle<float> (row.rect);
        const auto white = sv::ui::layout::keyboardKeys[30];
        expectColour (pressed, { white.x + 2 + (white.w - 4) / 2, white.y + white.h - 9 + 1.5f }, 0xff9bf9d1, "held key jade core");
        {
            juce::Image alone (juce::Image::ARGB, pressed.getWidth(), pressed.getHeight(), true);
            juce::Graphics g (alone);
            int size = 0;
            const auto* data = BinaryData::getNamedResource (row.name, size);
            g.drawImage (juce::ImageCache::getFromMemory (data, size), keyRect);
            const juce::Point<int> probe ((int) keyRect.getCentreX(), (int) (keyRect.getY() + keyRect.getHeight() * 0.35f));
            check (pressed.getPixelAt (probe.x, probe.y) == alone.getPixelAt (probe.x, probe.y)
                       && pressed.getPixelAt (probe.x, probe.y) != synth.getPixelAt (probe.x, probe.y),
                   "held key shows its pressed image at " + probe.toString());
        }
        panel.stopKeyboardNote();

        // Other pages change only the page area, the page keys and the footer.
        juce::RectangleList<int> allowed;
        allowed.add (juce::Rectangle<float> (sv::ui::layout::layerRects[(size_t) sv::ui::layout::Layer::rowMod]).getSmallestIntegerContainer());
        allowed.add (juce::Rectangle<float> (sv::ui::layout::layerRects[(size_t) sv::ui::layout::Layer::rowFx]).getSmallestIntegerContainer());
        allowed.add (sv::ui::layout::rect (sv::ui::layout::pageArea).getSmallestIntegerContainer());
        allowed.add (sv::ui::layout::rect (sv::ui::layout::hintBar).getSmallestIntegerContainer());
        for (int i = 0; i < 3; ++i)
            allowed.add (panel.controls[(size_t) i].repaintArea.getSmallestIntegerContainer());
        const auto base = snapshot (editor);
        for (const int page : { 1, 2 })
        {
            panel.controls[(size_t) page].onClick();
            const auto shot = snapshot (editor);
            save (shot, folder.getChildFile (page == 1 ? "mod.png" : "fx.png"));
            const int outside = differencesOutside (base, shot, allowed);
            check (outside == 0, juce::String (page == 1 ? "MOD" : "FX") + " changes only the page area, page keys and footer ("
                                     + juce::String (outside) + " pixels outside)");
        }
        panel.controls[0].onClick();

        // The window as most people first see it.
        editor.setUiScale (75);
        pump (100);
        save (snapshot (editor), folder.getChildFile ("synth_75.png"));
    }
    std::printf ("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
