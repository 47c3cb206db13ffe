/*
 * Tests the SpectralProgram layout, frame count, validity check and builder. frameCountFor gives
 * ceil(length / 256) + 1 frames, one per 256-sample hop. isValidProgram checks the frame count,
 * sample rate, root note, length and every partial's ranges. buildSpectralProgram analyses two
 * channel pointers into frames of 64 partial slots; cancellation and invalid results give null.
 * Later tests trace a sine through slot 0's frequency, amplitude and phase, and show that
 * non-finite samples act as silence.
 */
#include "engine/synth/SpectralProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>
#include "Signals.h"

namespace
{
using qmx::SpectralProgram;

// A program with valid fields and all-zero frames of the right count; it is the baseline that the
// validity cases edit.
SpectralProgram silentProgram (int length)
{
    SpectralProgram p;
    p.length = length;
    p.frames.resize ((size_t) SpectralProgram::frameCountFor (length));
    return p;
}

using testsupport::sine;

bool sameFrames (const SpectralProgram& a, const SpectralProgram& b)
{
    // memcmp compares raw bytes; Partial is five floats with no padding, so equal bytes mean equal
    // fields.
    return a.frames.size() == b.frames.size()
           && std::memcmp (a.frames.data(), b.frames.data(), a.frames.size() * sizeof (SpectralProgram::Frame)) == 0;
}
} // namespace

TEST (SpectralProgram, PartialIsFiveFloatsInBlobOrder)
{
    // A frame is 64 partials of 20 bytes each, with ampR at byte 8 and phaseR at byte 16.
    static_assert (sizeof (SpectralProgram::Partial) == 20);
    static_assert (sizeof (SpectralProgram::Frame) == 1280);
    static_assert (offsetof (SpectralProgram::Partial, ampR) == 8 && offsetof (SpectralProgram::Partial, phaseR) == 16);
}

TEST (SpectralProgram, FrameCountFollowsLength)
{
    struct Case
    {
        int length;
        int frames;
    };
    // 256 samples still fit in one hop, giving 2 frames. 257 needs two hops, giving 3. 1323000
    // gives ceil(5167.97) + 1 = 5169. Each of these lengths is valid.
    for (const Case c : { Case { 1, 2 }, Case { 255, 2 }, Case { 256, 2 }, Case { 257, 3 }, Case { 512, 3 },
                          Case { 1323000, 5169 } })
    {
        EXPECT_EQ (SpectralProgram::frameCountFor (c.length), c.frames) << c.length;
        EXPECT_TRUE (qmx::isValidProgram (silentProgram (c.length))) << c.length;
    }
}

TEST (SpectralProgram, ValidityRejectsEveryBrokenField)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Edit = void (*) (SpectralProgram&);
    struct Case
    {
        const char* what;
        Edit edit;
        bool valid;
    };
    // Captureless lambdas convert to plain function pointers, so the bad value reaches them
    // through a static instead of a capture.
    static float bad;
    // The accepted bounds are root 0 to 127, freq up to 22050, amplitudes 0 to 4 and phases −4 to
    // 4. Length 0 and 1323001 are rejected even with a plausible frame count.
    const Case cases[] = {
        { "untouched", [] (SpectralProgram&) {}, true },
        { "one frame too many", [] (SpectralProgram& p) { p.frames.emplace_back(); }, false },
        { "one frame too few", [] (SpectralProgram& p) { p.frames.pop_back(); }, false },
        { "rate 48000", [] (SpectralProgram& p) { p.sampleRate = 48000.0; }, false },
        { "root 128", [] (SpectralProgram& p) { p.rootNote = 128; }, false },
        { "root -1", [] (SpectralProgram& p) { p.rootNote = -1; }, false },
        { "root 127", [] (SpectralProgram& p) { p.rootNote = 127; }, true },
        { "length 0", [] (SpectralProgram& p) { p.length = 0; p.frames.resize (2); }, false },
        { "length 1323001", [] (SpectralProgram& p) { p.length = 1323001; p.frames.resize (5169); }, false },
        { "freq 22050", [] (SpectralProgram& p) { p.frames[1].partials[5].freqHz = 22050.0f; }, true },
        { "freq 22050.5", [] (SpectralProgram& p) { p.frames[1].partials[5].freqHz = 22050.5f; }, false },
        { "freq -1", [] (SpectralProgram& p) { p.frames[0].partials[0].freqHz = -1.0f; }, false },
        { "ampL 4", [] (SpectralProgram& p) { p.frames[2].partials[63].ampL = 4.0f; }, true },
        { "ampL 4.5", [] (SpectralProgram& p) { p.frames[2].partials[63].ampL = 4.5f; }, false },
        { "ampR -0.1", [] (SpectralProgram& p) { p.frames[0].partials[1].ampR = -0.1f; }, false },
        { "phaseL -4", [] (SpectralProgram& p) { p.frames[0].partials[1].phaseL = -4.0f; }, true },
        { "phaseL 4.01", [] (SpectralProgram& p) { p.frames[0].partials[1].phaseL = 4.01f; }, false },
        { "phaseR -4.01", [] (SpectralProgram& p) { p.frames[2].partials[9].phaseR = -4.01f; }, false },
        { "NaN freq", [] (SpectralProgram& p) { p.frames[2].partials[9].freqHz = bad; }, false },
        { "NaN ampR", [] (SpectralProgram& p) { p.frames[0].partials[0].ampR = bad; }, false },
        { "NaN phaseR", [] (SpectralProgram& p) { p.frames[1].partials[2].phaseR = bad; }, false },
    };
    // Every case is run once with NaN and once with infinity in bad.
    for (const float badValue : { nan, inf })
    {
        bad = badValue;
        for (const auto& c : cases)
        {
            // 700 samples is ceil(2.73) + 1 = 4 frames, so indices 0 to 3 in the edits exist.
            SpectralProgram p = silentProgram (700); // 4 frames
            c.edit (p);
            EXPECT_EQ (qmx::isValidProgram (p), c.valid) << c.what << " (bad value " << badValue << ")";
        }
    }
}

