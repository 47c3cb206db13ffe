#include "AnalysisTestSupport.h"
#include "processor/FileDigest.h"
#include "processor/SourceDecoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include "Signals.h"

using namespace analysis_test;

namespace
{
constexpr int recordingFrames = 50 * 44100; // 20 s more than the decoder reads

bool noted (const FileDigest& digest, uint64_t at)
{
    const uint64_t index = at / FileDigest::blockBytes;
    for (const auto& b : digest.blocks)
        if (b.index == index)
            return true;
    return false;
}

// A file of `bytes` seeded bytes.
juce::File writeBytes (const juce::String& name, size_t bytes)
{
    std::vector<uint8_t> data (bytes);
    uint32_t state = 7;
    for (auto& b : data)
        b = static_cast<uint8_t> (testsupport::xorshift32 (state));
    const auto file = scratchFolder().getChildFile (name);
    file.replaceWithData (data.data(), data.size());
    return file;
}

// Through JUCE's writer for the extension, 16-bit stereo at 44100 Hz.
juce::File writeAs (juce::AudioFormatManager& formats, const juce::String& name, const std::vector<float>& left,
                    const std::vector<float>& right, int quality)
{
    auto* format = formats.findFormatForFileExtension (scratchFolder().getChildFile (name).getFileExtension());
    return format != nullptr ? writeWith (*format, name, { left, right }, 44100.0, 16, quality) : juce::File();
}
} // namespace

// A file that changes while it is read has no digest: the audio decoded from it stands for no file,
// so a later drop reads the file again.
TEST (FileDigest, AFileThatChangesWhileItIsReadHasNoDigest)
{
    constexpr uint64_t farBlock = 3 * FileDigest::blockBytes;
    struct Case
    {
        const char* label;
        std::function<void (const juce::File&, ReadRecord&, juce::InputStream&)> meanwhile;
        bool digest;
    };
    const std::vector<Case> cases {
        { "unchanged, a block read twice",
          [] (const juce::File&, ReadRecord&, juce::InputStream& in)
          {
              in.setPosition (farBlock);
              in.readByte();
              in.setPosition (0);
              in.readByte();
          },
          true },
        { "a block read again after it changed",
          [] (const juce::File& file, ReadRecord&, juce::InputStream& in)
          {
              in.setPosition (farBlock);
              in.readByte();
              flipByte (file, 1);
              in.setPosition (0);
              in.readByte();
          },
          false },
        { "opened again at another size",
          [] (const juce::File& file, ReadRecord& record, juce::InputStream&)
          {
              file.appendData ("", 1);
              auto again = record.watch (file.createInputStream());
              again->readByte();
          },
          false },
        { "shorter than its size when a block is read",
          [] (const juce::File& file, ReadRecord&, juce::InputStream& in)
          {
              std::filesystem::resize_file (file.getFullPathName().toStdString(), 2 * FileDigest::blockBytes);
              in.setPosition (farBlock);
              in.readByte();
          },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = writeBytes ("changing.bin", 5 * FileDigest::blockBytes);
        ReadRecord record;
        auto in = record.watch (file.createInputStream());
        ASSERT_NE (in, nullptr);
        in->readByte();
        c.meanwhile (file, record, *in);
        const auto digest = record.digest();
        ASSERT_EQ (digest.has_value(), c.digest);
        if (! digest.has_value())
            continue;
        EXPECT_EQ (digest->blocks.size(), 2u);
        EXPECT_TRUE (fileHolds (file, *digest));
        EXPECT_FALSE (fileHolds (file, *digest, [] { return true; })) << "a cancelled check holds nothing";
    }
}

// Whatever the readers were not given of a file cannot change the audio decoded from it, in every
// format the decoder takes: each byte outside the noted blocks is overwritten, and the file decodes
// to the same samples with the same digest; a changed byte in any noted block is told. The notes the
// WAV reader reads after the audio and the pages the Ogg reader seeks to at the end are noted because
// they were read; most of the 20 s past what the decoder reads are not.
TEST (FileDigest, WhatTheReadersWereNotGivenCannotChangeTheAudio)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto left = testsupport::sine (recordingFrames, 220.0, 0.4);
    auto right = testsupport::sine (recordingFrames, 330.0, 0.4);
    const auto noise = testsupport::noise (recordingFrames, 5, 0.1);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] += noise[i];
        right[i] -= noise[i];
    }

    struct Recording
    {
        juce::File file;
        bool endRead; // the notes after the audio; the last page, which gives the length
    };
    const std::vector<Recording> recordings {
        { writeWavWithNotes ("digest.wav", left, right).file, true },
        { writeAs (formats, "digest.aiff", left, right, 0), false },
        { writeAs (formats, "digest.flac", left, right, 0), false },
        { writeAs (formats, "digest.ogg", left, right, 4), true },
    };
    for (const auto& [file, endRead] : recordings)
    {
        SCOPED_TRACE (file.getFileName());
        ASSERT_TRUE (file.existsAsFile());
        ReadRecord record;
        std::vector<float> l, r;
        ASSERT_EQ (decodeSourceFile (formats, file, l, r, {}, &record), DecodeResult::decoded);
        const auto digest = record.digest();
        ASSERT_TRUE (digest.has_value());
        EXPECT_EQ (l.size(), static_cast<size_t> (maxSourceSeconds * 44100.0));
        EXPECT_TRUE (noted (*digest, 0)) << "the header";
        EXPECT_EQ (noted (*digest, digest->bytes - 1), endRead);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        auto* b = static_cast<uint8_t*> (bytes.getData());
        uint32_t state = 3;
        size_t overwritten = 0;
        for (size_t i = 0; i < bytes.getSize(); ++i)
            if (! noted (*digest, i))
            {
                b[i] = static_cast<uint8_t> (testsupport::xorshift32 (state));
                ++overwritten;
            }
        EXPECT_GT (overwritten, bytes.getSize() / 8) << "the digest is of what was read, not of the whole file";
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        EXPECT_TRUE (fileHolds (file, *digest));
        ReadRecord again;
        std::vector<float> l2, r2;
        ASSERT_EQ (decodeSourceFile (formats, file, l2, r2, {}, &again), DecodeResult::decoded);
        EXPECT_TRUE (l2 == l && r2 == r);
        EXPECT_EQ (again.digest(), digest);

        int told = 0;
        for (const auto& block : digest->blocks)
        {
            const uint64_t at = std::min (block.index * FileDigest::blockBytes + FileDigest::blockBytes / 2, digest->bytes - 1);
            flipByte (file, at);
            told += fileHolds (file, *digest) ? 0 : 1;
            flipByte (file, at);
        }
        EXPECT_EQ (told, static_cast<int> (digest->blocks.size()));
    }
}
