/*
 * Packs a sample's two channels, its window and its mel picture into one compressed block, and
 * reads such a block back under checks. After a magic number, each array is written as an int
 * count followed by its floats, all little-endian, and decoding expects that exact order. Decoding
 * refuses bad sizes, counts or floats, unequal channels and trailing bytes, and changes out only
 * on success.
 */
#include "processor/SampleAudio.h"
#include "processor/StreamReads.h"

#include <cstring>

namespace
{
constexpr int32_t audioMagic = 0x53565331;
constexpr int compressionLevel = 6;
constexpr size_t initialCapacity = 256;
constexpr uint32_t exponentBits = 0x7f800000u;

void writeArray (juce::OutputStream& out, const std::vector<float>& values)
{
    out.writeInt (static_cast<int> (values.size()));
#if JUCE_LITTLE_ENDIAN
    // The float patterns are already in file order: one write instead of millions.
    out.write (values.data(), values.size() * sizeof (float));
#else
    // writeInt stores each pattern little-endian, so the file matches what the single write
    // produces on little-endian machines.
    for (float v : values)
    {
        int32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        out.writeInt (bits);
    }
#endif
}

// One array: its count (a short read counts as 0) checked against its limits before anything is
// allocated, then its floats, every one finite.
bool readArray (juce::InputStream& in, size_t limit, bool exact, std::vector<float>& values)
{
    char countBytes[4] = {};
    const size_t got = readFully (in, countBytes, sizeof (countBytes));
    // A short read gives a count of 0, which the check below refuses.
    const auto count = got == sizeof (countBytes) ? static_cast<int32_t> (juce::ByteOrder::littleEndianInt (countBytes)) : 0;
    // Window and mel must hold exactly their limit; each channel may hold anything from 1 up to
    // its limit.
    if (count < 1 || static_cast<size_t> (count) > limit || (exact && static_cast<size_t> (count) != limit))
        return false;

    values.resize (static_cast<size_t> (count));
    if (readFully (in, values.data(), values.size() * sizeof (float)) != values.size() * sizeof (float))
        return false;
    for (auto& v : values)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        // An all-ones exponent marks infinity or NaN.
        if ((bits & exponentBits) == exponentBits)
            return false;
        std::memcpy (&v, &bits, sizeof (v));
    }
    return true;
}
} // namespace

juce::MemoryBlock encodeSampleAudio (const std::vector<float>& left, const std::vector<float>& right,
                                     const std::vector<float>& window, const std::vector<float>& mel)
{
    juce::MemoryOutputStream memory (initialCapacity);
    {
        juce::GZIPCompressorOutputStream zlib (memory, compressionLevel);
        zlib.writeInt (audioMagic);
        writeArray (zlib, left);
        writeArray (zlib, right);
        writeArray (zlib, window);
        writeArray (zlib, mel);
    }
    // The compressor's scope ends above, so the block includes its flushed end.
    return memory.getMemoryBlock();
}

bool decodeSampleAudio (const juce::MemoryBlock& block, SampleAudio& out)
{
    // The compressed size is bounded before any decompression starts.
    if (block.getSize() == 0 || block.getSize() > maxSampleAudioBytes)
        return false;
    juce::MemoryInputStream compressed (block, false);
    juce::GZIPDecompressorInputStream zlib (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);

    char magic[4];
    if (readFully (zlib, magic, sizeof (magic)) != sizeof (magic)
        || static_cast<int32_t> (juce::ByteOrder::littleEndianInt (magic)) != audioMagic)
        return false;

    SampleAudio audio;
    if (! readArray (zlib, maxSampleChannelLength, false, audio.left)
        || ! readArray (zlib, maxSampleChannelLength, false, audio.right)
        || ! readArray (zlib, sampleWindowLength, true, audio.window)
        || ! readArray (zlib, sampleMelLength, true, audio.mel))
        return false;
    if (audio.left.size() != audio.right.size())
        return false;
    char extra;
    // Any byte left after the mel array makes the block invalid.
    if (readFully (zlib, &extra, 1) != 0)
        return false;
    out = std::move (audio);
    return true;
}
