/*
 * Draws the skin's artwork as images in design units. render makes a transparent image at artScale
 * times the requested area and passes the callback a Graphics whose transform maps design
 * coordinates onto it. Every helper below then draws in design units. Fonts are loaded from a
 * folder, handed to setFonts, and read back by font from a file-local copy, so setFonts must run
 * before font is used. Most shading comes from softShadow, which blurs a single-channel mask of a
 * path and draws it back as a tint; innerShadow, the recesses, keycaps, LEDs, knobs and screws
 * layer it with vertical gradients. addGrain adds noise from the small Random, which is repeatable
 * for a given seed.
 */
#include "Art.h"

#include <cmath>

namespace skingen
{
namespace
{
// font reads typefaces only from this copy, so it holds whatever the last setFonts call passed in.
Fonts loadedFonts;
constexpr float artScale = 2.0f; // every image is stored at twice the design resolution
constexpr float pi = juce::MathConstants<float>::pi;
} // namespace

// Fills faces 0, 1 and 2 with Regular, Medium and Bold, in that order. It returns false at the
// first file that cannot be read or turned into a typeface, and faces loaded before that stay set.
bool Fonts::load (const juce::File& folder)
{
    const char* files[] = { "SpaceGrotesk-Regular.ttf", "SpaceGrotesk-Medium.ttf", "SpaceGrotesk-Bold.ttf" };
    for (int i = 0; i < 3; ++i)
    {
        juce::MemoryBlock data;
        if (! folder.getChildFile (files[i]).loadFileAsData (data))
            return false;
        faces[i] = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (faces[i] == nullptr)
            return false;
    }
    return true;
}

void setFonts (const Fonts& f) { loadedFonts = f; }

// face is clamped to 0..2, so an out-of-range index uses the nearest face: 5 gives Bold and -1
// gives Regular. A kerning of exactly zero returns the plain font; any other value is applied as
// extra kerning.
juce::Font font (int face, float height, float kerning)
{
    juce::Font f (juce::FontOptions().withTypeface (loadedFonts.faces[juce::jlimit (0, 2, face)]).withHeight (height));
    return ! juce::exactlyEqual (kerning, 0.0f) ? f.withExtraKerningFactor (kerning) : f;
}

// The image is cleared to transparent and sized by rounding the area times artScale: a 40.3 x 20
// area gives 81 x 40 pixels. Translating before scaling puts the area's top-left corner at pixel
// (0, 0), and each design unit covers two pixels.
juce::Image render (Rect area, const std::function<void (Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (area.getWidth() * artScale),
                       juce::roundToInt (area.getHeight() * artScale), true, juce::SoftwareImageType());
    Graphics g (image);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (artScale));
    draw (g);
    return image;
}

// A xorshift step with shifts 13, 17 and 5. A state of zero maps to zero again, so only a non-zero
// seed gives a changing sequence.
uint32_t Random::next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Keeps the top 24 bits and divides by 2^24, so the result lies in [0, 1) and every value is exact
// in a float. The largest is 16777215/16777216.
float Random::unit() { return (float) (next() >> 8) / 16777216.0f; }

// Builds a 64 x 64 tile of noise. Each value is the sum of two uniforms minus one, so it lies in
// (-1, 1) and clusters near 0. It is then scaled by strength * 255: a strength of 0.02 keeps
// offsets within about ±5 levels. The tile repeats every 64 pixels, and origin shifts where the
// lookup starts in it.
void addGrain (juce::Image& image, float strength, uint32_t seed, juce::Point<int> origin)
{
    constexpr int tile = 64;
    float noise[tile * tile];
    Random rng { seed };
    for (auto& n : noise)
        n = (rng.unit() + rng.unit() - 1.0f) * strength * 255.0f;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            const int a = p->getAlpha();
            // Pixels with alpha below 8 are left untouched, so fully or nearly transparent areas
            // get no grain.
            if (a < 8)
                continue;
            // The pixels are premultiplied, so the offset is scaled by alpha and each channel is
            // clamped to [0, a]. Example: a = 128 and a noise value of 4 give d ≈ 2.
            const float d = noise[((y + origin.y) % tile) * tile + ((x + origin.x) % tile)] * (float) a / 255.0f;
            auto shift = [&] (uint8_t c) { return (uint8_t) juce::jlimit (0, a, juce::roundToInt ((float) c + d)); };
            p->setARGB ((uint8_t) a, shift (p->getRed()), shift (p->getGreen()), shift (p->getBlue()));
        }
}

