/*
 * Composes preview pictures of the instrument's pages from images already in a Sheet, and renders
 * the Sheet itself as a labelled contact sheet. composePage stacks its steps in a fixed order, so
 * each paints over the ones before: the rest plate, an optional page overlay, lit and pressed key
 * states, the page's controls, held piano keys, key labels and read-out texts. Layers are found by
 * name in the Sheet and placed with rectangles from the interface's layout tables. A name missing
 * from either draws nothing, so the Sheet must be filled before composePage is called.
 */
#include "Previews.h"

#include "Keys.h"
#include "PanelGeometry.h"
#include "ui/skin/Skin.h"

namespace skingen
{
namespace
{
namespace layout = sv::ui::layout;
using namespace panel;

// One text drawn on a key. The family and index pick the key; a size or tracking of 0 makes
// drawKeyLabels use its own defaults.
struct Label
{
    const char* family;
    int index;
    const char* text;
    float size;
    float tracking;
};

// Each entry's index goes straight into its family's key rectangles, so it must be below that
// family's key count.
const Label labels[] = {
    { "page", 0, "SYNTH", 18.33f, 0.049f }, { "page", 1, "MOD", 18.33f, 0.049f }, { "page", 2, "FX", 18.33f, 0.049f },
    { "mute", 0, "MUTE", 18.33f, 0.049f },  { "save", 0, "SAVE", 17.65f, 0.029f }, { "load", 0, "LOAD", 17.65f, 0.029f },
    { "menu", 0, "MENU", 17.65f, 0.029f },  { "size", 0, "75", 14.94f, 0.02f },    { "size", 1, "100", 14.94f, 0.02f },
    { "size", 2, "125", 14.94f, 0.02f },    { "size", 3, "150", 14.94f, 0.02f },   { "aud", 0, "ORIGINAL", 0, 0 },
    { "aud", 1, "REBUILD", 0, 0 },          { "aud", 2, "STOP", 0, 0 },            { "go", 0, "SYLVERN", 23.09f, 0.039f },
    { "q", 0, "FAST", 0, 0 },               { "q", 1, "NORM", 0, 0 },              { "q", 2, "DEEP", 0, 0 },
    { "play", 0, "POLY", 0, 0 },            { "play", 1, "MONO", 0, 0 },           { "play", 2, "LEG", 0, 0 },
    { "voice", 0, "1", 0, 0 },              { "voice", 1, "3", 0, 0 },             { "voice", 2, "5", 0, 0 },
    { "voice", 3, "7", 0, 0 },              { "sync", 0, "SYNC", 0, 0 },           { "subOct", 0, "-1 OCT", 0, 0 },
    { "subOct", 1, "-2 OCT", 0, 0 },        { "subSh", 0, "SIN", 0, 0 },           { "subSh", 1, "TRI", 0, 0 },
    { "subSh", 2, "SQR", 0, 0 },            { "filter", 0, "LP 24", 0, 0 },        { "filter", 1, "LP 12", 0, 0 },
    { "filter", 2, "BP 12", 0, 0 },         { "filter", 3, "HP 12", 0, 0 },        { "lfoSel", 0, "LFO 1", 0, 0 },
    { "lfoSel", 1, "LFO 2", 0, 0 },
};

// Keys shown lit in the previews, and the one shown pressed.
bool litInPreview (const juce::String& family, int index, int page)
{
    // A fixed preview state: the page key of the shown page, one choice in several selector
    // families, and every key of "go" and "sync".
    return (family == "page" && index == page) || (family == "size" && index == 1) || (family == "q" && index == 1)
           || (family == "play" && index == 0) || family == "go" || (family == "voice" && index == 1)
           || (family == "filter" && index == 0) || (family == "subOct" && index == 0) || (family == "subSh" && index == 1)
           || (family == "lfoSel" && index == 0) || (family == "lfoSh" && index == 2) || family == "sync";
}
// The one key drawn pressed in every preview. It wins over being lit in drawKeyStates, and
// drawKeyLabels moves its label down a pixel.
const juce::String pressedFamily = "aud";
constexpr int pressedIndex = 1;

juce::Image findLayer (const Sheet& sheet, const juce::String& name) { return sheet.get (name); }

// Linear search of the layout's layer names, which carry a "_png" suffix that Sheet names lack.
// Returns -1 when the name is not a layer.
int layerIndex (const juce::String& name)
{
    for (int i = 0; i < layout::layerCount; ++i)
        if (name + "_png" == layout::layerNames[(size_t) i])
            return i;
    return -1;
}

// Stretches the whole image to fill r without keeping its aspect ratio, so an image drawn at twice
// design size lands at design size. An invalid image draws nothing.
void drawAt (Graphics& g, const juce::Image& image, Rect r)
{
    if (image.isValid())
        g.drawImageTransformed (image, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                           .getTransformToFit (image.getBounds().toFloat(), r));
}

// Names that are not layers are skipped. A layer missing from the Sheet comes back as an invalid
// image, which drawAt ignores.
void drawLayer (Graphics& g, const Sheet& sheet, const juce::String& name)
{
    const int i = layerIndex (name);
    if (i >= 0)
        drawAt (g, findLayer (sheet, name), layout::layerRects[(size_t) i]);
}

void shadowedText (Graphics& g, const juce::String& text, Rect area, Colour colour, float size, float kerning)
{
    // A copy in 75 % black is drawn one pixel higher first, which leaves a dark edge along the top
    // of the text.
    g.setFont (font (1, size, kerning));
    g.setColour (Colour (0xbf000000));
    g.drawText (text, area.translated (0.0f, -1.0f), juce::Justification::centred, false);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}

// Colours with perceived brightness above 0.4 first get a faint halo: four copies at alpha 56,
// each moved one pixel in one direction. The colour is then lightened by shrinking each channel's
// distance from 255 to 10/13, so a channel of 100 becomes 255 - 155 * 10 / 13 = 136.
void valueText (Graphics& g, const juce::String& text, Rect area, Colour colour)
{
    g.setFont (font (1, 18.33f, 0.01f));
    if (colour.getPerceivedBrightness() > 0.4f)
    {
        g.setColour (colour.withAlpha ((uint8_t) 56));
        for (const auto d : { Point (-1, 0), Point (1, 0), Point (0, -1), Point (0, 1) })
            g.drawText (text, area.translated (d.x, d.y), juce::Justification::centred, false);
        colour = Colour ((uint8_t) (255 - (255 - colour.getRed()) * 10 / 13), (uint8_t) (255 - (255 - colour.getGreen()) * 10 / 13),
                         (uint8_t) (255 - (255 - colour.getBlue()) * 10 / 13), colour.getAlpha());
    }
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}

// Draws a knob at value v in 0..1. A pie clip that grows in 20 steps reveals part of the tick
// ring, then the pointer is rotated about the knob's centre.
void knob (Graphics& g, const Sheet& sheet, Rect bounds, bool big, float v)
{
    const auto centre = bounds.getCentre();
    const int ticks = big ? layout::ticksBig : layout::ticksSmall;
    const int pointer = big ? layout::pointerBig : layout::pointerSmall;
    // Keeps the layer's size from the layout but moves it so its centre is on the knob's centre.
    const auto place = [&] (int layer) {
        const auto r = layout::layerRects[(size_t) layer];
        return r.withCentre (centre);
    };
    // v is cut into 0..20 ticks: v = 0.47 gives round(9.4) = 9. Values outside 0..1 are clamped.
    const int n = juce::jlimit (0, 20, juce::roundToInt (v * 20.0f));
    {
        // The pie clip is scoped so that it does not also clip the pointer drawn after it.
        Graphics::ScopedSaveState save (g);
        const auto r = layout::layerRects[(size_t) ticks];
        juce::Path pie;
        // A radius as long as the ring layer's larger side reaches past its corners, so only the
        // pie's angle limits what shows.
        const float radius = juce::jmax (r.getWidth(), r.getHeight());
        // The pie starts at -2.474 rad and its end moves 0.2356 rad per tick: n = 0 ends at
        // -2.238, n = 10 at about 0.118, and n = 20 at 2.474, mirroring the start.
        pie.addPieSegment (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f, -2.4740043f,
                           (float) n * 0.23561944f - 2.2383847f, 0.0f);
        g.reduceClipRegion (pie);
        // Dropping the last four characters removes "_png" from the layout name, which gives the
        // Sheet name.
        drawAt (g, sheet.get (juce::String (layout::layerNames[(size_t) ticks]).dropLastCharacters (4)), place (ticks));
    }
    Graphics::ScopedSaveState save (g);
    // v = 0 turns the pointer by -2.356 rad, v = 0.5 leaves it unturned, and v = 1 turns it by
    // +2.356 rad.
    g.addTransform (juce::AffineTransform::rotation (v * 4.712389f - 2.3561945f, centre.x, centre.y));
    drawAt (g, sheet.get (juce::String (layout::layerNames[(size_t) pointer]).dropLastCharacters (4)), place (pointer));
}
} // namespace

// Appends with no check for duplicates; get returns the first image added under a name.
void Sheet::add (const juce::String& name, const juce::Image& image) { images.emplace_back (name, image); }

// Searches in insertion order and returns an empty juce::Image when the name was never added.
juce::Image Sheet::get (const juce::String& name) const
{
    for (const auto& [n, image] : images)
        if (n == name)
            return image;
    return {};
}

// Lays the images out in rows of 12 cells of 180 px, each cell followed by a 16 px caption strip.
// For example, 25 images give 3 rows and a 2160 x 588 image.
juce::Image Sheet::render() const
{
    constexpr int cell = 180, label = 16, columns = 12;
    const int rows = ((int) images.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cell, rows * (cell + label), true, juce::SoftwareImageType());
    Graphics g (sheet);
    g.fillAll (Colour (0xff2b2f31));
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto& [name, image] = images[i];
        const juce::Rectangle<int> box ((int) (i % columns) * cell, (int) (i / columns) * (cell + label), cell, cell);
        for (int y = 0; y < cell; y += 10)
            for (int x = 0; x < cell; x += 10)
            {
                // The parity of (x + y) / 10 switches between the two greys on each 10 px square,
                // making a checkerboard that shows the transparent parts of each image.
                g.setColour (((x + y) / 10) % 2 ? Colour (0xff8a8f91) : Colour (0xff6d7274));
                g.fillRect (box.getX() + x, box.getY() + y, 10, 10);
            }
        // Fitted inside a 4 px margin and centred. An invalid image leaves the checkerboard bare
        // but still gets a caption.
        if (image.isValid())
            g.drawImageWithin (image, box.getX() + 4, box.getY() + 4, cell - 8, cell - 8, juce::RectanglePlacement::centred);
        g.setColour (juce::Colours::white);
        g.setFont (font (0, 12.0f));
        // The caption is the name and the pixel size; an invalid image reads 0x0.
        g.drawText (name + "  " + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()),
                    juce::Rectangle<int> (box.getX() + 2, box.getBottom(), cell - 4, label), juce::Justification::centredLeft, true);
    }
    return sheet;
}

