#include "ui/menus/PresetFolder.h"
#include "platform/Platform.h"

namespace sv::ui
{
namespace
{
    juce::File documentsOrHome (const juce::String& documentsPath, const juce::String& homePath)
    {
        for (const auto& path : { documentsPath, homePath })
            if (juce::File::isAbsolutePath (path))
                return juce::File (path);
        return {};
    }

    juce::String homePath()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    }
}

juce::File presetFolderIn (const juce::String& documentsPath, const juce::String& homePath)
{
    const auto base = documentsOrHome (documentsPath, homePath);
    return base == juce::File() ? juce::File() : base.getChildFile (presetSubfolder);
}

juce::File userDocumentsOrHome()
{
    return documentsOrHome (juce::String (platform::userDocumentsFolder()), homePath());
}

juce::File presetFolder()
{
    return presetFolderIn (juce::String (platform::userDocumentsFolder()), homePath());
}

} // namespace sv::ui