TEST (SpectralProgram, BuilderRefusesMissingOrOversizedInput)
{
    const auto x = sine (1000, 440.0, 0.5);
    const auto big = sine (SpectralProgram::maxLength + 1, 440.0, 0.1);
    const std::function<bool()> none;
    // Null channels, a non-positive length and a length above maxLength all give null.
    EXPECT_EQ (qmx::buildSpectralProgram (nullptr, x.data(), 1000, 60, none), nullptr);
    EXPECT_EQ (qmx::buildSpectralProgram (x.data(), nullptr, 1000, 60, none), nullptr);
    EXPECT_EQ (qmx::buildSpectralProgram (x.data(), x.data(), 0, 60, none), nullptr);
    EXPECT_EQ (qmx::buildSpectralProgram (x.data(), x.data(), -5, 60, none), nullptr);
    EXPECT_EQ (qmx::buildSpectralProgram (big.data(), big.data(), SpectralProgram::maxLength + 1, 60, none), nullptr);

    // A result outside the valid ranges (a sine far above full scale) gives no program.
    const auto loud = sine (4096, 1000.0, 10.0);
    // An amplitude of 10 lies far above the 4.0 amplitude limit, so the built result fails
    // validation and null is returned.
    EXPECT_EQ (qmx::buildSpectralProgram (loud.data(), loud.data(), 4096, 60, none), nullptr);

    // A single sample is enough; the root note is clamped.
    for (const auto& [root, expected] : { std::pair { 200, 127 }, std::pair { -3, 0 }, std::pair { 64, 64 } })
    {
        // One sample gives ceil(1/256) + 1 = 2 frames. Roots 200 and -3 clamp to 127 and 0, and
        // the rate is fixed at 44100.
        const auto p = qmx::buildSpectralProgram (x.data(), x.data(), 1, root, none);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->rootNote, expected);
        EXPECT_EQ (p->length, 1);
        EXPECT_EQ (p->frames.size(), 2u);
        EXPECT_EQ (p->sampleRate, 44100.0);
    }
}

TEST (SpectralProgram, CancellationIsPolledOncePerFrameAndGivesNull)
{
    // 40 hops give 41 frames, so the callback is polled 41 times.
    const int length = 256 * 40;
    const auto x = sine (length, 440.0, 0.5);
    int polls = 0;
    const std::function<bool()> never = [&] { ++polls; return false; };
    const auto full = qmx::buildSpectralProgram (x.data(), x.data(), length, 60, never);
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (polls, 41);

    polls = 0;
    // Returning true on the 41st poll, the last frame, still discards the whole result.
    const std::function<bool()> late = [&] { return ++polls == 41; };
    EXPECT_EQ (qmx::buildSpectralProgram (x.data(), x.data(), length, 60, late), nullptr);
}

