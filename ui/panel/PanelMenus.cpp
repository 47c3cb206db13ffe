// The sample chooser and the modulation lookup the panel's painting and hints need.

#include "ui/panel/Panel.h"

namespace sv::ui
{
namespace
{
    constexpr const char* chooserTitle = "Choose a sample for SYLVERN";
    constexpr const char* chooserPatterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg";
    constexpr int openForFiles = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
}

int continuousIndexOf (const juce::String& id)
{
    for (int i = 0; i < qmx::numContinuous; ++i)
        if (id == qmx::continuousParams[(size_t) i].id)
            return i;
    return -1;
}

int Panel::modSlotForDest (const juce::String& id) const
{
    const int dest = continuousIndexOf (id);
    if (dest < 0)
        return -1;
    const auto table = processor.getModTable();
    for (int s = 0; s < qmx::numModSlots; ++s)
    {
        const auto& slot = table.slots[(size_t) s];
        if (slot.dest == dest && qmx::isLiveSlot (slot))
            return s;
    }
    return -1;
}

void Panel::chooseFile()
{
    if (chooserOpen)
        return;
    const auto current = juce::File::createFileWithoutCheckingPath (processor.analysisEngine.getSamplePath());
    const auto start = current.existsAsFile() ? current.getParentDirectory()
                                              : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    sampleChooser = std::make_unique<juce::FileChooser> (chooserTitle, start, chooserPatterns, true);
    chooserOpen = true;
    sampleChooser->launchAsync (openForFiles, [safe = juce::WeakReference<Panel> (this)] (const juce::FileChooser& chooser)
    {
        if (safe == nullptr)
            return;
        safe->chooserOpen = false;
        const auto file = chooser.getResult();
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
            safe->startMatch (file.getFullPathName());
    });
}

// The menus and the preset file overlay behind these keys are not shown yet.
void Panel::showMainMenu() {}
void Panel::showPresetMenu() {}
void Panel::showTableMenu (int) {}
void Panel::showSourceMenu (int) {}
void Panel::showDestMenu (int) {}
void Panel::choosePatchFile (bool) {}

} // namespace sv::ui
