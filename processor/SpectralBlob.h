#pragma once
// A spectral program as one zlib-compressed blob: the host state's "spectralScore" and the patch
// file's "spectral_score". The reader is strict: any inconsistency gives no program.

#include "engine/synth/SpectralProgram.h"

#include <memory>
#include <juce_core/juce_core.h>

// Empty block for a null program.
juce::MemoryBlock encodeSpectralProgram (std::shared_ptr<const qmx::SpectralProgram> program);

// Null when the blob is empty or over 16 MiB, not a zlib stream, short, inconsistent, followed by
// trailing bytes, or describes a program that fails the validity test.
std::shared_ptr<const qmx::SpectralProgram> decodeSpectralProgram (const juce::MemoryBlock& blob);
