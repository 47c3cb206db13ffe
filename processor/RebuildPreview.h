#pragma once
// Renders the instrument's current sound offline, one note of 99840 samples, whenever asked, and
// publishes its loudness (for the level-matched audition) and its mel picture (for the trace). The
// note is the audition's: played by a voice bank at the audition's velocity through the modulation
// routes and the effects, so that the level measured is the level the audition plays.

#include "engine/analysis/MelAnalyser.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/fx/EffectsChain.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SpectralProgram.h"
#include "engine/synth/VoiceBank.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include <juce_core/juce_core.h>

// Everything besides the patch that shapes the audition note: the modulation routes, the macros they
// read, the second LFO and the effects. Wheel, pressure and bend are performance and stay at rest.
struct AuditionSettings
{
    qmx::ModTable modulation {};
    std::array<float, 4> macros {};
    qmx::Lfo2Settings lfo2 {};
    qmx::EffectsSettings effects = qmx::effectParameterDefaults;

    bool operator== (const AuditionSettings& other) const; // bit for bit
};

class RebuildPreview : public juce::Thread
{
public:
    static constexpr int renderLength = qmx::melWindowSamples; // 99840
    static constexpr int wakeIntervalMs = 200;
    static constexpr float auditionVelocity = 0.9f; // the velocity the audition note is played at

    RebuildPreview();
    ~RebuildPreview() override;

    void run() override;

    // Message thread: the newest request replaces one still waiting. Without settings the patch plays
    // alone: no routes, no effects.
    void request (const qmx::Patch& patch, int note, std::shared_ptr<const qmx::SpectralProgram> program,
                  const AuditionSettings& settings = {});
    // Message thread: the newest picture; false (out untouched) before the first render.
    bool copyMel (std::vector<float>& out) const;

    std::atomic<int32_t> noteOffAt { qmx::defaultReleaseAt }; // sample of the note-off, -1 held; the processor's match gate
    std::atomic<float> rms { 0.0f };          // of the last finished render, read by the audio callback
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
    void renderNote (const qmx::Patch& patch, int note, const qmx::SpectralProgram* program, const AuditionSettings& settings);

    qmx::VoiceBank bank; // must not move: its voices point into it
    qmx::EffectsChain effects;
    qmx::MelAnalyser analyser;
    std::vector<float> left = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);
    std::vector<float> right = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);
    std::vector<float> mono = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);

    JUCE_DECLARE_NON_COPYABLE (RebuildPreview)
};
