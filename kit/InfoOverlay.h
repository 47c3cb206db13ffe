#pragma once
// A title and a block of text on the kit's panel over the interface, with one CLOSE button.

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanta::context
{
// Needs the kit look-and-feel on itself or a parent. The owner sets the texts, attaches it with
// attachOverlay, brings it to the front and gives closeButton the keyboard focus.
class InfoOverlay : public juce::Component
{
public:
    InfoOverlay();
    ~InfoOverlay() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    juce::String title;
    juce::String text; // newlines break lines
    juce::TextButton closeButton { "CLOSE" };

private:
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoOverlay)
};
} // namespace orvanta::context
