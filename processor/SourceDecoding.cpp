#include "processor/SourceDecoding.h"
#include "processor/FileDigest.h"

#include "engine/analysis/MelAnalyser.h"
#include "engine/dsp/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
// Passes a file through to its reader and keeps account of what the reader asked of it. The readers
// fill what a file does not hold with zeros and still report success: this account is how the audio
// is told from the padding.
class ReadAccount final : public juce::InputStream
{
public:
    explicit ReadAccount (std::unique_ptr<juce::InputStream> file) : in (std::move (file)) {}

    juce::int64 getTotalLength() override { return in->getTotalLength(); }
    juce::int64 getPosition() override { return in->getPosition(); }
    bool setPosition (juce::int64 position) override { return in->setPosition (position); }

    // The FLAC and MP3 decoders ask this when they want more bytes. (The Ogg reader never asks: it
    // takes its length from the last whole page, so it promises only what the file holds, and it
    // reads past the end of every file when it fills its last buffer.)
    bool isExhausted() override
    {
        const bool exhausted = in->isExhausted();
        ranDry = ranDry || exhausted;
        return exhausted;
    }

    int read (void* destination, int bytes) override
    {
        const int got = in->read (destination, bytes);
        asked += std::max (bytes, 0);
        given += std::max (got, 0);
        return got;
    }

    // Forgets what opening the file took: only the read of the audio counts.
    void restart()
    {
        asked = 0;
        given = 0;
        ranDry = false;
    }

    juce::int64 asked = 0; // bytes the reader asked for since the last restart
    juce::int64 given = 0; // bytes the file gave it
    bool ranDry = false;   // a decoder wanted bytes beyond the file's end

private:
    std::unique_ptr<juce::InputStream> in;
};

struct OpenedFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    ReadAccount* account = nullptr; // owned by the reader
    bool plainFrames = false;       // every frame is read as its own bytes, in order (WAV, AIFF)
};

// The first format that takes the file's name and its bytes, as the format manager chooses.
OpenedFile openFile (juce::AudioFormatManager& formats, const juce::File& file, ReadRecord* record)
{
    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;
        std::unique_ptr<juce::InputStream> stream = file.createInputStream();
        if (record != nullptr)
            stream = record->watch (std::move (stream));
        if (stream == nullptr)
            continue;
        auto account = std::make_unique<ReadAccount> (std::move (stream));
        // The format deletes the stream when it cannot read it.
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (account.get(), true));
        ReadAccount* const owned = account.release();
        if (reader != nullptr)
            return { std::move (reader), owned,
                     dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr };
    }
    return {};
}

// Frames of the read that the file really held. A reader of plain frames asked for them as bytes, so
// what the file gave is exact. A decoder that wanted bytes beyond the file's end padded what followed
// the last audio it decoded with zeros.
int framesHeld (const OpenedFile& opened, const juce::AudioBuffer<float>& buffer, int count)
{
    const ReadAccount& account = *opened.account;
    if (opened.plainFrames)
        return account.given < account.asked ? static_cast<int> (account.given * count / account.asked) : count;
    if (! account.ranDry)
        return count;
    const auto padding = [&] (int i)
    {
        return std::fpclassify (buffer.getSample (0, i)) == FP_ZERO && std::fpclassify (buffer.getSample (1, i)) == FP_ZERO;
    };
    int held = count;
    while (held > 0 && padding (held - 1))
        --held;
    return held;
}

void zeroNonFinite (std::vector<float>& x)
{
    for (float& v : x)
        if (! std::isfinite (v))
            v = 0.0f;
}
} // namespace

DecodeResult decodeSourceFile (juce::AudioFormatManager& formats,
                               const juce::File& file,
                               std::vector<float>& left,
                               std::vector<float>& right,
                               const std::function<bool()>& cancelled,
                               ReadRecord* record)
{
    left.clear();
    right.clear();
    if (! isRegularFile (file))
        return DecodeResult::unsupported;

    OpenedFile opened = openFile (formats, file, record);
    juce::AudioFormatReader* const reader = opened.reader.get();
    if (reader == nullptr)
        return DecodeResult::unsupported;

    // The header's values are the file's word only: the rate and the channel count must be ones a
    // recording can have, and only the first two channels are ever read.
    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate < minSourceRate || rate > maxSourceRate || reader->numChannels < 1
        || reader->numChannels > maxSourceChannels)
        return DecodeResult::unsupported;

    const int64_t limit = static_cast<int64_t> (rate * maxSourceSeconds);
    int64_t n = std::min (static_cast<int64_t> (reader->lengthInSamples), limit);
    // Plain frames take their bytes in the file: a header cannot promise more than the file's size
    // holds (header included, so this only bounds; the read below counts exactly).
    if (opened.plainFrames)
    {
        const int64_t bytesPerFrame = std::max<int64_t> (1, static_cast<int64_t> (reader->numChannels) * reader->bitsPerSample / 8);
        n = std::min (n, static_cast<int64_t> (opened.account->getTotalLength()) / bytesPerFrame);
    }
    if (n <= 0)
        return DecodeResult::empty;

    const int count = static_cast<int> (n);
    juce::AudioBuffer<float> buffer (2, count);
    buffer.clear();
    opened.account->restart();
    if (! reader->read (&buffer, 0, count, 0, true, true))
        return DecodeResult::unsupported;
    const int held = framesHeld (opened, buffer, count);
    opened = {};
    if (held == 0)
        return DecodeResult::empty;

    left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + held);
    right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + held);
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
