/*
 * Binds references to the processor's private members once, in the constructor, so reads and
 * writes through a probe act on the live processor. A probe must not outlive the processor it was
 * built from. probe() builds a new one per call, which is cheap because it holds only references.
 * publishLevel puts a measured level into the rebuild preview as if the preview had measured the
 * current sound.
 */
#pragma once
// The processor's own state as the tests reach it: the fields the audio callback, the host state and the
// match road share, which the processor keeps to itself.

#include "processor/TessarinProcessor.h"

#include <memory>
#include <utility>

struct ProcessorProbe
{
    explicit ProcessorProbe (TessarinProcessor& p)
        : processor (p), parameters (p.parameters), analysisEngine (p.analysisEngine), rebuildPreview (p.rebuildPreview),
          patchName (p.patchName), note (p.note), noteManual (p.noteManual), keyboardState (p.keyboardState),
          noteChannelMask (p.noteChannelMask), voiceBank (p.voiceBank), programExchange (p.programExchange),
          modExchange (p.modExchange), originalExchange (p.originalExchange), sampleRate (p.sampleRate),
          activeVoices (p.activeVoices), voiceResetRequest (p.voiceResetRequest), previewRequest (p.previewRequest),
          muted (p.muted), pitchBend (p.pitchBend), modWheel (p.modWheel), aftertouch (p.aftertouch),
          presetIndex (p.patchHistory.presetIndex), auditionPending (p.auditionPending), releaseRequest (p.releaseRequest),
          matchGate (p.matchGate), sourcePosition (p.sourcePosition), sourcePresent (p.sourcePresent),
          programPresent (p.programPresent), undoState (p.patchHistory.undoState), lane (p.lane), auditionNote (p.auditionNote)
    {
    }

    // Publishes a rebuild level as the preview would on measuring the processor's sound as it is now.
    void publishLevel (float rms, float peak) const
    {
        // The program is taken only while spectral playback is active, so the level belongs to the
        // same sound the preview would measure.
        auto program = processor.isSpectralActive() ? programExchange.latestCopy() : nullptr;
        auto level = std::make_shared<MeasuredLevel>();
        level->rms = rms;
        level->peak = peak;
        // Computed before the move below, which leaves program empty.
        level->sound = processor.previewedSound (program.get());
        level->program = std::move (program);
        rebuildPreview.levels.publish (std::move (level));
    }

    TessarinProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    AnalysisEngine& analysisEngine;
    RebuildPreview& rebuildPreview;
    LockedText& patchName;
    std::atomic<int>& note;
    std::atomic<bool>& noteManual;
    juce::MidiKeyboardState& keyboardState;
    std::array<std::atomic<uint16_t>, 128>& noteChannelMask;
    qmx::VoiceBank& voiceBank;
    SharedPtrExchange<const qmx::SpectralProgram>& programExchange;
    ModTableExchange& modExchange;
    SharedPtrExchange<const TessarinProcessor::OriginalData>& originalExchange;
    std::atomic<double>& sampleRate;
    std::atomic<int>& activeVoices;
    std::atomic<bool>& voiceResetRequest;
    std::atomic<int32_t>& previewRequest;
    std::atomic<bool>& muted;
    std::atomic<float>& pitchBend;
    std::atomic<float>& modWheel;
    std::atomic<float>& aftertouch;
    // This and undoState live in patchHistory, not directly in the processor.
    std::atomic<int>& presetIndex;
    std::atomic<bool>& auditionPending;
    std::atomic<int32_t>& releaseRequest;
    std::atomic<int32_t>& matchGate;
    std::atomic<int32_t>& sourcePosition;
    std::atomic<bool>& sourcePresent;
    std::atomic<bool>& programPresent;
    juce::MemoryBlock& undoState;
    AuditionLane& lane;
    int32_t& auditionNote; // the audition note while it is held, -1 otherwise
};

// Returns by value; the copy holds the same references.
inline ProcessorProbe probe (TessarinProcessor& p) { return ProcessorProbe (p); }
