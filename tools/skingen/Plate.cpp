#include "Plate.h"

#include "Keys.h"
#include "PanelGeometry.h"

namespace skingen
{
namespace
{
using namespace panel;
constexpr float pi = juce::MathConstants<float>::pi;

const Colour legendDark { palette::ink };
const Colour legendSoft { 0xff4c5754 };
const Colour chassisLegend { 0xff8a9a9c };
const Colour chassisTitle { 0xffb9c7c4 };
const Colour axisLegend { 0xff7d9095 };
const Colour dimTicks { 0xff6c726e };
// Every engraved legend is at least this tall: a cap height of 9.3 design pixels, 7 screen pixels
// at the 75 % the window opens at. Titles are a step larger and bold.
constexpr float legendHeight = 17.0f;
constexpr float titleHeight = 18.0f;
// Legends beside bars sit in narrow gutters: they are set tighter.
constexpr float legendKerning = 0.06f, tightKerning = 0.02f, titleKerning = 0.12f;
// The octave legends sit between the key bed's lower rim and the seam above the footer.
constexpr float octaveLegendY = 989.0f;
constexpr float footerSeamY = 1005.0f;

void caption (Graphics& g, const juce::String& text, Rect box, juce::Justification just = juce::Justification::centred,
              float kerning = legendKerning)
{
    engrave (g, text, box, font (1, legendHeight, kerning), legendSoft, just, true);
}

void chassisCaption (Graphics& g, const juce::String& text, Rect box, juce::Justification just = juce::Justification::centredLeft,
                     Colour colour = chassisLegend)
{
    engrave (g, text, box, font (1, legendHeight, legendKerning), colour, just, false);
}

void chassisTitleText (Graphics& g, const juce::String& text, Rect box, Colour colour = chassisTitle)
{
    engrave (g, text, box, font (2, legendHeight, 0.1f), colour, juce::Justification::centredLeft, false);
}

// The legends of the match read-out share the look of the LOSS caption the interface draws among
// them: the medium face, plain tracking, mist at 60 %.
void readoutCaption (Graphics& g, const juce::String& text, Rect box, juce::Justification just)
{
    g.setFont (font (1, legendHeight, 0.01f));
    g.setColour (palette::mist.withAlpha ((uint8_t) 153));
    g.drawText (text, box, just, false);
}

// A horizontal seam between two chassis panels: a dark groove with a light lip below.
void seam (Graphics& g, float y, float x0, float x1)
{
    g.setColour (Colour (0xff030405));
    g.fillRect (x0, y, x1 - x0, 1.5f);
    g.setColour (palette::chassisEdge);
    g.fillRect (x0, y + 1.5f, x1 - x0, 1.0f);
}

void sectionTitle (Graphics& g, const juce::String& text, float x, float width)
{
    engrave (g, text, { x, 516, width, 28 }, font (2, titleHeight, titleKerning), legendDark, juce::Justification::centredLeft, true);
}

void knobWithCaption (Graphics& g, const Knob& k, bool captionAbove)
{
    const auto c = k.bounds.getCentre();
    tickRing (g, c, k.big, dimTicks, false);
    knobBody (g, c, k.big);
    lightWell (g, k.value);
    if (captionAbove)
        caption (g, k.caption, { c.x - 60.0f, k.bounds.getY() - (k.big ? 27.0f : 25.0f), 120.0f, 18.0f });
}

// A bar's track ends short of its value box: the box's well starts this far right of the track.
constexpr float valueWellGap = 3.0f;

// A mark above and below the middle of a bipolar bar's track, where its fill starts.
void centreMark (Graphics& g, Rect track)
{
    for (const float y : { track.getY() - 4.5f, track.getBottom() + 1.5f })
    {
        g.setColour (Colour (0x90404a48));
        g.fillRect (track.getCentreX() - 0.5f, y, 1.0f, 3.0f);
        g.setColour (Colour (0x70ffffff));
        g.fillRect (track.getCentreX() + 0.5f, y, 0.75f, 3.0f);
    }
}

void barWithValue (Graphics& g, Rect track, Rect value, bool bipolar)
{
    barTrack (g, track);
    if (bipolar)
        centreMark (g, track);
    lightWell (g, value.withTrimmedLeft (valueWellGap));
}

void barWithCaption (Graphics& g, const Bar& b, float captionX)
{
    barWithValue (g, b.track, b.value, b.bipolar);
    caption (g, b.caption, { captionX, b.value.getY(), b.track.getX() - captionX - 4.0f, b.value.getHeight() },
             juce::Justification::centredLeft, tightKerning);
}

void faceplate (Graphics& g)
{
    const auto face = rounded (pageArea, 4.0f);
    softShadow (g, face, Colour (0xe0000000), 5.0f, { 0.0f, 3.0f });
    fillVertical (g, face, palette::plateTop, palette::plateBottom);
    // Bevel: a bright top edge and a darker lower edge.
    g.setColour (Colour (0x90ffffff));
    g.fillRect (pageArea.getX() + 4.0f, pageArea.getY() + 0.5f, pageArea.getWidth() - 8.0f, 1.0f);
    g.setColour (Colour (0x40000000));
    g.fillRect (pageArea.getX() + 4.0f, pageArea.getBottom() - 1.5f, pageArea.getWidth() - 8.0f, 1.0f);
    // The header band where the section titles sit.
    g.setColour (Colour (0x14000000));
    g.fillRect (pageArea.getX() + 1.0f, 512.0f, pageArea.getWidth() - 2.0f, 36.0f);
    g.setColour (Colour (0x30000000));
    g.fillRect (pageArea.getX() + 8.0f, 548.0f, pageArea.getWidth() - 16.0f, 0.75f);
    g.setColour (Colour (0x80ffffff));
    g.fillRect (pageArea.getX() + 8.0f, 548.75f, pageArea.getWidth() - 16.0f, 0.75f);
}

void divider (Graphics& g, float x, float y0 = 556.0f, float y1 = 876.0f)
{
    g.setColour (Colour (0x30000000));
    g.fillRect (x, y0, 0.75f, y1 - y0);
    g.setColour (Colour (0x80ffffff));
    g.fillRect (x + 0.75f, y0, 0.75f, y1 - y0);
}

void hLine (Graphics& g, float x0, float x1, float y)
{
    g.setColour (Colour (0x30000000));
    g.fillRect (x0, y, x1 - x0, 0.75f);
    g.setColour (Colour (0x80ffffff));
    g.fillRect (x0, y + 0.75f, x1 - x0, 0.75f);
}

// Printed flow lines: a line of ink with the plate's light catching its lower edge, and arrowheads.
const Colour flowInk { 0xa0404a48 };

void flowLine (Graphics& g, float x0, float x1, float y)
{
    g.setColour (Colour (0x90ffffff));
    g.fillRect (x0, y + 0.6f, x1 - x0, 1.2f);
    g.setColour (flowInk);
    g.fillRect (x0, y - 0.6f, x1 - x0, 1.2f);
}

// An arrowhead pointing right, its tip at x on a flow line at y.
void arrowHead (Graphics& g, float x, float y)
{
    juce::Path head;
    head.addTriangle (x, y, x - 10.0f, y - 5.0f, x - 10.0f, y + 5.0f);
    g.setColour (Colour (0x90ffffff));
    g.fillPath (head, juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (flowInk);
    g.fillPath (head);
}

void arrowLine (Graphics& g, float x0, float x1, float y)
{
    flowLine (g, x0, x1 - 6.0f, y);
    arrowHead (g, x1, y);
}

// A named stop on a flow line: the name in an engraved outline.
void flowStop (Graphics& g, const juce::String& name, Rect box)
{
    g.setColour (Colour (0x90ffffff));
    g.drawRoundedRectangle (box.translated (0.0f, 0.8f), 4.0f, 1.2f);
    g.setColour (flowInk);
    g.drawRoundedRectangle (box, 4.0f, 1.2f);
    caption (g, name, box, juce::Justification::centred);
}

// Under the macros: they reach the sound only as sources of the matrix beside them.
void macroRoute (Graphics& g)
{
    const auto last = macroKnobs().back().value;
    const float y = last.getBottom() + 40.0f;
    caption (g, "ASSIGN IN THE MATRIX", { 50.0f, y - 10.0f, 170.0f, 20.0f }, juce::Justification::centredLeft);
    arrowLine (g, 226.0f, 320.0f, y);
}

// Under the effects: the order the sound passes through them, from IN to OUT.
void signalPath (Graphics& g)
{
    const float y = fxValue (0).getBottom() + 31.0f;
    constexpr float stopWidth = 116.0f, stopHeight = 24.0f;
    const char* names[] = { "CHORUS", "DELAY", "REVERB" };
    caption (g, "IN", { 50.0f, y - 10.0f, 30.0f, 20.0f }, juce::Justification::centredLeft);
    caption (g, "OUT", { 1511.0f, y - 10.0f, 40.0f, 20.0f }, juce::Justification::centredRight);
    float x = 74.0f;
    for (int s = 0; s < 3; ++s)
    {
        const auto stop = Rect (stopWidth, stopHeight).withCentre ({ fxSection (s).getCentreX(), y });
        arrowLine (g, x, stop.getX() - 3.0f, y);
        flowStop (g, names[s], stop);
        x = stop.getRight() + 3.0f;
    }
    arrowLine (g, x, 1505.0f, y);
}

// A display's faint scale: a centre line, eight divisions and small ticks along the edges.
void displayGraticule (Graphics& g, Rect r)
{
    const auto inner = r.reduced (4.0f);
    g.setColour (Colour (0x1c79f8c2));
    g.fillRect (inner.getX(), inner.getCentreY() - 0.4f, inner.getWidth(), 0.8f);
    for (int i = 1; i < 8; ++i)
    {
        const float x = inner.getX() + inner.getWidth() * (float) i / 8.0f;
        g.setColour (Colour (0x0f79f8c2));
        g.fillRect (x - 0.4f, inner.getY(), 0.8f, inner.getHeight());
        g.setColour (Colour (0x3079f8c2));
        g.fillRect (x - 0.4f, inner.getBottom() - 4.0f, 0.8f, 4.0f);
        g.fillRect (x - 0.4f, inner.getY(), 0.8f, 4.0f);
    }
}

void synthPage (Graphics& g)
{
    sectionTitle (g, "OSC A", 50, 160);
    sectionTitle (g, "OSC B", 309, 160);
    sectionTitle (g, "SUB", 568, 120);
    sectionTitle (g, "FILTER", 801, 200);
    sectionTitle (g, "ENVELOPES", 1102, 170);
    sectionTitle (g, "LFO", 1348, 150);
    for (float x : { 285.5f, 544.5f, 777.5f, 1078.5f, 1324.5f })
        divider (g, x);

    for (int lamp : { 0, 1, 2, 3, 5 })
        led (g, lampCentre (lamp), 5.0f, palette::jade, false);
    for (int group = 0; group < 7; ++group)
        drawLockPad (g, lockKey (group), false);
    // The SUB header holds two locks side by side: mark which is which just under the band.
    const auto noiseLock = rect (sv::ui::layout::lockRects[2]), subLock = rect (sv::ui::layout::lockRects[1]);
    const float split = (noiseLock.getRight() + subLock.getX()) / 2.0f;
    const auto markFont = font (1, legendHeight, tightKerning);
    engrave (g, "NOISE", { split - 64.0f, 550.0f, 60.0f, 18.0f }, markFont, legendSoft, juce::Justification::centredRight, true);
    engrave (g, "SUB", { split + 4.0f, 550.0f, 40.0f, 18.0f }, markFont, legendSoft, juce::Justification::centredLeft, true);
    g.setColour (Colour (0x50404a48));
    g.fillRect (split - 0.375f, 553.0f, 0.75f, 12.0f);

    for (const auto& t : tableFields)
        darkWindow (g, t);
    for (const auto& k : synthKnobs())
        knobWithCaption (g, k, true);
    for (const auto& e : envelopeGraphs)
    {
        darkWindow (g, e);
        displayGraticule (g, e);
    }
    for (const auto& v : envelopeValues())
        lightWell (g, v);
    lightWell (g, semiField);

    caption (g, "VOICES", { 48, 843, 58, 28 }, juce::Justification::centredLeft, tightKerning);
    caption (g, "AMP", { 1098, 556, 120, 20 }, juce::Justification::centredLeft);
    caption (g, "FILTER", { 1098, 696, 120, 20 }, juce::Justification::centredLeft);

    // NOISE: a sub-section below the sub oscillator.
    hLine (g, 568, 754, 770);
    engrave (g, "NOISE", { 568, 776, 120, 24 }, font (2, legendHeight, titleKerning), legendDark, juce::Justification::centredLeft, true);
    hLine (g, 1102, 1305, 838);

    const auto bars = synthBars();
    for (size_t i = 0; i < bars.size(); ++i)
    {
        const auto& b = bars[i];
        const float captionX = i < 2 ? 566.0f : (i == 2 ? 1098.0f : 1346.0f);
        barWithCaption (g, b, captionX);
    }
    for (const auto& f : keyFamilies())
        if (f.synthPage)
            for (int i = 0; i < (int) f.keys.size(); ++i)
            {
                keyWell (g, f.keys[(size_t) i], true);
                drawKey (g, f, i, KeyState::rest);
            }
}

void modPage (Graphics& g)
{
    sectionTitle (g, "MACROS", 50, 200);
    sectionTitle (g, "MODULATION MATRIX", 354, 300);
    divider (g, 330.5f);
    for (const auto& k : macroKnobs())
    {
        knobWithCaption (g, k, false);
        caption (g, k.caption, { k.value.getX(), k.bounds.getY() - 27.0f, k.value.getWidth(), 18.0f });
    }
    macroRoute (g);
    for (int column = 0; column < 2; ++column)
    {
        const int s0 = column * 8;
        caption (g, "SOURCE", { modSource (s0).getX(), 555, 178, 20 }, juce::Justification::centredLeft);
        caption (g, "DESTINATION", { modDest (s0).getX(), 555, 210, 20 }, juce::Justification::centredLeft);
        caption (g, "AMOUNT", { modBar (s0).getX(), 555, 162, 20 }, juce::Justification::centredLeft);
    }
    // Between the columns, clear of the right column's two-digit slot numbers.
    constexpr float columnDivider = 952.5f;
    divider (g, columnDivider);
    // Every other row sits on a faint band so a row reads across from its number to its amount.
    for (int s = 1; s < 16; s += 2)
    {
        const auto src = modSource (s);
        const float pitch = src.getY() - modSource (s - 1).getY();
        // Each column's bands stay on their own side of the divider between the columns.
        const float left = s < 8 ? src.getX() - 34.0f : juce::jmax (src.getX() - 34.0f, columnDivider + 3.0f);
        const float right = s < 8 ? juce::jmin (modAmount (s).getRight() + 4.0f, columnDivider - 2.0f) : modAmount (s).getRight() + 4.0f;
        const Rect band { left, src.getCentreY() - pitch / 2.0f, right - left, pitch };
        g.setColour (Colour (0x0d000000));
        g.fillRoundedRectangle (band, 3.0f);
        g.setColour (Colour (0x30ffffff));
        g.fillRect (band.getX() + 3.0f, band.getBottom(), band.getWidth() - 6.0f, 0.75f);
    }
    for (int s = 0; s < 16; ++s)
    {
        const auto src = modSource (s);
        engrave (g, juce::String (s + 1), { src.getX() - 32.0f, src.getY(), 26.0f, src.getHeight() }, font (2, legendHeight, 0.0f),
                 legendSoft, juce::Justification::centredRight, true);
        lightWell (g, src);
        lightWell (g, modDest (s));
        barWithValue (g, modBar (s), modAmount (s), true); // amounts are bipolar
    }
}

void fxPage (Graphics& g)
{
    const char* titles[] = { "CHORUS", "DELAY", "REVERB" };
    for (int s = 0; s < 3; ++s)
    {
        sectionTitle (g, titles[s], fxSection (s).getX() + 4.0f, 200);
        darkWindow (g, fxSection (s), 4.0f);
        displayGraticule (g, fxSection (s));
    }
    divider (g, 541.5f, 556.0f, 826.0f);
    divider (g, 1056.5f, 556.0f, 826.0f);
    for (int k = 0; k < 9; ++k)
        knobWithCaption (g, { fxKnob (k), fxValue (k), true, fxCaptions[k] }, true);
    signalPath (g);
}

void traceGlass (Graphics& g)
{
    // Housing.
    const auto housing = rounded (traceHousing, 6.0f);
    softShadow (g, housing, Colour (0xc0000000), 4.0f, { 0.0f, 2.0f });
    fillVertical (g, housing, Colour (0xff1d2428), Colour (0xff0d1113));
    g.setColour (Colour (0x22ffffff));
    g.drawRoundedRectangle (traceHousing.reduced (0.5f), 6.0f, 1.0f);

    darkWindow (g, traceField.expanded (4.0f), 3.0f);
    darkWindow (g, traceProfile.expanded (4.0f), 3.0f);

    // Mel gridlines where the trace puts 100 Hz, 1 kHz and 10 kHz, with their legends.
    const struct
    {
        float hz;
        const char* text;
    } lines[] = { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    for (const auto& l : lines)
        for (const auto& f : { traceField, traceProfile })
        {
            const float y = hzToY (l.hz, traceField);
            g.setColour (Colour (0x2679f8c2));
            g.fillRect (f.getX(), y - 0.5f, f.getWidth(), 1.0f);
            if (f == traceField)
                chassisCaption (g, l.text, { traceHousing.getX() + 4.0f, y - 9.0f, traceField.getX() - traceHousing.getX() - 12.0f, 18.0f },
                                juce::Justification::centredRight, axisLegend);
        }
    // Minor frequency marks: short ticks on both inner edges of the field and the profile, and a
    // graticule cross wherever a gridline meets a half-second line.
    for (float hz : { 50.0f, 200.0f, 300.0f, 500.0f, 2000.0f, 3000.0f, 5000.0f, 20000.0f })
    {
        const float y = hzToY (hz, traceField);
        if (y <= traceField.getY() + 2.0f)
            continue;
        g.setColour (Colour (0x3379f8c2));
        for (const auto& f : { traceField, traceProfile })
        {
            g.fillRect (f.getX(), y - 0.4f, 5.0f, 0.8f);
            g.fillRect (f.getRight() - 5.0f, y - 0.4f, 5.0f, 0.8f);
        }
    }
    for (const auto& l : lines)
        for (int half = 1; half <= 4; ++half)
        {
            const float frame = (0.5f * (float) half * 44100.0f - 1024.0f) / 512.0f;
            const Point p { traceField.getX() + frame * traceField.getWidth() / 191.0f, hzToY (l.hz, traceField) };
            g.setColour (Colour (0x4079f8c2));
            g.fillRect (p.x - 3.0f, p.y - 0.5f, 6.0f, 1.0f);
            g.fillRect (p.x - 0.5f, p.y - 3.0f, 1.0f, 6.0f);
        }
    {
        // The glass darkens towards its corners.
        Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (rounded (traceField.expanded (4.0f), 3.0f));
        const auto c = traceField.getCentre();
        g.setGradientFill (juce::ColourGradient (Colour (0x00000000), c.x, c.y, Colour (0x38000000), traceField.getX() - 4.0f,
                                                 traceField.getY() - 4.0f, true));
        g.fillRect (traceField.expanded (4.0f));
    }
    // Time ticks every half second along the bottom edge: frame i has its centre at (1024 + 512 i) / 44100 s.
    for (int half = 1; half <= 4; ++half)
    {
        const float t = 0.5f * (float) half;
        const float frame = (t * 44100.0f - 1024.0f) / 512.0f;
        const float x = traceField.getX() + frame * traceField.getWidth() / 191.0f;
        g.setColour (Colour (0x1479f8c2));
        g.fillRect (x - 0.5f, traceField.getY(), 1.0f, traceField.getHeight());
        const juce::String label = juce::String (t, half % 2 ? 1 : 0) + " s";
        chassisCaption (g, label, { x - 30.0f, traceField.getBottom() + 6.0f, 60.0f, 18.0f }, juce::Justification::centred, axisLegend);
    }
    chassisTitleText (g, "THE TRACE", { traceField.getX(), 129.0f, 110.0f, 20.0f });
    // Legend: the sample is the rose field, the rebuild the jade contours. It keeps to the left of
    // the strip: the right of it is the lane of the cutoff label when the cutoff is at the top.
    const float x = traceLegend.getX(), cy = traceLegend.getCentreY();
    g.setColour (palette::rose);
    g.fillRoundedRectangle (x, cy - 5.0f, 12.0f, 10.0f, 2.0f);
    chassisCaption (g, "SAMPLE", { x + 18.0f, traceLegend.getY(), 62.0f, traceLegend.getHeight() }, juce::Justification::centredLeft,
                    Colour (0xffc9a2b2));
    g.setColour (Colour (0xff3bf3b6));
    g.fillRect (x + 92.0f, cy - 1.0f, 14.0f, 2.0f);
    chassisCaption (g, "REBUILD", { x + 112.0f, traceLegend.getY(), traceLegend.getRight() - x - 112.0f, traceLegend.getHeight() },
                    juce::Justification::centredLeft, Colour (0xff9fd8c3));
    chassisTitleText (g, "BANDS", { traceProfile.getX(), 129.0f, 140.0f, 20.0f });
}

void topStrip (Graphics& g)
{
    // Wordmark: engraved and inlaid with a jade hairline.
    engrave (g, "SYLVERN", { 40, 30, 220, 40 }, font (2, 38.0f, 0.16f), Colour (0xffe4ebe8), juce::Justification::centredLeft, false);
    g.setGradientFill (juce::ColourGradient (palette::jade.withAlpha (0.9f), 40.0f, 0.0f, palette::jade.withAlpha (0.0f), 250.0f, 0.0f, false));
    g.fillRect (41.0f, 73.0f, 200.0f, 1.5f);
    engrave (g, juce::String::fromUTF8 ("WAVETABLE \xc2\xb7 SOUND MATCHING"), { 40, 77, 224, 18 }, font (1, legendHeight, tightKerning),
             Colour (0xff7a8c8f), juce::Justification::centredLeft, false);

    darkWindow (g, presetName, 4.0f);
    chassisCaption (g, "PRESET", { presetName.getX(), 11.0f, 120.0f, 18.0f });
    chassisCaption (g, "FILE", { 1001, 5, 160, 18 });
    chassisCaption (g, "WINDOW SIZE  %", { 1337, 73, 220, 18 }, juce::Justification::centred);
}

void rightColumn (Graphics& g)
{
    const Rect column { 985, 125, 578, 361 };
    const auto housing = rounded (column, 6.0f);
    softShadow (g, housing, Colour (0xa0000000), 4.0f, { 0.0f, 2.0f });
    fillVertical (g, housing, Colour (0xff181e21), Colour (0xff0e1214));
    g.setColour (Colour (0x1effffff));
    g.drawRoundedRectangle (column.reduced (0.5f), 6.0f, 1.0f);

    chassisTitleText (g, "SOURCE", { 997, 137, 200, 20 }, Colour (0xffc9a2b2));
    darkWindow (g, sampleField);
    darkWindow (g, noteValue);
    darkWindow (g, specimen);
    chassisTitleText (g, "RESULT", { 997, 346, 200, 18 });
    darkWindow (g, matchReadout);
    barTrack (g, lossMeter, false);
    for (int i = 0; i < 3; ++i)
        darkWindow (g, bandBars[i], 2.5f);

    // The legends around the LOSS caption take its look, and its left edge (the caption's text box
    // starts 4 % of its width in).
    const float readoutLeft = lossText.getX() + lossText.getWidth() * 0.45f * 0.04f;
    readoutCaption (g, "SEARCH DEPTH", { 1259, 279, 292, 18 }, juce::Justification::centredRight);
    const char* bands[] = { "LOW", "MID", "HIGH" };
    for (int i = 0; i < 3; ++i)
        readoutCaption (g, bands[i], { bandBars[i].getX() - 44.0f, 449.0f, 40.0f, 32.0f }, juce::Justification::centredRight);
    readoutCaption (g, "BAND DIFFERENCE", { readoutLeft, 449, 200, 32 }, juce::Justification::centredLeft);
}

void keyboardRow (Graphics& g)
{
    // The key bed.
    darkWindow (g, keyBed, 4.0f);
    for (int note = 12; note < 84; ++note)
        if (! sv::ui::layout::keyImages[(size_t) (note - 12)].black)
            drawPianoKey (g, note, false);
    for (int note = 12; note < 84; ++note)
        if (sv::ui::layout::keyImages[(size_t) (note - 12)].black)
            drawPianoKey (g, note, false);
    // A felt strip over the keys' back ends.
    g.setGradientFill (juce::ColourGradient (Colour (0xff1a0f14), 0.0f, 897.0f, Colour (0xff2a141d), 0.0f, 902.0f, false));
    g.fillRect (keyboardArea.getX(), 897.0f, keyboardArea.getWidth(), 4.0f);
    for (int octave = 0; octave < 6; ++octave)
        chassisCaption (g, "C" + juce::String (octave), { 38.0f + (float) octave * 7.0f * 928.0f / 42.0f + 2.0f, octaveLegendY, 30.0f, 18.0f },
                        juce::Justification::centredLeft, axisLegend);

    darkWindow (g, voicesField);
    for (const auto& v : performanceValues)
        darkWindow (g, v);
    chassisCaption (g, "VOICES", { voicesField.getX(), 909, 84, 18 });
    chassisCaption (g, "OUTPUT", { 1089, 909, 100, 18 });
    chassisCaption (g, "PLAY", { 1197, 909, 172, 18 });
    chassisCaption (g, "GLIDE", { 1377, 909, 84, 18 });
    chassisCaption (g, "BEND", { 1469, 909, 74, 18 });
}

// Fine horizontal brushing across a chassis panel: short streaks, lighter and darker, from a fixed seed.
void brushed (Graphics& g, Rect panel, uint32_t seed)
{
    Random rng { seed };
    for (int i = 0; i < 420; ++i)
    {
        const float y = panel.getY() + rng.unit() * panel.getHeight();
        const float length = 40.0f + rng.unit() * 260.0f;
        const float x = panel.getX() - length * 0.5f + rng.unit() * panel.getWidth();
        const bool light = rng.next() & 1u;
        const auto alpha = (uint8_t) (3 + rng.next() % 6);
        g.setColour (light ? Colour::fromRGBA (255, 255, 255, alpha) : Colour::fromRGBA (0, 0, 0, (uint8_t) (alpha * 2)));
        const float x0 = juce::jmax (x, panel.getX()), x1 = juce::jmin (x + length, panel.getRight());
        g.fillRect (x0, y, x1 - x0, 0.5f);
    }
}

// The status display: the dark glass of the hint line in a machined bezel, with a faint line
// pattern so it reads as a display that is on, whatever it shows.
void hintDisplay (Graphics& g)
{
    const auto bezel = hintBar.expanded (5.0f);
    softShadow (g, rounded (bezel, 6.0f), Colour (0xb0000000), 2.5f, { 0.0f, 1.5f });
    fillVertical (g, rounded (bezel, 6.0f), Colour (0xff2a3236), Colour (0xff13181b));
    g.setColour (Colour (0x30ffffff));
    g.fillRect (bezel.getX() + 6.0f, bezel.getY() + 0.5f, bezel.getWidth() - 12.0f, 0.75f);
    g.setColour (Colour (0x60000000));
    g.drawRoundedRectangle (bezel.reduced (0.4f), 6.0f, 0.8f);

    darkWindow (g, hintBar, 4.0f);
    Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (rounded (hintBar.reduced (1.0f), 3.5f));
    for (float y = hintBar.getY() + 2.0f; y < hintBar.getBottom(); y += 3.0f)
    {
        g.setColour (Colour (0x0779f8c2));
        g.fillRect (hintBar.getX(), y, hintBar.getWidth(), 1.0f);
    }
    // The glass is lit from within at its ends, faintly.
    for (const bool left : { true, false })
    {
        const float edge = left ? hintBar.getX() : hintBar.getRight();
        g.setGradientFill (juce::ColourGradient (Colour (0x1479f8c2), edge, hintBar.getCentreY(), Colour (0x0079f8c2),
                                                 edge + (left ? 90.0f : -90.0f), hintBar.getCentreY(), false));
        g.fillRect (left ? hintBar.withWidth (90.0f) : hintBar.withTrimmedLeft (hintBar.getWidth() - 90.0f));
    }
}

// The version plaque: a thin etched plate set flush into the chassis with two countersunk screws; no
// drop shadow or raised face, so it does not read as a key. Its text is the interface's, in ink.
void versionPlaque (Graphics& g)
{
    const auto plaque = versionBadge.reduced (10.0f, 16.0f);
    const auto outline = rounded (plaque, 1.5f);
    g.setColour (Colour (0xff050708));
    g.fillPath (rounded (plaque.expanded (1.0f), 2.5f));
    fillVertical (g, outline, Colour (0xffbfc3bd), Colour (0xffadb1ab));
    {
        // Brushed along its length.
        Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);
        Random rng { 0x0b1a7e00u };
        for (int i = 0; i < 90; ++i)
        {
            const float y = plaque.getY() + rng.unit() * plaque.getHeight();
            g.setColour (rng.next() & 1u ? Colour (0x14ffffff) : Colour (0x0c000000));
            g.fillRect (plaque.getX(), y, plaque.getWidth(), 0.5f);
        }
    }
    g.setColour (Colour (0x50000000));
    g.drawRoundedRectangle (plaque.reduced (2.5f), 1.0f, 0.6f);
    g.setColour (Colour (0x40ffffff));
    g.drawRoundedRectangle (plaque.reduced (2.5f).translated (0.0f, 0.6f), 1.0f, 0.6f);
    for (float x : { plaque.getX() + 9.0f, plaque.getRight() - 9.0f })
    {
        const Point c { x, plaque.getCentreY() };
        g.setColour (Colour (0xff7f847f));
        g.fillEllipse (c.x - 3.0f, c.y - 3.0f, 6.0f, 6.0f);
        g.setColour (Colour (0xff3a3f3c));
        g.fillRect (c.x - 2.2f, c.y - 0.4f, 4.4f, 0.8f);
        g.setColour (Colour (0x60ffffff));
        g.drawEllipse (c.x - 3.0f, c.y - 2.6f, 6.0f, 6.0f, 0.5f);
    }
}

void footer (Graphics& g)
{
    brushed (g, { 12.0f, footerSeamY + 3.0f, surface.getWidth() - 24.0f, surface.getHeight() - footerSeamY - 15.0f }, 0x5eed0f00u);
    // A hairline engraved along the footer's lower edge, stopping short of the corner screws.
    g.setColour (Colour (0xff050708));
    g.fillRect (30.0f, surface.getHeight() - 16.0f, surface.getWidth() - 60.0f, 0.75f);
    g.setColour (Colour (0x12ffffff));
    g.fillRect (30.0f, surface.getHeight() - 15.25f, surface.getWidth() - 60.0f, 0.75f);
    // Maker mark: a ring cut by a wave, and the maker's name.
    const Point c { 62, 1046 };
    g.setColour (Colour (0xff9aa9ab));
    g.drawEllipse (c.x - 15.0f, c.y - 15.0f, 30.0f, 30.0f, 2.0f);
    juce::Path wave;
    wave.startNewSubPath (c.x - 11.0f, c.y);
    for (int i = 1; i <= 24; ++i)
    {
        const float u = (float) i / 24.0f;
        wave.lineTo (c.x - 11.0f + 22.0f * u, c.y - 6.0f * std::sin (2.0f * pi * u) * (1.0f - 0.4f * u));
    }
    g.setColour (palette::jade.withAlpha (0.85f));
    g.strokePath (wave, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    engrave (g, "ORVANTA", { 86, 1027, 150, 22 }, font (2, titleHeight, titleKerning), Colour (0xffd0d8d6), juce::Justification::centredLeft, false);
    engrave (g, "AUDIO INSTRUMENTS", { 86, 1048, 152, 18 }, font (1, legendHeight, 0.04f), Colour (0xff7a8c8f),
             juce::Justification::centredLeft, false);

    hintDisplay (g);
    versionPlaque (g);
}
} // namespace

void drawChassis (Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (palette::chassisTop, 0.0f, 0.0f, palette::chassisBottom, 0.0f, surface.getHeight(), false));
    g.fillRect (surface);
    // Panel seams between the strips.
    seam (g, 108.0f, 12.0f, surface.getWidth() - 12.0f);
    seam (g, footerSeamY, 12.0f, surface.getWidth() - 12.0f);
    g.setColour (palette::chassisEdge);
    g.drawRect (surface.reduced (1.0f), 1.0f);
    for (const Point p : { Point (14, 14), Point (1583, 14), Point (14, 1089), Point (1583, 1089), Point (14, 552), Point (1583, 552) })
        screw (g, p);
}

void drawPageArea (Graphics& g, int page)
{
    faceplate (g);
    if (page == 0)
        synthPage (g);
    else if (page == 1)
        modPage (g);
    else
        fxPage (g);
}

void drawPlate (Graphics& g)
{
    drawChassis (g);
    topStrip (g);
    traceGlass (g);
    rightColumn (g);
    drawPageArea (g, 0);
    keyboardRow (g);
    footer (g);
    for (const auto& f : keyFamilies())
        if (! f.synthPage)
            for (int i = 0; i < (int) f.keys.size(); ++i)
            {
                keyWell (g, f.keys[(size_t) i], false);
                drawKey (g, f, i, KeyState::rest);
            }
}
} // namespace skingen
