#pragma once
// The instrument's polyphony: eight voices with allocation and stealing, the Poly, Mono and Legato
// play modes with their held-note stack, the sustain pedal, and the state every voice shares.
// Audio thread only; every call is a bounded loop with no allocation and no lock. The voices keep
// pointers into the bank, so the bank must not move after prepare.

#include "engine/synth/ControllerState.h"
#include "engine/patch/Patch.h"
#include "engine/synth/RingDown.h"
#include "engine/synth/SynthVoice.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qmx
{
struct SpectralProgram;

struct VoiceBank
{
    static constexpr int numVoices = 8;
    static constexpr int numNotes = 128;

    std::array<SynthVoice, numVoices> voices;
    const SpectralProgram* program = nullptr; // attached to every voice; not owned
    std::array<uint64_t, numVoices> stamps {}; // start order of each voice's current note
    std::array<bool, numVoices> keyHeld {};    // the voice's note is still held by a key
    // The voice plays a note set apart from the keys (noteOnApart) until that note has ended.
    std::array<bool, numVoices> apart {};
    // How loud the outputs set apart are heard against the keys' outputs: a key that takes a voice set
    // apart carries on what it still sounds at this level, as a stolen key's voice carries on at its own.
    // Written by the owner before a note-on.
    float apartHeardGain = 1.0f;
    // What the voices that have ended leave in their filters, ringing down on the keys' outputs and on
    // the outputs set apart.
    RingDown keysRest;
    RingDown apartRest;
    std::array<int32_t, numNotes> noteStack {}; // held notes in Mono and Legato, oldest first
    size_t stackSize = 0;
    std::array<bool, numNotes> pendingOff {}; // note-offs deferred by the sustain pedal
    bool sustain = false;
    Lfo2Settings lfo2 {};
    ModTable modTable {};
    ControllerState controllers {};
    int32_t playMode = 0; // 0 Poly, 1 Mono, 2 Legato
    int32_t monoVoice = 0; // the voice Mono and Legato play on
    float glideSeconds = 0.0f;
    Patch patch;
    uint64_t stampCounter = 0;
    double sampleRate = 44100.0;
    float meterLevel = 0.0f;

    // Voices fall idle only on a fixed grid of output samples counted from prepare, never at the
    // end of whatever block a host happens to ask for: where a host splits its blocks must not
    // change when a voice stops, nor so which voice the next note takes.
    static constexpr int idleGrid = 64;
    int32_t gridPosition = 0; // samples rendered since the last grid point

    VoiceBank() = default;
    VoiceBank (const VoiceBank&) = delete;
    VoiceBank& operator= (const VoiceBank&) = delete;

    void prepare (double rate); // a fresh start: no note, the pedal up
    // Silences every voice and forgets the held notes, but keeps the pedal as the player holds it: a
    // reset of the sounds is not a reset of the controllers.
    void reset();
    void setProgram (const SpectralProgram* newProgram);
    void noteOn (int n, float velocity);
    // Starts n on a voice of its own, outside the play mode, its note stack and the pedal: it sounds
    // through the apart outputs of render, so a gain on it reaches nothing a key adds. No key retriggers
    // or releases it; while it is held no key steals it either, unless every voice is set apart. Once
    // released it only rings out, and a key takes it as it would any other voice ringing out.
    void noteOnApart (int n, float velocity);
    // Releases the note set apart, whatever the pedal does: the pedal holds the keys only.
    void releaseApart();
    // Ends the note set apart and what it leaves at once, for a path that has been faded to silence.
    void silenceApart();
    void noteOff (int n);
    void allNotesOff();
    void setSustain (bool on);
    void setPlayMode (int mode);
    void setPatch (const Patch& p);
    void setGlide (float seconds);
    void setLfo2 (const Lfo2Settings& settings);
    void setPitchBend (float semitones);
    void setPolyAftertouch (int n, float value);
    void clearPolyAftertouch();
    // Overwrites count samples with the voices' sum; the voices set apart go to their own pair of
    // outputs where one is given, and are summed with the others where not.
    float render (float* left, float* right, int count, float* apartLeft = nullptr, float* apartRight = nullptr);
    int activeVoiceCount() const;
    bool anyApart() const; // a note set apart, or its rest, still sounds
    int findVoice (int n) const;

private:
    void link (SynthVoice& v);
    void setVelocity (SynthVoice& v, float velocity);
    void removeFromStack (int n);
    void releaseEverything();
    void endFinished();
    void startVoice (size_t index, int n, float velocity, bool glide = false);
};

} // namespace qmx
