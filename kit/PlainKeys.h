#pragma once
// Keys the kit's overlays and editor react to only when pressed without shift, control or alt.

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanta::context
{
inline bool isPlain (juce::ModifierKeys mods) { return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown(); }

inline bool isPlainKey (const juce::KeyPress& key, int keyCode) { return key.getKeyCode() == keyCode && isPlain (key.getModifiers()); }

inline bool isPlainEscape (const juce::KeyPress& key) { return isPlainKey (key, juce::KeyPress::escapeKey); }
inline bool isPlainReturn (const juce::KeyPress& key) { return isPlainKey (key, juce::KeyPress::returnKey); }
} // namespace orvanta::context