void softShadow (Graphics& g, const juce::Path& path, Colour colour, float radius, Point offset)
{
    // The padding of 2 * radius + 2 leaves room for the blur to fade out: a radius of 4 pads by 10
    // on each side.
    const auto pad = std::ceil (radius * 2.0f + 2.0f);
    const auto b = path.getBounds().translated (offset.x, offset.y).expanded (pad);
    // The origin is snapped down to a half unit, which at artScale 2 is a whole pixel. The mask's
    // pixels then line up with the target's: an x of 12.3 snaps to 12.0.
    const auto origin = Point (std::floor (b.getX() * 2.0f) / 2.0f, std::floor (b.getY() * 2.0f) / 2.0f);
    const int w = (int) std::ceil ((b.getRight() - origin.x) * artScale);
    const int h = (int) std::ceil ((b.getBottom() - origin.y) * artScale);
    // Masks of two pixels or less on a side are skipped and draw nothing.
    if (w <= 2 || h <= 2)
        return;
    juce::Image mask (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
    {
        Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        // Draws the path in mask pixels: moved by the offset, shifted so the origin sits at (0,
        // 0), then doubled.
        mg.fillPath (path, juce::AffineTransform::translation (offset.x - origin.x, offset.y - origin.y).scaled (artScale));
    }
    juce::Image blurred;
    // The blur radius is in pixels, so it is radius times artScale, and at least 1. If no blurred
    // image comes back, the sharp mask is drawn instead.
    juce::ImageEffects::applySingleChannelBoxBlurEffect (juce::jmax (1, juce::roundToInt (radius * artScale)), mask, blurred);
    g.setColour (colour);
    // Passing true makes the single-channel image act as alpha for the current colour. The
    // transform undoes the doubling and moves the image back to the origin.
    g.drawImageTransformed (blurred.isValid() ? blurred : mask,
                            juce::AffineTransform::scale (1.0f / artScale).translated (origin.x, origin.y), true);
}

// Clips to the path, then casts a soft shadow from everything outside it. The outside is a padded
// rectangle with the path cut out by even-odd winding. The offset pushes the shadow inward from
// the opposite edge, so a downward offset darkens the face's top inside edge. The padding of 3 *
// radius + 4 is wider than the blur reaches, so the rectangle's own outer edge never shades the
// clipped area. ScopedSaveState restores the clip on return.
void innerShadow (Graphics& g, const juce::Path& path, Colour colour, float radius, Point offset)
{
    Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (path);
    juce::Path outside;
    outside.addRectangle (path.getBounds().expanded (radius * 3.0f + 4.0f));
    outside.addPath (path);
    outside.setUsingNonZeroWinding (false);
    softShadow (g, outside, colour, radius, offset);
}

juce::Path rounded (Rect r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

void fillVertical (Graphics& g, const juce::Path& path, Colour top, Colour bottom)
{
    const auto b = path.getBounds();
    // Both gradient points share x = 0, so the colour changes only from the path's top to its
    // bottom.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, b.getY(), bottom, 0.0f, b.getBottom(), false));
    g.fillPath (path);
}

// The text is drawn last, over one or two offset copies. On a light plate these are a pale copy
// 0.75 below and a faint dark copy 0.5 above. Otherwise there is one dark copy 1 above.
void engrave (Graphics& g, const juce::String& text, Rect area, const juce::Font& f, Colour colour,
              juce::Justification just, bool onLightPlate)
{
    g.setFont (f);
    if (onLightPlate)
    {
        g.setColour (Colour (0x70ffffff));
        g.drawText (text, area.translated (0.0f, 0.75f), just, false);
        g.setColour (Colour (0x30000000));
        g.drawText (text, area.translated (0.0f, -0.5f), just, false);
    }
    else
    {
        g.setColour (Colour (0xb0000000));
        g.drawText (text, area.translated (0.0f, -1.0f), just, false);
    }
    g.setColour (colour);
    g.drawText (text, area, just, false);
}

namespace
{
// A window sunk into the surface: a lip lit from above around it, a face, and the shadow its upper
// edge casts on the face. Returns the face's outline.
struct Recess
{
    // How far the lip and edge reach beyond the face, in design units; their corners grow by the
    // same amount so the outlines stay concentric.
    float rim;
    // Packed ARGB values passed straight to Colour. darkWindow and lightWell fill these fields by
    // position, so their order matters.
    uint32_t lip, edge, faceTop, faceBottom, shadow;
    float shadowRadius, shadowDrop;
};

// Draws the lip 0.75 lower first, then the edge over all of it but a lower sliver, then the face
// and finally its inner shadow. Each layer must come after the one it covers.
juce::Path recess (Graphics& g, Rect r, float corner, const Recess& look)
{
    g.setColour (Colour (look.lip));
    g.fillPath (rounded (r.expanded (look.rim).translated (0.0f, 0.75f), corner + look.rim));
    g.setColour (Colour (look.edge));
    g.fillPath (rounded (r.expanded (look.rim), corner + look.rim));
    const auto face = rounded (r, corner);
    fillVertical (g, face, Colour (look.faceTop), Colour (look.faceBottom));
    innerShadow (g, face, Colour (look.shadow), look.shadowRadius, { 0.0f, look.shadowDrop });
    return face;
}
} // namespace

void darkWindow (Graphics& g, Rect r, float corner)
{
    const auto face = recess (g, r, corner, { 1.5f, 0x50ffffff, 0xff1a2124, 0xff03070a, 0xff0a1318, 0xe0000000, 3.0f, 1.5f });
    // A faint reflection across the glass.
    Graphics::ScopedSaveState save (g);
    // The reflection is clipped to the face and fills its top half, fading to transparent at
    // mid-height.
    g.reduceClipRegion (face);
    g.setGradientFill (juce::ColourGradient (Colour (0x0affffff), 0.0f, r.getY(), Colour (0x00ffffff), 0.0f,
                                             r.getY() + r.getHeight() * 0.5f, false));
    g.fillRect (r.withHeight (r.getHeight() * 0.5f));
}

void lightWell (Graphics& g, Rect r, float corner)
{
    recess (g, r, corner, { 1.0f, 0x80ffffff, 0x38000000, 0xffb6b8b3, 0xffc3c5c0, 0x58000000, 1.5f, 1.0f });
}

// Layers a highlight 0.75 below the track, then the face and its inner shadow. The light-plate
// branch adds a dark rim first and returns early, so it uses its own colours.
void barTrack (Graphics& g, Rect r, bool onLightPlate)
{
    g.setColour (Colour (onLightPlate ? 0x90ffffff : 0x18ffffff));
    g.fillPath (rounded (r.expanded (1.0f).translated (0.0f, 0.75f), 3.0f));
    const auto face = rounded (r, 2.0f);
    if (onLightPlate)
    {
        // On the faceplate a slot of dark slate cut into the metal, not a black slab on it.
        g.setColour (Colour (0x50000000));
        g.fillPath (rounded (r.expanded (1.0f), 3.0f));
        fillVertical (g, face, Colour (0xff2a3332), Colour (0xff424c4a));
        innerShadow (g, face, Colour (0xc0000000), 1.2f, { 0.0f, 1.0f });
        return;
    }
    fillVertical (g, face, Colour (0xff02060a), Colour (0xff0c161b));
    innerShadow (g, face, Colour (0xff000000), 1.2f, { 0.0f, 1.0f });
}

void keyWell (Graphics& g, Rect r, bool onLightPlate)
{
    // The well reaches 2 units outside the key area; its highlight copy sits 1 unit lower.
    const auto well = rounded (r.expanded (2.0f), 5.0f);
    g.setColour (Colour (onLightPlate ? 0x90ffffff : 0x24ffffff));
    g.fillPath (rounded (r.expanded (2.0f).translated (0.0f, 1.0f), 5.0f));
    g.setColour (Colour (onLightPlate ? 0xff6b706c : 0xff07090a));
    g.fillPath (well);
    innerShadow (g, well, Colour (0xff000000), 2.0f, { 0.0f, 1.0f });
}

void keycap (Graphics& g, Rect r, const KeyLook& look)
{
    const float corner = 3.0f;
    // Pressing moves the whole cap 1 unit down. It also trims 1.5 instead of 2.5 from the bottom
    // of the face, so less skirt shows.
    const float sink = look.pressed ? 1.0f : 0.0f;
    const auto cap = r.reduced (0.5f).translated (0.0f, sink);

    if (look.lit)
        softShadow (g, rounded (cap.expanded (1.0f), corner + 1.0f), look.halo.withAlpha (0.75f), 4.0f);
    // Shadow cast on the well: shorter when pressed.
    softShadow (g, rounded (cap, corner), Colour (0xd0000000), look.pressed ? 1.0f : 2.0f,
                { 0.0f, look.pressed ? 0.5f : 1.5f });

    // Skirt: the darker side of the cap, seen below its face.
    const auto skirt = rounded (cap, corner);
    const Colour faceTop = look.lit ? look.face.brighter (0.12f) : palette::keyTop;
    const Colour faceBottom = look.lit ? look.face.darker (0.12f) : palette::keyBottom;
    // The skirt fills the whole cap, but the face drawn over it leaves only the strip below the
    // face visible.
    fillVertical (g, skirt, faceBottom.darker (0.35f), faceBottom.darker (0.6f));

    const auto top = cap.withTrimmedBottom (look.pressed ? 1.5f : 2.5f);
    const auto facePath = rounded (top, corner - 0.5f);
    fillVertical (g, facePath, faceTop, faceBottom);
    if (look.lit)
    {
        // Light from inside the cap: brightest in the middle.
        Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (facePath);
        // A radial gradient centred on the face. Its radius runs to a point 0.6 of the height
        // above the top, so it reaches 1.1 times the face height.
        juce::ColourGradient glow (Colour (0x70ffffff), top.getCentreX(), top.getCentreY(), Colour (0x00ffffff),
                                   top.getCentreX(), top.getY() - top.getHeight() * 0.6f, true);
        g.setGradientFill (glow);
        g.fillRect (top);
    }
    {
        // A slightly domed face: a soft sheen over its upper third.
        Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (facePath);
        g.setGradientFill (juce::ColourGradient (Colour (look.pressed ? 0x18ffffff : 0x40ffffff), 0.0f, top.getY(),
                                                 Colour (0x00ffffff), 0.0f, top.getY() + top.getHeight() * 0.45f, false));
        g.fillRect (top);
    }
    if (look.pressed)
        innerShadow (g, facePath, Colour (0x50000000), 1.5f, { 0.0f, 1.0f });
    // Edges that survive scaling down to 75 %: a dark rim round the whole cap, a crisp line where
    // the face meets the skirt, and a lit bevel on the face's upper and left edges.
    g.setColour (Colour (0x70000000));
    g.strokePath (skirt, juce::PathStrokeType (0.8f));
    g.setColour (look.lit ? look.halo.darker (0.7f).withAlpha (0.55f) : Colour (0x4c000000));
    g.strokePath (facePath, juce::PathStrokeType (0.8f));
    {
        Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (facePath);
        g.setGradientFill (juce::ColourGradient (Colour (look.pressed ? 0x30ffffff : 0x60ffffff), top.getX(), 0.0f,
                                                 Colour (0x00ffffff), top.getX() + 2.5f, 0.0f, false));
        // Bevel bands 2.5 wide on the left (light) and right (dark), each starting below the
        // rounded corner so they do not spill past it.
        g.fillRect (top.withWidth (2.5f).withTrimmedTop (corner));
        g.setGradientFill (juce::ColourGradient (Colour (0x00000000), top.getRight() - 2.5f, 0.0f,
                                                 Colour (look.pressed ? 0x18000000 : 0x24000000), top.getRight(), 0.0f, false));
        g.fillRect (top.withTrimmedLeft (top.getWidth() - 2.5f).withTrimmedTop (corner));
    }
    // Top highlight.
    g.setColour (Colour (look.pressed ? 0x50ffffff : 0xc8ffffff));
    // A hairline 0.9 tall, 0.6 below the top, inset by the corner radius on each side.
    g.fillRect (top.getX() + corner, top.getY() + 0.6f, top.getWidth() - 2.0f * corner, 0.9f);

    // The LED sits 14 units in from the face's left edge, centred vertically; when the key is
    // unlit it is grey.
    if (look.indentLed)
        led (g, { top.getX() + 14.0f, top.getCentreY() }, 3.2f, look.lit ? look.halo : Colour (0xff6f7a76), look.lit);
}

// A dark bezel 1.2 wider than the lens, with a pale copy 0.6 lower as its lit edge. A lit LED also
// gets a glow with blur radius 1.6 times its own, plus a radial fill brightest just above centre.
void led (Graphics& g, Point centre, float radius, Colour colour, bool lit)
{
    const auto disc = [&] (float rad) {
        juce::Path p;
        p.addEllipse (centre.x - rad, centre.y - rad, rad * 2.0f, rad * 2.0f);
        return p;
    };
    // Bezel ring.
    g.setColour (Colour (0x60ffffff));
    g.fillPath (disc (radius + 1.2f), juce::AffineTransform::translation (0.0f, 0.6f));
    g.setColour (Colour (0xff101416));
    g.fillPath (disc (radius + 1.2f));
    if (lit)
    {
        softShadow (g, disc (radius + 1.0f), colour.withAlpha (0.9f), radius * 1.6f);
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.6f), centre.x, centre.y - radius * 0.3f, colour,
                                                 centre.x, centre.y + radius, true));
    }
    else
        // Off, not dead: a tinted lens in its own colour, dark but clearly there, the light from
        // above caught in its lower half as in coloured glass.
        g.setGradientFill (juce::ColourGradient (colour.darker (1.6f).withMultipliedSaturation (0.7f), centre.x,
                                                 centre.y + radius * 0.45f, colour.darker (3.2f).withMultipliedSaturation (0.6f),
                                                 centre.x, centre.y - radius, true));
    g.fillPath (disc (radius));
    if (! lit)
    {
        // Unlit lenses get a thin rim in their own colour, inset 0.6, so the outline still reads.
        g.setColour (colour.withAlpha (0.35f));
        g.drawEllipse (centre.x - radius + 0.6f, centre.y - radius + 0.6f, radius * 2.0f - 1.2f, radius * 2.0f - 1.2f, 0.6f);
    }
    // Specular dot, top left.
    g.setColour (Colour (lit ? 0xc0ffffff : 0x50ffffff));
    g.fillEllipse (centre.x - radius * 0.55f, centre.y - radius * 0.6f, radius * 0.6f, radius * 0.45f);
}

