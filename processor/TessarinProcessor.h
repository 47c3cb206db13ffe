#pragma once
// The instrument as the host or the standalone shell sees it.

#include "engine/patch/Patch.h"
#include "engine/synth/SpectralProgram.h"
#include "engine/synth/VoiceBank.h"
#include "engine/fx/EffectsChain.h"
#include "engine/match/Dressing.h"
#include "processor/AnalysisEngine.h"
#include "processor/AuditionLane.h"
#include "processor/AuditionSource.h"
#include "processor/LinearRamp.h"
#include "processor/LockedText.h"
#include "processor/LockGroups.h"
#include "processor/ModTableExchange.h"
#include "processor/OutputRamp.h"
#include "processor/PatchHistory.h"
#include "processor/RebuildPreview.h"
#include "processor/SharedPtrExchange.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

class TessarinProcessor : public juce::AudioProcessor
{
public:
    // The source sample prepared for playback at the device rate; immutable once published.
    struct OriginalData
    {
        std::vector<float> samples; // mono
        double sampleRate = 44100.0;
        float rms = 0.0f; // 0 when empty
    };

    // Values of previewRequest, consumed once by the next audio block.
    enum PreviewRequest : int32_t
    {
        previewNone = -1,
        previewStop = 0,
        previewPlaySource = 1,
        previewAuditionRebuild = 2,
    };

    TessarinProcessor();
    ~TessarinProcessor() override;

    const juce::String getName() const override { return "Sylvern"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override; // defined with the interface
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Reads typed text for the parameter with this id; true when accepted, with the new
    // normalised value in `normalised` (left unchanged otherwise).
    bool parseParameterText (const juce::String& id, const juce::String& text, float& normalised) const;

    // The sound's patch, modulation, lock groups and presets; message thread.
    qmx::Patch getPatch() const;
    void applyPatch (const qmx::Patch& patch);
    void resetToInitPatch();
    qmx::ModTable getModTable() const;
    void setModTable (qmx::ModTable table);
    void setModSlot (int slot, const qmx::ModSlot& value);
    void clearModSlotsForDest (int destination);
    int assignModSlot (int source, int destination); // slot index, -1 when the table is full
    void setLockGroup (int group, bool on);
    bool isLockGroupOn (int group) const;
    void loadFactoryPreset (int index);
    void stepFactoryPreset (int delta);
    void undoLastAnalysis();

    // Match results, source playback and audition; message thread.
    // A dropped or chosen file is read again unless the held audio came from its bytes as they are;
    // the match key matches the held sample again as it is.
    void startMatch (const juce::String& path,
                     AnalysisEngine::SourceReuse reuse = AnalysisEngine::SourceReuse::whileFileUnchanged);
    void playOriginal();
    void playRebuild();
    bool stopPreview(); // whether a rebuild audition was still waiting to start
    void requestRebuildPreview();
    void setSpectralProgram (std::shared_ptr<const qmx::SpectralProgram> program, bool useSpectral);
    void setReconstruction (bool spectral);
    bool isSpectralActive() const; // spectral reconstruction chosen and a program present
    void setMidiNote (int note);
    void rebuildOriginalData();
    void setSourceAudio (const std::vector<float>& samples); // mono at 44100 Hz
    void handleMatchedPatch (const qmx::Patch& patch, int note, bool final);
    void handleDressing (const qmx::Dressing& dressing);
    void handleSpectralProgram (std::shared_ptr<const qmx::SpectralProgram> program, bool useSpectral);

    // Patch files (".sylvern"); message thread. Load returns false and changes nothing for a
    // file it refuses; save returns false when the file could not be written.
    bool savePatchFile (const juce::File& file);
    bool loadPatchFile (const juce::File& file);

    // What the interface reads and asks for; message thread unless said otherwise.
    juce::RangedAudioParameter* findParameter (const juce::String& id) const { return parameters.getParameter (id); }
    juce::ValueTree getStateTree() const { return parameters.state; } // shares the tree; the editor keeps "uiScale" here
    // The editor's window size, written into the state tree under the lock the state's copy for saving
    // takes, so a host saving from its own thread never reads the tree mid-write. Message thread.
    void storeUiScale (int percent);
    AnalysisEngine& getAnalysisEngine() { return analysisEngine; }
    RebuildPreview& getRebuildPreview() { return rebuildPreview; }
    int getMatchBudget() const { return analysisEngine.pendingRequest.evaluations.load(); }
    void setMatchBudget (int evaluations) { analysisEngine.pendingRequest.evaluations = evaluations; }
    juce::String getPatchName() const { return patchName.get(); }
    void setPatchName (const juce::String& name) { patchName = name; }
    int getMidiNote() const { return note.load(); }
    bool isNoteManual() const { return noteManual.load(); }
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; } // the on-screen keyboard presses keys here
    const juce::MidiKeyboardState& getKeyboardState() const { return keyboardState; }
    int getActiveVoiceCount() const { return activeVoices.load(); }
    bool isMuted() const { return muted.load(); }
    void setMuted (bool on) { muted = on; }
    int getPresetIndex() const { return patchHistory.getPresetIndex(); }
    bool canUndoAnalysis() const { return patchHistory.canUndo(); }

private:
    friend struct ProcessorProbe; // how the tests see the callback's state

    juce::AudioProcessorValueTreeState parameters;
    AnalysisEngine analysisEngine;  // thread not started until a match
    RebuildPreview rebuildPreview;  // its thread runs for the processor's whole life

    LockedText patchName { "Init" }; // read by state saves on any thread
    std::atomic<int> note { 60 };
    std::atomic<bool> noteManual { false };
    juce::MidiKeyboardState keyboardState;
    std::array<std::atomic<uint16_t>, 128> noteChannelMask {}; // bit c-1: MIDI channel c holds the note

