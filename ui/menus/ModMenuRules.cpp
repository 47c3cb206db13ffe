/*
 * Turns modulation menu item ids into changes: either an edit made directly on a qmx::ModTable, or
 * a changed copy of a ModSlot. Item ids map to source and destination indices by fixed offsets.
 */
#include "ui/menus/ModMenuRules.h"

#include <algorithm>

namespace sv::ui
{

bool applyModMenuResult (qmx::ModTable& table, int result, int dest)
{
    if (result == unwireItem)
    {
        qmx::clearModSlotsForDest (table, dest);
        return true;
    }
    // Item 101 maps to source 1 and item 114 to source 14; a dismissed menu's 0 gives -100 and is
    // rejected.
    const int source = result - firstWireItem + 1;
    if (source < 1 || source >= qmx::numModSources)
        return false;
    qmx::assignModSlot (table, source, dest, wiredAmount);
    return true;
}

std::optional<qmx::ModSlot> slotWithSourceItem (const qmx::ModSlot& slot, int item)
{
    // Here item 1 is source 0, unlike the knob menu, where source 0 cannot be wired.
    const int source = item - 1;
    if (item <= 0 || source >= qmx::numModSources || source == slot.source)
        return std::nullopt;
    auto changed = slot;
    changed.source = source;
    changed.bipolar = qmx::isBipolarSource (source);
    return changed;
}

std::optional<qmx::ModSlot> slotWithDestinationItem (const qmx::ModSlot& slot, int item)
{
    // Item 2 is destination 0, so item 5 gives destination 3.
    const int dest = item - 2;
    if (item <= 0 || dest >= qmx::numContinuous || dest == slot.dest)
        return std::nullopt;
    auto changed = slot;
    changed.dest = dest;
    return changed;
}

} // namespace sv::ui
