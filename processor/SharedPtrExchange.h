#pragma once
// Hands shared immutable objects from the message thread to the audio thread through three slots.
// The audio thread never waits, never locks and never drops a reference, so it never frees memory;
// every object the reader no longer needs is released by the writer, on the writer's thread.
//
// One writer thread (publish, latestCopy) and one reader thread (acquire) per exchange.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

template <typename T>
class SharedPtrExchange
{
public:
    SharedPtrExchange() = default;
    SharedPtrExchange (const SharedPtrExchange&) = delete;
    SharedPtrExchange& operator= (const SharedPtrExchange&) = delete;

    // Writer: makes value the newest one. An empty pointer is published like any other value.
    void publish (std::shared_ptr<T> value)
    {
        std::lock_guard<std::mutex> lock (mutex);
        latest = value;
        slots[static_cast<size_t> (writer)] = std::move (value);
        writer = shared.exchange (writer | freshFlag) & indexMask;

        // The slot taken over holds either an unread value that was just superseded or one the reader
        // has given back: neither is needed any more, so it is released here rather than left until
        // this slot comes round again.
        slots[static_cast<size_t> (writer)].reset();
    }

    // Reader: the newest published object, or null. Stays valid until the next acquire.
    T* acquire() noexcept
    {
        if ((shared.load() & freshFlag) != 0)
            reader = shared.exchange (reader) & indexMask;
        return slots[static_cast<size_t> (reader)].get();
    }

    // Writer thread: a new reference to the newest published object.
    std::shared_ptr<T> latestCopy() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return latest;
    }

private:
    static constexpr int32_t indexMask = 3;
    static constexpr int32_t freshFlag = 4; // the middle slot holds a value the reader has not taken

    // Destroyed in reverse order: latest first, then the slots.
    std::shared_ptr<T> slots[3];
    std::shared_ptr<T> latest;
    mutable std::mutex mutex;
    std::atomic<int32_t> shared { 1 }; // middle slot index, plus freshFlag
    int32_t reader = 0;                // reader thread only
    int32_t writer = 2;                // under mutex only
};
