/*
 * Works out where presets live. documentsOrHome prefers a documents path that is absolute and is
 * an existing directory. Otherwise it takes an absolute home path, and otherwise an empty File.
 * The public functions feed it either the paths they are given or the platform's special
 * locations.
 */
#include "ui/menus/PresetFolder.h"

namespace sv::ui
{
namespace
{
    juce::File documentsOrHome (const juce::String& documentsPath, const juce::String& homePath)
    {
        // The documents path must exist as a directory; the home path only needs to be absolute.
        if (juce::File::isAbsolutePath (documentsPath) && juce::File (documentsPath).isDirectory())
            return juce::File (documentsPath);
        if (juce::File::isAbsolutePath (homePath))
            return juce::File (homePath);
        return {};
    }

    juce::String locationPath (juce::File::SpecialLocationType type)
    {
        return juce::File::getSpecialLocation (type).getFullPathName();
    }
}

juce::File presetFolderIn (const juce::String& documentsPath, const juce::String& homePath)
{
    const auto base = documentsOrHome (documentsPath, homePath);
    // Checking against a default File keeps an empty base empty, instead of producing a relative
    // child path.
    return base == juce::File() ? juce::File() : base.getChildFile (presetSubfolder);
}

juce::File userDocumentsOrHome()
{
    return documentsOrHome (locationPath (juce::File::userDocumentsDirectory), locationPath (juce::File::userHomeDirectory));
}

juce::File presetFolder()
{
    return presetFolderIn (locationPath (juce::File::userDocumentsDirectory), locationPath (juce::File::userHomeDirectory));
}

} // namespace sv::ui
