#pragma once

// What the modulation menus do to the modulation table: the knob menu's wire and unwire items and
// the slot rows' source and destination menus. Item ids are the menus' own.

#include "engine/patch/Patch.h"

#include <optional>

namespace sv::ui
{

// The knob menu: item 1 unwires the knob, items 101..114 wire it from sources 1..14.
inline constexpr int unwireItem = 1;
inline constexpr int firstWireItem = 101;
inline constexpr float wiredAmount = 0.35f;

// Applies a knob menu result for the continuous parameter dest; false when the result is no
// action (dismissed or unknown), true otherwise, even when a full table could take no new route.
bool applyModMenuResult (qmx::ModTable& table, int result, int dest);

// A slot row's source menu (item n = source n - 1) and destination menu (item n = destination
// n - 2): the slot with the choice applied, nothing when the menu was dismissed or the choice is
// the slot's current one. A new source brings its own polarity.
std::optional<qmx::ModSlot> slotWithSourceItem (const qmx::ModSlot& slot, int item);
std::optional<qmx::ModSlot> slotWithDestinationItem (const qmx::ModSlot& slot, int item);

} // namespace sv::ui
