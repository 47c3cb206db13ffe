/*
 * Resolves a model file name against the running module's location and the machine-wide data
 * folder, testing each candidate in turn through the platform layer.
 */
#include "processor/ModelLookup.h"

#include "platform/Platform.h"

juce::String findModelFile (const juce::String& fileName)
{
    const juce::File module (juce::String (platform::currentModulePath()));
    const juce::File folder = module.getParentDirectory();

    const juce::String machineData (platform::machineDataFolder());
    const juce::String candidates[] = {
        folder.getChildFile (fileName).getFullPathName(),
        folder.getParentDirectory().getChildFile ("Resources").getChildFile (fileName).getFullPathName(),
        machineData.isEmpty() ? juce::String()
                              : juce::File (machineData).getChildFile ("Orvanta Audio").getChildFile ("Sylvern").getChildFile (fileName).getFullPathName(),
    };

    // The third entry is empty when no machine data folder is known and is skipped; a directory of
    // that name fails the test too.
    for (const auto& candidate : candidates)
        if (candidate.isNotEmpty() && platform::exists (candidate.toStdString()) && ! platform::isDirectory (candidate.toStdString()))
            return candidate;
    return candidates[0];
}
