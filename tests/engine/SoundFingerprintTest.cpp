// Fingerprints of everything the engine makes that a user hears or that the search decides: hashes
// of offline renders of seeded random patches, of the voice bank as a player drives it (routes from
// every kind of source, the second LFO, velocity, bend, glide in mono and legato, the sustain pedal),
// of a spectral program and its playback, of the dressing and of short matches on one and on several
// threads. Any change to a constant of the sound or the search changes a hash here.
//
// A change that is meant to change the sound updates the table below in its own commit, with the
// reason in the commit message; a failure prints every row's current hash ready to paste.

#include "engine/analysis/SourceAnalysis.h"
#include "engine/dsp/CpuFeatures.h"
#include "engine/match/Dressing.h"
#include "engine/match/Matcher.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SpectralProgram.h"
#include "engine/synth/SynthVoice.h"
#include "engine/synth/VoiceBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Signals.h"

namespace
{
constexpr int renderLength = qmx::sourceWindowSamples;
constexpr int noteOffAt = qmx::defaultReleaseAt;
constexpr int randomPatches = 24;

struct Hash
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    void add (uint32_t bits) { h = (h ^ bits) * 1099511628211ull; }
    void add (int32_t v) { add (static_cast<uint32_t> (v)); }
    void add (uint64_t v)
    {
        add (static_cast<uint32_t> (v));
        add (static_cast<uint32_t> (v >> 32));
    }
    void add (float x)
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        add (bits);
    }
    void add (const float* v, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            add (v[i]);
    }
    void add (const std::vector<float>& v) { add (v.data(), v.size()); }
    void add (const qmx::Patch& p)
    {
        for (float x : p.continuous)
            add (x);
        for (int32_t d : p.discrete)
            add (d);
    }
};

using testsupport::xorshift32;

qmx::Patch randomPatch (uint32_t& seed)
{
    qmx::Patch p;
    for (auto& c : p.continuous)
        c = static_cast<float> (xorshift32 (seed) >> 8) * 0x1p-24f;
    for (size_t d = 0; d < p.discrete.size(); ++d)
        p.discrete[d] = static_cast<int32_t> (xorshift32 (seed) % static_cast<uint32_t> (qmx::discreteParams[d].count));
    p.sanitise();
    return p;
}

struct Row
{
    std::string name;
    uint64_t expected;
};

// The table. Hashes are those of an x86-64 build with this project's flags (no contraction of
// multiply-adds, no fast-math) on a processor with AVX2.
const std::vector<Row>& expectedRows()
{
    static const std::vector<Row> rows {
        { "renders of 24 random patches at 3 notes", 0x2220646670e89991ull },
        { "voice bank with routes and LFO 2", 0xee723d8dd5358a6cull },
        { "voice bank played: every source, bend, sustain", 0xd24e97871ea32c16ull },
        { "voice bank in mono and legato with glide", 0xbcebed9a074c1080ull },
        { "spectral program and its playback", 0xa7e2613e5012a1efull },
        { "dressing of a moving stereo image", 0x4210d0dd39aceb09ull },
        { "match 0", 0x733f8eec7b539ecfull },
        { "dressing 0", 0xab2c676050b77208ull },
        { "match 1", 0x021ad4a676d09795ull },
        { "dressing 1", 0x8590ad48c70ac1f3ull },
    };
    return rows;
}

uint64_t rendersOfRandomPatches()
{
    uint32_t seed = 0x5eed1234u;
    Hash all;
    auto voice = std::make_unique<qmx::SynthVoice>();
    std::vector<float> l (renderLength), r (renderLength);
    for (int i = 0; i < randomPatches; ++i)
    {
        const qmx::Patch p = randomPatch (seed);
        for (int note : { 33, 60, 91 })
        {
            voice->render (p, note, l.data(), r.data(), renderLength, noteOffAt, qmx::analysisRate);
            all.add (l);
            all.add (r);
        }
    }
    return all.h;
}

