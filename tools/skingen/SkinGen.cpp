// The art program: draws the skin's plate, layers and pressed piano keys and the kit's images from the
// interface's own layout tables, writes them as PNG files, and writes composited previews of the three
// pages and a contact sheet of every image for people to look at.
//
// skingen <output folder> <font folder>
//
// Deterministic: no clocks, no threads, fixed seeds, so every run writes the same bytes.

#include "Art.h"
#include "Keys.h"
#include "Kit.h"
#include "PanelGeometry.h"
#include "Plate.h"
#include "Previews.h"

#include <iostream>

namespace
{
using namespace skingen;
namespace layout = sv::ui::layout;

// How much grain goes on the plate and the page overlays; the fixed seed gives the same grain on
// every run.
constexpr float plateGrain = 0.012f;
constexpr uint32_t grainSeed = 0x5f3759dfu;

// Draws one layout layer. emit accepts the image only at exactly twice its rectangle's size.
// Layers with no drawing return an empty image, which emit reports as a failure.
juce::Image drawLayerImage (int layer)
{
    const auto rect = layout::layerRects[(size_t) layer];
    const juce::String name = juce::String (layout::layerNames[(size_t) layer]).upToLastOccurrenceOf ("_png", false, false);
    const auto grained = [&] (juce::Image image) {
        // The grain is offset by the layer's top-left corner at twice design size, so its pattern
        // depends on where the layer sits on the surface.
        addGrain (image, plateGrain, grainSeed, { juce::roundToInt (rect.getX() * 2.0f), juce::roundToInt (rect.getY() * 2.0f) });
        return image;
    };

    switch (layer)
    {
        case layout::plate: return grained (render (rect, [] (Graphics& g) { drawPlate (g); }));
        case layout::rowMod:
        case layout::rowFx:
            // A page overlay is a full chassis plus that page's faceplate: rowMod draws page 1 and
            // rowFx draws page 2.
            return grained (render (rect, [layer] (Graphics& g) {
                drawChassis (g);
                drawPageArea (g, layer == layout::rowMod ? 1 : 2);
            }));
        case layout::pointerSmall:
        case layout::pointerBig:
            return render (rect, [&] (Graphics& g) { knobCap (g, rect.getCentre(), layer == layout::pointerBig); });
        case layout::ticksSmall:
        case layout::ticksBig:
            return render (rect, [&] (Graphics& g) { tickRing (g, rect.getCentre(), layer == layout::ticksBig, palette::jade, true); });
        default: break;
    }
    // Layers outside the switch are chosen by name prefix; the trailing number of a lock or lamp
    // name picks which lock or lamp.
    if (name.startsWith ("lockClosed"))
        return render (rect, [&] (Graphics& g) { drawLockPad (g, panel::lockKey (name.getTrailingIntValue()), true); });
    if (name.startsWith ("lamp"))
    {
        const bool jade = name.startsWith ("lampJade");
        return render (rect, [&] (Graphics& g) {
            led (g, lampCentre (name.getTrailingIntValue()), 5.0f, jade ? palette::jade : palette::amber, true);
        });
    }
    // Any remaining name that parses as a key layer draws that key with its family, index and
    // state.
    if (const auto key = parseKeyLayer (name))
        return render (rect, [&] (Graphics& g) { drawKey (g, *key->family, key->index, key->state); });
    return {};
}

juce::Image drawPressedPianoKey (int note)
{
    const auto& k = layout::keyImages[(size_t) (note - layout::firstKeyImageNote)];
    return render (k.rect, [&] (Graphics& g) {
        if (! k.black)
        {
            // Transparent where black keys lie over this one, so they stay visible above it.
            juce::Path visible;
            visible.addRectangle (k.rect);
            for (const auto& other : layout::keyImages)
                if (other.black && other.rect.intersects (k.rect))
                    visible.addRectangle (other.rect.withTrimmedBottom (1.0f));
            // With even-odd filling, the black keys' rectangles inside the white key's rectangle
            // are cut out of the clip. Trimming 1 px off their bottom lets the white key still
            // paint under their bottom row.
            visible.setUsingNonZeroWinding (false);
            g.reduceClipRegion (visible);
        }
        drawPianoKey (g, note, true);
    });
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The old file is removed first, because a FileOutputStream on an existing file writes after
    // its current end.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // False when the file cannot be opened or the PNG encoding fails.
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    // Exits with 2 for wrong arguments, and with 1 for fonts that fail to load or for any image
    // that fails. Both folders are resolved against the working directory.
    if (argc != 3)
    {
        std::cerr << "usage: skingen <output folder> <font folder>\n";
        return 2;
    }
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    Fonts fonts;
    if (! fonts.load (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])))
    {
        std::cerr << "skingen: cannot load the typefaces from " << argv[2] << "\n";
        return 1;
    }
    setFonts (fonts);
    out.getChildFile ("preview").createDirectory();

    Sheet sheet;
    bool ok = true;
    // An image is written only when it is valid and exactly twice the size of its design
    // rectangle. A failure is reported and makes the exit code 1, but the image still goes onto
    // the Sheet so the contact sheet shows it.
    const auto emit = [&] (const juce::String& name, const juce::Image& image, juce::Rectangle<float> rect) {
        const bool sized = image.isValid() && image.getWidth() == juce::roundToInt (rect.getWidth() * 2.0f)
                           && image.getHeight() == juce::roundToInt (rect.getHeight() * 2.0f);
        if (! sized || ! writePng (image, out.getChildFile (name + ".png")))
        {
            std::cerr << "skingen: could not draw " << name << "\n";
            ok = false;
        }
        sheet.add (name, image);
    };

    for (int layer = 0; layer < layout::layerCount; ++layer)
        emit (juce::String (layout::layerNames[(size_t) layer]).upToLastOccurrenceOf ("_png", false, false),
              drawLayerImage (layer), layout::layerRects[(size_t) layer]);
    for (int note = layout::firstKeyImageNote; note < layout::firstKeyImageNote + layout::keyImageCount; ++note)
    {
        const auto& k = layout::keyImages[(size_t) (note - layout::firstKeyImageNote)];
        emit (juce::String (k.name).upToLastOccurrenceOf ("_png", false, false), drawPressedPianoKey (note), k.rect);
    }
    emit ("context", drawKitPanel(), { 0, 0, 400, 320 });
    emit ("context_button_up", drawKitButton (false), { 0, 0, 240, 56 });
    emit ("context_button_down", drawKitButton (true), { 0, 0, 240, 56 });

    // The previews are composed after every emit, since composePage reads the plate and layers
    // from the Sheet.
    const auto previews = out.getChildFile ("preview");
    const char* pages[] = { "page_synth", "page_mod", "page_fx" };
    for (int page = 0; page < 3; ++page)
        ok = writePng (composePage (page, sheet), previews.getChildFile (juce::String (pages[page]) + ".png")) && ok;
    ok = writePng (sheet.render(), previews.getChildFile ("contact_sheet.png")) && ok;
    return ok ? 0 : 1;
}
