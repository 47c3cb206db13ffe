#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

// Drawing materials of the art program. Everything is drawn in design pixels; a canvas maps its
// design rectangle onto an image of twice its size, so art and interface share one coordinate space.
// The light comes from above everywhere: highlights on top edges, shadows below.
namespace skingen
{
using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;
using juce::Colour;
using juce::Graphics;

namespace palette
{
const Colour chassisTop { 0xff161c1f };
const Colour chassisBottom { 0xff0a0d0e };
const Colour chassisEdge { 0x14ffffff };
const Colour plateTop { 0xffc9ccc6 };
const Colour plateBottom { 0xffb7bab4 };
const Colour darkWell { 0xff050b11 };
const Colour lightWell { 0xffbdbeba };
const Colour keyTop { 0xffe3e7e4 };
const Colour keyBottom { 0xffc7ccc9 };
const Colour mint { 0xffa9f7d6 };
const Colour jadeHalo { 0xff1fd69b };
const Colour jade { 0xff79f8c2 };
const Colour muteLit { 0xffff8a7a };
const Colour red { 0xffff5c4a };
const Colour rose { 0xffe8467f };
const Colour amber { 0xffffb347 };
const Colour mist { 0xff7f8e93 };
const Colour ink { 0xff26312f };
} // namespace palette

// The three weights of the interface's typeface, loaded from the font folder.
struct Fonts
{
    juce::Typeface::Ptr faces[3];
    bool load (const juce::File& folder);
};
juce::Font font (int face, float height, float kerning = 0.0f);
void setFonts (const Fonts& f);

// Renders area at twice its size: draw receives a context whose units are design pixels.
juce::Image render (Rect area, const std::function<void (Graphics&)>& draw);

// Fixed-seed generator (xorshift32), so every run draws the same bytes.
struct Random
{
    uint32_t state;
    uint32_t next();
    float unit(); // 0..1
};

// Grain of about +-strength luminance, in tiles of 64 image pixels, where the image is opaque enough.
// origin is the image's top-left corner in image pixels of the whole surface, so the grain of an
// overlay lines up with the plate's.
void addGrain (juce::Image& image, float strength, uint32_t seed, juce::Point<int> origin = {});

// A soft shadow or glow of path, blurred at the image's own resolution.
void softShadow (Graphics& g, const juce::Path& path, Colour colour, float radius, Point offset = {});
// A shadow cast inwards from the edges of path (a recessed surface).
void innerShadow (Graphics& g, const juce::Path& path, Colour colour, float radius, Point offset);

juce::Path rounded (Rect r, float corner);
void fillVertical (Graphics& g, const juce::Path& path, Colour top, Colour bottom);

// Engraved legend: a light copy one pixel below on the light plate, a dark one above on the chassis.
void engrave (Graphics& g, const juce::String& text, Rect area, const juce::Font& f, Colour colour,
              juce::Justification just, bool onLightPlate);

// Recessed windows: dark displays (where the code draws jade) and light wells (ink texts).
void darkWindow (Graphics& g, Rect r, float corner = 3.0f);
void lightWell (Graphics& g, Rect r, float corner = 2.5f);
// A slim dark track for a value bar.
void barTrack (Graphics& g, Rect r, bool onLightPlate = true);

// Keycaps. lit uses the mint face (or faceLit when given), pressed sinks the cap by one pixel.
struct KeyLook
{
    bool pressed = false;
    bool lit = false;
    Colour face = palette::mint;
    Colour halo = palette::jadeHalo;
    bool indentLed = false; // a small indicator left of the label
};
void keycap (Graphics& g, Rect r, const KeyLook& look);
// The well a key sits in, drawn once on the plate.
void keyWell (Graphics& g, Rect r, bool onLightPlate);

// An indicator LED, lit or dark, with its halo when lit.
void led (Graphics& g, Point centre, float radius, Colour colour, bool lit);

// Knob parts: the body that stays still, the dim ring of 21 ticks, the lit ring, the rotating cap.
void knobBody (Graphics& g, Point centre, bool big);
void tickRing (Graphics& g, Point centre, bool big, Colour colour, bool glow);
void knobCap (Graphics& g, Point centre, bool big);

// Glyphs on unlabelled keys.
enum class Glyph { left, right, eject, sine, triangle, sawDown, square, sampleHold };
void glyph (Graphics& g, Glyph glyph, Rect r, Colour colour);

void screw (Graphics& g, Point centre);
} // namespace skingen