namespace
{
// The lit and pressed key layers of a page, picked the way the interface picks them.
void drawKeyStates (Graphics& g, const Sheet& sheet, int page)
{
    // Each key gets at most one extra layer: the pressed layer, else the latched layer when lit.
    // Other keys get nothing and keep the plate's rest state.
    for (const auto& f : keyFamilies())
    {
        // Families that exist only on the SYNTH page are skipped on MOD and FX.
        if (f.synthPage && page != 0)
            continue;
        for (int i = 0; i < (int) f.keys.size(); ++i)
        {
            const bool lit = litInPreview (f.name, i, page);
            const bool pressed = pressedFamily == f.name && i == pressedIndex;
            // Families with a single key use the bare name, except "aud", whose layer names always
            // carry the index.
            const juce::String suffix = f.keys.size() > 1 || juce::String (f.name) == "aud" ? juce::String (i) : juce::String();
            const juce::String fam (f.name);
            // A pressed key uses a layer named like the key itself when the layout has one, and
            // its "Down" layer otherwise.
            if (pressed)
                drawLayer (g, sheet, layerIndex (fam + suffix) >= 0 ? fam + suffix : fam + "Down" + suffix);
            else if (lit)
                drawLayer (g, sheet, fam + "Latched" + suffix);
        }
    }
}

// Locks, lamps, turned knobs and sample values on the SYNTH page.
void drawSynthControls (Graphics& g, const Sheet& sheet)
{
    // The lock and lamp layers shown switched on.
    for (const char* name : { "lockClosed0", "lockClosed4", "lampJade0", "lampAmber1", "lampJade2", "lampJade3", "lampJade5" })
        drawLayer (g, sheet, name);
    // Icons for all 7 lock groups; groups 0 and 4 are closed, matching the two closed lock layers
    // above.
    for (int group = 0; group < 7; ++group)
        sv::ui::skin::drawLockIcon (g, lockKey (group), group == 0 || group == 4);
    // Each knob gets the next v, stepped by 0.37 and wrapped into 0..1. This gives 0.1, 0.47,
    // 0.84, 0.21, 0.58 and readouts of 10 %, 47 %, 84 %, 21 %, 58 %.
    float v = 0.1f;
    for (const auto& k : synthKnobs())
    {
        knob (g, sheet, k.bounds, k.big, v);
        valueText (g, juce::String (juce::roundToInt (v * 100.0f)) + " %", k.value, palette::ink);
        v = std::fmod (v + 0.37f, 1.0f);
    }
    valueText (g, "BASIC SHAPES", tableFields[0], palette::jade);
    valueText (g, "VOCAL FORMANTS", tableFields[1], palette::jade);
    valueText (g, "+7 ST", semiField, palette::ink);
}

void drawModControls (Graphics& g, const Sheet& sheet)
{
    // The first four macro knobs are drawn at small size with values 0.2, 0.4, 0.6 and 0.8.
    for (int i = 0; i < 4; ++i)
        knob (g, sheet, macroKnobs()[(size_t) i].bounds, false, 0.2f * (float) (i + 1));
    valueText (g, "LFO 1", modSource (0), palette::ink);
    valueText (g, "FILTER CUTOFF", modDest (0), palette::ink);
    valueText (g, "35 %", modAmount (0), palette::ink);
}

void drawFxControls (Graphics& g, const Sheet& sheet)
{
    // Nine large knobs at 0.1 to 0.9, each with its readout from "10 %" to "90 %".
    for (int k = 0; k < 9; ++k)
    {
        knob (g, sheet, fxKnob (k), true, 0.1f * (float) (k + 1));
        valueText (g, juce::String ((k + 1) * 10) + " %", fxValue (k), palette::ink);
    }
}

void drawHeldPianoKeys (Graphics& g, const Sheet& sheet)
{
    // Four held notes. The Sheet name is "pianoDown" plus the note, and the layout entry is found
    // at note - 12.
    for (int note : { 48, 52, 55, 61 })
        drawAt (g, sheet.get (juce::String ("pianoDown") + juce::String (note)), layout::keyImages[(size_t) (note - 12)].rect);
}

// The labels the interface draws on keys, in its colours for lit and unlit keys.
void drawKeyLabels (Graphics& g, int page)
{
    // For each label, every family of the same name that is shown on this page gets the text on
    // the key at the label's index.
    for (const auto& l : labels)
        for (const auto& f : keyFamilies())
            if (juce::String (f.name) == l.family && (! f.synthPage || page == 0))
            {
                auto r = f.keys[(size_t) l.index];
                // Indented keys lose 26 px on the left, so the label is centred in what remains.
                if (f.indent)
                    r = r.withTrimmedLeft (26.0f);
                if (f.name == pressedFamily && l.index == pressedIndex)
                    r = r.translated (0.0f, 1.0f);
                const bool lit = litInPreview (f.name, l.index, page);
                // Lit and unlit keys get different ink; a size or tracking of 0 in the table falls
                // back to 18.33 and 0.039.
                shadowedText (g, l.text, r, Colour (lit ? 0xff165c46 : 0xff293b36), l.size > 0 ? l.size : 18.33f,
                              l.tracking > 0 ? l.tracking : 0.039f);
            }
}

// Sample texts of the read-outs on every page, the footer's hint and the version.
void drawReadoutTexts (Graphics& g)
{
    valueText (g, "Glass Choir", presetName, palette::jade);
    valueText (g, "flute_a5.wav", sampleField, Colour (0xffc03166));
    valueText (g, "A5   880.0 Hz", noteValue, Colour (0xffc03166));
    valueText (g, "PARAMETRIC SYNTHESIS", matchReadout, palette::jade);
    valueText (g, "3 / 8", voicesField, palette::jade);
    valueText (g, "-6.0 dB", performanceValues[0], palette::jade);
    g.setFont (font (0, 17.65f, 0.01f));
    // The hint uses jade at 90 % of its brightness and is inset 14 px on each side of the bar.
    g.setColour (palette::jade.withBrightness (palette::jade.getBrightness() * 0.9f));
    g.drawText ("SYLVERN - analyse the sample and set every knob so the synth sounds like it.", hintBar.reduced (14.0f, 0.0f),
                juce::Justification::centred, false);
    shadowedText (g, "VER. 1.3.5", versionBadge, palette::ink, 16.3f, 0.039f);
}
} // namespace

juce::Image composePage (int page, const Sheet& sheet)
{
    // An opaque RGB canvas cleared to black; the plate is stretched onto the surface rectangle.
    juce::Image image (juce::Image::RGB, 1597, 1103, true, juce::SoftwareImageType());
    Graphics g (image);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    drawAt (g, sheet.get ("plate"), surface);
    // MOD and FX lay their page overlay over the plate, which shows the SYNTH page. Any page other
    // than 0 or 1 is drawn as FX.
    if (page > 0)
        drawLayer (g, sheet, page == 1 ? "rowMod" : "rowFx");
    drawKeyStates (g, sheet, page);
    if (page == 0)
        drawSynthControls (g, sheet);
    else if (page == 1)
        drawModControls (g, sheet);
    else
        drawFxControls (g, sheet);
    drawHeldPianoKeys (g, sheet);
    // Labels come after the key layers so they sit on top of lit and pressed keys.
    drawKeyLabels (g, page);
    drawReadoutTexts (g);
    return image;
}
} // namespace skingen