    qmx::VoiceBank voiceBank;
    SharedPtrExchange<const qmx::SpectralProgram> programExchange;
    ModTableExchange modExchange;
    SharedPtrExchange<const OriginalData> originalExchange;

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> activeVoices { 0 };
    std::atomic<bool> voiceResetRequest { false };
    std::atomic<int32_t> previewRequest { previewNone };

    qmx::EffectsChain effects;
    // The audition note plays apart from the keys, through effects of its own, so that its level
    // (synthLevel) reaches nothing a key adds, and what it leaves rings on while a key plays.
    AuditionLane lane;

    std::atomic<bool> muted { false };
    std::atomic<float> pitchBend { 0.0f };
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };

    std::atomic<bool> auditionPending { false };
    std::atomic<int32_t> releaseRequest { -1 }; // 0 asks the callback to release the audition note
    std::atomic<int32_t> matchGate { qmx::defaultReleaseAt }; // audition note length in samples at 44100 Hz, -1 held
    std::atomic<int32_t> sourcePosition { -1 }; // next source sample to play, -1 not playing
    std::atomic<bool> sourcePresent { false };  // a source is published for playback
    std::atomic<bool> programPresent { false }; // the last published spectral program is not null
    std::array<std::atomic<bool>, numLockGroups> lockGroupOn {};

    juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // The audio callback's steps (AudioCallback.cpp).
    void acquireExchanges();
    void applyPreviewRequest();
    void updatePatch();
    void applyPlaySettings();
    void completeCommand();
    void startSource();
    void startAudition();
    void cancelPendingSounds();
    void capturePlayingSound();
    void updateLevelTargets();
    void holdRaiseBelowFullScale (const float* keysLeft, const float* keysRight, int start, int count, float before);
    float laneAgainstKeys() const;
    void renderBetweenEvents (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    float outputGain() const;
    void applyOutputGain (juce::AudioBuffer<float>& buffer);
    void handleControlChange (int controller, int value);
    void renderSegment (int start, int count);
    float nextSourceSample (const OriginalData* source, int sourceLength);
    void mixKeys (float* left, float* right, int k, float* synthShares = nullptr);
    float mixWithLane (float* left, float* right, int start, int k);
    void endLane();
    void processEffects (qmx::EffectsChain& chain, float* left, float* right, int count);
    void pushControllerState();
    void capturePatchSnapshot();
    void readEffectSettings();
    // What the parameters ask of the effects and of the second LFO, and everything besides the patch
    // that shapes the audition note.
    qmx::EffectsSettings effectSettings() const;
    qmx::Lfo2Settings lfo2Settings() const;
    AuditionSettings auditionSettings() const;
    PreviewedSound previewedSound (const qmx::SpectralProgram* program) const; // the note a preview renders now
    void handleMidiEvent (const juce::uint8* data, int numBytes);
    void resetAudioState();
    void clearNoteChannelMasks();
    void releaseAuditionNote();

    // Audio thread only (and prepareToPlay / processBlockBypassed, never run beside the callback).
    LinearRamp sourceMix, synthGain, sourceLevel, synthLevel;
    const OriginalData* currentOriginal = nullptr;
    int32_t auditionNote = -1;
    int32_t auditionCountdown = -1; // samples until the audition note is released, -1 held
    int32_t effectsTail = 0; // how long the effects go on sounding once their input is silent, as set now
    // An audition command fades out what plays, silences it and then starts its sound whole: these
    // samples first; 0 once they have run out and the command is yet to complete.
    static constexpr int32_t noCommand = -1;
    int32_t startDelay = noCommand;
    bool sourceStartPending = false; // the source starts once startDelay has run out
    bool bypassed = false;
    const MeasuredLevel* measuredLevel = nullptr; // the preview's newest, acquired once a block
    PreviewedSound playing; // the audition note as the block plays it: note and gate from its start
    // How far the rebuild may be raised until the preview measures anew or the next audition starts:
    // lowered where the sound heard would otherwise pass full scale.
    float raiseCeiling = std::numeric_limits<float>::infinity();
    qmx::Patch audioPatch;
    OutputRamp blockOutput; // the output level over the block being processed, from where the last one's ended

    // What the block being processed works on (renderSegment).
    juce::AudioBuffer<float>* blockBuffer = nullptr;
    bool blockSpectral = false;
    const qmx::SpectralProgram* blockProgram = nullptr; // null unless the block is spectral
    int32_t blockPosition = -1;

    std::array<std::atomic<float>*, qmx::numContinuous> continuousParams {};
    std::array<std::atomic<float>*, qmx::numDiscrete> choiceParams {};
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* reconstructionParam = nullptr;
    std::atomic<float>* playModeParam = nullptr;
    std::atomic<float>* glideParam = nullptr;
    std::atomic<float>* bendRangeParam = nullptr;
    std::array<std::atomic<float>*, 4> macroParams {};
    std::atomic<float>* lfo2RateParam = nullptr;
    std::atomic<float>* lfo2ShapeParam = nullptr;
    std::atomic<float>* lfo2ToPitchParam = nullptr;
    std::atomic<float>* lfo2ToCutoffParam = nullptr;
    std::atomic<float>* lfo2ToAmpParam = nullptr;
    std::atomic<float>* lfo2ToTableParam = nullptr;
    std::array<std::atomic<float>*, 9> fxParams {};

    std::mutex stateTreeWriteLock; // the editor's writes into the state tree against the saving copy

    PatchHistory patchHistory; // the preset last loaded and the state before the last analysis
    AuditionSource auditionSource; // the sample to audition and the last rebuild preview request

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarinProcessor)
};
