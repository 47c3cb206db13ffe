#include "processor/ModelLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

// The lookup starts beside the program that holds the code: here the test program itself, by its real
// path, as the lookup resolves it, even where the folders on the way are reached through a link.
TEST (ModelLookup, SkipsFoldersAndFallsBackToTheModuleFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const juce::File beside (std::filesystem::canonical (folder.getFullPathName().toStdString()).string());
    const juce::String name = "lookup-probe-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)) + ".onnx";
    const auto besideModule = beside.getChildFile (name);
    const auto inResources = beside.getParentDirectory().getChildFile ("Resources").getChildFile (name);

    // Nowhere: the path beside the module.
    EXPECT_EQ (findModelFile (name), besideModule.getFullPathName());

    // A folder with the model's name is no model: the next place wins.
    ASSERT_TRUE (besideModule.createDirectory());
    ASSERT_TRUE (inResources.create());
    EXPECT_EQ (findModelFile (name), inResources.getFullPathName());

    // A file beside the module comes first.
    besideModule.deleteRecursively();
    ASSERT_TRUE (besideModule.create());
    EXPECT_EQ (findModelFile (name), besideModule.getFullPathName());

    besideModule.deleteFile();
    inResources.deleteFile();
}
