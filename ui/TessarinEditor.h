#pragma once

// The instrument's window: the fixed design surface at one of four scale steps, driven by one
// 16 ms timer, with the software renderer and a fallback for dropped files.

#include "processor/TessarinProcessor.h"
#include "ui/SvLookAndFeel.h"
#include "ui/panel/Panel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TessarinEditor : public juce::AudioProcessorEditor,
                       public juce::FileDragAndDropTarget,
                       private juce::Timer
{
public:
    explicit TessarinEditor (TessarinProcessor&);
    ~TessarinEditor() override;

    void setUiScale (int percent);
    int getUiScale() const noexcept { return uiScale; }
    sv::ui::Panel& getPanel() noexcept { return panel; }

    // 100, 125 and 150 stay; anything else is 75.
    static int normaliseScale (int percent);
    static int scaleFromState (const juce::var& stored);

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // One tick of the timer: scale from the state, flush pending repaints, refresh the panel.
    void timerCallback() override;

private:
    TessarinProcessor& processor;
    sv::ui::SvLookAndFeel lookAndFeel;
    sv::ui::Panel panel;
    int uiScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarinEditor)
};
