#include "engine/analysis/PitchEstimator.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/dsp/ExactlyEqual.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>
#include "Signals.h"

using namespace qmx;

namespace
{
constexpr double sr = 44100.0;
constexpr int window = sourceWindowSamples;

// A band-limited sawtooth (starting at 0, so sample start + 1 is its first non-zero one) at hz from sample `start` for `length` samples under envelope(t), t in seconds
// from the start of the note, added into x.
void addNote (std::vector<float>& x, double hz, int start, int length, double level,
              const std::function<double (double)>& envelope = [] (double) { return 1.0; })
{
    const int harmonics = std::max (1, (int) (8000.0 / hz));
    for (int i = 0; i < length && start + i < (int) x.size(); ++i)
    {
        const double t = i / sr;
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            v += std::sin (2.0 * M_PI * k * hz * t) / k;
        x[(size_t) (start + i)] += (float) (level * 0.5 * v * envelope (t));
    }
}

using testsupport::peakOf;

SourceAnalysis analyseMono (const std::vector<float>& x)
{
    return analyseSource (x.data(), x.data(), (int32_t) x.size());
}

void expectDefaults (const SourceAnalysis& a)
{
    EXPECT_EQ (a.left, std::vector<float> ((size_t) window, 0.0f));
    EXPECT_EQ (a.right, std::vector<float> ((size_t) window, 0.0f));
    EXPECT_TRUE (a.rawLeft.empty());
    EXPECT_FALSE (a.trimmed || a.sustained || a.hasSecond);
    EXPECT_EQ (a.releaseAt, 44100);
    EXPECT_EQ (a.onset, 0);
    EXPECT_TRUE (a.secondLeft.empty());
    EXPECT_EQ (a.secondOffset, 0);
}
} // namespace

TEST (SourceAnalysis, SilenceKeepsDefaults)
{
    const SourceAnalysis empty = analyseSource (nullptr, nullptr, 0);
    expectDefaults (empty);
    EXPECT_EQ (empty.peak, 0.0f);

    const SourceAnalysis zeros = analyseMono (std::vector<float> (50000, 0.0f));
    expectDefaults (zeros);
    EXPECT_EQ (zeros.peak, 0.0f);

    // Below 1e-7 counts as silence, but the peak is still reported for the caller's own test.
    std::vector<float> whisper (50000, 0.0f);
    whisper[30000] = -5e-8f;
    const SourceAnalysis quiet = analyseMono (whisper);
    expectDefaults (quiet);
    EXPECT_EQ (quiet.peak, 5e-8f);
}

