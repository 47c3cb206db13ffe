// Speed of the synthesis voice: offline renders of one note (the matcher's unit of work) for the
// default patch and for a dense patch, and the real-time load of the voice bank with eight dense
// voices. Prints its figures; a checksum of each render shows that the output bits did not change.

#include "bench/BenchSupport.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SynthVoice.h"
#include "engine/synth/VoiceBank.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using bench::densePatch;
using bench::threadSeconds;

constexpr int renderLength = 99840;
constexpr int noteOffAt = 66150;
constexpr int renderRepeats = 15;
constexpr double rate = 44100.0;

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
