// Fingerprints of the engine's output: hashes of offline renders of seeded random patches, of the
// voice bank with modulation and the second LFO, of the dressing and of short matches on one and on
// several threads. Run it before and after a change that must keep the bits: the lines must agree.

#include "engine/analysis/SourceAnalysis.h"
#include "engine/match/Dressing.h"
#include "engine/match/Matcher.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SynthVoice.h"
#include "engine/synth/VoiceBank.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The render is about 2.26 s long at the 44100 Hz used by the renders, and the note is released
// after 1 s.
constexpr int renderLength = 99840;
constexpr int noteOffAt = 44100;
constexpr int randomPatches = 24;

struct Hash
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    // Folds in one 32-bit word per step rather than one byte, so the values are not byte-wise
    // FNV-1a hashes. They only need to agree between runs of this program.
    void add (uint32_t bits) { h = (h ^ bits) * 1099511628211ull; }
    void add (float x)
    {
        uint32_t bits;
        // Hashes the exact bit pattern, so even a change in the sign of zero or in the last bit
        // changes the fingerprint.
        std::memcpy (&bits, &x, sizeof bits);
        add (bits);
    }
    void add (const std::vector<float>& v)
    {
        for (float x : v)
            add (x);
    }
    // Hashes the continuous values first, then the discrete ones, each in array order. Reordering
    // parameters therefore changes the hash even when no sound changes.
    void add (const qmx::Patch& p)
    {
        for (float x : p.continuous)
            add (x);
        for (int32_t d : p.discrete)
            add (static_cast<uint32_t> (d));
    }
};

// Xorshift32: from a nonzero seed the state never reaches zero. Every seed used here is a fixed
// constant, so the sequence repeats exactly from run to run.
uint32_t nextRandom (uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

qmx::Patch randomPatch (uint32_t& seed)
{
    qmx::Patch p;
    for (auto& c : p.continuous)
        c = static_cast<float> (nextRandom (seed) >> 8) * 0x1p-24f;
    for (size_t d = 0; d < p.discrete.size(); ++d)
        p.discrete[d] = static_cast<int32_t> (nextRandom (seed) % static_cast<uint32_t> (qmx::discreteParams[d].count));
    p.sanitise();
    return p;
}

void printRenders()
{
    uint32_t seed = 0x5eed1234u;
    Hash all;
    // One voice renders all 72 sounds in turn, so any state left over from one render would show
    // in the hash.
    auto voice = std::make_unique<qmx::SynthVoice>();
    std::vector<float> l (renderLength), r (renderLength);
    for (int i = 0; i < randomPatches; ++i)
    {
        const qmx::Patch p = randomPatch (seed);
        for (int note : { 33, 60, 91 })
        {
            voice->render (p, note, l.data(), r.data(), renderLength, noteOffAt, 44100.0);
            all.add (l);
            all.add (r);
        }
    }
    std::printf ("renders of %d random patches at 3 notes: %016llx\n", randomPatches, static_cast<unsigned long long> (all.h));
}

void printBank()
{
    uint32_t seed = 0xba4c0001u;
    auto bank = std::make_unique<qmx::VoiceBank>();
    bank->prepare (48000.0);
    bank->setPatch (randomPatch (seed));
    qmx::Lfo2Settings lfo2;
    lfo2.rateHz = 5.0f;
    lfo2.shape = 1;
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
        // A note starts every 50 blocks of 300 samples and is released 30 blocks later. Block 0
        // starts note 40, block 30 releases 40 + (30 - 30) / 25 = 40, block 50 starts 42 and block
        // 80 releases 42. The last note, 54, starts at block 350 and is released at block 380.
        if (b % 50 == 0)
            bank->noteOn (40 + b / 25, 0.7f);
        if (b % 50 == 30)
            bank->noteOff (40 + (b - 30) / 25);
        bank->render (l.data(), r.data(), 300);
        h.add (l);
        h.add (r);
    }
    std::printf ("voice bank with routes and LFO 2: %016llx\n", static_cast<unsigned long long> (h.h));
}

void printMatchAndDressing()
{
    uint32_t seed = 0x7a29e7u;
    for (int t = 0; t < 2; ++t)
    {
        const qmx::Patch target = randomPatch (seed);
        std::vector<float> l (renderLength), r (renderLength);
        qmx::SynthVoice voice;
        voice.render (target, 57, l.data(), r.data(), renderLength, noteOffAt, 44100.0);
        const qmx::SourceAnalysis analysis = qmx::analyseSource (l.data(), r.data(), renderLength);
        for (int threads : { 1, 3 })
        {
            qmx::MatchOptions options;
            options.budget = 300;
            options.threads = threads;
            // Each refinement starts from the default patch with the note given as 57. The hash
            // takes the resulting patch, the final loss, the evaluation count and the chosen note.
            const qmx::MatchResult result = qmx::Matcher().refine (analysis.left.data(), analysis.right.data(), qmx::Patch(), 57, options);
            Hash h;
            h.add (result.patch);
            h.add (result.finalLoss);
            h.add (static_cast<uint32_t> (result.evaluations));
            h.add (static_cast<uint32_t> (result.midiNote));
            std::printf ("match %d on %d threads: loss %.6f, %d evaluations, %016llx\n", t, threads, result.finalLoss,
                         result.evaluations, static_cast<unsigned long long> (h.h));
            // The dressing is built and hashed only from the one-thread match result.
            if (threads == 1)
            {
                const qmx::Dressing d = qmx::buildDressing (analysis, result, result.midiNote);
                Hash dh;
                for (float x : { d.chorusMix, d.chorusRate, d.chorusDepth, d.delayMix, d.delayTime, d.delayFeedback,
                                 d.reverbMix, d.reverbSize, d.reverbDamp, d.rt60 })
                    dh.add (x);
                // Every slot in the modulation table is hashed, not only the active ones.
                for (const auto& slot : d.modulation.slots)
                {
                    dh.add (static_cast<uint32_t> (slot.source));
                    dh.add (static_cast<uint32_t> (slot.dest));
                    dh.add (slot.amount);
                }
                std::printf ("dressing %d: %016llx\n", t, static_cast<unsigned long long> (dh.h));
            }
        }
    }
}
} // namespace

int main()
{
    printRenders();
    printBank();
    printMatchAndDressing();
    return 0;
}
