/*
 * publish fills its own slot and trades it for the shared index, marked fresh; acquire trades back
 * only a marked one.
 */
#include "processor/ModTableExchange.h"

void ModTableExchange::publish (const qmx::ModTable& table)
{
    std::lock_guard<std::mutex> lock (mutex);
    latest = table;
    slots[writer] = table;
    writer = shared.exchange (writer | freshFlag) & indexMask;
}

const qmx::ModTable& ModTableExchange::acquire() noexcept
{
    if ((shared.load() & freshFlag) != 0)
        reader = shared.exchange (reader) & indexMask;
    return slots[reader];
}

qmx::ModTable ModTableExchange::latestCopy() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return latest;
}
