#pragma once
// Plays a spectral program as a bank of 64 stereo sine partials, re-pitched to any note without
// changing its duration. Runs on the audio thread: no allocation, no locks. Copyable, so a voice can
// hand the sounding note to a second player that fades it out.

#include "engine/synth/SpectralProgram.h"

#include <array>
#include <cstdint>

namespace qmx
{
constexpr int cosineTableSize = 4096; // the table holds one more entry, cos (2 pi) = 1, for interpolation

// cos (2 pi i / 4096) for i = 0..4096, built once on first use and read-only afterwards.
const std::array<float, cosineTableSize + 1>& cosineTable();

// Linearly interpolated cos (2 pi phase) from cosineTable, phase in cycles.
float cosineLookup (double phase);

// The same interpolation in any table laid out like cosineTable; reads table[0..4096] and nothing else,
// whatever the phase (NaN included).
float cosineLookup (const float* table, double phase);

struct SpectralPlayer
{
    static constexpr int numPartials = SpectralProgram::numPartials;

    const SpectralProgram* program = nullptr; // not owned
    double sampleRate = 44100.0; // playback rate
    double position = 0.0; // in program samples (44100 Hz)
    double ratio = 1.0; // 2^((note - rootNote) / 12)
    int32_t lastFrame = -1; // frame whose increments are loaded
    float gain = 1.0f; // release fade
    float gainStep = 0.0f; // release fade per sample
    bool playing = false;
    std::array<double, numPartials> phaseL {}; // running phases, cycles
    std::array<double, numPartials> phaseR {};
    std::array<double, numPartials> incL {}; // phase increments per output sample at ratio 1
    std::array<double, numPartials> incR {};

    SpectralPlayer();

    // Starts the program (may be null: the player stays idle) from its beginning at the given note.
    void start (const SpectralProgram* newProgram, double playbackRate, int note);

    // One output sample; 0 when not playing. pitch multiplies the note's ratio (bend, glide).
    void render (float& left, float& right, double pitch);

    // Fades out linearly over max (seconds, 0.005) and then stops.
    void release (float seconds);

    // Re-pitches the sounding program; phases and position stay as they are.
    void setNote (int note);
};
} // namespace qmx
