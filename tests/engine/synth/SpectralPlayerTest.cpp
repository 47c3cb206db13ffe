/*
 * Tests SpectralPlayer resynthesising SpectralPrograms built from stereo sine mixtures at 44.1
 * kHz. makeTone makes the source, build analyses it without a cancel callback, play renders a
 * fixed count of samples, and playedLength renders until the player stops. relativeError and
 * dominantHz judge the output. The tests start a player with a program, output rate and note, then
 * render per sample at a pitch multiplier; setNote and release change a running voice. They cover
 * the cosine table, invalid starts, waveform fidelity at the root, duration, frequency, alias
 * fading, linear release, and rendering without heap use.
 */
#include "engine/synth/SpectralPlayer.h"

#include "engine/dsp/Fft.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>
#include "Signals.h"
#include "SteadyProgram.h"

namespace
{
using qmx::SpectralPlayer;
using qmx::SpectralProgram;

struct Tone
{
    double hz;
    double ampL;
    double ampR;
    // phase shifts only the right channel, which tests whether the stereo phase between channels
    // is kept.
    double phase; // radians, right channel
};

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
};

Stereo makeTone (int length, std::initializer_list<Tone> partials)
{
    // Both channels are computed in double and rounded to float per sample, always at 44100 Hz.
    Stereo s { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    for (int i = 0; i < length; ++i)
    {
        double l = 0.0, r = 0.0;
        for (const auto& p : partials)
        {
            const double w = 2.0 * M_PI * p.hz * i / 44100.0;
            l += p.ampL * std::sin (w);
            r += p.ampR * std::sin (w + p.phase);
        }
        s.left[(size_t) i] = (float) l;
        s.right[(size_t) i] = (float) r;
    }
    return s;
}

Stereo play (SpectralPlayer& player, int count, double pitch = 1.0)
{
    Stereo out { std::vector<float> ((size_t) count), std::vector<float> ((size_t) count) };
    for (int i = 0; i < count; ++i)
        player.render (out.left[(size_t) i], out.right[(size_t) i], pitch);
    return out;
}

// Samples rendered before the player stops by itself.
int playedLength (SpectralPlayer& player, double pitch = 1.0)
{
    // The render that turns playing off is not counted, so the result is the number of samples
    // produced while the voice was active.
    int n = 0;
    float l = 0.0f, r = 0.0f;
    for (;;)
    {
        player.render (l, r, pitch);
        if (! player.playing)
            return n;
        ++n;
    }
}

double relativeError (const std::vector<float>& actual, const std::vector<float>& expected, int from, int to)
{
    // Returns RMS of the difference over RMS of expected on [from, to); 0.01 means the error is 1%
    // of the source level.
    double error = 0.0, energy = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double d = (double) actual[(size_t) i] - (double) expected[(size_t) i];
        error += d * d;
        energy += (double) expected[(size_t) i] * expected[(size_t) i];
    }
    return std::sqrt (error / energy);
}

// Frequency of the strongest bin of a Hann-windowed 4096-sample stretch.
double dominantHz (const std::vector<float>& x, int start, double rate)
{
    // Bins are rate / 4096 apart, about 10.77 Hz at 44.1 kHz; the tests use one bin as their
    // tolerance. start + 4096 must stay inside x.
    constexpr int n = 4096;
    qmx::Fft fft (n);
    std::vector<float> window (n), frame (n), mag (n / 2 + 1);
    qmx::hannWindow (window.data(), n);
    for (int i = 0; i < n; ++i)
        frame[(size_t) i] = x[(size_t) (start + i)] * window[(size_t) i];
    fft.magnitudes (frame.data(), 0.0f, mag.data());
    const auto peak = std::max_element (mag.begin(), mag.end()) - mag.begin();
    return (double) peak * rate / n;
}

using testsupport::peakOf;

std::shared_ptr<const SpectralProgram> build (const Stereo& s, int root)
{
    // The empty function means no cancellation is polled.
    return qmx::buildSpectralProgram (s.left.data(), s.right.data(), (int) s.left.size(), root, {});
}
} // namespace