// A bank's output over blocks of uneven length, with `play` called before each block.
template <typename Play>
uint64_t bankRun (qmx::VoiceBank& bank, int blocks, Play&& play)
{
    Hash h;
    std::vector<float> l (512), r (512);
    for (int b = 0; b < blocks; ++b)
    {
        play (b);
        const int count = 97 + (b * 37) % 400;
        bank.render (l.data(), r.data(), count);
        h.add (l.data(), static_cast<size_t> (count));
        h.add (r.data(), static_cast<size_t> (count));
    }
    return h.h;
}

uint64_t bankWithRoutesAndLfo2()
{
    uint32_t seed = 0xba4c0001u;
    auto bank = std::make_unique<qmx::VoiceBank>();
    bank->prepare (48000.0);
    bank->setPatch (randomPatch (seed));
    qmx::Lfo2Settings lfo2;
    lfo2.rateHz = 5.0f;
    lfo2.shape = qmx::LfoShape::triangle;
    lfo2.toPitch = 0.5f;
    lfo2.toCutoff = 6.0f;
    lfo2.toAmp = 0.3f;
    lfo2.toPosition = 0.2f;
    bank->setLfo2 (lfo2);
    bank->modTable.slots[0] = { static_cast<int32_t> (qmx::ModSource::lfo1), qmx::cp::filter_cutoff, 0.4f, true };
    bank->modTable.slots[1] = { static_cast<int32_t> (qmx::ModSource::ampEnv), qmx::cp::oscA_shape, 0.3f, false };
    bank->modTable.activeCount = 2;
    Hash h;
    std::vector<float> l (300), r (300);
    for (int b = 0; b < 400; ++b)
    {
        if (b % 50 == 0)
            bank->noteOn (40 + b / 25, 0.7f);
        if (b % 50 == 30)
            bank->noteOff (40 + (b - 30) / 25);
        bank->render (l.data(), r.data(), 300);
        h.add (l);
        h.add (r);
    }
    return h.h;
}

// A patch with unison, a sample-and-hold LFO 1 and noise, every source routed somewhere, played with
// changing velocities, controllers, bend and the sustain pedal.
uint64_t bankPlayedWithEverySource()
{
    uint32_t seed = 0x50c4ce11u;
    auto bank = std::make_unique<qmx::VoiceBank>();
    bank->prepare (44100.0);
    qmx::Patch patch = randomPatch (seed);
    patch[qmx::DParam::oscA_uni_voices] = 3; // seven voices
    patch[qmx::DParam::lfo_shape] = 4;       // sample and hold
    bank->setPatch (patch);
    qmx::Lfo2Settings lfo2;
    lfo2.rateHz = 3.0f;
    lfo2.shape = qmx::LfoShape::sampleAndHold;
    lfo2.toPitch = 0.3f;
    lfo2.toCutoff = 4.0f;
    bank->setLfo2 (lfo2);
    const int dests[] = { qmx::cp::filter_cutoff, qmx::cp::oscA_shape, qmx::cp::oscB_shape, qmx::cp::filter_reso };
    int slot = 0;
    for (int s = 1; s < qmx::numModSources; ++s, ++slot)
        bank->modTable.slots[static_cast<size_t> (slot)] = { s, dests[slot % 4], (slot % 2 == 0 ? 0.35f : -0.25f),
                                                             qmx::isBipolarSource (s) };
    bank->modTable.activeCount = slot;
    return bankRun (*bank, 360, [&] (int b) {
        if (b % 40 == 0)
            bank->noteOn (36 + (b / 40) * 5, 0.2f + 0.09f * static_cast<float> (b / 40));
        if (b % 40 == 25)
            bank->noteOff (36 + (b / 40) * 5);
        bank->controllers.modWheel = static_cast<float> (b % 90) / 90.0f;
        bank->controllers.aftertouch = static_cast<float> (b % 70) / 70.0f;
        for (size_t m = 0; m < bank->controllers.macro.size(); ++m)
            bank->controllers.macro[m] = static_cast<float> ((b + 17 * static_cast<int> (m)) % 60) / 60.0f;
        if (b % 30 == 10)
            bank->setPitchBend (static_cast<float> ((b / 30) % 5 - 2));
        if (b == 200)
            bank->setSustain (true);
        if (b == 300)
            bank->setSustain (false);
    });
}

