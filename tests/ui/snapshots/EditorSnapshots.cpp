// Snapshots of the instrument's window: a processor with a restored state holding a matched sample,
// its editor, a few timer ticks, then the editor painted into images by the software renderer, as
// its window paints itself; then every page at 75 % and 150 %, a second editor in the middle of a
// match and a third with no sample. Run on a virtual display, as the window would be. The PNGs stay
// in the build tree (snapshots/) for a person to look at; the tests below read exact colours at the
// centres of opaque shapes, compare pages and read colours over regions.

#include "ui/TessarinEditor.h"
#include "ui/layout/Rects.h"
#include "ui/layout/Layers.h"
#include "ui/skin/Skin.h"
#include "ui/trace/Trace.h"
#include "ui/panel/ControlRules.h"

#include "BinaryData.h"
#include "MessagePump.h"
#include "PreviewSettled.h"
#include "../panel/PanelProbe.h"

#include <cstdio>
#include <memory>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

using testsupport::pump;
using testsupport::pumpUntil;

namespace
{
const juce::File sampleFile { SYLVERN_TEST_DATA "/notes/piano_c4.wav" };
const juce::File snapshotFolder { SYLVERN_BUILD_DIR "/snapshots" };

// A failure names what was measured; a pass prints it too, for the person reading the log.
void check (bool ok, const juce::String& what)
{
    if (ok)
        std::printf ("ok    %s\n", what.toRawUTF8());
    else
        ADD_FAILURE() << what;
    std::fflush (stdout);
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

// Waits until the processor's match has ended and everything it posted has run.
void waitForTheMatch (TessarinProcessor& processor)
{
    auto& engine = processor.getAnalysisEngine();
    EXPECT_TRUE (pumpUntil ([&] { return ! engine.isThreadRunning() && ! engine.busy; }, testsupport::matchLimit))
        << "the match did not end; it shows " << engine.getStatus().text;
    testsupport::pumpMessages();
}

// A state block with a matched sample: a fast match of the sample, saved as a host would save it.
// The engine's status at the end is left in status.
juce::MemoryBlock matchedState (TessarinProcessor& source, const juce::File& sample, AnalysisStatus& status)
{
    source.setMatchBudget (300);
    source.startMatch (sample.getFullPathName());
    waitForTheMatch (source);
    status = source.getAnalysisEngine().getStatus();
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}
// The trace's field on the design surface: the trace sits at (41, 125) on the panel.
const juce::Rectangle<float> traceField = sv::ui::Trace::field.translated (41.0f, 125.0f);

// The sample's rose hue, clearly red over the neutral glass and unlike the jade of the rebuild.
bool isSampleColour (juce::Colour c) { return c.getRed() >= 90 && c.getRed() > c.getGreen() + 40; }
bool isDarkGlass (juce::Colour c) { return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) < 60; }

// The empty trace: "DROP A SAMPLE" in light letters exactly where the title sits, the glass around them.
void checkEmptyTrace (const juce::Image& shot)
{
    const auto titleArea = traceField.translated (0.0f, -9.0f);
    juce::Image mask (juce::Image::ARGB, shot.getWidth(), shot.getHeight(), true);
    {
        juce::Graphics g (mask);
        g.setFont (sv::ui::skin::withKerning (sv::ui::skin::font (2, 21.0f), 0.19f));
        g.setColour (juce::Colours::white);
        g.drawText ("DROP A SAMPLE", titleArea, juce::Justification::centred, false);
    }
    const auto letters = titleArea.withSizeKeepingCentre (260.0f, 24.0f).getSmallestIntegerContainer();
    int inked = 0, light = 0, blank = 0, dark = 0;
    for (int y = letters.getY(); y < letters.getBottom(); ++y)
        for (int x = letters.getX(); x < letters.getRight(); ++x)
        {
            const auto m = mask.getPixelAt (x, y).getAlpha();
            const auto c = shot.getPixelAt (x, y);
            if (m >= 230)
            {
                ++inked;
                light += std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) >= 150 ? 1 : 0;
            }
            else if (m == 0)
            {
                ++blank;
                dark += isDarkGlass (c) ? 1 : 0;
            }
        }
    check (inked > 100 && light >= inked * 9 / 10 && dark >= blank * 9 / 10,
           "the empty trace shows DROP A SAMPLE (" + juce::String (light) + " of " + juce::String (inked) + " letter pixels light, "
               + juce::String (dark) + " of " + juce::String (blank) + " around them dark)");
}

