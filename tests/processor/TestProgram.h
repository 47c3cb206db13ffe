/*
 * Builds a spectral program of the given length, with frames sized by frameCountFor, where each
 * frame holds partial 0 at freqHz with both amplitudes at 0.2.
 */
#pragma once
// A small valid spectral program: one partial at a steady level.

#include "engine/synth/SpectralProgram.h"

#include <memory>

inline std::shared_ptr<qmx::SpectralProgram> steadyProgram (int rootNote, float freqHz, int32_t length = 4096)
{
    auto program = std::make_shared<qmx::SpectralProgram>();
    program->rootNote = rootNote;
    program->length = length;
    program->frames.resize (static_cast<size_t> (qmx::SpectralProgram::frameCountFor (length)));
    for (auto& frame : program->frames)
    {
        frame.partials[0].freqHz = freqHz;
        frame.partials[0].ampL = frame.partials[0].ampR = 0.2f;
    }
    return program;
}
