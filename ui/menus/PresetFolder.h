#pragma once

// Where the instrument keeps its presets and where its choosers start.

#include <juce_core/juce_core.h>

namespace sv::ui
{

inline constexpr const char* presetSubfolder = "Orvanta Audio/SYLVERN/Presets";

// The preset folder inside the documents folder; inside the home folder when there is no documents
// folder (a missing or relative path would otherwise land in whatever the working directory is);
// empty when the home path is not absolute either.
juce::File presetFolderIn (const juce::String& documentsPath, const juce::String& homePath);

// The documents folder of this user, else the home folder (empty when neither is known).
juce::File userDocumentsOrHome();
juce::File presetFolder(); // empty when neither folder is known

} // namespace sv::ui
