#pragma once
// The ".sylvern" patch file as text: one JSON object built on the match text, with the modulation
// matrix, the instrument settings around the patch and the spectral program. The processor fills a
// PatchFileContent to save and applies one after a successful read.

#include "engine/patch/Patch.h"
#include "engine/synth/SpectralProgram.h"

#include <array>
#include <memory>
#include <optional>
#include <juce_core/juce_core.h>

// The instrument settings a patch file carries, in file order ("reconstruction" travels as
// "spectral_enabled").
constexpr int numPatchFileSettings = 23;
extern const std::array<const char*, numPatchFileSettings> patchFileSettingIds;

// Larger files are refused before they are read.
constexpr juce::int64 maxPatchFileBytes = 32 * 1024 * 1024;

struct PatchFileContent
{
    // Entries a file may leave out are optional; an absent one leaves the processor's value alone.
    std::array<std::optional<float>, qmx::numContinuous> continuous {}; // normalised, clamped to 0..1
    std::array<std::optional<int>, qmx::numDiscrete> discrete {};       // class, clamped to the row
    std::optional<int> midiNote;                                        // 1..127 only
    std::array<std::optional<float>, numPatchFileSettings> settings {}; // normalised, clamped to 0..1
    qmx::ModTable modulation;                                           // not yet clamped; see setModTable
    std::shared_ptr<const qmx::SpectralProgram> program;
    bool spectralEnabled = false;
};

// The whole file text, lines ending in CR LF. Every optional value must be present except the
// settings the instrument lacks; the modulation lists slots with a source.
juce::String writePatchText (const PatchFileContent& content);

// Reads a file's text; false (content untouched) for anything the whole file is refused for: not a
// JSON object, nesting deeper than any real file, a "spectral_score" that does not decode, or
// neither "continuous" nor "discrete" an object. Single entries of the wrong type are skipped or
// read as 0 / false, out-of-range values clamped.
bool readPatchText (const juce::String& text, PatchFileContent& content);

// The file itself: written through a temporary file; read only when at most maxPatchFileBytes long.
bool writePatchFile (const juce::File& file, const PatchFileContent& content);
bool readPatchFile (const juce::File& file, PatchFileContent& content);

// The patch name a file gives: its name without the last extension, unless that dot starts the name,
// bounded as every name from outside (PatchName.h).
juce::String patchNameForFile (const juce::File& file);
