#include "engine/analysis/PitchEstimator.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/dsp/ExactlyEqual.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Signals.h"

using namespace qmx;

namespace
{
constexpr double sr = 44100.0;

// A tone of harmonics of f0 below 20 kHz, harmonic k at amplitude(k) and a fixed phase, peak about 0.8.
std::vector<float> harmonicTone (double f0, int count, const std::function<double (int)>& amplitude)
{
    std::vector<double> sum ((size_t) count, 0.0);
    for (int k = 1; k * f0 < 20000.0; ++k)
    {
        const double a = amplitude (k);
        if (qmx::exactlyEqual (a, 0.0))
            continue;
        const double phase = 0.1 * k * k;
        for (int i = 0; i < count; ++i)
            sum[(size_t) i] += a * std::sin (2.0 * M_PI * k * f0 * i / sr + phase);
    }
    double peak = 1e-12;
    for (double v : sum)
        peak = std::max (peak, std::abs (v));
    std::vector<float> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = (float) (0.8 * sum[(size_t) i] / peak);
    return x;
}

double saw (int k) { return 1.0 / k; }

// 16-bit PCM WAV, mono or stereo (mixed to mono), as floats in -1..1.
std::vector<float> readWav (const std::string& path, int& rate)
{
    std::ifstream file (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    auto u32 = [&] (size_t at) { uint32_t v; std::memcpy (&v, bytes.data() + at, 4); return v; };
    auto u16 = [&] (size_t at) { uint16_t v; std::memcpy (&v, bytes.data() + at, 2); return v; };
    std::vector<float> out;
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return out;
    int channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32 (at + 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body)
            break;
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0 && size >= 16)
        {
            channels = u16 (body + 2);
            rate = (int) u32 (body + 4);
            bits = u16 (body + 14);
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0 && bits == 16 && channels > 0)
        {
            const size_t frames = size / (2u * (size_t) channels);
            out.resize (frames);
            for (size_t i = 0; i < frames; ++i)
            {
                float mix = 0.0f;
                for (int c = 0; c < channels; ++c)
                    mix += (float) (int16_t) u16 (body + 2 * (i * (size_t) channels + (size_t) c)) / 32768.0f;
                out[i] = mix / (float) channels;
            }
        }
        at = body + size + (size & 1u);
    }
    return out;
}
} // namespace

TEST (PitchEstimation, ToneTable)
{
    struct Case
    {
        const char* name;
        double f0;
        std::function<double (int)> amplitude;
        double expectedHz;
    };
    const Case cases[] = {
        { "sine 440", 440.0, [] (int k) { return k == 1 ? 1.0 : 0.0; }, 440.0 },
        { "saw 110", 110.0, saw, 110.0 },
        { "saw 55", 55.0, saw, 55.0 },
        { "saw 30", 30.0, saw, 30.0 },
        { "weak fundamental", 110.0, [] (int k) { return k == 1 ? 0.05 : 1.0 / k; }, 110.0 },
        { "missing fundamental", 110.0, [] (int k) { return k == 1 ? 0.0 : 1.0 / k; }, 110.0 },
        { "odd harmonics", 220.0, [] (int k) { return k % 2 ? 1.0 / k : 0.0; }, 220.0 },
        { "sine 1500", 1500.0, [] (int k) { return k == 1 ? 1.0 : 0.0; }, 1500.0 },
        // The period search stops at half the period (odd harmonics carry little energy); the odd
        // harmonics between the first five even ones read an octave lower.
        { "octave down", 98.0, [] (int k) { return k % 2 == 0 ? (k <= 40 ? 1.0 : 0.0) : (k < 10 ? 0.5 : 0.0); }, 98.0 },
        { "two octaves down", 49.0, [] (int k) { return k % 4 == 0 ? (k <= 160 ? 1.0 : 0.0) : (k < 20 ? 0.45 : 0.0); }, 49.0 },
        { "at most two octaves down", 30.625, [] (int k) { return k % 8 == 0 ? 1.0 : (k < 40 ? 0.45 : 0.0); }, 61.25 },
        // The period search finds the full period (strong high odd harmonics), but none of the first five
        // harmonics of the double is followed by an odd one: read an octave higher, unless above 1250 Hz.
        { "octave up", 100.0, [] (int k) { return k % 2 == 0 ? (k <= 10 ? 1.0 : 0.0) : (k >= 11 && k < 50 ? 1.0 : 0.0); }, 200.0 },
        { "octave up at 1200", 1200.0, [] (int k) { return k % 2 == 0 ? (k <= 10 ? 1.0 : 0.0) : (k >= 11 ? 1.0 : 0.0); }, 2400.0 },
        { "never doubled above 1250", 1300.0, [] (int k) { return k % 2 == 0 ? (k <= 10 ? 1.0 : 0.0) : (k >= 11 ? 1.0 : 0.0); }, 1300.0 },
    };
    for (const auto& c : cases)
    {
        const auto x = harmonicTone (c.f0, 32768, c.amplitude);
        float confidence = -1.0f;
        const float f = estimatePitch (x.data(), (int32_t) x.size(), sr, confidence);
        EXPECT_NEAR (f, c.expectedHz, c.expectedHz * 0.004) << c.name;
        EXPECT_GT (confidence, 0.8f) << c.name;
        EXPECT_LE (confidence, 1.0f) << c.name;
    }
}