TEST (SpectralPlayer, CosineLookupFollowsCosEverywhere)
{
    // Entry 4096 equals entry 0, so 4096 cells span one cycle and entry 1024 is a quarter cycle.
    const auto& table = qmx::cosineTable();
    EXPECT_EQ (table[0], 1.0f);
    EXPECT_EQ (table[4096], 1.0f);
    EXPECT_EQ (table[1024], (float) std::cos (M_PI / 2.0));
    EXPECT_EQ (table[2048], -1.0f);

    // cosineLookup takes its phase in cycles. The step does not divide a cell width, so phases
    // between cells are checked across three cycles either side of zero.
    for (double phase = -3.0; phase <= 3.0; phase += 0.000377)
        ASSERT_NEAR (qmx::cosineLookup (phase), std::cos (2.0 * M_PI * phase), 1e-6) << phase;
    // Large and negative phases must wrap by whole cycles.
    for (const double phase : { 1e6 + 0.25, -7.5, 12345.125 })
        EXPECT_NEAR (qmx::cosineLookup (phase), std::cos (2.0 * M_PI * phase), 1e-5) << phase;
}

TEST (SpectralPlayer, CosineLookupNeverReadsPastTheTable)
{
    // A phase a hair below an integer wraps to exactly 1.0 of a cycle; the lookup must stay on the
    // table's last cell. A poisoned entry just past the end shows any read beyond it.
    std::array<float, qmx::cosineTableSize + 2> padded {};
    // The padded copy ends in NaN, so a read past the table's cells would show in the result.
    std::copy (qmx::cosineTable().begin(), qmx::cosineTable().end(), padded.begin());
    padded.back() = std::numeric_limits<float>::quiet_NaN();

    // Phases just below an integer, including the smallest negative denormal, must all read as
    // exactly 1.
    for (const double phase : { -1e-17, -1e-300, -std::numeric_limits<double>::denorm_min(), -5e-17, 3.0 - 1e-16,
                                -2.0 - 1e-16, 0.0, 1.0, -1.0 })
    {
        // The overload with a table pointer reads the padded copy, and the plain one reads the
        // real table.
        EXPECT_EQ (qmx::cosineLookup (padded.data(), phase), 1.0f) << phase;
        EXPECT_EQ (qmx::cosineLookup (phase), 1.0f) << phase;
    }
    // Non-finite phases give a non-finite result, not a read outside the table.
    for (const double phase : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity() })
        EXPECT_TRUE (std::isnan (qmx::cosineLookup (padded.data(), phase))) << phase;
}

TEST (SpectralPlayer, IdleAndNullProgramsRenderSilence)
{
    // A default player is idle, and render overwrites both outputs with 0.
    SpectralPlayer player;
    EXPECT_FALSE (player.playing);
    float l = 1.0f, r = 1.0f;
    player.render (l, r, 1.0);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);

    // A null program leaves the player idle but still stores the rate, with ratio 1. setNote on an
    // idle player does not change the ratio.
    player.start (nullptr, 48000.0, 72);
    EXPECT_FALSE (player.playing);
    EXPECT_EQ (player.ratio, 1.0);
    EXPECT_EQ (player.sampleRate, 48000.0);
    player.setNote (40);
    EXPECT_EQ (player.ratio, 1.0);
    l = r = 1.0f;
    player.render (l, r, 1.0);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);

    // A program without frames, or a playback rate that is no rate, leaves the player idle.
    SpectralProgram empty;
    // A length without frames is not a usable program.
    empty.length = 100;
    player.start (&empty, 44100.0, 60);
    EXPECT_FALSE (player.playing);
    const SpectralProgram program = steadyProgram (300, 440.0f, 0.5f, 0.5f);
    // Zero, negative, NaN and infinite output rates are all refused. The same program starts
    // normally at 44100.
    for (const double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity() })
    {
        player.start (&program, rate, 60);
        EXPECT_FALSE (player.playing) << rate;
    }
    player.start (&program, 44100.0, 60);
    EXPECT_TRUE (player.playing);
}

