// CPU load of the audio callback as a host runs it: 44.1 kHz, 512-sample blocks, eight held notes of
// a dense patch, with chorus, delay and reverb on, as a fraction of real time on one core. Also the
// same without effects, to show what the effects cost. Prints its figures; not a test.

#include "processor/TessarinProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double measuredSeconds = 20.0;
constexpr int repeats = 5;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

void setContinuous (TessarinProcessor& p, int index, float value)
{
    const auto& row = qmx::continuousParams[static_cast<size_t> (index)];
    p.parameters.getParameter (row.id)->setValueNotifyingHost (row.toNormalised (value));
}

void setRaw (TessarinProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Seven unison voices, oscillator B, sub, noise, drive and a resonant 4-pole ladder.
void loadDensePatch (TessarinProcessor& p)
{
    setRaw (p, "oscA_uni_voices", 3.0f);
    setRaw (p, "oscA_table", 2.0f);
    setRaw (p, "oscB_table", 4.0f);
    setRaw (p, "oscB_semi", 7.0f);
    setRaw (p, "filter_type", 0.0f);
    setContinuous (p, qmx::cp::oscA_shape, 0.5f);
    setContinuous (p, qmx::cp::oscA_uni_detune, 18.0f);
    setContinuous (p, qmx::cp::oscB_level, 0.5f);
    setContinuous (p, qmx::cp::sub_level, 0.4f);
    setContinuous (p, qmx::cp::noise_level, 0.1f);
    setContinuous (p, qmx::cp::filter_drive, 9.0f);
    setContinuous (p, qmx::cp::filter_cutoff, 1800.0f);
    setContinuous (p, qmx::cp::filter_reso, 4.0f);
    setContinuous (p, qmx::cp::feg_depth, 24.0f);
}

void setEffects (TessarinProcessor& p, bool on)
{
    setRaw (p, "fx_chorus_mix", on ? 0.5f : 0.0f);
    setRaw (p, "fx_delay_mix", on ? 0.3f : 0.0f);
    setRaw (p, "fx_reverb_mix", on ? 0.3f : 0.0f);
}

// Fraction of real time that processBlock takes, best of several runs.
double measure (bool effectsOn, int& voicesSounding)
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
    p.processBlock (buffer, midi);
    midi.clear();
    for (int b = 0; b < 100; ++b) // past the attacks and the effect ramps
        p.processBlock (buffer, midi);

    const int blocks = static_cast<int> (measuredSeconds * rate / blockSize);
    double best = 1e9;
    for (int r = 0; r < repeats; ++r)
    {
        const double t0 = threadSeconds();
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, midi);
        best = std::min (best, threadSeconds() - t0);
    }
    voicesSounding = p.activeVoices.load();
    p.releaseResources();
    return best / (blocks * blockSize / rate);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    int voices = 0;
    const double withEffects = measure (true, voices);
    std::printf ("processBlock, 44.1 kHz, 512-sample blocks, %d dense voices, chorus + delay + reverb: %.2f %% of real time (target < 15 %%)\n",
                 voices, 100.0 * withEffects);
    const double withoutEffects = measure (false, voices);
    std::printf ("processBlock, 44.1 kHz, 512-sample blocks, %d dense voices, no effects:              %.2f %% of real time\n",
                 voices, 100.0 * withoutEffects);
    return 0;
}
