#pragma once
// What a rebuild preview renders, and the level it measures, published with the sound it was measured
// on: the audition raises a quiet rebuild above its own level only while it plays that very sound.

#include "engine/analysis/SourceAnalysis.h"
#include "engine/fx/EffectsChain.h"
#include "engine/patch/Patch.h"
#include "engine/synth/ControllerState.h"
#include "engine/synth/SpectralProgram.h"
#include "engine/synth/VoiceBank.h"

#include <array>
#include <cstdint>
#include <memory>

// Everything besides the patch that shapes the audition note: the modulation routes, the macros they
// read, the second LFO, the effects and the device rate it plays at. Wheel, pressure and bend are
// performance and stay at rest.
struct AuditionSettings
{
    qmx::ModTable modulation {};
    std::array<float, 4> macros {};
    qmx::Lfo2Settings lfo2 {};
    qmx::EffectsSettings effects = qmx::effectParameterDefaults;
    double playbackRate = qmx::analysisRate;

    bool operator== (const AuditionSettings& other) const; // bit for bit
};

// One audition note: what a preview renders, and what the audio thread plays.
struct PreviewedSound
{
    qmx::Patch patch;
    int note = 60;
    int32_t releaseAt = qmx::defaultReleaseAt;     // the gate at 44100 Hz, -1 held; a program's own length rules it out
    const qmx::SpectralProgram* program = nullptr; // null: the patch plays; compared, never read
    AuditionSettings settings;

    // The same sound: every value of the patch closer than the smallest move that asks for a new
    // render, everything else bit for bit.
    bool sameAs (const PreviewedSound& other) const;
};

// A render's level and largest sample (of either channel), with the sound they are of; immutable once
// published, so the two figures and their sound are always read together.
struct MeasuredLevel
{
    float rms = 0.0f;
    float peak = 0.0f;
    PreviewedSound sound;
    // Keeps sound.program alive while this record lives, so no other program can take its address.
    std::shared_ptr<const qmx::SpectralProgram> program;
};

// Whether the live performance leaves the bank's notes as a preview renders them, controllers at rest:
// no route reads a wheel or a pressure away from rest, nor the random source (drawn anew for each
// note), and no note is bent. The pedal counts for nothing: it never holds a note set apart.
bool performanceAtRest (const qmx::VoiceBank& bank);
