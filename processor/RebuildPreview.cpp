#include "processor/RebuildPreview.h"

#include <cmath>

namespace
{
constexpr float silentPeak = 1.0e-6f;
} // namespace

RebuildPreview::RebuildPreview() : juce::Thread ("Sylvern Nachbau-Vorschau")
{
    startThread (juce::Thread::Priority::background);
}

RebuildPreview::~RebuildPreview()
{
    signalThreadShouldExit();
    wake.signal();
    stopThread (-1);
}

void RebuildPreview::request (const qmx::Patch& patch, int note, std::shared_ptr<const qmx::SpectralProgram> program)
{
    {
        const juce::ScopedLock lock (requestLock);
        requestedPatch = patch;
        requestedProgram = std::move (program);
        requestedNote = note;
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
        {
            const juce::ScopedLock lock (requestLock);
            if (! requestPending)
                continue;
            patch = requestedPatch;
            program = requestedProgram;
            note = requestedNote;
            requestPending = false;
        }
        renderRequest (patch, note, program);
    }
}

void RebuildPreview::renderRequest (const qmx::Patch& patch, int note, const std::shared_ptr<const qmx::SpectralProgram>& program)
{
    // A new program starts from a quiet voice; the same program is left attached.
    if (program.get() != voice.program)
    {
        voice.program = program.get();
        for (auto* player : { &voice.player, &voice.fadingPlayer })
        {
            player->program = nullptr;
            player->playing = false;
        }
        voice.active = false;
    }

    voice.render (patch, note, left.data(), right.data(), renderLength, noteOffAt.load(), qmx::analysisRate);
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