// A trace with a sample: where the sample's picture is near the top of its level range the field
// shows its colours somewhere in the cell, where it is at the bottom the dark glass. The lines drawn
// over the field hug the sample's loud partials (the rebuild's contours) or cross the field (the
// cutoff curve), so some cells under them are allowed.
void checkSampleTrace (const juce::Image& shot, const std::vector<float>& mel)
{
    const auto range = sv::ui::Trace::levelRange (mel);
    const auto value = [&mel] (int b, int i) { return mel[(size_t) (b * 192 + i)]; };
    int loud = 0, coloured = 0, quiet = 0, glass = 0;
    for (int b = 1; b < 127; ++b)
        for (int i = 1; i < 191; ++i)
        {
            // The cell and its neighbours in time (a band is only a little over two pixels high).
            float lowest = 1.0f, highest = 0.0f;
            for (int di = -1; di <= 1; ++di)
            {
                lowest = std::min (lowest, value (b, i + di));
                highest = std::max ({ highest, value (b, i + di), value (b - 1, i + di), value (b + 1, i + di) });
            }
            // The cell's pixels on the field: frame i across, band b upwards.
            const auto cellX = [] (float frame) { return (int) (traceField.getX() + frame * traceField.getWidth() / 192.0f); };
            const auto cellY = [] (float band) { return (int) (traceField.getY() + (128.0f - band) * traceField.getHeight() / 128.0f); };
            const auto c = shot.getPixelAt (cellX ((float) i + 0.5f), cellY ((float) b + 0.5f));
            if (lowest >= range.lo + 0.8f * (range.hi - range.lo))
            {
                ++loud;
                bool shows = false;
                for (int y = cellY ((float) b + 1.0f); y < cellY ((float) b) && ! shows; ++y)
                    for (int x = cellX ((float) i); x < cellX ((float) i + 1.0f) && ! shows; ++x)
                        shows = isSampleColour (shot.getPixelAt (x, y));
                coloured += shows ? 1 : 0;
            }
            else if (highest <= range.lo)
            {
                ++quiet;
                glass += isDarkGlass (c) ? 1 : 0;
            }
        }
    check (loud >= 20 && coloured >= loud * 7 / 10,
           "the trace shows the sample's colours where it has energy (" + juce::String (coloured) + " of " + juce::String (loud) + " cells)");
    check (quiet >= 200 && glass >= quiet * 8 / 10,
           "the trace shows the dark glass where the sample has none (" + juce::String (glass) + " of " + juce::String (quiet) + " cells)");
}

// A held note that swells to its loudest at the end of the window the match analyses.
juce::File writeSwellingNote (const juce::File& folder)
{
    constexpr double rate = 44100.0, seconds = 3.0, hz = 261.63;
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> audio (1, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        const double swell = 0.25 + 0.7 * t / seconds;
        const double tone = std::sin (juce::MathConstants<double>::twoPi * hz * t) + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * hz * t);
        audio.setSample (0, i, (float) (swell * tone / 1.4));
    }
    const auto file = folder.getChildFile ("swelling_c4.wav");
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), rate, 1, 16, {}, 0));
    if (writer != nullptr)
    {
        out.release();
        writer->writeFromAudioSampleBuffer (audio, 0, n);
    }
    return file;
}

// The mean colour of the pixels of an area.
juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            ++count;
        }
    count = std::max (count, 1);
    return juce::Colour ((juce::uint8) (r / count), (juce::uint8) (g / count), (juce::uint8) (b / count));
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Mid-match, the progress fill inside the lit SYLVERN key stands out from the key around it: the
// rows below the label, across the filled span and across the rest of the track, differ clearly.
void checkMatchProgress (const juce::Image& shot, const sv::ui::PanelProbe& panelState, bool lit)
{
    const auto track = sv::ui::layout::rect (sv::ui::layout::matchProgressTrack);
    const float filled = juce::jlimit (0.0f, 1.0f, panelState.status.progress) * track.getWidth();
    check (lit && filled > 30.0f && track.getWidth() - filled > 30.0f, "mid-match: the key is lit and the fill covers part of its track ("
                                                                          + juce::String (filled, 1) + " of " + juce::String (track.getWidth(), 1) + " px)");
    const auto rows = track.withTop (track.getBottom() - 7.0f).withHeight (5.0f);
    const auto inside = meanColour (shot, rows.withWidth (filled).reduced (4.0f, 0.0f).getSmallestIntegerContainer());
    const auto outside = meanColour (shot, rows.withTrimmedLeft (filled).reduced (4.0f, 0.0f).getSmallestIntegerContainer());
    const int distance = colourDistance (inside, outside);
    check (distance >= 60, "the progress fill stands out from the lit key: " + hex (inside) + " against " + hex (outside) + " (distance "
                               + juce::String (distance) + ", at least 60)");
}