TEST (SpectralPlayer, ResynthesisesTonesAtTheRootNote)
{
    // The root note 57 is also the played note, so the ratio is 1 and the output should copy the
    // source.
    const int length = 44100;
    struct Case
    {
        const char* what;
        Stereo source;
        double tolerance; // RMS error relative to the source's RMS
    };
    const Case cases[] = {
        { "steady tone", makeTone (length, { { 1000.0, 0.5, 0.5, 0.0 } }), 0.01 },
        { "two partials", makeTone (length, { { 440.0, 0.3, 0.2, 1.0 }, { 1320.0, 0.15, 0.25, -2.0 } }), 0.04 },
    };
    for (const auto& c : cases)
    {
        const auto program = build (c.source, 57);
        ASSERT_NE (program, nullptr) << c.what;
        SpectralPlayer player;
        player.start (program.get(), 44100.0, 57);
        EXPECT_EQ (player.ratio, 1.0);
        const auto out = play (player, length);
        EXPECT_EQ (out.left[0], 0.0f) << c.what; // edge fade at position 0
        EXPECT_EQ (out.right[0], 0.0f) << c.what;

        // Away from the abrupt start and end of the source, the copy follows the waveform sample for sample.
        EXPECT_LT (relativeError (out.left, c.source.left, 4096, length - 4096), c.tolerance) << c.what;
        // The right channel carries phase offsets of 1 and -2 radians, so this checks that
        // per-channel phase survives resynthesis.
        EXPECT_LT (relativeError (out.right, c.source.right, 4096, length - 4096), c.tolerance) << c.what;
    }
}

// Playback time follows the source, not the pitch: 10000 source samples give 10000 output samples
// at 44100 for any note or pitch. At 48000 Hz the count is 10000 × 48000 / 44100 ≈ 10884, and at
// 22050 Hz it is 5000.
TEST (SpectralPlayer, LastsAsLongAtEveryPitchAndRate)
{
    const int length = 10000;
    const auto program = build (makeTone (length, { { 500.0, 0.5, 0.4, 0.0 } }), 60);
    ASSERT_NE (program, nullptr);
    SpectralPlayer player;
    for (const int note : { 0, 36, 59, 60, 61, 72, 96, 127 })
        for (const double pitch : { 1.0, 0.5, 1.9 })
        {
            player.start (program.get(), 44100.0, note);
            EXPECT_EQ (playedLength (player, pitch), length) << note << " " << pitch;
        }

    player.start (program.get(), 48000.0, 67);
    EXPECT_NEAR (playedLength (player), length * 48000.0 / 44100.0, 1.0);
    player.start (program.get(), 22050.0, 55);
    EXPECT_NEAR (playedLength (player), length / 2.0, 1.0);
}

TEST (SpectralPlayer, NoteAndPitchMoveTheFrequency)
{
    const int length = 30000;
    const auto program = build (makeTone (length, { { 1000.0, 0.5, 0.5, 0.0 } }), 60);
    ASSERT_NE (program, nullptr);
    SpectralPlayer player;

    struct Case
    {
        int note;
        double pitch;
        double rate;
        double expectedHz;
    };
    // The expected frequency is 1000 × 2^((note − 60) / 12) × pitch. Note 72 gives 2000 and pitch
    // 1.5 gives 1500. Note 67 at 96 kHz gives about 1498.3 Hz, so the output rate changes the
    // sample count but not the pitch.
    for (const Case c : { Case { 60, 1.0, 44100.0, 1000.0 }, Case { 72, 1.0, 44100.0, 2000.0 },
                          Case { 48, 1.0, 44100.0, 500.0 }, Case { 60, 1.5, 44100.0, 1500.0 },
                          Case { 67, 1.0, 96000.0, 1000.0 * std::pow (2.0, 7.0 / 12.0) } })
    {
        player.start (program.get(), c.rate, c.note);
        const auto out = play (player, 20000, c.pitch);
        // The tolerance is one FFT bin, about 23.4 Hz at 96 kHz.
        const double binHz = c.rate / 4096.0;
        EXPECT_NEAR (dominantHz (out.left, 8000, c.rate), c.expectedHz, binHz) << c.note << " " << c.pitch;
        EXPECT_NEAR (dominantHz (out.right, 8000, c.rate), c.expectedHz, binHz) << c.note << " " << c.pitch;
    }

    // setNote re-pitches without restarting.
    player.start (program.get(), 44100.0, 60);
    play (player, 5000);
    // Reading position before and after setNote shows it changes only the ratio; a ratio of 2 is
    // one octave.
    const double position = player.position;
    player.setNote (72);
    EXPECT_EQ (player.position, position);
    EXPECT_DOUBLE_EQ (player.ratio, 2.0);
    const auto out = play (player, 10000);
    EXPECT_NEAR (dominantHz (out.left, 4000, 44100.0), 2000.0, 44100.0 / 4096.0);
}