TEST (SourceAnalysis, OnsetAndWindow)
{
    struct Case { const char* name; int noteStart; float floorLevel; bool rightFirst; int expectedOnset; };
    const Case cases[] = {
        { "onset in the first 64 samples", 30, 0.0f, false, 0 },
        { "onset later", 1000, 0.0f, false, 937 },
        { "noise under a thousandth of the peak is ignored", 5000, 0.0004f, false, 4937 },
        { "the right channel starts first", 2000, 0.0f, true, 1936 - 300 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> left (60000, 0.0f);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = (i % 2 ? 1.0f : -1.0f) * c.floorLevel;
        addNote (left, 220.0, c.noteStart, 40000, 1.0);
        std::vector<float> right = left;
        if (c.rightFirst)
            right[(size_t) c.noteStart - 300] = 0.5f;
        const SourceAnalysis a = analyseSource (left.data(), right.data(), (int32_t) left.size());
        EXPECT_EQ (a.onset, c.expectedOnset) << c.name;
        ASSERT_EQ (a.left.size(), (size_t) window);
        ASSERT_EQ (a.right.size(), (size_t) window);

        // The window is the file from the onset on, at one gain, zero past the end of the file.
        const float gain = a.left[500] / left[(size_t) a.onset + 500];
        for (int i : { 100, 700, 20000, 59999 - a.onset })
            EXPECT_NEAR (a.left[(size_t) i], left[(size_t) (a.onset + i)] * gain, 1e-6f) << c.name << " at " << i;
        EXPECT_EQ (a.left[(size_t) (60000 - a.onset)], 0.0f) << c.name;
        EXPECT_EQ (a.left.back(), 0.0f) << c.name;
        EXPECT_NEAR (peakOf (a.left, a.right), 0.891251f, 1e-6f) << c.name;
    }
}

// How the level after the first second decides between a held note, a decaying one that is faded out,
// and neither.
TEST (SourceAnalysis, SustainedTrimmedOrNeither)
{
    struct Case
    {
        const char* name;
        int fileLength;
        std::function<double (double)> envelope;
        bool sustained, trimmed;
    };
    const Case cases[] = {
        { "steady tone filling the window", 130000, [] (double) { return 1.0; }, true, false },
        { "one second only", 44100, [] (double) { return 1.0; }, false, false },
        // 60000 samples: the later segments lie past the file, r2 = r3 = 0, so r3 >= 0.8 r2 holds.
        { "loud but shorter than 1.55 s", 60000, [] (double) { return 1.0; }, true, false },
        { "decays after the first second", 130000, [] (double t) { return t < 1.0 ? 1.0 : std::exp (-(t - 1.0) / 0.8); }, false, true },
        { "quiet after the first second", 130000, [] (double t) { return t < 1.0 ? 1.0 : 0.1; }, false, false },
        { "slow swell keeps its level", 130000, [] (double t) { return 0.3 + 0.3 * t; }, true, false },
    };
    for (const auto& c : cases)
    {
        std::vector<float> x ((size_t) c.fileLength, 0.0f);
        addNote (x, 220.0, 63, c.fileLength - 63, 0.6, c.envelope); // first sound at 64: onset 0
        std::vector<float> right = x;
        for (float& v : right)
            v *= 0.5f; // a quieter right channel: one gain for both
        const SourceAnalysis a = analyseSource (x.data(), right.data(), (int32_t) x.size());
        EXPECT_EQ (a.onset, 0) << c.name;
        EXPECT_EQ (a.sustained, c.sustained) << c.name;
        EXPECT_EQ (a.trimmed, c.trimmed) << c.name;
        EXPECT_EQ (a.releaseAt, c.sustained ? -1 : 44100) << c.name;
        ASSERT_EQ (a.rawLeft.size(), (size_t) window) << c.name;
        ASSERT_EQ (a.rawRight.size(), (size_t) window) << c.name;
        EXPECT_NEAR (peakOf (a.left, a.right), 0.891251f, 1e-6f) << c.name;

        const float gain = a.rawLeft[1000] / x[1000];
        EXPECT_NEAR (a.rawRight[1000], right[1000] * gain, 1e-6f) << c.name;
        for (int i : { 1000, 50715, 56000, 61739, 61740, 80000 })
        {
            // The raw windows keep the note; the faded ones fall linearly to silence at 61740.
            const float raw = i < c.fileLength ? x[(size_t) i] * gain : 0.0f;
            EXPECT_NEAR (a.rawLeft[(size_t) i], raw, 1e-5f) << c.name << " at " << i;
            const float fade = c.trimmed ? 1.0f - std::clamp ((float) (i - 50715) / 11025.0f, 0.0f, 1.0f) : 1.0f;
            EXPECT_NEAR (a.left[(size_t) i], raw * fade, 1e-5f) << c.name << " at " << i;
            EXPECT_NEAR (a.right[(size_t) i], raw * 0.5f * fade, 1e-5f) << c.name << " at " << i;
        }
        if (c.trimmed)
        {
            for (size_t i = 61740; i < a.left.size(); ++i)
                ASSERT_EQ (a.left[i], 0.0f) << c.name << " at " << i;
        }
    }
}

TEST (SourceAnalysis, SegmentRms)
{
    std::vector<float> w (1000, 0.0f);
    std::fill (w.begin() + 441, w.begin() + 882, 2.0f); // 0.01 s to 0.02 s
    EXPECT_DOUBLE_EQ (segmentRms (w, 0.01, 0.02), 2.0);
    EXPECT_DOUBLE_EQ (segmentRms (w, 0.0, 0.02), std::sqrt (4.0 * 441 / 882));
    EXPECT_DOUBLE_EQ (segmentRms (w, 0.015, 1.0), std::sqrt (4.0 * (882 - 661) / (1000 - 661))); // cut at the end
    EXPECT_EQ (segmentRms (w, 0.5, 1.0), 0.0); // wholly past the window
    EXPECT_EQ (segmentRms (w, 0.02, 0.01), 0.0);

    // Times that do not fit a sample index: past the end reads as the end, NaN and below 0 as the start.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double t0, t1, rms; };
    const Case cases[] = {
        { 0.01, 1.0e300, std::sqrt (4.0 * 441 / (1000 - 441)) },
        { 0.01, inf, std::sqrt (4.0 * 441 / (1000 - 441)) },
        { -inf, 0.02, std::sqrt (4.0 * 441 / 882) },
        { nan, 0.02, std::sqrt (4.0 * 441 / 882) },
        { -1.0e300, 0.02, std::sqrt (4.0 * 441 / 882) },
        { 0.01, nan, 0.0 },
        { 1.0e300, inf, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (segmentRms (w, c.t0, c.t1), c.rms) << c.t0 << " .. " << c.t1;
}

// A short note: the window is zero past the file and the note is still pitched.
TEST (SourceAnalysis, ShortNote)
{
    std::vector<float> x (20000, 0.0f);
    addNote (x, 330.0, 2000, 13000, 0.8);
    const SourceAnalysis a = analyseMono (x);
    EXPECT_EQ (a.onset, 1937);
    EXPECT_FALSE (a.sustained || a.trimmed || a.hasSecond);
    EXPECT_EQ (a.releaseAt, 44100);
    for (size_t i = 20000 - 1937; i < a.left.size(); ++i)
        ASSERT_EQ (a.left[i], 0.0f) << i;
    float confidence = 0.0f;
    EXPECT_EQ (midiNoteOfFrequency (estimatePitch (a.left.data(), window, sr, confidence)), 64);
}

// A later note at another pitch becomes the second note; one at the same pitch, one too close in pitch,
// or one that does not fit in the file does not.
TEST (SourceAnalysis, SecondNote)
{
    struct Case
    {
        const char* name;
        double firstHz, secondHz;
        int secondStart, fileLength;
        bool expected;
        int offset;
    };
    const Case cases[] = {
        { "a fifth up", 220.0, 329.63, 110250, 220500, true, 7 },
        { "an octave down", 220.0, 110.0, 120000, 230000, true, -12 },
        { "repeated note", 220.0, 220.0, 110250, 220500, false, 0 },
        { "two semitones is too close", 220.0, 246.94, 110250, 220500, false, 0 },
        { "file too short for a second window", 220.0, 329.63, 100000, 149000, false, 0 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> left ((size_t) c.fileLength, 0.0f);
        const auto decay = [] (double t) { return std::exp (-t / 1.5); };
        addNote (left, c.firstHz, 1000, 88200, 0.8, decay);
        addNote (left, c.secondHz, c.secondStart, c.fileLength - c.secondStart, 0.6, decay);
        std::vector<float> right = left;
        for (float& v : right)
            v *= 1.5f; // the right channel leads the level
        const SourceAnalysis a = analyseSource (left.data(), right.data(), (int32_t) left.size());
        EXPECT_EQ (a.onset, 937) << c.name;
        EXPECT_EQ (a.hasSecond, c.expected) << c.name;
        EXPECT_EQ (a.secondOffset, c.offset) << c.name;
        if (! c.expected)
        {
            EXPECT_TRUE (a.secondLeft.empty() && a.secondRight.empty()) << c.name;
            continue;
        }
        ASSERT_EQ (a.secondLeft.size(), (size_t) window) << c.name;
        ASSERT_EQ (a.secondRight.size(), (size_t) window) << c.name;
        EXPECT_NEAR (peakOf (a.secondLeft, a.secondRight), 0.891251f, 1e-6f) << c.name;
        // The second window starts a little before the second note: its first samples are silent.
        EXPECT_EQ (a.secondLeft[0], 0.0f) << c.name;
        const auto lead = std::find_if (a.secondLeft.begin(), a.secondLeft.end(), [] (float v) { return ! qmx::exactlyEqual (v, 0.0f); }) - a.secondLeft.begin();
        EXPECT_GT (lead, 0) << c.name;
        EXPECT_LE (lead, 64) << c.name;
        EXPECT_NEAR (a.secondRight[5000], a.secondLeft[5000] * 1.5f, 1e-5f) << c.name;
        float confidence = 0.0f;
        EXPECT_EQ (midiNoteOfFrequency (estimatePitch (a.secondLeft.data(), window, sr, confidence)),
                   midiNoteOfFrequency ((float) c.secondHz)) << c.name;
    }
}