// The specimen's caption keeps clear of the waveform: no pixel of the sample's rose lies under the
// caption's letters or within two pixels of them, even where the sample is loud.
void checkSpecimenCaption (const juce::Image& shot, const std::vector<float>& peaks)
{
    const int n = (int) peaks.size();
    float end = 0.0f;
    for (int j = n * 4 / 5; j < n; ++j)
        end = std::max (end, peaks[(size_t) j]);
    check (n > 0 && end >= 0.6f, "the specimen shows a sample loud at its end (peak " + juce::String (end, 2) + ")");

    const auto area = sv::ui::layout::rect (sv::ui::layout::specimenField).withHeight (22.0f);
    juce::Image mask (juce::Image::ARGB, shot.getWidth(), shot.getHeight(), true);
    {
        juce::Graphics g (mask);
        sv::ui::skin::drawValueText (g, area, sv::ui::specimenCaption(), juce::Colours::white, 16.3f, 2, {});
    }
    int letters = 0, rose = 0;
    const auto box = area.getSmallestIntegerContainer();
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            bool near = false;
            for (int dy = -2; dy <= 2 && ! near; ++dy)
                for (int dx = -2; dx <= 2 && ! near; ++dx)
                    near = mask.getPixelAt (x + dx, y + dy).getAlpha() > 0;
            if (! near)
                continue;
            ++letters;
            rose += isSampleColour (shot.getPixelAt (x, y)) ? 1 : 0;
        }
    check (letters > 200 && rose == 0, "the caption ANALYSED keeps clear of the waveform (" + juce::String (rose) + " rose pixels among "
                                          + juce::String (letters) + " at its letters)");
}

// With the cutoff at the top the cutoff label rides above the field: the art keeps that lane clear,
// so no engraved legend lies under the label.
void checkCutoffLabel (const juce::Image& shot, float cutoffY)
{
    const auto label = sv::ui::Trace::cutoffLabelArea (cutoffY).translated (41.0f, 125.0f);
    const auto legend = sv::ui::layout::rect (sv::ui::layout::traceLegend);
    check (! label.intersects (legend), "the cutoff label " + label.toString() + " stays off the trace's legend " + legend.toString());

    juce::Image plate (juce::Image::RGB, shot.getWidth(), shot.getHeight(), true);
    {
        juce::Graphics g (plate);
        sv::ui::skin::drawPlate (g, sv::ui::layout::rect (sv::ui::layout::surface));
    }
    const auto box = label.getSmallestIntegerContainer();
    int ink = 0, bright = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto p = plate.getPixelAt (x, y), c = shot.getPixelAt (x, y);
            ink += std::max ({ p.getRed(), p.getGreen(), p.getBlue() }) >= 140 ? 1 : 0;
            bright += c.getGreen() >= 180 ? 1 : 0;
        }
    check (ink == 0 && bright > 40, "under the cutoff label the plate is plain (" + juce::String (ink) + " legend pixels) and the label shows ("
                                        + juce::String (bright) + " light pixels)");
}