TEST (PitchEstimation, TooShortSilentOrUnpitched)
{
    const auto tone = harmonicTone (440.0, 9795, [] (int k) { return k == 1 ? 1.0 : 0.0; });
    float confidence = -1.0f;
    EXPECT_EQ (estimatePitch (tone.data(), 9794, sr, confidence), 0.0f);
    EXPECT_EQ (confidence, 0.0f);
    EXPECT_NEAR (estimatePitch (tone.data(), 9795, sr, confidence), 440.0f, 2.0f);

    const std::vector<float> silence (20000, 0.0f);
    confidence = -1.0f;
    EXPECT_EQ (estimatePitch (silence.data(), 20000, sr, confidence), 0.0f);
    EXPECT_EQ (confidence, 0.0f);

    const auto noise = testsupport::noise (20000, 1, 0.5);
    estimatePitch (noise.data(), 20000, sr, confidence);
    EXPECT_LT (confidence, 0.35f); // too unsure for the second-note search to trust
}

TEST (PitchEstimation, HalfHarmonicRatio)
{
    const double binHz = 10.0;
    auto spectrum = [] (std::initializer_list<std::pair<int, float>> peaks) {
        std::vector<float> s (4097, 0.0f);
        for (auto [bin, value] : peaks)
            s[(size_t) bin] = value;
        return s;
    };
    // Harmonics of 100 Hz at 1, half-harmonics at 0.5: ratio 0.5. The three bins around each place count.
    const auto half = spectrum ({ { 10, 1 }, { 20, 1 }, { 31, 1 }, { 40, 1 }, { 49, 1 }, { 5, 0.5f }, { 15, 0.5f }, { 25, 0.5f }, { 36, 0.5f }, { 45, 0.5f } });
    EXPECT_FLOAT_EQ (halfHarmonicRatio (half, binHz, 100.0), 0.5f);
    // Bins beyond the fifth harmonic are not looked at.
    auto more = half;
    more[55] = 9.0f;
    EXPECT_FLOAT_EQ (halfHarmonicRatio (more, binHz, 100.0), 0.5f);
    EXPECT_EQ (halfHarmonicRatio (half, binHz, 14.9), 0.0f);
    EXPECT_EQ (halfHarmonicRatio (half, binHz, std::nan ("")), 0.0f);
    EXPECT_EQ (halfHarmonicRatio (spectrum ({}), binHz, 100.0), 0.0f);
    // Only harmonics up to 16 kHz count: at 9 kHz the first harmonic alone (bin 900, half at 450).
    EXPECT_FLOAT_EQ (halfHarmonicRatio (spectrum ({ { 900, 2 }, { 450, 1 }, { 1800, 100 } }), binHz, 9000.0), 0.5f);
    // Harmonic bins within two bins of either end are not measured.
    EXPECT_EQ (halfHarmonicRatio (spectrum ({ { 1, 5 }, { 4096, 5 } }), binHz, 10.0), 0.0f);
}

