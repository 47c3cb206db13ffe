#pragma once

// The smallest valid spectral program, installed in a processor and chosen as its sound.

#include "processor/TessarinProcessor.h"
#include "engine/synth/SpectralProgram.h"

namespace sv::ui::testing
{

inline void playSmallestProgram (TessarinProcessor& processor)
{
    auto program = std::make_shared<qmx::SpectralProgram>();
    program->length = qmx::SpectralProgram::hop;
    program->frames.resize ((size_t) qmx::SpectralProgram::frameCountFor (program->length));
    processor.setSpectralProgram (program, true);
}

} // namespace sv::ui::testing
