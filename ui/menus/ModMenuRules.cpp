#include "ui/menus/ModMenuRules.h"

#include <algorithm>

namespace sv::ui
{

bool wireSource (qmx::ModTable& table, int source, int dest)
{
    auto& slots = table.slots;
    auto it = std::find_if (slots.begin(), slots.end(), [&] (const auto& s) { return s.source == source && s.dest == dest; });
    if (it != slots.end())
    {
        it->amount = wiredAmount;
        return true;
    }
    it = std::find_if (slots.begin(), slots.end(), [] (const auto& s) { return s.source == 0; });
    if (it == slots.end())
        return false;
    *it = { source, dest, wiredAmount, qmx::isBipolarSource (source) };
    return true;
}

void unwireDestination (qmx::ModTable& table, int dest)
{
    for (auto& slot : table.slots)
        if (slot.dest == dest)
            slot = {};
}

bool applyModMenuResult (qmx::ModTable& table, int result, int dest)
{
    if (result == unwireItem)
    {
        unwireDestination (table, dest);
        return true;
    }
    const int source = result - firstWireItem + 1;
    if (source < 1 || source >= qmx::numModSources)
        return false;
    wireSource (table, source, dest);
    return true;
}

std::optional<qmx::ModSlot> slotWithSourceItem (const qmx::ModSlot& slot, int item)
{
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
    const int dest = item - 2;
    if (item <= 0 || dest >= qmx::numContinuous || dest == slot.dest)
        return std::nullopt;
    auto changed = slot;
    changed.dest = dest;
    return changed;
}

} // namespace sv::ui
