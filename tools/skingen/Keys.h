#pragma once

#include "Art.h"

#include <optional>
#include <vector>

// The panel's keys by family, as the layer names group them: "page" holds pageDown0, pageLatched0,
// pageOnDown0 and so on.
namespace skingen
{
struct KeyFamily
{
    const char* name;
    std::vector<Rect> keys;
    bool indent = false;      // the label starts 26 px in: an indicator sits left of it
    bool red = false;         // lit in light red instead of mint
    bool synthPage = false;   // on the SYNTH page only, else on every page
    std::vector<Glyph> glyphs {}; // one per key for unlabelled keys
};

const std::vector<KeyFamily>& keyFamilies();

enum class KeyState { rest, down, latched, onDown };

// Which key and state a layer shows, parsed from its name; empty for layers that are not keys.
struct KeyLayer
{
    const KeyFamily* family;
    int index;
    KeyState state;
};
std::optional<KeyLayer> parseKeyLayer (const juce::String& layerName);

// Draws one key of a family in a state, its glyph included (labels are the interface's).
void drawKey (Graphics& g, const KeyFamily& family, int index, KeyState state);

// Lock pads, lamps and the piano.
void drawLockPad (Graphics& g, Rect key, bool closed);
Point lampCentre (int lamp);
void drawPianoKey (Graphics& g, int note, bool pressed);
} // namespace skingen