namespace
{
// Radii in design units: outer skirt, cap, and the inner and outer ends of the ticks. Major ticks
// reach 0.8 past tickOuter, so 37.3 for the big knob.
struct KnobSize
{
    float skirt, cap, tickInner, tickOuter;
};
// The lit ring's glow must stay inside its layer (radius 39.5 big, 32.5 small).
KnobSize knobSize (bool big) { return big ? KnobSize { 29.5f, 23.5f, 31.5f, 36.5f } : KnobSize { 23.0f, 17.0f, 25.0f, 29.5f }; }

juce::Path disc (Point c, float r)
{
    juce::Path p;
    p.addEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);
    return p;
}
} // namespace

void knobBody (Graphics& g, Point centre, bool big)
{
    const auto s = knobSize (big);
    softShadow (g, disc (centre, s.skirt), Colour (0xa0000000), 4.0f, { 0.0f, 3.0f });
    // Knurled skirt: a dark metal ring with fine ridges.
    fillVertical (g, disc (centre, s.skirt), Colour (0xff3a4246), Colour (0xff121618));
    const int ridges = big ? 48 : 40;
    for (int i = 0; i < ridges; ++i)
    {
        const float a = 2.0f * pi * (float) i / (float) ridges;
        // getPointOnCircumference measures angles from twelve o'clock, so cos(a) is 1 at the top.
        // Ridge alpha therefore runs from 0.17 at the top to 0.05 at the bottom.
        const float shade = 0.5f + 0.5f * std::cos (a); // lit from above
        g.setColour (Colour (0xffffffff).withAlpha (0.05f + 0.12f * shade));
        juce::Path ridge;
        ridge.startNewSubPath (centre.getPointOnCircumference (s.cap + 1.5f, a));
        ridge.lineTo (centre.getPointOnCircumference (s.skirt - 0.6f, a));
        g.strokePath (ridge, juce::PathStrokeType (0.7f));
    }
    g.setColour (Colour (0x40ffffff));
    g.drawEllipse (centre.x - s.skirt + 0.4f, centre.y - s.skirt + 0.4f, s.skirt * 2.0f - 0.8f, s.skirt * 2.0f - 0.8f, 0.8f);
    // Socket the cap turns in.
    g.setColour (Colour (0xff050607));
    g.fillPath (disc (centre, s.cap + 0.8f));
}

