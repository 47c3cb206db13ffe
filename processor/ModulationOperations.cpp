// The modulation table as the interface, the state readers and the match results change it.

#include "processor/TessarinProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Amount of a route the interface proposes from its menus.
constexpr float proposedAmount = 0.35f;
} // namespace

// Copies, under the exchange's mutex, the last published table rather than the slot the audio
// thread holds.
qmx::ModTable TessarinProcessor::getModTable() const
{
    return modExchange.latestCopy();
}

void TessarinProcessor::setModTable (qmx::ModTable table)
{
    for (auto& slot : table.slots)
    {
        slot.source = std::clamp (slot.source, 0, qmx::numModSources - 1);
        slot.dest = std::clamp (slot.dest, -1, qmx::numContinuous - 1);
        // A NaN or infinite amount becomes 0; otherwise 1.7 becomes 1 and -3 becomes -1.
        slot.amount = std::isfinite (slot.amount) ? std::clamp (slot.amount, -1.0f, 1.0f) : 0.0f;
    }
    // Recounted after clamping, so the caller's activeCount is never used.
    table.activeCount = qmx::liveSlotCount (table);
    modExchange.publish (table);
}

void TessarinProcessor::setModSlot (int slot, const qmx::ModSlot& value)
{
    if (slot < 0 || slot >= qmx::numModSlots)
        return;
    auto table = getModTable();
    table.slots[static_cast<size_t> (slot)] = value;
    // Goes through setModTable so the new slot is clamped like every other.
    setModTable (table);
}

void TessarinProcessor::clearModSlotsForDest (int destination)
{
    auto table = getModTable();
    qmx::clearModSlotsForDest (table, destination);
    setModTable (table);
}

int TessarinProcessor::assignModSlot (int source, int destination)
{
    auto table = getModTable();
    const int slot = qmx::assignModSlot (table, source, destination, proposedAmount);
    // A negative slot from qmx::assignModSlot publishes nothing and is returned as it is.
    if (slot >= 0)
        setModTable (table);
    return slot;
}
