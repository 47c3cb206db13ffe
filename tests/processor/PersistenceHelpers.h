#pragma once
// Small builders shared by the persistence tests: programs, raw zlib streams, little-endian bytes.

#include "engine/patch/Patch.h"
#include "engine/synth/SpectralProgram.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <juce_core/juce_core.h>

namespace persistence_test
{
// A valid program of the given length with every field set from a fixed seed.
inline std::shared_ptr<qmx::SpectralProgram> makeProgram (int32_t length, int rootNote = 64, uint32_t seed = 7)
{
    auto program = std::make_shared<qmx::SpectralProgram>();
    program->rootNote = rootNote;
    program->length = length;
    program->frames.resize (static_cast<size_t> (qmx::SpectralProgram::frameCountFor (length)));
    juce::Random random (seed);
    for (auto& frame : program->frames)
        for (auto& p : frame.partials)
            p = { random.nextFloat() * 20000.0f, random.nextFloat(), random.nextFloat(),
                  random.nextFloat() * 8.0f - 4.0f, random.nextFloat() * 8.0f - 4.0f };
    return program;
}

// Little-endian bytes, built up field by field.
struct Bytes
{
    juce::MemoryOutputStream out;
    Bytes& i32 (int32_t v) { out.writeInt (v); return *this; }
    Bytes& f32 (float v) { int32_t b; std::memcpy (&b, &v, 4); out.writeInt (b); return *this; }
    Bytes& zeros (size_t n) { out.writeRepeatedByte (0, n); return *this; }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};

// windowBits 0 is the zlib wrapper; 31 the gzip one.
inline juce::MemoryBlock compress (const juce::MemoryBlock& raw, int windowBits = 0)
{
    juce::MemoryOutputStream memory;
    {
        juce::GZIPCompressorOutputStream z (memory, 6, windowBits);
        z.write (raw.getData(), raw.getSize());
    }
    return memory.getMemoryBlock();
}

inline juce::MemoryBlock decompress (const juce::MemoryBlock& blob)
{
    juce::MemoryInputStream in (blob, false);
    juce::GZIPDecompressorInputStream z (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream out;
    out.writeFromInputStream (z, -1);
    return out.getMemoryBlock();
}
// The host state of a processor (any juce::AudioProcessor) as one block.
template <typename Processor>
juce::MemoryBlock stateOf (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The framework's binary XML wrapper around bytes: magic, length, the bytes, zero byte.
inline juce::MemoryBlock wrapBytes (const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (bytes.size()));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return block;
}

inline juce::MemoryBlock wrapXml (const juce::String& xmlText)
{
    return wrapBytes (xmlText.toStdString());
}

// Stands in for the instrument's parameters where no processor is at hand: the continuous ones.
inline bool isContinuousParamId (const juce::String& id)
{
    return std::any_of (qmx::continuousParams.begin(), qmx::continuousParams.end(), [&id] (const auto& row) { return id == row.id; });
}

inline std::string toString (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

inline juce::MemoryBlock toBlock (const std::string& s)
{
    return juce::MemoryBlock (s.data(), s.size());
}
} // namespace persistence_test