void tickRing (Graphics& g, Point centre, bool big, Colour colour, bool glow)
{
    const auto s = knobSize (big);
    juce::Path ticks;
    for (int k = 0; k <= 20; ++k)
    {
        // 21 ticks in 13.5° steps from -135° to +135°. k = 0, 5, 10, 15 and 20 are majors, at
        // -135°, -67.5°, 0°, 67.5° and 135°. Each tick is built pointing up from the origin, then
        // rotated and moved to the centre.
        const float a = juce::degreesToRadians (-135.0f + 13.5f * (float) k);
        const bool major = k % 5 == 0;
        juce::Path t;
        const float w = glow ? (major ? 2.6f : 2.2f) : (major ? 1.8f : 1.4f);
        t.addRoundedRectangle (-w / 2.0f, -(major ? s.tickOuter + 0.8f : s.tickOuter), w,
                               (major ? s.tickOuter + 0.8f : s.tickOuter) - s.tickInner, w / 2.0f);
        ticks.addPath (t, juce::AffineTransform::rotation (a).translated (centre));
    }
    if (! glow)
    {
        g.setColour (colour);
        g.fillPath (ticks);
        return;
    }
    // Lit: a halo strong enough to read on the light faceplate, a saturated body and a pale core.
    softShadow (g, ticks, palette::jadeHalo.withAlpha (0.9f), 2.0f);
    softShadow (g, ticks, palette::jadeHalo.withAlpha (0.6f), 1.0f);
    g.setColour (colour.interpolatedWith (palette::jadeHalo, 0.45f));
    g.fillPath (ticks);
    juce::Path cores;
    for (int k = 0; k <= 20; ++k)
    {
        const float a = juce::degreesToRadians (-135.0f + 13.5f * (float) k);
        juce::Path t;
        t.addRoundedRectangle (-0.4f, -(s.tickOuter - 0.6f), 0.8f, s.tickOuter - s.tickInner - 1.2f, 0.4f);
        cores.addPath (t, juce::AffineTransform::rotation (a).translated (centre));
    }
    g.setColour (Colour (0xffd8fff0));
    g.fillPath (cores);
}

