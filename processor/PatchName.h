#pragma once
// The patch name's bound, for every name that comes from outside (a host state, a patch file's
// name). The usual file systems store names of at most 255 characters, so every name a patch file
// gives fits whole; the preset field squeezes a name this long into its width and draws it at once.

#include <juce_core/juce_core.h>

constexpr int maxPatchNameLength = 255;

// The name cut to its first maxPatchNameLength characters.
inline juce::String boundedPatchName (const juce::String& name)
{
    return name.substring (0, maxPatchNameLength);
}
