#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The skin's layers and pressed piano keys: which embedded image each one is and where it sits on
// the 1597 x 1103 design surface. The interface and the art program both read these tables, so the
// art and the code that draws it cannot drift apart.
namespace sv::ui::layout
{
// Each layer's resource is its enumerator's name followed by "_png"; the control model finds a key's
// pressed-and-lit layer by that name, so the order and the names are part of the interface.
enum Layer : int
{
    plate, pointerSmall, pointerBig, ticksSmall, ticksBig, rowMod, rowFx, save, load, menu, presetPrev,
    presetNext, muteDown, muteLatched, sizeLatched0, sizeDown0, sizeLatched1, sizeDown1, sizeLatched2,
    sizeDown2, sizeLatched3, sizeDown3, pageLatched0, pageDown0, pageLatched1, pageDown1, pageLatched2,
    pageDown2, eject, notePrev, noteNext, go, aud0, aud1, aud2, qLatched0, qDown0, qLatched1, qDown1,
    qLatched2, qDown2, voiceLatched0, voiceDown0, voiceLatched1, voiceDown1, voiceLatched2, voiceDown2,
    voiceLatched3, voiceDown3, coarsePrev, coarseNext, syncDown, syncLatched, subOctLatched0, subOctDown0,
    subOctLatched1, subOctDown1, subShLatched0, subShDown0, subShLatched1, subShDown1, subShLatched2,
    subShDown2, filterLatched0, filterDown0, filterLatched1, filterDown1, filterLatched2, filterDown2,
    filterLatched3, filterDown3, lfoSelLatched0, lfoSelDown0, lfoSelLatched1, lfoSelDown1, lfoShLatched0,
    lfoShDown0, lfoShLatched1, lfoShDown1, lfoShLatched2, lfoShDown2, lfoShLatched3, lfoShDown3,
    lfoShLatched4, lfoShDown4, playLatched0, playDown0, playLatched1, playDown1, playLatched2, playDown2,
    lockClosed0, lockClosed1, lockClosed2, lockClosed3, lockClosed4, lockClosed5, lockClosed6, sizeOnDown0,
    sizeOnDown1, sizeOnDown2, sizeOnDown3, pageOnDown0, pageOnDown1, pageOnDown2, muteOnDown, syncOnDown,
    goLatched, goOnDown, subOctOnDown0, lfoSelOnDown0, subOctOnDown1, lfoSelOnDown1, subShOnDown0,
    subShOnDown1, subShOnDown2, lampJade0, lampAmber0, lampJade1, lampAmber1, lampJade2, lampAmber2,
    lampJade3, lampAmber3, lampJade5, lampAmber5
};

constexpr int layerCount = 126;
constexpr int keyImageCount = 72;
constexpr int firstKeyImageNote = 12;

// Resource names, indexed by Layer.
extern const std::array<const char*, layerCount> layerNames;

// Design rectangles, indexed by Layer; every image measures exactly twice its rectangle.
extern const std::array<juce::Rectangle<float>, layerCount> layerRects;

// One pressed piano key: its resource, its design rectangle and whether it is a black key.
struct KeyImage
{
    const char* name;
    juce::Rectangle<float> rect;
    int black;
};

// MIDI notes 12 to 83, indexed by note - 12.
extern const std::array<KeyImage, keyImageCount> keyImages;
} // namespace sv::ui::layout
