// The sample chooser and the modulation lookup the panel's painting and hints need.

#include "ui/panel/Panel.h"
#include "ui/menus/PresetFolder.h"

namespace sv::ui
{
namespace
{
    constexpr const char* chooserTitle = "Choose a sample for SYLVERN";
    constexpr const char* chooserPatterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg";
    // The chooser opens an existing file to read, and lets the user select files.
    constexpr int openForFiles = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
}

int continuousIndexOf (const juce::String& id)
{
    // A linear search. -1 means the id is not a continuous parameter.
    for (int i = 0; i < qmx::numContinuous; ++i)
        if (id == qmx::continuousParams[(size_t) i].id)
            return i;
    return -1;
}

// Returns the first live slot whose destination is this parameter. -1 means an unknown id or no
// such slot. paintKnob calls this on every knob paint.
int Panel::modSlotForDest (const juce::String& id) const
{
    const int dest = continuousIndexOf (id);
    if (dest < 0)
        return -1;
    // auto makes the table a local copy.
    const auto table = processor.getModTable();
    for (int s = 0; s < qmx::numModSlots; ++s)
    {
        const auto& slot = table.slots[(size_t) s];
        if (slot.dest == dest && qmx::isLiveSlot (slot))
            return s;
    }
    return -1;
}

std::unique_ptr<juce::FileChooser> makeSampleChooser (const juce::File& start, bool nativeDialog)
{
    return std::make_unique<juce::FileChooser> (chooserTitle, start, chooserPatterns, nativeDialog);
}

void Panel::chooseFile()
{
    // chooserOpen blocks a second chooser. Only the async callback clears it.
    if (chooserOpen)
        return;
    const auto current = juce::File::createFileWithoutCheckingPath (processor.getAnalysisEngine().getSamplePath());
    // The chooser starts in the current sample's folder, or in the documents or home folder when
    // there is no sample file.
    const auto start = current.existsAsFile() ? current.getParentDirectory()
                                              : userDocumentsOrHome();
    sampleChooser = makeSampleChooser (start, nativeSampleChooser);
    chooserOpen = true;
    sampleChooser->launchAsync (openForFiles, [safe = juce::WeakReference<Panel> (this)] (const juce::FileChooser& chooser)
    {
        // If the panel is gone before the user answers, the result is dropped.
        if (safe == nullptr)
            return;
        safe->chooserOpen = false;
        const auto file = chooser.getResult();
        // A cancelled or missing file starts no match.
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
            safe->processor.startMatch (file.getFullPathName());
    });
}

} // namespace sv::ui
