#include "processor/RebuildPreview.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr float silentPeak = 1.0e-6f;
constexpr int effectsBlock = 512; // samples the effects chain takes at a time
} // namespace

bool AuditionSettings::operator== (const AuditionSettings& other) const
{
    // These values move only when a parameter or a route is set, so any other bit is a change.
    auto bits = [] (const auto& x) { return std::bit_cast<std::array<uint32_t, sizeof (x) / sizeof (uint32_t)>> (x); };
    return modulation == other.modulation && bits (macros) == bits (other.macros) && bits (lfo2) == bits (other.lfo2)
           && bits (effects) == bits (other.effects);
}

RebuildPreview::RebuildPreview() : juce::Thread ("Sylvern Nachbau-Vorschau")
{
    bank.prepare (qmx::analysisRate);
    startThread (juce::Thread::Priority::background);
}

RebuildPreview::~RebuildPreview()
{
    signalThreadShouldExit();
    wake.signal();
    stopThread (-1);
}

void RebuildPreview::request (const qmx::Patch& patch, int note, std::shared_ptr<const qmx::SpectralProgram> program,
                              const AuditionSettings& settings)
{
    {
        const juce::ScopedLock lock (requestLock);
        requestedPatch = patch;
        requestedProgram = std::move (program);
        requestedNote = note;
        requestedSettings = settings;
        requestPending = true;
    }
    wake.signal();
}

bool RebuildPreview::copyMel (std::vector<float>& out) const
{
    const juce::ScopedLock lock (outputLock);
    if (melGeneration.load() == 0)
        return false;
    out = mel;
    return true;
}

void RebuildPreview::run()
{
    while (! threadShouldExit())
    {
        wake.wait (wakeIntervalMs);
        if (threadShouldExit())
            return;

        qmx::Patch patch;
        std::shared_ptr<const qmx::SpectralProgram> program;
        int note = 60;
        AuditionSettings settings;
        {
            const juce::ScopedLock lock (requestLock);
            if (! requestPending)
                continue;
            patch = requestedPatch;
            program = requestedProgram;
            note = requestedNote;
            settings = requestedSettings;
            requestPending = false;
        }
        renderRequest (patch, note, program, settings);
    }
}

// The audition note as the audio callback plays it, at 44100 Hz: the bank at the audition velocity with
// the routes, released at the gate (or at the program's end, as the audition is), then the effects,
// which a spectral program bypasses.
void RebuildPreview::renderNote (const qmx::Patch& patch, int note, const qmx::SpectralProgram* program,
                                 const AuditionSettings& settings)
{
    bank.setProgram (program);
    bank.reset(); // every render starts from a quiet bank, so the same request renders the same
    bank.setPatch (patch);
    bank.modTable = settings.modulation;
    bank.controllers = {};
    bank.controllers.macro = settings.macros;
    bank.setLfo2 (settings.lfo2);
    bank.noteOn (note, auditionVelocity);

    const int release = program != nullptr ? program->length : noteOffAt.load();
    int done = 0;
    if (release >= 0 && release < renderLength)
    {
        bank.render (left.data(), right.data(), release);
        bank.noteOff (note);
        done = release;
    }
    bank.render (left.data() + done, right.data() + done, renderLength - done);

    if (program != nullptr)
        return;
    // Prepared for every render: the chain's smoothers start at these settings, whatever came before.
    effects.settings = settings.effects;
    effects.prepare (qmx::analysisRate, effectsBlock);
    for (int start = 0; start < renderLength; start += effectsBlock)
    {
        float* channels[] = { left.data() + start, right.data() + start };
        juce::AudioBuffer<float> part (channels, 2, std::min (effectsBlock, renderLength - start));
        effects.process (part);
    }
}

void RebuildPreview::renderRequest (const qmx::Patch& patch, int note, const std::shared_ptr<const qmx::SpectralProgram>& program,
                                    const AuditionSettings& settings)
{
    renderNote (patch, note, program.get(), settings);
    if (threadShouldExit())
        return;

    double sum = 0.0;
    float peak = 0.0f;
    for (size_t i = 0; i < static_cast<size_t> (renderLength); ++i)
    {
        mono[i] = (left[i] + right[i]) * 0.5f;
        sum += 0.5 * static_cast<double> (left[i]) * left[i] + 0.5 * static_cast<double> (right[i]) * right[i];
        peak = std::max (peak, std::abs (mono[i]));
    }
    rms.store (static_cast<float> (std::sqrt (sum / renderLength)));

    // The picture is of the peak-normalised mix, so it does not follow the patch's output level.
    if (peak > silentPeak)
    {
        const float scale = 1.0f / peak;
        for (float& x : mono)
            x *= scale;
    }

    std::vector<float> picture (static_cast<size_t> (qmx::melPictureSize), 0.0f);
    analyser.logMelFrames (mono.data(), renderLength, picture);
    if (threadShouldExit())
        return;

    {
        const juce::ScopedLock lock (outputLock);
        mel.swap (picture);
    }
    ++melGeneration;
}