TEST (SpectralProgram, SteadySineBecomesTrackZeroAtItsFrequencyAndAmplitude)
{
    const int length = 44100;
    const auto left = sine (length, 1000.0, 0.5);
    const auto right = sine (length, 1000.0, 0.5, 44100.0, 0.25 * 2.0 * M_PI);
    const auto p = qmx::buildSpectralProgram (left.data(), right.data(), length, 69, {});
    ASSERT_NE (p, nullptr);
    ASSERT_EQ (p->frames.size(), (size_t) SpectralProgram::frameCountFor (length));

    // Ten frames are skipped at each end to keep the abrupt start and end of the source out of the
    // check.
    for (size_t f = 10; f + 10 < p->frames.size(); ++f)
    {
        const auto& slot0 = p->frames[f].partials[0];
        EXPECT_NEAR (slot0.freqHz, 1000.0f, 0.5f) << f;
        EXPECT_NEAR (slot0.ampL, 0.5f, 0.005f) << f;
        EXPECT_NEAR (slot0.ampR, 0.5f, 0.005f) << f;
        // sin (2 pi f t) is cos at -1/4 cycle; the right channel leads by a quarter cycle.
        const double expectedL = 1000.0 * (double) f * 256.0 / 44100.0 - 0.25;
        const double errorL = slot0.phaseL - expectedL;
        EXPECT_NEAR (errorL - std::round (errorL), 0.0, 0.01) << f;
        const double errorR = slot0.phaseR - slot0.phaseL - 0.25;
        EXPECT_NEAR (errorR - std::round (errorR), 0.0, 0.01) << f;
        // Only slot 0 carries the tone; slots 1 to 63 stay below 0.02.
        for (size_t k = 1; k < 64; ++k)
            EXPECT_LT (p->frames[f].partials[k].ampL, 0.02f) << f << " slot " << k;
    }
    // The last frames, centred at or past the end, still see the tail through their left half.
    EXPECT_GT (p->frames[p->frames.size() - 2].partials[0].ampL, 0.1f);
}

TEST (SpectralProgram, SilentSlotsKeepFrequencyAndAdvancePhase)
{
    // A tone that stops: its track goes silent but keeps running at its frequency.
    const int length = 44100;
    // The tone stops at sample 20000, so the final frames see only silence.
    auto x = sine (length, 1000.0, 0.5);
    std::fill (x.begin() + 20000, x.end(), 0.0f);
    const auto p = qmx::buildSpectralProgram (x.data(), x.data(), length, 60, {});
    ASSERT_NE (p, nullptr);
    const auto& last = p->frames.back().partials[0];
    const auto& before = p->frames[p->frames.size() - 2].partials[0];
    EXPECT_EQ (last.ampL, 0.0f);
    EXPECT_EQ (last.ampR, 0.0f);
    EXPECT_EQ (last.freqHz, before.freqHz);
    EXPECT_NEAR (last.freqHz, 1000.0f, 10.0f); // the cut smears the last sounding frames
    // A silent slot keeps the previous frequency and moves its phase by freq × 256 / 44100 cycles,
    // wrapped by subtracting the nearest integer. EXPECT_EQ demands this exact float and double
    // sequence.
    const double advance = (double) (before.freqHz * 256.0f) * (1.0 / 44100.0);
    const double expected = (double) before.phaseL + advance;
    EXPECT_EQ (last.phaseL, (float) (expected - std::round (expected)));
    EXPECT_LE (std::abs (last.phaseL), 0.5f);
}

TEST (SpectralProgram, NonFiniteSamplesCountAsSilence)
{
    const int length = 5000;
    auto clean = sine (length, 700.0, 0.4);
    auto dirty = clean;
    for (int i : { 0, 100, 2500, 2501, 4999 })
    {
        // Samples 0, 100 and 2500 become NaN and 2501 and 4999 become -infinity, while clean has 0
        // at the same positions. Byte-identical frames then show non-finite input is read as 0.
        clean[(size_t) i] = 0.0f;
        dirty[(size_t) i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
    }
    const auto a = qmx::buildSpectralProgram (clean.data(), clean.data(), length, 60, {});
    const auto b = qmx::buildSpectralProgram (dirty.data(), dirty.data(), length, 60, {});
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (sameFrames (*a, *b));
}
