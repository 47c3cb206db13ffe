#pragma once
// What a file held where audio was decoded from it: its size and a digest of every block of it the
// decoder was given, headers and chunks after the audio included. A size and a modification time
// cannot tell a copy that kept both (as archive tools and time-keeping copies do); a digest of the
// whole file costs as long as the file is, while the decoder reads at most its first 30 s.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <juce_core/juce_core.h>

struct FileDigest
{
    // Small enough that a chunk read after the audio costs little; large enough that 30 s of the
    // largest file the decoder takes (64 channels at 768 kHz) makes some 90000 blocks.
    static constexpr uint64_t blockBytes = 1 << 16;

    struct Block
    {
        uint64_t index = 0; // the block's place in the file, in blocks
        uint64_t bits = 0;  // of its bytes in order; kept in memory only, never stored

        bool operator== (const Block&) const = default;
    };

    uint64_t bytes = 0;        // the file's size
    std::vector<Block> blocks; // in file order

    bool operator== (const FileDigest&) const = default;
};

// Notes what a decoder reads of a file, block by block, as the bytes it was given. One thread only.
class ReadRecord
{
public:
    // A stream over `in` (a whole file) that the decoder reads instead: it serves the file a block at
    // a time and notes each block here. The record must outlive it.
    std::unique_ptr<juce::InputStream> watch (std::unique_ptr<juce::InputStream> in);

    // Empty when nothing was read, or when two reads of the file disagreed on its size or on a
    // block's bytes (it changed while it was read): the decoded audio then stands for no file.
    std::optional<FileDigest> digest() const;

private:
    friend class WatchedStream;
    void noteSize (uint64_t bytes);
    void noteBlock (uint64_t index, bool whole, uint64_t bits);

    std::optional<uint64_t> size;
    std::map<uint64_t, uint64_t> blocks; // index -> bits
    bool unsure = false;
};

// A FIFO or a device would block a reader (and then whoever waits for it): only plain files (or
// links to them) are opened.
bool isRegularFile (const juce::File& file);

// Whether the file may hold those bytes without reading it: a plain file of that size (a stat).
bool mayHold (const juce::File& file, const FileDigest& digest);

// Whether the file holds those bytes now. Reads only the digest's blocks, and nothing of a file of
// another size; false when cancelled says so between two blocks.
bool fileHolds (const juce::File& file, const FileDigest& digest, const std::function<bool()>& cancelled = {});
