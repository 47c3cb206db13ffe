#pragma once
// Reads a sample file into two channels at 44100 Hz, at most its first 30 s. Every header value is
// checked before it sizes anything, only the frames the file holds come out (not the zeros a reader
// puts where a file was cut short), and they are finite.

#include <functional>
#include <vector>
#include <juce_audio_formats/juce_audio_formats.h>

class ReadRecord;

enum class DecodeResult
{
    decoded,
    unsupported, // no regular file, no reader, a rate or channel count out of range, or a failed read
    empty,       // nothing to read
    cancelled,
};

constexpr double maxSourceSeconds = 30.0;
constexpr double minSourceRate = 1.0;
constexpr double maxSourceRate = 768000.0;
// More channels than any recording format lays out: beyond a few thousand the WAV and AIFF readers
// cannot fit one frame into their read buffer and never finish.
constexpr unsigned int maxSourceChannels = 64;

// left and right receive the same number of samples (a mono file is duplicated). cancelled is asked
// between the read and the resampling. A record, when given, notes every byte of the file that the
// readers were given, those of a format that turned the file down included.
DecodeResult decodeSourceFile (juce::AudioFormatManager& formats,
                               const juce::File& file,
                               std::vector<float>& left,
                               std::vector<float>& right,
                               const std::function<bool()>& cancelled,
                               ReadRecord* record = nullptr);
