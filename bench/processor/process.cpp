// CPU load of the audio callback as a host runs it: 44.1 kHz, 512-sample blocks, eight held notes of
// a dense patch, with chorus, delay and reverb on, as a fraction of real time on one core. Also the
// same without effects, to show what the effects cost, and seven notes held beside the audition's own
// lane, which renders apart and rings on through effects of its own. Prints its figures; not a test.

#include "bench/BenchSupport.h"
#include "processor/TessarinProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double measuredSeconds = 20.0;
constexpr int repeats = 5;

void setRaw (TessarinProcessor& p, const char* id, float value)
{
    auto* parameter = p.findParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The benchmarks' dense patch, written into the parameters as a host or the interface would.
void loadDensePatch (TessarinProcessor& p)
{
    const qmx::Patch patch = bench::densePatch();
    for (size_t i = 0; i < patch.continuous.size(); ++i)
        p.findParameter (qmx::continuousParams[i].id)->setValueNotifyingHost (patch.continuous[i]);
    for (size_t d = 0; d < patch.discrete.size(); ++d)
        setRaw (p, qmx::discreteParams[d].id, static_cast<float> (patch.discrete[d]));
}

void setEffects (TessarinProcessor& p, bool on)
{
    setRaw (p, "fx_chorus_mix", on ? 0.5f : 0.0f);
    setRaw (p, "fx_delay_mix", on ? 0.3f : 0.0f);
    setRaw (p, "fx_reverb_mix", on ? 0.3f : 0.0f);
}

// FNV-1a over the sample bits of both channels: the output of the warm-up blocks must not change
// with a change that keeps the bits.
void addToChecksum (uint64_t& h, const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            uint32_t bits;
            const float x = buffer.getSample (c, i);
            std::memcpy (&bits, &x, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
}

// Fraction of real time that processBlock takes, best of several runs. Beside an audition, each run
// starts one and then presses seven of the notes, which release its note: its lane rings on through
// the reverb's tail for the whole run.
double measure (bool effectsOn, int& voicesSounding, uint64_t& checksum, bool besideAudition = false)
{
    auto processor = std::make_unique<TessarinProcessor>();
    auto& p = *processor;
    loadDensePatch (p);
    setEffects (p, effectsOn);
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int notes[] = { 36, 43, 48, 55, 60, 64, 67, 72 };
    for (int n : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    checksum = 1469598103934665603ull;
    p.processBlock (buffer, midi);
    addToChecksum (checksum, buffer);
    midi.clear();
    for (int b = 0; b < 100; ++b) // past the attacks and the effect ramps
    {
        p.processBlock (buffer, midi);
        addToChecksum (checksum, buffer);
    }

    const int blocks = static_cast<int> (measuredSeconds * rate / blockSize);
    double best = 1e9;
    for (int r = 0; r < repeats; ++r)
    {
        if (besideAudition)
        {
            p.playRebuild();
            p.processBlock (buffer, midi); // the command's fade, then the audition starts
            p.processBlock (buffer, midi);
            for (size_t k = 1; k < std::size (notes); ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, notes[k], (juce::uint8) 100), 0);
            for (int b = 0; b < 100; ++b)
            {
                p.processBlock (buffer, midi);
                midi.clear();
            }
        }
        const double t0 = bench::threadSeconds();
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, midi);
        best = std::min (best, bench::threadSeconds() - t0);
    }
    voicesSounding = p.getActiveVoiceCount();
    p.releaseResources();
    return best / (blocks * blockSize / rate);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    int voices = 0;
    uint64_t checksum = 0;
    const double withEffects = measure (true, voices, checksum);
    std::printf ("processBlock, 44.1 kHz, 512-sample blocks, %d dense voices, chorus + delay + reverb: %.2f %% of real time (target < 15 %%), checksum %016llx\n",
                 voices, 100.0 * withEffects, static_cast<unsigned long long> (checksum));
    const double withoutEffects = measure (false, voices, checksum);
    std::printf ("processBlock, 44.1 kHz, 512-sample blocks, %d dense voices, no effects:              %.2f %% of real time, checksum %016llx\n",
                 voices, 100.0 * withoutEffects, static_cast<unsigned long long> (checksum));
    const double beside = measure (true, voices, checksum, true);
    std::printf ("processBlock, 44.1 kHz, 512-sample blocks, 7 dense voices held beside the audition's ringing lane, chorus + delay + reverb: %.2f %% of real time\n",
                 100.0 * beside);
    return 0;
}