// Engraved legends read at the window's smallest size: their capitals span at least 7 pixel rows at
// 75 %. A row counts when one of its pixels is past the middle between the legend's ink and the
// surface it is engraved in (green channel).
void checkLegendHeights (const juce::Image& shot, float scale)
{
    const struct
    {
        const char* legend;
        juce::Rectangle<float> area; // design pixels, holding only that legend
        int middle;
        bool darkInk;
    } legends[] = {
        { "OUTPUT on the chassis", { 1089, 903, 60, 26 }, 87, false },
        { "RESONANCE on the faceplate", { 940, 594, 110, 24 }, 141, true },
        { "BAND DIFFERENCE in the read-out", { 997, 445, 130, 40 }, 60, false },
    };
    for (const auto& l : legends)
    {
        const auto box = (l.area * scale).getSmallestIntegerContainer();
        int first = -1, last = -1;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const int green = shot.getPixelAt (x, y).getGreen();
                if (l.darkInk ? green <= l.middle : green >= l.middle)
                {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        const int rows = first < 0 ? 0 : last - first + 1;
        check (rows >= 7, juce::String (l.legend) + " is " + juce::String (rows) + " rows tall at " + juce::String (juce::roundToInt (scale * 100)) + " %");
    }
}

// Lets the rebuild preview publish its render of the sound as it is: the trace draws it, and a render
// that lands between two snapshots would change the trace between them.
void settlePreview (TessarinProcessor& processor)
{
    processor.requestRebuildPreview();
    check (testsupport::previewSettled (processor.getRebuildPreview()), "the rebuild preview rendered the sound as it is");
}

// Every page at a scale: the page area, the page keys and the footer change, nothing else does.
void snapshotPages (TessarinProcessor& processor, TessarinEditor& editor, const sv::ui::PanelProbe& inside, int scale,
                    const juce::File& folder)
{
    editor.setUiScale (scale);
    pump (100);
    settlePreview (processor);
    const float s = (float) scale / 100.0f;
    check (editor.getWidth() == (int) std::lround (1597.0 * scale / 100.0) && editor.getHeight() == (int) std::lround (1103.0 * scale / 100.0),
           "the window is " + juce::String (editor.getWidth()) + " x " + juce::String (editor.getHeight()) + " at " + juce::String (scale) + " %");
    juce::RectangleList<int> allowed;
    const auto allow = [&] (juce::Rectangle<float> r) { allowed.add ((r * s).expanded (1.0f).getSmallestIntegerContainer()); };
    allow (juce::Rectangle<float> (sv::ui::layout::layerRects[(size_t) sv::ui::layout::Layer::rowMod]));
    allow (sv::ui::layout::rect (sv::ui::layout::pageArea));
    allow (sv::ui::layout::rect (sv::ui::layout::hintBar));
    for (int i = 0; i < 3; ++i)
        allow (inside.controls[(size_t) i].repaintArea);

    const char* names[] = { "synth", "mod", "fx" };
    juce::Image synth;
    for (int page = 0; page < 3; ++page)
    {
        inside.controls[(size_t) page].onClick();
        const auto shot = snapshot (editor);
        save (shot, folder.getChildFile (juce::String (names[page]) + "_" + juce::String (scale) + ".png"));
        if (page == 0)
        {
            synth = shot;
            if (scale == 75)
                checkLegendHeights (shot, s);
            continue;
        }
        const int outside = differencesOutside (synth, shot, allowed);
        check (outside == 0, juce::String (names[page]).toUpperCase() + " at " + juce::String (scale) + " % changes only the page area, page keys and footer ("
                                 + juce::String (outside) + " pixels outside)");
    }
    inside.controls[0].onClick();
}
} // namespace

// One window over a processor restored from a state with a matched sample. The tests run in order
// on it, as a person looks the window over (the held key, the other pages, the trace, the cutoff at
// its top, the scales), so each picture shows the window as the steps before it left it.
class RestoredMatch : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        snapshotFolder.createDirectory();
        source = std::make_unique<TessarinProcessor>();
        const auto state = matchedState (*source, sampleFile, matchStatus);
        processor = std::make_unique<TessarinProcessor>();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        processor->getStateTree().setProperty ("uiScale", 100, nullptr);
        editor = std::make_unique<TessarinEditor> (*processor);
        editor->setVisible (true);
        pump (300);
        settlePreview (*processor);
        synth = snapshot (*editor);
        save (synth, snapshotFolder.getChildFile ("synth.png"));
    }

    static void TearDownTestSuite()
    {
        editor.reset();
        processor.reset();
        source.reset();
    }

    static inline std::unique_ptr<TessarinProcessor> source, processor;
    static inline std::unique_ptr<TessarinEditor> editor;
    static inline AnalysisStatus matchStatus;
    static inline juce::Image synth; // the synth page as first shown
};

TEST_F (RestoredMatch, TheSampleWasMatched)
{
    check (matchStatus.stage == 4, "the sample was matched: " + matchStatus.text);
}

