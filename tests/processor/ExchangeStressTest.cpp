// The shared-pointer exchange between a writer and a reader thread. Depends on the exchange header and
// gtest only, so it can also be built alone with -fsanitize=thread.

#include "processor/SharedPtrExchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include "WaitLimits.h"

namespace
{
thread_local bool onReaderThread = false;

struct Numbered
{
    static constexpr uint32_t aliveMark = 0x5eed1e55u;

    Numbered (int64_t n, std::atomic<int>& liveCount, std::atomic<int>& destroyedOnReader)
        : number (n), live (liveCount), readerDestructions (destroyedOnReader)
    {
        ++live;
    }

    ~Numbered()
    {
        mark = 0;
        --live;
        if (onReaderThread)
            ++readerDestructions;
    }

    int64_t number;
    uint32_t mark = aliveMark;
    std::atomic<int>& live;
    std::atomic<int>& readerDestructions;
};

struct ExchangeFixture : testing::Test
{
    std::atomic<int> live { 0 };
    std::atomic<int> destroyedOnReader { 0 };

    std::shared_ptr<const Numbered> make (int64_t n) { return std::make_shared<const Numbered> (n, live, destroyedOnReader); }
};
} // namespace

TEST_F (ExchangeFixture, ReaderSeesNewestValueAndWriterReleasesSupersededOnes)
{
    SharedPtrExchange<const Numbered> exchange;
    EXPECT_EQ (exchange.acquire(), nullptr); // nothing published yet

    std::weak_ptr<const Numbered> a, b;
    {
        auto first = make (1);
        auto second = make (2);
        a = first;
        b = second;
        exchange.publish (std::move (first));
        exchange.publish (std::move (second));
    }
    exchange.publish (make (3));

    // A and B were never read and are superseded: both are gone before the reader runs.
    EXPECT_TRUE (a.expired());
    EXPECT_TRUE (b.expired());
    EXPECT_EQ (live.load(), 1);

    const Numbered* c = exchange.acquire();
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->number, 3);
    EXPECT_EQ (exchange.acquire(), c); // no new publish: the same object again
    EXPECT_EQ (exchange.latestCopy().get(), c);

    // The object the reader gives back is released by the writer's next publish.
    exchange.publish (make (4));
    EXPECT_EQ (exchange.acquire()->number, 4);
    exchange.publish (make (5));
    EXPECT_EQ (live.load(), 2); // the reader's object and the newest

    // An empty pointer is a value like any other.
    exchange.publish (nullptr);
    EXPECT_EQ (exchange.acquire(), nullptr);
    EXPECT_EQ (exchange.latestCopy(), nullptr);
}

TEST_F (ExchangeFixture, DestructionReleasesEverything)
{
    {
        SharedPtrExchange<const Numbered> exchange;
        exchange.publish (make (1));
        exchange.acquire();
        exchange.publish (make (2));
    }
    EXPECT_EQ (live.load(), 0);
}

TEST_F (ExchangeFixture, WriterAndReaderUnderStress)
{
    constexpr int64_t count = 100000;
    SharedPtrExchange<const Numbered> exchange;

    std::atomic<bool> readerFailed { false };
    int64_t lastSeen = -1;
    int64_t distinctSeen = 0;
    std::thread reader ([&]
    {
        onReaderThread = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (testsupport::stretched (testsupport::stepLimit));
        while (lastSeen != count - 1)
        {
            if (const Numbered* p = exchange.acquire())
            {
                // The object is alive for as long as the reader holds its slot.
                if (p->mark != Numbered::aliveMark || p->number < lastSeen)
                    readerFailed = true;
                if (p->number != lastSeen)
                    ++distinctSeen;
                lastSeen = p->number;
            }
            if (std::chrono::steady_clock::now() > deadline)
            {
                readerFailed = true;
                break;
            }
        }
    });

    int mostAlive = 0;
    for (int64_t n = 0; n < count; ++n)
    {
        exchange.publish (make (n));
        // At most the reader's object and the newest exist; superseded ones are already freed.
        mostAlive = std::max (mostAlive, live.load());
    }
    reader.join();

    EXPECT_FALSE (readerFailed.load()) << "numbers went backwards, an object died under the reader, or it timed out";
    EXPECT_EQ (lastSeen, count - 1);
    EXPECT_GT (distinctSeen, 0);
    EXPECT_LE (mostAlive, 2);
    EXPECT_EQ (destroyedOnReader.load(), 0);
}
