#include "processor/SourceDecoding.h"

#include "engine/analysis/MelAnalyser.h"
#include "engine/dsp/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace
{
std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

// A FIFO or a device would block the reader (and then whoever waits for the job): only plain files
// (or links to them) are opened.
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return file.getFullPathName().isNotEmpty() && std::filesystem::is_regular_file (pathOf (file), error);
}

void zeroNonFinite (std::vector<float>& x)
{
    for (float& v : x)
        if (! std::isfinite (v))
            v = 0.0f;
}
} // namespace

std::optional<FileStamp> stampOf (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return std::nullopt;
    std::error_code error;
    const auto bytes = std::filesystem::file_size (pathOf (file), error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time (pathOf (file), error);
    if (error)
        return std::nullopt;
    return FileStamp { static_cast<uint64_t> (bytes), static_cast<int64_t> (modified.time_since_epoch().count()) };
}

DecodeResult decodeSourceFile (juce::AudioFormatManager& formats,
                               const juce::File& file,
                               std::vector<float>& left,
                               std::vector<float>& right,
                               const std::function<bool()>& cancelled)
{
    left.clear();
    right.clear();
    if (! isRegularFile (file))
        return DecodeResult::unsupported;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return DecodeResult::unsupported;

    // The header's values are the file's word only: the rate and the channel count must be ones a
    // recording can have, and only the first two channels are ever read.
    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate < minSourceRate || rate > maxSourceRate || reader->numChannels < 1
        || reader->numChannels > maxSourceChannels)
        return DecodeResult::unsupported;

    const int64_t limit = static_cast<int64_t> (rate * maxSourceSeconds);
    const int64_t n = std::min (static_cast<int64_t> (reader->lengthInSamples), limit);
    if (n <= 0)
        return DecodeResult::empty;

    const int count = static_cast<int> (n);
    juce::AudioBuffer<float> buffer (2, count);
    buffer.clear();
    if (! reader->read (&buffer, 0, count, 0, true, true))
        return DecodeResult::unsupported;
    reader.reset();

    left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
    right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + count);
    buffer.setSize (0, 0);
    // A float file may hold NaN or infinities; they would poison the analysis and the saved sample.
    zeroNonFinite (left);
    zeroNonFinite (right);

    if (cancelled && cancelled())
        return DecodeResult::cancelled;

    // A rate within 1 Hz of the analysis rate is used as it is.
    if (std::abs (rate - qmx::analysisRate) > 1.0)
    {
        std::vector<float> out;
        qmx::resample (left, rate, out, qmx::analysisRate);
        left.swap (out);
        qmx::resample (right, rate, out, qmx::analysisRate);
        right.swap (out);
    }
    return DecodeResult::decoded;
}