TEST_F (RestoredMatch, WindowIsItsDesignSizeAt100Percent)
{
    check (editor->getWidth() == 1597 && editor->getHeight() == 1103, "the window is 1597 x 1103 at 100 %");
}

// The rose marker of the sample's note on the on-screen keyboard.
TEST_F (RestoredMatch, KeyboardMarksTheSamplesNote)
{
    const int note = processor->getMidiNote();
    check (note == 60, "the sample's note is C4: " + juce::String (note));
    expectColour (synth, { 658.7f + 18.1f / 2, 955.0f + 10.0f }, 0xffd0668d, "current-note rose core");
}

// Envelope handles of the restored patch.
TEST_F (RestoredMatch, EnvelopeHandlesSitAtTheRestoredValues)
{
    for (const auto& c : probe (editor->getPanel()).controls)
    {
        if (c.kind != sv::ui::Control::Envelope)
            continue;
        const auto ids = sv::ui::envelopeParameterIds (c.index == 1);
        float v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = processor->findParameter (ids[(size_t) i])->getValue();
        const float x0 = c.bounds.getX() + 8, w = c.bounds.getWidth() - 16, top = c.bounds.getY() + 12, bottom = c.bounds.getBottom() - 8;
        const juce::Point<float> p0 { x0 + 0.16f * w * v[0], top };
        const juce::Point<float> p1 { p0.x + 0.34f * w * v[1], bottom - (bottom - top) * v[2] };
        const juce::Point<float> p2 { x0 + w - 0.26f * w * v[3], p1.y };
        for (const auto& p : { p0, p1, p2 })
            expectColour (synth, p, 0xffabfad8, "envelope handle core " + juce::String (c.index));
    }
}

// A key held on the on-screen keyboard: its pressed image and the jade marker.
TEST_F (RestoredMatch, HeldKeyShowsItsPressedImageAndMarker)
{
    auto& panel = editor->getPanel();
    const int held = 64;
    panel.startKeyboardNote (held);
    const auto pressed = snapshot (*editor);
    save (pressed, snapshotFolder.getChildFile ("synth_key_held.png"));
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
}

// Other pages change only the page area, the page keys and the footer.
TEST_F (RestoredMatch, OtherPagesChangeOnlyThePageAreaKeysAndFooter)
{
    const auto inside = probe (editor->getPanel());
    juce::RectangleList<int> allowed;
    allowed.add (juce::Rectangle<float> (sv::ui::layout::layerRects[(size_t) sv::ui::layout::Layer::rowMod]).getSmallestIntegerContainer());
    allowed.add (juce::Rectangle<float> (sv::ui::layout::layerRects[(size_t) sv::ui::layout::Layer::rowFx]).getSmallestIntegerContainer());
    allowed.add (sv::ui::layout::rect (sv::ui::layout::pageArea).getSmallestIntegerContainer());
    allowed.add (sv::ui::layout::rect (sv::ui::layout::hintBar).getSmallestIntegerContainer());
    for (int i = 0; i < 3; ++i)
        allowed.add (inside.controls[(size_t) i].repaintArea.getSmallestIntegerContainer());
    settlePreview (*processor);
    const auto base = snapshot (*editor);
    for (const int page : { 1, 2 })
    {
        inside.controls[(size_t) page].onClick();
        const auto shot = snapshot (*editor);
        save (shot, snapshotFolder.getChildFile (page == 1 ? "mod.png" : "fx.png"));
        const int outside = differencesOutside (base, shot, allowed);
        check (outside == 0, juce::String (page == 1 ? "MOD" : "FX") + " changes only the page area, page keys and footer ("
                                 + juce::String (outside) + " pixels outside)");
    }
    inside.controls[0].onClick();
}

