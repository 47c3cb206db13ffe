#pragma once
// Hands the modulation table from the message thread to the audio thread by value through three
// slots: the audio thread never waits and never locks; it always picks up the newest table.
// One writer thread (publish, latestCopy) and one reader thread (acquire).

#include "engine/patch/Patch.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class ModTableExchange
{
public:
    ModTableExchange() = default;
    ModTableExchange (const ModTableExchange&) = delete;
    ModTableExchange& operator= (const ModTableExchange&) = delete;

    void publish (const qmx::ModTable& table);

    // Reader: the newest published table (the default table before any publish). The reference
    // stays valid and unchanged until the next acquire.
    const qmx::ModTable& acquire() noexcept;

    qmx::ModTable latestCopy() const;

private:
    static constexpr int32_t indexMask = 3;
    static constexpr int32_t freshFlag = 4;

    qmx::ModTable slots[3] {};
    qmx::ModTable latest {};
    mutable std::mutex mutex;
    std::atomic<int32_t> shared { 1 };
    int32_t reader = 0;
    int32_t writer = 2;
};
