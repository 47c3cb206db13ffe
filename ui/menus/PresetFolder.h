#pragma once

// Where the instrument keeps its presets and where its choosers start.

#include <juce_core/juce_core.h>

namespace sv::ui
{

inline constexpr const char* presetSubfolder = "Orvanta Audio/SYLVERN/Presets";

// The preset folder inside the documents folder; inside the home folder when the documents path is
// missing or relative (it would otherwise land in whatever the working directory is); empty when
// neither is an absolute path.
juce::File presetFolderIn (const juce::String& documentsPath, const juce::String& homePath);

// The documents folder of this user, else the home folder (empty when neither is known).
juce::File userDocumentsOrHome();
juce::File presetFolder();

} // namespace sv::ui
