// Speed of the synthesis voice: offline renders of one note (the matcher's unit of work) for the
// default patch and for a dense patch, and the real-time load of the voice bank with eight dense
// voices. Prints its figures; a checksum of each render shows that the output bits did not change.

#include "engine/Patch.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceBank.h"

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// CPU time of this thread: on a shared machine it counts only the time the bench actually ran.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

constexpr int renderLength = 99840;
constexpr int noteOffAt = 66150;
constexpr int renderRepeats = 15;
constexpr double rate = 44100.0;

void setValue (qmx::Patch& p, int index, float value)
{
    p.continuous[static_cast<size_t> (index)] = qmx::continuousParams[static_cast<size_t> (index)].toNormalised (value);
}

// Seven unison voices, oscillator B, sub, noise, drive and a resonant 4-pole ladder.
qmx::Patch densePatch()
{
    qmx::Patch p;
    p[qmx::DParam::oscA_uni_voices] = 3;
    p[qmx::DParam::oscA_table] = 2;
    p[qmx::DParam::oscB_table] = 4;
    p[qmx::DParam::oscB_semi] = 7;
    p[qmx::DParam::filter_type] = 0;
    setValue (p, qmx::cp::oscA_shape, 0.5f);
    setValue (p, qmx::cp::oscA_uni_detune, 18.0f);
    setValue (p, qmx::cp::oscB_level, 0.5f);
    setValue (p, qmx::cp::sub_level, 0.4f);
    setValue (p, qmx::cp::noise_level, 0.1f);
    setValue (p, qmx::cp::filter_drive, 9.0f);
    setValue (p, qmx::cp::filter_cutoff, 1800.0f);
    setValue (p, qmx::cp::filter_reso, 4.0f);
    setValue (p, qmx::cp::feg_depth, 24.0f);
    return p;
}

uint64_t checksum (const std::vector<float>& l, const std::vector<float>& r)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a over the sample bits
    for (const auto* v : { &l, &r })
        for (float x : *v)
        {
            uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
    return h;
}

void benchRender (const char* name, const qmx::Patch& patch)
{
    auto voice = std::make_unique<qmx::SynthVoice>();
    std::vector<float> l (renderLength), r (renderLength);
    voice->render (patch, 60, l.data(), r.data(), renderLength, noteOffAt, rate); // warm-up
    std::vector<double> ms;
    for (int i = 0; i < renderRepeats; ++i)
    {
        const double t0 = threadSeconds();
        voice->render (patch, 60, l.data(), r.data(), renderLength, noteOffAt, rate);
        ms.push_back (1000.0 * (threadSeconds() - t0));
    }
    std::sort (ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf ("%-8s render of %d samples: median %.3f ms, best %.3f ms, %.1f ns per oversampled tick, checksum %016llx\n",
                 name, renderLength, median, ms.front(), median * 1e6 / (2.0 * renderLength),
                 static_cast<unsigned long long> (checksum (l, r)));
}

void benchBank()
{
    auto bank = std::make_unique<qmx::VoiceBank>();
    bank->prepare (rate);
    bank->setPatch (densePatch());
    for (int n = 0; n < qmx::VoiceBank::numVoices; ++n)
        bank->noteOn (48 + 3 * n, 0.8f);
    constexpr int block = 512;
    constexpr int blocks = 862; // about 10 s of audio
    std::vector<float> l (block), r (block);
    const double t0 = threadSeconds();
    for (int b = 0; b < blocks; ++b)
        bank->render (l.data(), r.data(), block);
    const double seconds = threadSeconds() - t0;
    const double audioSeconds = blocks * block / rate;
    std::printf ("bank     8 dense voices at 44.1 kHz: %.3f s for %.2f s of audio, real-time load %.1f %% of one core (%d voices active)\n",
                 seconds, audioSeconds, 100.0 * seconds / audioSeconds, bank->activeVoiceCount());
}
} // namespace

int main()
{
    std::printf ("CPU time of one thread per offline render (%d repeats) and for the voice bank\n", renderRepeats);
    benchRender ("default", qmx::Patch());
    benchRender ("dense", densePatch());
    benchBank();
    return 0;
}
