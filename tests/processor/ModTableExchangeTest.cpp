/*
 * Checks that ModTableExchange gives its reader a default ModTable until the first publish and
 * then the newest of several published tables. It also checks that a reference taken from acquire
 * keeps its contents while the writer goes on publishing.
 */
#include "processor/ModTableExchange.h"

#include <gtest/gtest.h>

namespace
{
qmx::ModTable tableWithAmount (float amount)
{
    qmx::ModTable t;
    t.slots[0] = { 1, 3, amount, true };
    t.activeCount = 1;
    return t;
}
} // namespace

TEST (ModTableExchange, ReaderGetsDefaultTableThenNewestPublished)
{
    ModTableExchange exchange;
    EXPECT_EQ (exchange.acquire(), qmx::ModTable {});

    exchange.publish (tableWithAmount (0.1f));
    exchange.publish (tableWithAmount (0.2f));
    exchange.publish (tableWithAmount (0.3f));
    // Three tables were published before this read, and the reader goes straight to the third.
    const qmx::ModTable& seen = exchange.acquire();
    EXPECT_EQ (seen, tableWithAmount (0.3f));
    EXPECT_EQ (exchange.latestCopy(), tableWithAmount (0.3f));

    // The reader's table does not change under it while the writer keeps publishing.
    exchange.publish (tableWithAmount (0.4f));
    exchange.publish (tableWithAmount (0.5f));
    EXPECT_EQ (seen, tableWithAmount (0.3f));
    EXPECT_EQ (exchange.acquire(), tableWithAmount (0.5f));
}
