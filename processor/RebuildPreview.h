#pragma once
// Renders the instrument's current sound offline, one note of 99840 samples, whenever asked, and
// publishes its loudness (for the level-matched audition) and its mel picture (for the trace). The
// note is the audition's: played by a voice bank at the audition's velocity through the modulation
// routes and the effects, and measured at the device rate it is heard at, so that the level measured
// is the level the audition plays.

#include "engine/analysis/MelAnalyser.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/fx/EffectsChain.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SpectralProgram.h"
#include "engine/synth/VoiceBank.h"
#include "processor/PreviewedSound.h"
#include "processor/SharedPtrExchange.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#include <juce_core/juce_core.h>

class RebuildPreview : public juce::Thread
{
public:
    static constexpr int renderLength = qmx::melWindowSamples; // 99840
    static constexpr int wakeIntervalMs = 200;
    static constexpr float auditionVelocity = 0.9f; // the velocity the audition note is played at

    RebuildPreview();
    ~RebuildPreview() override;

    // A length counted at 44100 Hz (the gate, a program's length) at the rate the note is played at,
    // rounded half away from zero; -1 (held) stays -1. The audition and the preview count alike.
    static int32_t atRate (int64_t samples, double rate)
    {
        constexpr double perAnalysisSample = 1.0 / qmx::analysisRate;
        return samples < 0 ? -1 : static_cast<int32_t> (std::llround (static_cast<double> (samples) * rate * perAnalysisSample));
    }

    void run() override;

    // Message thread: the newest request replaces one still waiting. Without settings the patch plays
    // alone: no routes, no effects.
    void request (const qmx::Patch& patch, int note, std::shared_ptr<const qmx::SpectralProgram> program,
                  const AuditionSettings& settings = {});
    // Message thread: the newest picture; false (out untouched) before the first render.
    bool copyMel (std::vector<float>& out) const;
    // Any thread but the audio thread: the newest level, null before the first render.
    std::shared_ptr<const MeasuredLevel> latestLevel() const { return levels.latestCopy(); }

    std::atomic<int32_t> noteOffAt { qmx::defaultReleaseAt }; // sample of the note-off, -1 held; the processor's match gate
    // The level and peak of each finished render at the device rate, with the sound they are of; the
    // audio callback is the one reader.
    SharedPtrExchange<const MeasuredLevel> levels;
    juce::WaitableEvent wake;                 // auto-reset

    juce::CriticalSection requestLock; // guards the five request members
    qmx::Patch requestedPatch;
    std::shared_ptr<const qmx::SpectralProgram> requestedProgram;
    int32_t requestedNote = 60;
    AuditionSettings requestedSettings;
    bool requestPending = false;

    juce::CriticalSection outputLock; // guards mel
    std::vector<float> mel = std::vector<float> (static_cast<size_t> (qmx::melPictureSize), 0.0f);
    std::atomic<int32_t> melGeneration { 0 }; // pictures published so far

private:
    void renderRequest (const qmx::Patch& patch, int note, const std::shared_ptr<const qmx::SpectralProgram>& program,
                        const AuditionSettings& settings);
    void renderNote (const qmx::Patch& patch, int note, const qmx::SpectralProgram* program, const AuditionSettings& settings,
                     int32_t releaseAt, double rate, float* l, float* r, int count);
    void publishLevel (const float* l, const float* r, int count, MeasuredLevel level);
    void publishPicture();

    qmx::VoiceBank bank; // must not move: its voices point into it
    qmx::EffectsChain effects;
    qmx::MelAnalyser analyser;
    std::vector<float> left = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);
    std::vector<float> right = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);
    std::vector<float> mono = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);
    std::vector<float> deviceLeft, deviceRight; // the note at the device rate, when that is not 44100 Hz

    JUCE_DECLARE_NON_COPYABLE (RebuildPreview)
};