uint64_t bankInMonoAndLegatoWithGlide()
{
    uint32_t seed = 0x91de0002u;
    Hash h;
    for (int mode : { 1, 2 })
    {
        auto bank = std::make_unique<qmx::VoiceBank>();
        bank->prepare (48000.0);
        bank->setPatch (randomPatch (seed));
        bank->setPlayMode (mode);
        bank->setGlide (0.03f); // short enough to settle before the next note
        h.add (bankRun (*bank, 320, [&] (int b) {
            if (b % 40 == 0)
                bank->noteOn (48 + (b / 40) % 7, 0.8f);
            if (b % 40 == 30 && (b / 40) % 3 == 2)
                bank->noteOff (48 + (b / 40) % 7);
        }));
    }
    return h.h;
}

uint64_t spectralProgramAndPlayback()
{
    uint32_t seed = 0x5bec7001u;
    std::vector<float> l (renderLength), r (renderLength);
    qmx::SynthVoice voice;
    voice.render (randomPatch (seed), 57, l.data(), r.data(), renderLength, noteOffAt, qmx::analysisRate);
    const auto program = qmx::buildSpectralProgram (l.data(), r.data(), renderLength, 57, [] { return false; });
    if (program == nullptr)
        return 0;
    Hash h;
    for (const auto& frame : program->frames)
        for (const auto& p : frame.partials)
            for (float x : { p.freqHz, p.ampL, p.ampR, p.phaseL, p.phaseR })
                h.add (x);
    auto bank = std::make_unique<qmx::VoiceBank>();
    bank->prepare (48000.0);
    bank->setProgram (program.get());
    h.add (bankRun (*bank, 200, [&] (int b) {
        if (b % 50 == 0 || b % 50 == 20) // the second start cross-fades from the sounding one
            bank->noteOn (50 + 2 * (b / 50), 0.6f);
        if (b % 50 == 35)
            bank->noteOff (50 + 2 * (b / 50));
        if (b == 120)
            bank->setPitchBend (2.0f);
    }));
    return h.h;
}

uint64_t hashOf (const qmx::Dressing& d);

// A held note whose side signal swings at 3 Hz: the dressing widens it with the chorus.
uint64_t dressingOfAMovingStereoImage()
{
    constexpr int note = 57;
    const qmx::Patch patch;
    qmx::SourceAnalysis analysis;
    analysis.left.resize (renderLength);
    analysis.right.resize (renderLength);
    qmx::SynthVoice voice;
    voice.render (patch, note, analysis.left.data(), analysis.right.data(), renderLength, -1, qmx::analysisRate);
    const float peak = testsupport::peakOf (analysis.left, analysis.right);
    uint32_t seed = 0x51de0003u;
    for (size_t i = 0; i < analysis.left.size(); ++i)
    {
        analysis.left[i] *= qmx::sourcePeakLevel / peak;
        analysis.right[i] *= qmx::sourcePeakLevel / peak;
        const float swing = 0.32f * (1.0f + std::sin (2.0f * 3.14159265f * 3.0f * static_cast<float> (i) / 44100.0f));
        const float side = swing * (static_cast<float> (xorshift32 (seed) >> 8) * 0x1p-23f - 1.0f);
        analysis.left[i] += side;
        analysis.right[i] -= side;
    }
    analysis.releaseAt = -1;
    analysis.sustained = true;
    qmx::MatchResult matched;
    matched.patch = patch;
    matched.midiNote = note;
    const qmx::Dressing d = qmx::buildDressing (analysis, matched, note);
    return d.width ? hashOf (d) : 0; // 0: the rule this row is for did not fire
}

