#pragma once
// What the analysis tests share: a message pump for the posted results, a scratch folder, and sound
// files written as the tests need them (through JUCE's writer, or byte by byte for broken headers).

#include "engine/synth/SynthVoice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include "MessagePump.h"

namespace analysis_test
{
// The message thread is this test's thread.
using testsupport::pumpMessages;
using testsupport::pumpUntil;

inline juce::File scratchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("sylvern-analysis-" + juce::String (static_cast<int> (::getpid())));
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }();
    return folder;
}

// Writes channels (all of one length) through a format's own writer.
inline juce::File writeWith (juce::AudioFormat& format, const juce::String& name, const std::vector<std::vector<float>>& channels,
                             double rate, int bits, int quality = 0)
{
    auto file = scratchFolder().getChildFile (name);
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, static_cast<unsigned> (channels.size()), bits, {}, quality));
    if (writer == nullptr)
        return {};
    stream.release();
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    writer->writeFromFloatArrays (pointers.data(), static_cast<int> (pointers.size()), static_cast<int> (channels[0].size()));
    return file;
}

// Writes channels (all of one length) as a WAV file of the given bit depth (32 = float).
inline juce::File writeWav (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate, int bits = 24)
{
    juce::WavAudioFormat format;
    return writeWith (format, name, channels, rate, bits);
}

// A WAV file byte by byte: the header says what the test wants, the data is what follows it.
inline juce::File writeRawWav (const juce::String& name, uint32_t rate, uint16_t channels, uint16_t bits, uint16_t format,
                               uint32_t dataSize, const std::vector<uint8_t>& data)
{
    juce::MemoryOutputStream out;
    const uint16_t blockAlign = static_cast<uint16_t> (channels * (bits / 8));
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (36 + data.size()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (static_cast<short> (format));
    out.writeShort (static_cast<short> (channels));
    out.writeInt (static_cast<int> (rate));
    out.writeInt (static_cast<int> (rate * blockAlign));
    out.writeShort (static_cast<short> (blockAlign));
    out.writeShort (static_cast<short> (bits));
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataSize));
    out.write (data.data(), data.size());
    auto file = scratchFolder().getChildFile (name);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// A 16-bit stereo WAV at 44100 Hz with a LIST chunk after its audio, where editors write their notes;
// where the audio and that chunk begin.
struct WavWithNotes
{
    juce::File file;
    size_t audioAt = 0;
    size_t notesAt = 0;
};

inline WavWithNotes writeWavWithNotes (const juce::String& name, const std::vector<float>& left, const std::vector<float>& right)
{
    constexpr size_t headerBytes = 44;
    juce::MemoryOutputStream data;
    for (size_t i = 0; i < left.size(); ++i)
        for (const float v : { left[i], right[i] })
            data.writeShort (static_cast<short> (std::clamp (v, -1.0f, 1.0f) * 32767.0f));
    const auto audioBytes = static_cast<uint32_t> (data.getDataSize());
    const char title[] = "A note and its notes"; // 21 bytes with its end, then a byte to an even length
    data.write ("LIST", 4);
    data.writeInt (4 + 8 + 22);
    data.write ("INFOINAM", 8);
    data.writeInt (static_cast<int> (sizeof (title)));
    data.write (title, sizeof (title));
    data.writeByte (0);
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto file = writeRawWav (name, 44100, 2, 16, 1, audioBytes,
                                   std::vector<uint8_t> (bytes, bytes + data.getDataSize()));
    return { file, headerBytes, headerBytes + audioBytes };
}

// Changes the byte at `at` in place (the file keeps its size and its inode).
inline void flipByte (const juce::File& file, uint64_t at)
{
    std::fstream f (file.getFullPathName().toStdString(), std::ios::in | std::ios::out | std::ios::binary);
    char b = 0;
    f.seekg (static_cast<std::streamoff> (at));
    f.read (&b, 1);
    b = static_cast<char> (~b);
    f.seekp (static_cast<std::streamoff> (at));
    f.write (&b, 1);
}

// A mono 16-bit AIFF file whose 80-bit rate field holds the given bytes.
inline juce::File writeRawAiff (const juce::String& name, const uint8_t (&rate)[10], uint32_t frames, uint16_t channels,
                                const std::vector<uint8_t>& data)
{
    juce::MemoryOutputStream out;
    auto be32 = [&] (uint32_t v) { out.writeIntBigEndian (static_cast<int> (v)); };
    out.write ("FORM", 4);
    be32 (static_cast<uint32_t> (4 + 26 + 16 + data.size()));
    out.write ("AIFFCOMM", 8);
    be32 (18);
    out.writeShortBigEndian (static_cast<short> (channels));
    be32 (frames);
    out.writeShortBigEndian (16);
    out.write (rate, 10);
    out.write ("SSND", 4);
    be32 (static_cast<uint32_t> (8 + data.size()));
    be32 (0);
    be32 (0);
    out.write (data.data(), data.size());
    auto file = scratchFolder().getChildFile (name);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// A note of a known patch, as the matcher's tests render it, with a little silence before it.
inline qmx::Patch knownPatch()
{
    qmx::Patch p;
    p.continuous[qmx::cp::oscA_shape] = 0.3f;
    p.continuous[qmx::cp::filter_cutoff] = 0.55f;
    p.continuous[qmx::cp::filter_reso] = 0.3f;
    p.continuous[qmx::cp::amp_d] = 0.7f;
    p.continuous[qmx::cp::amp_s] = 0.3f;
    p.continuous[qmx::cp::feg_depth] = 0.7f;
    return p;
}

inline std::vector<std::vector<float>> renderNote (const qmx::Patch& patch, int note, int length = 2 * 44100)
{
    constexpr int lead = 2205;
    std::vector<float> left (static_cast<size_t> (length), 0.0f), right (static_cast<size_t> (length), 0.0f);
    qmx::SynthVoice voice;
    voice.render (patch, note, left.data() + lead, right.data() + lead, length - lead, 44100, 44100.0);
    return { left, right };
}
} // namespace analysis_test
