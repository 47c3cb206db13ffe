#include "processor/RebuildPreview.h"

#include "processor/PlaybackRate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float silentPeak = 1.0e-6f;
constexpr int effectsBlock = 512; // samples the effects chain takes at a time
constexpr double highestDeviceRate = 768000.0; // beyond, the level is measured at 44100 Hz

// The sample's window at the device rate, as long as the sample prepared for playback there, where
// the note's level is measured when it is heard at another rate than 44100 Hz; 0 when the render at
// 44100 Hz measures it.
int deviceWindow (double rate)
{
    if (! differsFromAnalysisRate (rate) || ! (rate > 0.0 && rate <= highestDeviceRate))
        return 0;
    return static_cast<int> (std::floor (RebuildPreview::renderLength * rate / qmx::analysisRate));
}
} // namespace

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

// The audition note as the audio callback plays it: the bank at the audition velocity with the routes,
// released at the gate (or at the program's end, as the audition is), then the effects, which a
// spectral program bypasses.
void RebuildPreview::renderNote (const qmx::Patch& patch, int note, const qmx::SpectralProgram* program,
                                 const AuditionSettings& settings, int32_t releaseAt, double rate, float* l, float* r, int count)
{
    bank.prepare (rate); // every render starts from a quiet bank, so the same request renders the same
    bank.setProgram (program);
    bank.setPatch (patch);
    bank.modTable = settings.modulation;
    bank.controllers = {};
    bank.controllers.macro = settings.macros;
    bank.setLfo2 (settings.lfo2);
    bank.noteOn (note, auditionVelocity);

    const int release = atRate (program != nullptr ? program->length : releaseAt, rate);
    int done = 0;
    if (release >= 0 && release < count)
    {
        bank.render (l, r, release);
        bank.noteOff (note);
        done = release;
    }
    bank.render (l + done, r + done, count - done);

    if (program != nullptr)
        return;
    // Prepared for every render: the chain's smoothers start at these settings, whatever came before.
    effects.settings = settings.effects;
    effects.prepare (rate, effectsBlock);
    for (int start = 0; start < count; start += effectsBlock)
    {
        float* channels[] = { l + start, r + start };
        juce::AudioBuffer<float> part (channels, 2, std::min (effectsBlock, count - start));
        effects.process (part);
    }
}

void RebuildPreview::renderRequest (const qmx::Patch& patch, int note, const std::shared_ptr<const qmx::SpectralProgram>& program,
                                    const AuditionSettings& settings)
{
    const int32_t releaseAt = noteOffAt.load();
    MeasuredLevel level;
    level.sound = { patch, note, releaseAt, program.get(), settings };
    level.program = program;
    renderNote (patch, note, program.get(), settings, releaseAt, qmx::analysisRate, left.data(), right.data(), renderLength);
    if (threadShouldExit())
        return;

    // The audition plays the note at the device rate; where that is not this one, the level is measured
    // on a render there.
    if (const int count = deviceWindow (settings.playbackRate); count > 0)
    {
        deviceLeft.resize (static_cast<size_t> (count));
        deviceRight.resize (static_cast<size_t> (count));
        renderNote (patch, note, program.get(), settings, releaseAt, settings.playbackRate, deviceLeft.data(),
                    deviceRight.data(), count);
        if (threadShouldExit())
            return;
        publishLevel (deviceLeft.data(), deviceRight.data(), count, std::move (level));
    }
    else
    {
        publishLevel (left.data(), right.data(), renderLength, std::move (level));
    }
    publishPicture();
}

void RebuildPreview::publishLevel (const float* l, const float* r, int count, MeasuredLevel level)
{
    double sum = 0.0;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        sum += 0.5 * static_cast<double> (l[i]) * l[i] + 0.5 * static_cast<double> (r[i]) * r[i];
        largest = std::max (largest, std::max (std::abs (l[i]), std::abs (r[i])));
    }
    level.rms = static_cast<float> (std::sqrt (sum / count));
    level.peak = largest;
    levels.publish (std::make_shared<const MeasuredLevel> (std::move (level)));
}

// The picture is of the peak-normalised mix of the render at 44100 Hz, so it does not follow the
// patch's output level.
void RebuildPreview::publishPicture()
{
    float monoPeak = 0.0f;
    for (size_t i = 0; i < static_cast<size_t> (renderLength); ++i)
    {
        mono[i] = (left[i] + right[i]) * 0.5f;
        monoPeak = std::max (monoPeak, std::abs (mono[i]));
    }
    if (monoPeak > silentPeak)
    {
        const float scale = 1.0f / monoPeak;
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
