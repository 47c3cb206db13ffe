#pragma once
// What a file held when audio was decoded from it: its size and a digest of all its bytes. A size and
// a modification time cannot tell a copy that kept both (as archive tools and time-keeping copies do).

#include <cstdint>
#include <functional>
#include <optional>
#include <juce_core/juce_core.h>

struct FileDigest
{
    uint64_t bytes = 0;
    uint64_t bits = 0; // of the bytes in order; kept in memory only, never stored

    bool operator== (const FileDigest&) const = default;
};

// Empty when the file is not a plain file, cannot be read, or cancelled says so between two chunks.
std::optional<FileDigest> digestOf (const juce::File& file, const std::function<bool()>& cancelled = {});

// Whether the file holds those bytes now. A file of another size is not read.
bool fileHolds (const juce::File& file, const FileDigest& digest);