void knobCap (Graphics& g, Point centre, bool big)
{
    const auto s = knobSize (big);
    const auto cap = disc (centre, s.cap);
    // Radially symmetric, shadow included: the interface turns this image, so any directional cue
    // would turn with it. The socket on the plate carries the light direction instead.
    softShadow (g, cap, Colour (0xb0000000), 1.5f);
    // Radially symmetric: a brushed face lit from the centre, so rotation never shows.
    g.setGradientFill (juce::ColourGradient (Colour (0xff4c5559), centre.x, centre.y, Colour (0xff1c2124),
                                             centre.x + s.cap, centre.y, true));
    g.fillPath (cap);
    // Five rings at 1/6 to 5/6 of the cap radius, alternating faint light and dark, each cap/12
    // wide.
    for (int i = 1; i <= 5; ++i)
    {
        const float r = s.cap * (float) i / 6.0f;
        g.setColour (Colour ((i % 2) ? 0x0cffffff : 0x0c000000));
        g.drawEllipse (centre.x - r, centre.y - r, r * 2.0f, r * 2.0f, s.cap / 12.0f);
    }
    g.setColour (Colour (0x30ffffff));
    g.drawEllipse (centre.x - s.cap + 0.5f, centre.y - s.cap + 0.5f, s.cap * 2.0f - 1.0f, s.cap * 2.0f - 1.0f, 1.0f);
    // The indicator: an engraved line from near the centre to the rim, at twelve o'clock.
    const float len0 = s.cap * 0.35f, len1 = s.cap - 2.5f;
    g.setColour (Colour (0xff000000).withAlpha (0.6f));
    g.fillRoundedRectangle (centre.x - 1.6f, centre.y - len1 - 0.5f, 3.2f, len1 - len0 + 1.0f, 1.6f);
    g.setColour (Colour (0xffeef3f1));
    g.fillRoundedRectangle (centre.x - 1.1f, centre.y - len1, 2.2f, len1 - len0, 1.1f);
}

