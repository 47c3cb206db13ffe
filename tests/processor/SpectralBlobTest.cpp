/*
 * Tests the spectral program blob in two ways. Encoding then decoding must give back the same
 * program bit for bit, and encoding the same program twice must give the same bytes. Every
 * damaged, truncated or oversized blob must decode to null. Most refusal cases take the
 * decompressed bytes of a valid 300-sample program, change one header field or one float, and
 * compress the result again, so each case breaks a single rule.
 */
#include "processor/SpectralBlob.h"
#include "PersistenceHelpers.h"

#include <gtest/gtest.h>

using namespace persistence_test;

namespace
{
bool sameProgram (const qmx::SpectralProgram& a, const qmx::SpectralProgram& b)
{
    // The two one-sided comparisons test sampleRate for exact equality; two NaN rates would pass
    // as equal here.
    if (a.rootNote != b.rootNote || a.length != b.length || a.sampleRate < b.sampleRate || a.sampleRate > b.sampleRate || a.frames.size() != b.frames.size())
        return false;
    // Frames are compared bit for bit, so a decoder that only returns nearly equal floats fails.
    return std::memcmp (a.frames.data(), b.frames.data(), a.frames.size() * sizeof (qmx::SpectralProgram::Frame)) == 0;
}

// The decompressed bytes of a valid 300-sample program, to be altered by the cases below.
juce::MemoryBlock validRaw() { return decompress (encodeSpectralProgram (makeProgram (300))); }

// Writes v in host byte order. The raw layout the cases rely on is the magic at 0, the root note
// at 4, the length at 8, the frame count at 12 and the frames from 16.
void putInt (juce::MemoryBlock& raw, size_t offset, int32_t v) { std::memcpy (static_cast<char*> (raw.getData()) + offset, &v, 4); }
} // namespace

// The lengths straddle frame boundaries and fit ceil(length / 256) + 1 frames: 256 samples give 2
// frames and 257 give 3. 1323000 is the longest length accepted, since the malformed test refuses
// 1323001.
TEST (SpectralBlob, RoundTripIsExactAndStable)
{
    EXPECT_EQ (encodeSpectralProgram (nullptr).getSize(), 0u);
    EXPECT_EQ (decodeSpectralProgram ({}), nullptr);

    struct Case { int32_t length; size_t frames; };
    for (const auto c : { Case { 1, 2 }, Case { 256, 2 }, Case { 257, 3 }, Case { 1323000, 5169 } })
    {
        const auto program = makeProgram (c.length);
        ASSERT_EQ (program->frames.size(), c.frames);
        const auto blob = encodeSpectralProgram (program);
        // The encoding is deterministic, so a saved state does not change when it is saved again.
        EXPECT_EQ (blob, encodeSpectralProgram (program)) << c.length;
        const auto back = decodeSpectralProgram (blob);
        ASSERT_NE (back, nullptr) << c.length;
        EXPECT_TRUE (sameProgram (*back, *program)) << c.length;
        // The stream is zlib: a two-byte header with the deflate method.
        EXPECT_EQ (static_cast<const uint8_t*> (blob.getData())[0], 0x78);
    }
}

// Each blob must decode to null. The last check shows that the untouched raw stream, recompressed
// by the same helper, still decodes, so each refusal comes from the change and not from compress.
TEST (SpectralBlob, MalformedBlobsGiveNoProgram)
{
    // Offset of the first frame: partial 0's frequency is at 16 and its first amplitude at 20.
    const size_t header = 16;
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock()> blob;
    };
    // In "frame count off by one", 300 samples need ceil(300 / 256) + 1 = 3 frames, so writing 4
    // at offset 12 breaks only the count.
    const Case cases[] = {
        { "not zlib", [] { return validRaw(); } },
        { "gzip instead of zlib", [] { return compress (validRaw(), 31); } },
        { "wrong magic", [] { auto r = validRaw(); putInt (r, 0, 0x53504332); return compress (r); } },
        { "magic only", [] { return compress (Bytes().i32 (0x53504331).block()); } },
        { "no frame count", [] { return compress (Bytes().i32 (0x53504331).i32 (60).i32 (300).block()); } },
        { "frame count off by one", [] { auto r = validRaw(); putInt (r, 12, 4); return compress (r); } },
        { "length 0", [] { return compress (Bytes().i32 (0x53504331).i32 (60).i32 (0).i32 (1).block()); } },
        { "length over 30 s", [] { return compress (Bytes().i32 (0x53504331).i32 (60).i32 (1323001).i32 (5170).block()); } },
        { "frame count huge", [] { return compress (Bytes().i32 (0x53504331).i32 (60).i32 (300).i32 (0x7fffffff).block()); } },
        { "root note 128", [] { auto r = validRaw(); putInt (r, 4, 128); return compress (r); } },
        { "root note -1", [] { auto r = validRaw(); putInt (r, 4, -1); return compress (r); } },
        { "short frames", [&] { auto r = validRaw(); r.setSize (r.getSize() - 1); return compress (r); } },
        { "one trailing byte", [] { auto r = validRaw(); r.append ("", 1); return compress (r); } },
        { "64 MiB of trailing zeros", [] { Bytes b; b.out << validRaw(); b.zeros (64u << 20); return compress (b.block()); } },
        { "NaN frequency", [&] { auto r = validRaw(); float n = std::nanf (""); std::memcpy (static_cast<char*> (r.getData()) + header, &n, 4); return compress (r); } },
        { "amplitude over 4", [&] { auto r = validRaw(); float n = 5.0f; std::memcpy (static_cast<char*> (r.getData()) + header + 4, &n, 4); return compress (r); } },
        { "over 16 MiB compressed", [] { juce::MemoryBlock b (16u * 1024u * 1024u + 1u, true); return b; } },
        { "cut stream", [] { auto b = encodeSpectralProgram (makeProgram (300)); b.setSize (b.getSize() / 2); return b; } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decodeSpectralProgram (c.blob()), nullptr) << c.name;
    EXPECT_NE (decodeSpectralProgram (compress (validRaw())), nullptr) << "the unaltered stream decodes";
}