TEST (SpectralPlayer, PartialsAboveTheAliasLimitFadeOut)
{
    const int length = 20000;
    // At the root, 15000 Hz is below 0.49 × 44100 ≈ 21609 Hz, so the 0.5 amplitude survives past
    // the 0.4 check.
    const auto program = build (makeTone (length, { { 15000.0, 0.5, 0.5, 0.0 } }), 60);
    ASSERT_NE (program, nullptr);
    SpectralPlayer player;
    player.start (program.get(), 44100.0, 60);
    EXPECT_GT (peakOf (play (player, 15000).left, 5000, 15000), 0.4f);
    // One octave up it would sound at 30 kHz, beyond 0.49 of the rate; only the faint side-lobe
    // partials of the analysis that land below the limit remain.
    player.start (program.get(), 44100.0, 72);
    // Up an octave the partial would be 30000 Hz, above the limit, so nearly all output vanishes.
    EXPECT_LT (peakOf (play (player, 15000).left, 0, 15000), 1e-3f);
}

TEST (SpectralPlayer, ReleaseFadesLinearlyAndStops)
{
    const int length = 44100;
    const auto program = build (makeTone (length, { { 440.0, 0.5, 0.5, 0.0 } }), 60);
    ASSERT_NE (program, nullptr);
    SpectralPlayer player;

    struct Case
    {
        float seconds;
        double rate;
        int fadeSamples; // max (seconds, 0.005) * rate, rounded up
    };
    // Releases of 0 and -1 s fall to the 0.005 s minimum: 0.005 × 44100 = 220.5, which rounds up
    // to 221. 0.002 s at 48000 gives 0.005 × 48000 = 240, and 0.1 s at 44100 gives 4410.
    for (const Case c : { Case { 0.0f, 44100.0, 221 }, Case { -1.0f, 44100.0, 221 }, Case { 0.002f, 48000.0, 240 },
                          Case { 0.1f, 44100.0, 4410 } })
    {
        player.start (program.get(), c.rate, 60);
        play (player, 1000);
        player.release (c.seconds);
        const int played = playedLength (player);
        EXPECT_NEAR (played, c.fadeSamples, 1) << c.seconds;
        EXPECT_EQ (player.gain, 0.0f);
    }

    // The gain falls linearly: half way through a release the level is about half.
    player.start (program.get(), 44100.0, 60);
    play (player, 10000);
    player.release (0.5f);
    play (player, 11025);
    EXPECT_NEAR (player.gain, 0.5f, 1e-3f);
}

TEST (SpectralPlayer, RendersWithoutAllocating)
{
    // The counter relies on intercepting operator new; when that does not work the test is
    // skipped.
    if (! testsupport::allocationCountingWorks())
        GTEST_SKIP() << "operator new is intercepted (valgrind?)";
    const int length = 44100;
    const auto program = build (makeTone (length, { { 440.0, 0.3, 0.2, 1.0 }, { 1320.0, 0.15, 0.25, -2.0 } }), 60);
    ASSERT_NE (program, nullptr);
    SpectralPlayer player;
    SpectralPlayer fading;
    std::vector<float> left ((size_t) length), right ((size_t) length);

    // Counting starts here, so start, render, copy assignment, setNote and release are all
    // required to run without allocating.
    const AllocationCounter counter;
    player.start (program.get(), 48000.0, 64);
    // The pitch changes every sample, from 1.0 up to 1.0099, so per-sample ratio changes are
    // checked as well.
    for (int i = 0; i < 20000; ++i)
        player.render (left[(size_t) i], right[(size_t) i], 1.0 + 0.0001 * (i % 100));
    // Copying a playing voice into another player is within the counted region.
    fading = player; // what a voice does on a retrigger
    fading.release (0.005f);
    player.start (program.get(), 48000.0, 67);
    player.setNote (50);
    // Both the restarted voice and the fading copy render side by side.
    for (int i = 20000; i < length; ++i)
    {
        float l = 0.0f, r = 0.0f;
        player.render (left[(size_t) i], right[(size_t) i], 0.9);
        fading.render (l, r, 1.0);
    }
    player.release (0.0f);
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.deallocations(), 0);
    // Confirms sound was actually produced, so the zero counts don't come from a silent path.
    EXPECT_GT (peakOf (left, 5000, 15000), 0.1f);
}
