#pragma once
// A spectral program of one steady partial in slot 0, for the tests of what plays programs.

#include "engine/synth/SpectralProgram.h"

#include <cstddef>
#include <cstdint>

inline qmx::SpectralProgram steadyProgram (int32_t length, float freqHz, float ampL, float ampR)
{
    qmx::SpectralProgram program;
    program.length = length;
    program.frames.resize (static_cast<size_t> (qmx::SpectralProgram::frameCountFor (length)));
    for (auto& frame : program.frames)
        frame.partials[0] = { freqHz, ampL, ampR, 0.0f, 0.0f };
    return program;
}
