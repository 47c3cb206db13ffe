#pragma once
// Renders the instrument's current sound offline, one note of 99840 samples, whenever asked, and
// publishes its loudness (for the level-matched audition) and its mel picture (for the trace).

#include "engine/analysis/MelAnalyser.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SpectralProgram.h"
#include "engine/synth/SynthVoice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include <juce_core/juce_core.h>

class RebuildPreview : public juce::Thread
{
public:
    static constexpr int renderLength = qmx::melWindowSamples; // 99840
    static constexpr int wakeIntervalMs = 200;

    RebuildPreview();
    ~RebuildPreview() override;

    void run() override;

    // Message thread: the newest request replaces one still waiting.
    void request (const qmx::Patch& patch, int note, std::shared_ptr<const qmx::SpectralProgram> program);
    // Message thread: the newest picture; false (out untouched) before the first render.
    bool copyMel (std::vector<float>& out) const;

    std::atomic<int32_t> noteOffAt { qmx::defaultReleaseAt }; // sample of the note-off, -1 held; the processor's match gate
    std::atomic<float> rms { 0.0f };          // of the last finished render, read by the audio callback
    juce::WaitableEvent wake;                 // auto-reset

    juce::CriticalSection requestLock; // guards the four request members
    qmx::Patch requestedPatch;
    std::shared_ptr<const qmx::SpectralProgram> requestedProgram;
    int32_t requestedNote = 60;
    bool requestPending = false;

    juce::CriticalSection outputLock; // guards mel
    std::vector<float> mel = std::vector<float> (static_cast<size_t> (qmx::melPictureSize), 0.0f);
    std::atomic<int32_t> melGeneration { 0 }; // pictures published so far

private:
    void renderRequest (const qmx::Patch& patch, int note, const std::shared_ptr<const qmx::SpectralProgram>& program);

    qmx::SynthVoice voice;
    qmx::MelAnalyser analyser;
    std::vector<float> left = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);
    std::vector<float> right = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);
    std::vector<float> mono = std::vector<float> (static_cast<size_t> (renderLength), 0.0f);

    JUCE_DECLARE_NON_COPYABLE (RebuildPreview)
};