TEST (PitchEstimation, MidiNoteOfFrequency)
{
    const std::pair<float, int> cases[] = { { 440.0f, 69 }, { 27.5f, 21 }, { 261.63f, 60 }, { 466.16f, 70 },
                                            { 452.0f, 69 }, { 454.0f, 70 }, { 5000.0f, 108 }, { 10.0f, 12 }, { 0.0f, 12 } };
    for (auto [hz, note] : cases)
        EXPECT_EQ (midiNoteOfFrequency (hz), note) << hz;
}

// Every plug-in instance analyses on its own thread: two estimates running at the same time must each
// get exactly what they get alone.
TEST (PitchEstimation, ConcurrentEstimatesAgree)
{
    const std::vector<float> signals[] = {
        harmonicTone (98.0, 24000, [] (int k) { return k % 2 == 0 ? (k <= 40 ? 1.0 : 0.0) : (k < 10 ? 0.5 : 0.0); }),
        harmonicTone (100.0, 24000, [] (int k) { return k % 2 == 0 ? (k <= 10 ? 1.0 : 0.0) : (k >= 11 && k < 50 ? 1.0 : 0.0); }),
        harmonicTone (55.0, 24000, saw),
        harmonicTone (1500.0, 24000, [] (int k) { return k == 1 ? 1.0 : 0.0; }),
    };
    constexpr int threads = 4;
    float alone[threads], aloneConfidence[threads];
    for (int t = 0; t < threads; ++t)
        alone[t] = estimatePitch (signals[t].data(), 24000, sr, aloneConfidence[t]);

    constexpr int rounds = 12;
    std::vector<int> mismatches (threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            for (int r = 0; r < rounds; ++r)
            {
                float confidence = 0.0f;
                const float f = estimatePitch (signals[t].data(), 24000, sr, confidence);
                if (! qmx::exactlyEqual (f, alone[t]) || ! qmx::exactlyEqual (confidence, aloneConfidence[t]))
                    ++mismatches[(size_t) t];
            }
        });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ (mismatches[(size_t) t], 0) << "signal " << t << " alone " << alone[t];
}

// Rendered single notes of real instruments (tests/data/notes/README.txt): the analysis window of each
// is pitched at the note that was played.
TEST (PitchEstimation, RecordedNotes)
{
    const std::pair<const char*, int> notes[] = { { "piano_c4", 60 }, { "strings_a3", 57 }, { "flute_a5", 81 },
                                                  { "bass_e2", 40 }, { "bass_a1", 33 }, { "organ_g3", 55 } };
    for (auto [name, note] : notes)
    {
        int rate = 0;
        const auto x = readWav (std::string (SYLVERN_TEST_DATA) + "/notes/" + name + ".wav", rate);
        ASSERT_EQ (rate, 44100) << name;
        ASSERT_GT (x.size(), 100000u) << name;
        const SourceAnalysis a = analyseSource (x.data(), x.data(), (int32_t) x.size());
        float confidence = 0.0f;
        const float f = estimatePitch (a.left.data(), sourceWindowSamples, sr, confidence);
        EXPECT_EQ (midiNoteOfFrequency (f), note) << name << " read at " << f << " Hz";
        EXPECT_GT (confidence, 0.35f) << name;
        EXPECT_LT (a.onset, 300) << name;
    }
}
