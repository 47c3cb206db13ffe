#pragma once

#include <juce_core/juce_core.h>

// Where the network's model file is looked for: beside the module that holds this code, in the
// bundle's "Resources" folder, then in the machine-wide data folder. Returns the first that is a
// file, else the path beside the module.
juce::String findModelFile (const juce::String& fileName);
