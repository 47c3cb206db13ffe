#include "Keys.h"

#include "PanelGeometry.h"

namespace skingen
{
namespace
{
constexpr uint32_t labelUnlit = 0xff293b36;
constexpr uint32_t labelLit = 0xff165c46;

std::vector<Rect> row (std::initializer_list<Rect> r) { return r; }
} // namespace

const std::vector<KeyFamily>& keyFamilies()
{
    static const std::vector<KeyFamily> families {
        { "page", row ({ { 268, 26, 89, 62 }, { 365, 26, 89, 62 }, { 462, 26, 89, 62 } }), true },
        { "mute", row ({ { 1253, 26, 76, 62 } }), true, true },
        { "save", row ({ { 1001, 26, 76, 62 } }) },
        { "load", row ({ { 1085, 26, 76, 62 } }) },
        { "menu", row ({ { 1169, 26, 76, 62 } }) },
        { "presetPrev", row ({ { 611, 32, 44, 50 } }), false, false, false, { Glyph::left } },
        { "presetNext", row ({ { 935, 32, 44, 50 } }), false, false, false, { Glyph::right } },
        { "size", row ({ { 1337, 30, 52, 40 }, { 1393, 30, 52, 40 }, { 1449, 30, 52, 40 }, { 1505, 30, 52, 40 } }) },
        { "eject", row ({ { 1517, 166, 34, 26 } }), false, false, false, { Glyph::eject } },
        { "notePrev", row ({ { 997, 200, 30, 28 } }), false, false, false, { Glyph::left } },
        { "noteNext", row ({ { 1203, 200, 30, 28 } }), false, false, false, { Glyph::right } },
        { "go", row ({ { 997, 296, 254, 40 } }), true },
        { "aud", row ({ { 1245, 200, 98, 28 }, { 1349, 200, 98, 28 }, { 1453, 200, 98, 28 } }) },
        { "q", row ({ { 1259, 302, 93.3f, 28 }, { 1358.3f, 302, 93.4f, 28 }, { 1457.7f, 302, 93.3f, 28 } }) },
        { "play", row ({ { 1197, 931, 54, 28 }, { 1256, 931, 54, 28 }, { 1315, 931, 54, 28 } }) },
        { "voice", row ({ { 108, 843, 35.8f, 28 }, { 148.8f, 843, 35.7f, 28 }, { 189.5f, 843, 35.7f, 28 }, { 230.2f, 843, 35.8f, 28 } }),
          false, false, true },
        { "coarsePrev", row ({ { 305, 843, 30, 28 } }), false, false, true, { Glyph::left } },
        { "coarseNext", row ({ { 419, 843, 30, 28 } }), false, false, true, { Glyph::right } },
        { "sync", row ({ { 457, 843, 68, 28 } }), true, false, true },
        { "subOct", row ({ { 564, 698, 94.5f, 28 }, { 663.5f, 698, 94.5f, 28 } }), true, false, true },
        { "subSh", row ({ { 564, 731, 61.3f, 28 }, { 630.3f, 731, 61.4f, 28 }, { 696.7f, 731, 61.3f, 28 } }), true, false, true },
        { "filter", row ({ { 797, 559, 61.8f, 28 }, { 863.8f, 559, 61.7f, 28 }, { 930.5f, 559, 61.7f, 28 }, { 997.2f, 559, 61.8f, 28 } }),
          false, false, true },
        { "lfoSel", row ({ { 1344, 559, 101, 28 }, { 1450, 559, 101, 28 } }), true, false, true },
        { "lfoSh", row ({ { 1344, 595, 37.4f, 28 }, { 1386.4f, 595, 37.4f, 28 }, { 1428.8f, 595, 37.4f, 28 }, { 1471.2f, 595, 37.4f, 28 }, { 1513.6f, 595, 37.4f, 28 } }),
          false, false, true, { Glyph::sine, Glyph::triangle, Glyph::sawDown, Glyph::square, Glyph::sampleHold } },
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
    juce::String family = name;
    KeyState state = KeyState::down; // a layer without a state word is the key pressed
    for (const auto& m : markers)
        if (name.contains (m.text))
        {
            family = name.replace (m.text, "");
            state = m.state;
            break;
        }
    const auto digits = family.retainCharacters ("0123456789");
    const int index = digits.isEmpty() ? 0 : digits.getIntValue();
    family = family.removeCharacters ("0123456789");
    for (const auto& f : keyFamilies())
        if (family == f.name && index < (int) f.keys.size())
            return KeyLayer { &f, index, state };
    return std::nullopt;
}

void drawKey (Graphics& g, const KeyFamily& family, int index, KeyState state)
{
    const auto r = family.keys[(size_t) index];
    KeyLook look;
    look.pressed = state == KeyState::down || state == KeyState::onDown;
    look.lit = state == KeyState::latched || state == KeyState::onDown;
    look.indentLed = family.indent;
    if (family.red)
    {
        look.face = palette::muteLit;
        look.halo = palette::red;
    }
    keycap (g, r, look);
    if (index < (int) family.glyphs.size())
    {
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
    const float lockOf[] = { 245, 504, 715, 1038, 0, 1530 };
    return { lockOf[lamp] - 26.0f + 11.0f, 533.0f };
}

void drawPianoKey (Graphics& g, int note, bool pressed)
{
    const auto& k = sv::ui::layout::keyImages[(size_t) (note - sv::ui::layout::firstKeyImageNote)];
    const auto r = k.rect;
    if (k.black)
    {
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
    p.addRoundedRectangle (body.getX(), body.getY(), body.getWidth(), body.getHeight(), 2.5f, 2.5f, false, false, true, true);
    fillVertical (g, p, Colour (pressed ? 0xffd0d5d2 : 0xfff1f3ef), Colour (pressed ? 0xffb6bcb8 : 0xffd9ddd8));
    if (pressed)
        innerShadow (g, p, Colour (0x80000000), 2.0f, { 0.0f, 1.5f });
    else
    {
        g.setColour (Colour (0x50000000));
        g.fillRect (body.getX(), body.getBottom() - 3.0f, body.getWidth(), 3.0f);
    }
    g.setColour (Colour (0x60000000));
    g.fillRect (body.getRight() - 0.5f, body.getY(), 0.5f, body.getHeight());
}
} // namespace skingen
