/*
 * Records which blocks of a file a decoder was given, and checks later whether a file still holds
 * them. ReadRecord::watch wraps the file in a WatchedStream, which fetches whole blocks through
 * readBlock, hashes each with bitsOf and reports the size and every block to the record. digest
 * then turns the record into a FileDigest, unless a size or a block's bytes disagreed. fileHolds
 * reads only the digest's blocks again through the same readBlock and bitsOf, so both sides hash
 * exactly the same byte ranges.
 */
#include "processor/FileDigest.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

namespace
{
constexpr uint64_t blockBytes = FileDigest::blockBytes;
constexpr uint64_t noBlock = std::numeric_limits<uint64_t>::max();

// Full blocks, a shorter last one, 0 past the end: a 100000-byte file gives 65536 for block 0,
// 34464 for block 1 and 0 for block 2.
uint64_t blockLength (uint64_t fileBytes, uint64_t index)
{
    const uint64_t start = index * blockBytes;
    return start >= fileBytes ? 0 : std::min (blockBytes, fileBytes - start);
}

// Reads block `index` of a file of fileBytes bytes into `into` (blockBytes long); the count of bytes
// read, short when the file is shorter now or a read failed.
uint64_t readBlock (juce::InputStream& in, uint64_t fileBytes, uint64_t index, std::vector<char>& into)
{
    const uint64_t length = blockLength (fileBytes, index);
    if (length == 0 || ! in.setPosition (static_cast<juce::int64> (index * blockBytes)))
        return 0;
    uint64_t got = 0;
    // A stream may hand over fewer bytes than asked, so reading goes on until the block is full or
    // a read gives nothing.
    while (got < length)
    {
        const int n = in.read (into.data() + got, static_cast<int> (length - got));
        if (n <= 0)
            break;
        got += static_cast<uint64_t> (n);
    }
    return got;
}

uint64_t bitsOf (const std::vector<char>& block, uint64_t length)
{
    // Only the first length bytes count, so bytes left in the buffer by an earlier, longer block
    // never enter the hash.
    return std::hash<std::string_view> {}(std::string_view (block.data(), static_cast<size_t> (length)));
}
} // namespace

// Serves a file to its decoder a whole block at a time, so that every byte the decoder is given
// belongs to a block the record has a digest of: the bytes noted are the bytes decoded.
class WatchedStream final : public juce::InputStream
{
public:
    WatchedStream (std::unique_ptr<juce::InputStream> file, ReadRecord& notes)
        : in (std::move (file)), record (notes), size (static_cast<uint64_t> (std::max<juce::int64> (in->getTotalLength(), 0)))
    {
        // The size is read once; a negative length counts as 0. A second watch of the same file
        // that sees another size marks the record unsure.
        record.noteSize (size);
    }

    juce::int64 getTotalLength() override { return static_cast<juce::int64> (size); }
    juce::int64 getPosition() override { return static_cast<juce::int64> (position); }
    bool isExhausted() override { return position >= size; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Only the cursor moves; nothing is read until read is called, and a position at or past
        // the size makes read give 0.
        position = static_cast<uint64_t> (std::max<juce::int64> (newPosition, 0));
        return true;
    }

    int read (void* destination, int bytes) override
    {
        auto* out = static_cast<char*> (destination);
        int given = 0;
        while (given < bytes && position < size)
        {
            const uint64_t index = position / blockBytes;
            // A block is fetched only when the cursor leaves the one held, so reads inside one
            // block cost a single file read.
            if (index != loaded)
                load (index);
            const uint64_t offset = position - index * blockBytes;
            if (offset >= held)
                break; // the file gave less than its size promised
            // Bounded by what the block still holds past the cursor and by what the caller still
            // wants.
            const auto n = static_cast<int> (std::min<uint64_t> (held - offset, static_cast<uint64_t> (bytes - given)));
            std::memcpy (out + given, block.data() + offset, static_cast<size_t> (n));
            given += n;
            position += static_cast<uint64_t> (n);
        }
        return given;
    }

private:
    void load (uint64_t index)
    {
        held = readBlock (*in, size, index, block);
        loaded = index;
        // Every load is noted, including a reload of a block seen before, so noteBlock can compare
        // the two reads.
        record.noteBlock (index, held == blockLength (size, index), bitsOf (block, held));
    }

    std::unique_ptr<juce::InputStream> in;
    ReadRecord& record;
    const uint64_t size;
    uint64_t position = 0;
    std::vector<char> block = std::vector<char> (blockBytes);
    // Matches no real index, so the first read always loads.
    uint64_t loaded = noBlock;
    uint64_t held = 0; // bytes of the loaded block
};

std::unique_ptr<juce::InputStream> ReadRecord::watch (std::unique_ptr<juce::InputStream> in)
{
    if (in == nullptr)
        return nullptr;
    // The stream keeps a reference to this record, which must therefore outlive it.
    return std::make_unique<WatchedStream> (std::move (in), *this);
}

void ReadRecord::noteSize (uint64_t bytes)
{
    // Once set, unsure stays set for the record's life.
    unsure = unsure || (size.has_value() && *size != bytes);
    size = bytes;
}

void ReadRecord::noteBlock (uint64_t index, bool whole, uint64_t bits)
{
    // The first hash of an index is kept; a reload that hashes differently, or any short block,
    // marks the record unsure.
    const auto [at, first] = blocks.emplace (index, bits);
    unsure = unsure || ! whole || (! first && at->second != bits);
}

std::optional<FileDigest> ReadRecord::digest() const
{
    if (unsure || ! size.has_value())
        return std::nullopt;
    FileDigest digest { *size, {} };
    digest.blocks.reserve (blocks.size());
    // The map is ordered by index, so the blocks come out in file order.
    for (const auto& [index, bits] : blocks)
        digest.blocks.push_back ({ index, bits });
    return digest;
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    // The error_code form of is_regular_file does not throw: a path that cannot be examined gives
    // false. It follows links to their target.
    return file.getFullPathName().isNotEmpty()
           && std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error);
}

bool mayHold (const juce::File& file, const FileDigest& digest)
{
    return isRegularFile (file) && static_cast<uint64_t> (file.getSize()) == digest.bytes;
}

bool fileHolds (const juce::File& file, const FileDigest& digest, const std::function<bool()>& cancelled)
{
    if (! mayHold (file, digest))
        return false;
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return false;
    std::vector<char> block (blockBytes);
    for (const auto& b : digest.blocks)
    {
        // Checked before each block, so a cancel stops the work within one block read.
        if (cancelled && cancelled())
            return false;
        const uint64_t got = readBlock (in, digest.bytes, b.index, block);
        // A short read or a different hash means the file no longer holds what was decoded.
        if (got != blockLength (digest.bytes, b.index) || bitsOf (block, got) != b.bits)
            return false;
    }
    return true;
}
