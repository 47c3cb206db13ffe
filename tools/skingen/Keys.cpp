/*
 * Paints the key art of the skin: keycaps in each state, the match key's progress gauge, lock
 * pads, lamp positions and piano keys. keyFamilies builds a table of named key families once,
 * taking their rectangles from sv::ui::layout through rect. parseKeyLayer turns a layer name into
 * a family, key index and state, and drawKey then paints that one key. Glyph keys take their
 * symbol from the family's glyph list by key index.
 */
#include "Keys.h"

#include "PanelGeometry.h"

namespace skingen
{
namespace
{
// Glyph colours: a dark ink on unlit caps and a deep jade on lit ones.
constexpr uint32_t labelUnlit = 0xff293b36;
constexpr uint32_t labelLit = 0xff165c46;

} // namespace

const std::vector<KeyFamily>& keyFamilies()
{
    using namespace sv::ui::layout;
    // row makes a family's key list from single layout rectangles, and rows makes one from a list
    // of them.
    const auto row = [] (auto... r) { return std::vector<Rect> { rect (r)... }; };
    const auto rows = [] (const auto& list) {
        std::vector<Rect> out;
        for (const auto& r : list)
            out.push_back (rect (r));
        return out;
    };
    // Built on the first call and kept for the program's life, because each KeyLayer holds a
    // pointer into this table. A family's glyph list is indexed by key number, and keys past its
    // end get no glyph.
    static const std::vector<KeyFamily> families {
        { "page", rows (pageKeys), true },
        { "mute", row (muteKey), true, true },
        { "save", row (saveKey) },
        { "load", row (loadKey) },
        { "menu", row (menuKey) },
        { "presetPrev", row (presetPrevKey), false, false, false, { Glyph::left } },
        { "presetNext", row (presetNextKey), false, false, false, { Glyph::right } },
        { "size", rows (sizeKeys) },
        { "eject", row (ejectKey), false, false, false, { Glyph::eject } },
        { "notePrev", row (notePrevKey), false, false, false, { Glyph::left } },
        { "noteNext", row (noteNextKey), false, false, false, { Glyph::right } },
        { "go", row (matchKey), true },
        { "aud", rows (auditionKeys) },
        { "q", rows (depthKeys) },
        { "play", rows (playKeys) },
        { "voice", rows (uniVoiceKeys), false, false, true },
        { "coarsePrev", row (coarsePrevKey), false, false, true, { Glyph::left } },
        { "coarseNext", row (coarseNextKey), false, false, true, { Glyph::right } },
        { "sync", row (syncKey), true, false, true },
        { "subOct", rows (subOctaveKeys), true, false, true },
        { "subSh", rows (subShapeKeys), true, false, true },
        { "filter", rows (filterTypeKeys), false, false, true },
        { "lfoSel", rows (lfoSelectKeys), true, false, true },
        { "lfoSh", rows (lfoShapeKeys), false, false, true,
          { Glyph::sine, Glyph::triangle, Glyph::sawDown, Glyph::square, Glyph::sampleHold } },
    };
    return families;
}

std::optional<KeyLayer> parseKeyLayer (const juce::String& name)
{
    struct Marker
    {
        const char* text;
        KeyState state;
    };
    // OnDown before Down: "muteOnDown" holds both.
    const Marker markers[] = { { "OnDown", KeyState::onDown }, { "Latched", KeyState::latched }, { "Down", KeyState::down } };
    // When no state word is found, the whole name is the family name.
    juce::String family = name;
    KeyState state = KeyState::down; // a layer without a state word is the key pressed
    for (const auto& m : markers)
        if (name.contains (m.text))
        {
            family = name.replace (m.text, "");
            state = m.state;
            break;
        }
    // All the digits in the name join into one index, and a name without digits means key 0. For
    // example, "lfoSh3" has no state word, so state is down, the index is 3 and the family is
    // "lfoSh", which has five keys.
    const auto digits = family.retainCharacters ("0123456789");
    const int index = digits.isEmpty() ? 0 : digits.getIntValue();
    family = family.removeCharacters ("0123456789");
    // A name with an unknown family, or an index past that family's key count, gives nullopt.
    for (const auto& f : keyFamilies())
        if (family == f.name && index < (int) f.keys.size())
            return KeyLayer { &f, index, state };
    return std::nullopt;
}

namespace
{
// The SYLVERN key's progress gauge, under the fill the interface draws while a match runs: a frosted
// window that the fill tints, over a strip of dark segments that it lights.
void progressGauge (Graphics& g, Rect track)
{
    const auto window = rounded (track, 2.5f);
    fillVertical (g, window, Colour (0xfff9fdfb), Colour (0xffe4eeea));
    innerShadow (g, window, Colour (0x38000000), 1.0f, { 0.0f, 0.8f });
    g.setColour (Colour (0x60165c46));
    g.strokePath (window, juce::PathStrokeType (0.8f));

    constexpr int segments = 20;
    // The strip is 6.5 pixels tall, ends 2 pixels above the track's bottom and is inset 4 pixels
    // at each side.
    const Rect strip { track.getX() + 4.0f, track.getBottom() - 8.5f, track.getWidth() - 8.0f, 6.5f };
    g.setColour (Colour (0x80ffffff));
    // A light copy 0.75 pixels lower shows below the dark strip as an engraved lower edge.
    g.fillRoundedRectangle (strip.translated (0.0f, 0.75f), 1.5f);
    // Dark jade segments, as an unlit LED strip: the fill lights them.
    g.setColour (Colour (0xff0f2620));
    g.fillRoundedRectangle (strip, 1.5f);
    g.setColour (Colour (0xffdfe9e5));
    // For i from 1 to 19, a 1-pixel light divider is drawn centred at i/20 of the width, which
    // cuts the strip into 20 segments. On a strip 100 pixels wide, the first divider spans 4.5 to
    // 5.5.
    for (int i = 1; i < segments; ++i)
        g.fillRect (strip.getX() + strip.getWidth() * (float) i / (float) segments - 0.5f, strip.getY(), 1.0f, strip.getHeight());
}
} // namespace

void drawKey (Graphics& g, const KeyFamily& family, int index, KeyState state)
{
    // index must be valid for family.keys, which parseKeyLayer checks before it returns a layer.
    const auto r = family.keys[(size_t) index];
    KeyLook look;
    // onDown is both sunk and lit, while latched is lit but raised.
    look.pressed = state == KeyState::down || state == KeyState::onDown;
    look.lit = state == KeyState::latched || state == KeyState::onDown;
    look.indentLed = family.indent;
    if (family.red)
    {
        look.face = palette::muteLit;
        look.halo = palette::red;
    }
    keycap (g, r, look);
    // The gauge moves down one pixel with the cap, so it stays on the pressed key.
    if (juce::String (family.name) == "go")
        progressGauge (g, rect (sv::ui::layout::matchProgressTrack).translated (0.0f, look.pressed ? 1.0f : 0.0f));
    if (index < (int) family.glyphs.size())
    {
        // The glyph is laid on the cap face without its bottom 2.5 pixels and follows the cap down
        // when it is pressed.
        auto face = r.withTrimmedBottom (2.5f);
        if (look.pressed)
            face = face.translated (0.0f, 1.0f);
        glyph (g, family.glyphs[(size_t) index], face, Colour (look.lit ? labelLit : labelUnlit));
    }
}

void drawLockPad (Graphics& g, Rect key, bool closed)
{
    const auto pad = key.reduced (3.0f);
    if (closed)
    {
        softShadow (g, rounded (pad, 3.0f), palette::jadeHalo.withAlpha (0.8f), 3.0f);
        fillVertical (g, rounded (pad, 3.0f), palette::mint.brighter (0.1f), palette::mint.darker (0.15f));
        g.setColour (Colour (0x90ffffff));
        g.fillRect (pad.getX() + 3.0f, pad.getY() + 0.5f, pad.getWidth() - 6.0f, 0.75f);
        g.setColour (palette::jadeHalo.withAlpha (0.7f));
        g.drawRoundedRectangle (pad.reduced (0.4f), 3.0f, 0.8f);
        return;
    }
    // At rest: a shallow light recess in the faceplate.
    lightWell (g, pad, 3.0f);
}

Point lampCentre (int lamp)
{
    // Each lamp sits left of its section's lock: OSC A, OSC B, SUB (left of the NOISE lock), FILTER, LFO.
    const int lockOf[] = { 0, 3, 2, 4, 5, 6 }; // there is no lamp 4
    // lamp is clamped to 0..5 and then mapped to a lock. Lamp 2, for example, reads lock 2 and
    // sits 15 pixels left of that lock's left edge, at its vertical centre.
    const auto lock = sv::ui::layout::lockRects[(size_t) lockOf[juce::jlimit (0, 5, lamp)]];
    return { lock.x - 15.0f, lock.centreY() };
}

void drawPianoKey (Graphics& g, int note, bool pressed)
{
    // note must fall inside keyImages, counted from firstKeyImageNote.
    const auto& k = sv::ui::layout::keyImages[(size_t) (note - sv::ui::layout::firstKeyImageNote)];
    const auto r = k.rect;
    if (k.black)
    {
        // When pressed, a black key's body is 1 pixel longer and casts a shorter, tighter shadow.
        const auto body = r.withTrimmedTop (1.0f).withTrimmedBottom (pressed ? 2.0f : 3.0f);
        softShadow (g, rounded (body, 2.0f), Colour (0xc0000000), pressed ? 1.0f : 2.0f, { 0.8f, pressed ? 1.0f : 2.0f });
        fillVertical (g, rounded (body, 2.0f), Colour (pressed ? 0xff15191b : 0xff23292c), Colour (0xff050607));
        // Top face, shorter when the key is down.
        const auto top = body.reduced (1.6f, 0.0f).withTrimmedBottom (pressed ? 3.0f : 6.0f);
        fillVertical (g, rounded (top, 1.5f), Colour (pressed ? 0xff202629 : 0xff3a4347), Colour (pressed ? 0xff0c0f10 : 0xff121618));
        g.setColour (Colour (pressed ? 0x18ffffff : 0x40ffffff));
        g.fillRect (top.getX() + 1.0f, top.getBottom() - 1.0f, top.getWidth() - 2.0f, 1.0f);
        return;
    }
    const auto body = r.withTrimmedTop (1.0f).withTrimmedBottom (pressed ? 1.5f : 2.0f).reduced (0.5f, 0.0f);
    juce::Path p;
    // Only the bottom corners are rounded, so the top edge of the key stays square.
    p.addRoundedRectangle (body.getX(), body.getY(), body.getWidth(), body.getHeight(), 2.5f, 2.5f, false, false, true, true);
    fillVertical (g, p, Colour (pressed ? 0xffd0d5d2 : 0xfff1f3ef), Colour (pressed ? 0xffb6bcb8 : 0xffd9ddd8));
    // A pressed white key gets an inner shadow, and a key at rest gets a dark 3-pixel band at its
    // bottom.
    if (pressed)
        innerShadow (g, p, Colour (0x80000000), 2.0f, { 0.0f, 1.5f });
    else
    {
        g.setColour (Colour (0x50000000));
        g.fillRect (body.getX(), body.getBottom() - 3.0f, body.getWidth(), 3.0f);
    }
    // A half-pixel dark line on the right edge divides neighbouring white keys.
    g.setColour (Colour (0x60000000));
    g.fillRect (body.getRight() - 0.5f, body.getY(), 0.5f, body.getHeight());
}
} // namespace skingen