void glyph (Graphics& g, Glyph which, Rect r, Colour colour)
{
    const auto c = r.getCentre();
    juce::Path p;
    // Sizes scale with the shorter side of r. The arrows and eject are filled and return; every
    // other glyph is stroked below.
    const float s = juce::jmin (r.getWidth(), r.getHeight());
    const juce::PathStrokeType stroke (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    switch (which)
    {
        case Glyph::left:
        case Glyph::right:
        {
            const float d = which == Glyph::left ? -1.0f : 1.0f;
            const float h = s * 0.2f;
            p.addTriangle (c.x + d * h * 0.9f, c.y, c.x - d * h * 0.7f, c.y - h, c.x - d * h * 0.7f, c.y + h);
            g.setColour (colour);
            g.fillPath (p);
            return;
        }
        case Glyph::eject:
        {
            const float h = s * 0.22f;
            p.addTriangle (c.x, c.y - h * 1.1f, c.x - h * 1.2f, c.y + h * 0.2f, c.x + h * 1.2f, c.y + h * 0.2f);
            p.addRectangle (c.x - h * 1.2f, c.y + h * 0.55f, h * 2.4f, h * 0.45f);
            g.setColour (colour);
            g.fillPath (p);
            return;
        }
        default: break;
    }
    // Wave icons: one period across a box of about 20 x 10.
    const float w = juce::jmin (r.getWidth() * 0.62f, 22.0f), h = juce::jmin (r.getHeight() * 0.36f, 10.0f);
    const float x0 = c.x - w / 2.0f, y0 = c.y;
    switch (which)
    {
        case Glyph::sine:
            p.startNewSubPath (x0, y0);
            for (int i = 1; i <= 40; ++i)
                p.lineTo (x0 + w * (float) i / 40.0f, y0 - h / 2.0f * std::sin (2.0f * pi * (float) i / 40.0f));
            break;
        case Glyph::triangle:
            p.startNewSubPath (x0, y0);
            p.lineTo (x0 + w * 0.25f, y0 - h / 2.0f);
            p.lineTo (x0 + w * 0.75f, y0 + h / 2.0f);
            p.lineTo (x0 + w, y0);
            break;
        case Glyph::sawDown:
            p.startNewSubPath (x0, y0 + h / 2.0f);
            p.lineTo (x0, y0 - h / 2.0f);
            p.lineTo (x0 + w / 2.0f, y0 + h / 2.0f);
            p.lineTo (x0 + w / 2.0f, y0 - h / 2.0f);
            p.lineTo (x0 + w, y0 + h / 2.0f);
            break;
        case Glyph::square:
            p.startNewSubPath (x0, y0 + h / 2.0f);
            p.lineTo (x0, y0 - h / 2.0f);
            p.lineTo (x0 + w / 2.0f, y0 - h / 2.0f);
            p.lineTo (x0 + w / 2.0f, y0 + h / 2.0f);
            p.lineTo (x0 + w, y0 + h / 2.0f);
            p.lineTo (x0 + w, y0 - h / 2.0f);
            break;
        case Glyph::sampleHold:
        {
            // Five levels, each held for a fifth of the width, with vertical jumps between them.
            const float steps[] = { 0.1f, -0.45f, 0.35f, -0.1f, 0.5f };
            p.startNewSubPath (x0, y0 + h * steps[0]);
            for (int i = 0; i < 5; ++i)
            {
                p.lineTo (x0 + w * (float) i / 5.0f, y0 + h * steps[i]);
                p.lineTo (x0 + w * (float) (i + 1) / 5.0f, y0 + h * steps[i]);
            }
            break;
        }
        // A glyph not handled here leaves p empty, so nothing is stroked.
        default: break;
    }
    g.setColour (colour);
    g.strokePath (p, stroke);
}

void screw (Graphics& g, Point centre)
{
    const float r = 5.0f;
    softShadow (g, disc (centre, r), Colour (0x90000000), 1.5f, { 0.0f, 1.0f });
    g.setGradientFill (juce::ColourGradient (Colour (0xff59636a), centre.x, centre.y - r, Colour (0xff1b2023), centre.x,
                                             centre.y + r, false));
    g.fillPath (disc (centre, r));
    juce::Path slot;
    slot.addRectangle (-r * 0.75f, -0.7f, r * 1.5f, 1.4f);
    slot.addRectangle (-0.7f, -r * 0.75f, 1.4f, r * 1.5f);
    g.setColour (Colour (0xff0a0c0d));
    // The cross slot is turned 0.35 radians about the screw's centre.
    g.fillPath (slot, juce::AffineTransform::rotation (0.35f).translated (centre));
    g.setColour (Colour (0x30ffffff));
    g.drawEllipse (centre.x - r + 0.4f, centre.y - r + 0.4f, r * 2.0f - 0.8f, r * 2.0f - 0.8f, 0.7f);
}
} // namespace skingen