// The trace with the sample restored with the state; a build that restores no sample matches it
// here, quickly. The rebuild is drawn over it, as the panel's refresh asks for it.
TEST_F (RestoredMatch, TraceShowsTheSampleWhereItHasEnergy)
{
    std::vector<float> mel;
    if (! processor->getAnalysisEngine().copySourceMel (mel))
    {
        std::printf ("note  no sample picture was restored: the trace's sample is matched here\n");
        processor->setMatchBudget (300);
        processor->getAnalysisEngine().start (sampleFile.getFullPathName());
        waitForTheMatch (*processor);
        processor->getAnalysisEngine().copySourceMel (mel);
    }
    check (mel.size() == (size_t) qmx::melPictureSize, "the engine holds the sample's picture");
    if (mel.size() == (size_t) qmx::melPictureSize)
    {
        auto& preview = processor->getRebuildPreview();
        const int published = preview.melGeneration.load();
        preview.request (processor->getPatch(), processor->getMidiNote(), nullptr);
        check (pumpUntil ([&] { return preview.melGeneration.load() != published; }), "the preview rendered the rebuild");

        const auto traced = snapshot (*editor);
        save (traced, snapshotFolder.getChildFile ("trace.png"));
        checkSampleTrace (traced, mel);
    }
}

// The cutoff at its top, 20 kHz: the cutoff label rides in the strip above the field.
TEST_F (RestoredMatch, CutoffLabelAtTheTopRidesAboveTheField)
{
    auto& panel = editor->getPanel();
    panel.setParameterNormalised ("filter_cutoff", 1.0f);
    const auto shot = snapshot (*editor);
    save (shot, snapshotFolder.getChildFile ("trace_cutoff_top.png"));
    check (! panel.isSpectralActive(), "editing the cutoff selected the parametric sound");
    checkCutoffLabel (shot, sv::ui::Trace::hzToY (20000.0f, sv::ui::Trace::field));
}

// The window as most people first see it, and at its largest.
TEST_F (RestoredMatch, EveryPageAt75Percent)
{
    snapshotPages (*processor, *editor, probe (editor->getPanel()), 75, snapshotFolder);
}

TEST_F (RestoredMatch, EveryPageAt150Percent)
{
    snapshotPages (*processor, *editor, probe (editor->getPanel()), 150, snapshotFolder);
}

// A match under way, of a note that is loudest at its end: one snapshot taken while the search runs.
class MatchUnderWay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        snapshotFolder.createDirectory();
        live = std::make_unique<TessarinProcessor>();
        live->getStateTree().setProperty ("uiScale", 100, nullptr);
        editor = std::make_unique<TessarinEditor> (*live);
        editor->setVisible (true);
        pump (100);
        const auto inside = probe (editor->getPanel());
        live->setMatchBudget (2400);
        live->startMatch (writeSwellingNote (snapshotFolder).getFullPathName());
        pumpUntil ([&]
        {
            const auto s = live->getAnalysisEngine().getStatus();
            if (s.stage == 4 || s.stage == 5)
                return true;
            if (s.stage >= 1 && s.progress >= 0.3f && s.progress <= 0.7f)
            {
                shot = snapshot (*editor);
                return inside.status.stage >= 1 && inside.status.stage <= 3;
            }
            return false;
        }, testsupport::matchLimit);
        if (shot.isValid())
            save (shot, snapshotFolder.getChildFile ("synth_mid_match.png"));
    }

    static void TearDownTestSuite()
    {
        live->getAnalysisEngine().cancel();
        editor.reset();
        live.reset();
    }

    static inline std::unique_ptr<TessarinProcessor> live;
    static inline std::unique_ptr<TessarinEditor> editor;
    static inline juce::Image shot;
};

TEST_F (MatchUnderWay, ASnapshotIsTakenMidMatch)
{
    check (shot.isValid(), "a snapshot was taken mid-match");
}

TEST_F (MatchUnderWay, ProgressFillStandsOutFromTheLitKey)
{
    ASSERT_TRUE (shot.isValid());
    checkMatchProgress (shot, probe (editor->getPanel()), live->getAnalysisEngine().hasSource());
}

TEST_F (MatchUnderWay, SpecimenCaptionKeepsClearOfTheWaveform)
{
    ASSERT_TRUE (shot.isValid());
    checkSpecimenCaption (shot, probe (editor->getPanel()).peaks);
}

// A window with no sample.
TEST (EmptyWindow, TraceAsksForASample)
{
    snapshotFolder.createDirectory();
    TessarinProcessor empty;
    empty.getStateTree().setProperty ("uiScale", 100, nullptr);
    TessarinEditor editor (empty);
    editor.setVisible (true);
    pump (100);
    const auto shot = snapshot (editor);
    save (shot, snapshotFolder.getChildFile ("trace_empty.png"));
    checkEmptyTrace (shot);
}
