/*
 * Stores a spectral program as one zlib stream: a magic number, the root note, the length and the
 * frame count as little-endian ints, then five floats per partial of every frame, in frame order.
 * The decoder reads these back in the same order and rejects the stream if the magic, the counts
 * or the length are off, if the frame data is short, if bytes follow it, or if the finished
 * program fails the validity test.
 */
#include "processor/SpectralBlob.h"
#include "processor/StreamReads.h"

#include <cstring>

namespace
{
constexpr int32_t blobMagic = 0x53504331;
constexpr size_t maxBlobBytes = 16u * 1024u * 1024u; // compressed
constexpr int compressionLevel = 6;
constexpr int minFrames = 2;
constexpr int maxFrames = 5170; // 1323000 samples need 5169; one spare
constexpr size_t floatsPerPartial = 5;
constexpr size_t frameBytes = qmx::SpectralProgram::numPartials * floatsPerPartial * sizeof (float);

void writeFloat (juce::OutputStream& out, float value)
{
    // The float's bit pattern is copied into an int so it is written unchanged, NaN payloads
    // included.
    int32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    out.writeInt (bits); // little-endian
}

bool readInt (juce::InputStream& in, int32_t& value)
{
    // Fails when fewer than four bytes remain, so a cut-off header is refused.
    char bytes[4];
    if (readFully (in, bytes, sizeof (bytes)) != sizeof (bytes))
        return false;
    value = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes));
    return true;
}
} // namespace

juce::MemoryBlock encodeSpectralProgram (std::shared_ptr<const qmx::SpectralProgram> program)
{
    if (program == nullptr)
        return {};

    juce::MemoryOutputStream memory;
    {
        // The inner scope destroys the compressor, which finishes the stream, before the memory
        // block is taken.
        juce::GZIPCompressorOutputStream zlib (memory, compressionLevel);
        zlib.writeInt (blobMagic);
        zlib.writeInt (program->rootNote);
        zlib.writeInt (program->length);
        zlib.writeInt (static_cast<int32_t> (program->frames.size()));
        for (const auto& frame : program->frames)
            for (const auto& p : frame.partials)
            {
                writeFloat (zlib, p.freqHz);
                writeFloat (zlib, p.ampL);
                writeFloat (zlib, p.ampR);
                writeFloat (zlib, p.phaseL);
                writeFloat (zlib, p.phaseR);
            }
        zlib.flush();
    }
    return memory.getMemoryBlock();
}

std::shared_ptr<const qmx::SpectralProgram> decodeSpectralProgram (const juce::MemoryBlock& blob)
{
    if (blob.getSize() == 0 || blob.getSize() > maxBlobBytes)
        return nullptr;

    juce::MemoryInputStream compressed (blob, false);
    juce::GZIPDecompressorInputStream zlib (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);

    int32_t magic = 0;
    if (! readInt (zlib, magic) || magic != blobMagic)
        return nullptr;

    auto program = std::make_shared<qmx::SpectralProgram>();
    // The rate is not in the stream; every decoded program gets the program rate.
    program->sampleRate = qmx::SpectralProgram::programRate;
    program->length = 0;
    int32_t value = 0;
    // If the stream is too short for the root note or the length, the frame count read fails next,
    // so these zero defaults never reach a returned program.
    if (readInt (zlib, value))
        program->rootNote = value;
    else
        program->rootNote = 0;
    program->length = readInt (zlib, value) ? value : 0;

    int32_t frameCount = 0;
    if (! readInt (zlib, frameCount))
        return nullptr;
    // The frame count has to match the one the length implies, so the size of the read below
    // follows from the length.
    if (frameCount < minFrames || frameCount > maxFrames || program->length < 1
        || program->length > qmx::SpectralProgram::maxLength
        || frameCount != qmx::SpectralProgram::frameCountFor (program->length))
        return nullptr;

    // Bounded by the frame count checked above: at most 5170 frames of 1280 bytes.
    std::vector<char> bytes (static_cast<size_t> (frameCount) * frameBytes);
    if (readFully (zlib, bytes.data(), bytes.size()) != bytes.size())
        return nullptr;
    // A one-byte probe: any byte left after the frames makes the blob invalid.
    char extra;
    if (readFully (zlib, &extra, 1) != 0)
        return nullptr; // trailing data

    program->frames.resize (static_cast<size_t> (frameCount));
    const char* at = bytes.data();
    // Reads the next four bytes as a little-endian float pattern, the writer's order undone.
    auto next = [&at]
    {
        const uint32_t bits = juce::ByteOrder::littleEndianInt (at);
        at += sizeof (bits);
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    };
    for (auto& frame : program->frames)
        for (auto& p : frame.partials)
        {
            p.freqHz = next();
            p.ampL = next();
            p.ampR = next();
            p.phaseL = next();
            p.phaseR = next();
        }

    if (! qmx::isValidProgram (*program))
        return nullptr;
    return program;
}