uint64_t hashOf (const qmx::MatchResult& result)
{
    Hash h;
    h.add (result.patch);
    h.add (result.finalLoss);
    h.add (static_cast<uint32_t> (result.evaluations));
    h.add (static_cast<uint32_t> (result.midiNote));
    return h.h;
}

uint64_t hashOf (const qmx::Dressing& d)
{
    Hash h;
    for (float x : { d.chorusMix, d.chorusRate, d.chorusDepth, d.delayMix, d.delayTime, d.delayFeedback, d.reverbMix,
                     d.reverbSize, d.reverbDamp, d.rt60 })
        h.add (x);
    for (const auto& slot : d.modulation.slots)
    {
        h.add (slot.source);
        h.add (slot.dest);
        h.add (slot.amount);
    }
    return h.h;
}

// Matches run on one and on three threads; both must give the same result.
std::vector<uint64_t> matchesAndDressings (bool& threadsAgree)
{
    std::vector<uint64_t> values;
    uint32_t seed = 0x7a29e7u;
    for (int t = 0; t < 2; ++t)
    {
        const qmx::Patch target = randomPatch (seed);
        std::vector<float> l (renderLength), r (renderLength);
        qmx::SynthVoice voice;
        voice.render (target, 57, l.data(), r.data(), renderLength, noteOffAt, qmx::analysisRate);
        const qmx::SourceAnalysis analysis = qmx::analyseSource (l.data(), r.data(), renderLength);
        uint64_t first = 0;
        for (int threads : { 1, 3 })
        {
            qmx::MatchOptions options;
            options.budget = 300;
            options.threads = threads;
            const qmx::MatchResult result = qmx::Matcher().refine (analysis.left.data(), analysis.right.data(), qmx::Patch(), 57, options);
            if (threads == 1)
            {
                first = hashOf (result);
                values.push_back (first);
                values.push_back (hashOf (qmx::buildDressing (analysis, result, result.midiNote)));
            }
            else
                threadsAgree = threadsAgree && hashOf (result) == first;
        }
    }
    return values;
}

// Compares computed values with the table's rows from `first` on; on any difference prints those
// rows with their current hashes, ready to paste.
void expectRows (size_t first, const std::vector<uint64_t>& values)
{
    const auto& rows = expectedRows();
    ASSERT_LE (first + values.size(), rows.size());
    std::string current;
    bool same = true;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const Row& row = rows[first + i];
        EXPECT_EQ (values[i], row.expected) << row.name;
        same = same && values[i] == row.expected;
        char line[160];
        std::snprintf (line, sizeof line, "        { \"%s\", 0x%016" PRIx64 "ull },\n", row.name.c_str(), values[i]);
        current += line;
    }
    if (! same)
        ADD_FAILURE() << "The sound or the search changed. If that is meant, these rows are now:\n" << current;
}
} // namespace

TEST (SoundFingerprint, RendersAndPlayingKeepTheirBits)
{
    if (! qmx::cpuHasAvx2())
        GTEST_SKIP() << "the table holds the hashes of processors with AVX2";
    expectRows (0, { rendersOfRandomPatches(), bankWithRoutesAndLfo2(), bankPlayedWithEverySource(),
                     bankInMonoAndLegatoWithGlide(), spectralProgramAndPlayback(), dressingOfAMovingStereoImage() });
}

TEST (SoundFingerprint, MatchesAndDressingsKeepTheirBits)
{
    if (! qmx::cpuHasAvx2())
        GTEST_SKIP() << "the table holds the hashes of processors with AVX2";
    bool threadsAgree = true;
    expectRows (6, matchesAndDressings (threadsAgree));
    EXPECT_TRUE (threadsAgree) << "a match on three threads differs from the same match on one";
}
