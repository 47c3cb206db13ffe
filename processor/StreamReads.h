#pragma once

// Reads of the stored binary blocks, which arrive through decompressing streams that may return
// fewer bytes than asked for.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Reads up to `count` bytes, looping over short reads; returns how many arrived.
inline size_t readFully (juce::InputStream& in, void* dest, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        const int got = in.read (static_cast<char*> (dest) + done, static_cast<int> (count - done));
        if (got <= 0)
            break;
        done += static_cast<size_t> (got);
    }
    return done;
}
