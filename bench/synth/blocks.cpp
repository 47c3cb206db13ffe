// Speed of the voice's building blocks, per call, and the one-time cost of building the wavetable
// bank. Prints its figures; the sums keep the compiler from dropping the work.

#include "engine/synth/VoiceBlocks.h"
#include "engine/synth/WavetableBank.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;
// Each measure runs calls / 10 untimed warm-up calls, then calls timed ones, and divides the total
// time by calls: a timed loop of 20 ms gives 20e6 / 4e6 = 5 ns per call.
constexpr int calls = 4000000;
constexpr double rate = 88200.0;

template <typename Body>
void measure (const char* name, Body body)
{
    float sink = 0.0f;
    for (int i = 0; i < calls / 10; ++i) // warm-up
        sink += body (i);
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i)
        sink += body (i);
    // Steady-clock wall time, so any preemption during the loop counts in the figure.
    const double ns = std::chrono::duration<double, std::nano> (Clock::now() - t0).count() / calls;
    std::printf ("%-36s %7.2f ns per call   (sum %g)\n", name, ns, static_cast<double> (sink));
}
} // namespace

int main()
{
    // A single reading, with none of the warm-up or repeats that measure does.
    const auto t0 = Clock::now();
    const qmx::WavetableBank& bank = qmx::wavetableBank();
    std::printf ("%-36s %7.1f ms (%zu floats)\n", "wavetable bank build", std::chrono::duration<double, std::milli> (Clock::now() - t0).count(),
                 bank.samples.size());

    // One oscillator serves all three measures, so its state carries from one into the next.
    qmx::WavetableOscillator osc {};
    measure ("oscillator, steady pitch", [&] (int) { return osc.next (261.63f, 2, 0.5f, rate, 0.0f); });
    // i & 255 steps the pitch in 256 steps of 0.01, from 261.63 to 264.18 Hz, then wraps.
    measure ("oscillator, pitch moving every call", [&] (int i) { return osc.next (261.63f + static_cast<float> (i & 255) * 0.01f, 2, 0.5f, rate, 0.0f); });
    // i & 15 gives 16 offsets, from 0 down to -0.45.
    measure ("oscillator, FM offset", [&] (int i) { return osc.next (261.63f, 2, 0.5f, rate, static_cast<float> (i & 15) * -0.03f); });

    qmx::Lfo lfo { 0.0f, 0.0f, 777u };
    measure ("LFO sine", [&] (int) { return lfo.next (1.0f, qmx::LfoShape::sine, rate); });
    measure ("LFO square", [&] (int) { return lfo.next (1.0f, qmx::LfoShape::square, rate); });

    qmx::Envelope env;
    env.setup (rate, 0.01f, 0.3f, 0.5f, 0.2f);
    // Stage is set to 1 every 100000 calls, 40 times in the timed loop.
    measure ("envelope (attack, decay, sustain)", [&] (int i) { if (i % 100000 == 0) env.stage = 1; return env.next(); });

    qmx::NoiseGenerator noise { 0x9e6d6071u };
    measure ("noise", [&] (int) { return noise.next (0.3f); });

    qmx::LadderFilter ladder;
    // 3.1415927 * 1800 / 88200 is about 0.0641, and its tangent is about 0.0642.
    ladder.setCoefficients (std::tan (3.1415927f * 1800.0f / 88200.0f), 3.0f);
    // i & 64 flips the input every 64 calls, giving a square wave with a period of 128 calls.
    measure ("ladder 4-pole", [&] (int i) { return ladder.process4Pole ((i & 64) ? 0.5f : -0.5f); });
    measure ("ladder 2-pole", [&] (int i) { return ladder.process2Pole ((i & 64) ? 0.5f : -0.5f); });
    measure ("ladder coefficient update", [&] (int i) { ladder.setCoefficients (std::tan (static_cast<float> (i & 1023) * 0.001f), 3.0f); return ladder.G; });

    qmx::StateVariableFilter svf;
    svf.setCoefficients (std::tan (3.1415927f * 1800.0f / 88200.0f), 4.0f);
    measure ("state-variable band-pass", [&] (int i) { return svf.processBandPass ((i & 64) ? 0.5f : -0.5f); });

    qmx::Decimator decimator;
    measure ("decimator (one output sample)", [&] (int i) { return decimator.process ((i & 64) ? 0.5f : -0.5f, 0.25f); });
    qmx::DcBlocker dc;
    measure ("DC blocker", [&] (int i) { return dc.process ((i & 64) ? 0.5f : -0.5f); });
    return 0;
}
