#pragma once
// A one-line field that opens in place over a value read-out and hands the typed text to a callback.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvanta::context
{
// Return commits, Escape cancels, a click elsewhere or a loss of focus commits. A rejected text
// turns red and keeps the field open (on Return) with a tooltip that says what to do; a click
// elsewhere or a loss of focus with a rejected text drops it.
class InlineValueEditor : public juce::TextEditor
{
public:
    // Returns true when the text is accepted.
    using CommitCallback = std::function<bool (const juce::String&)>;

    InlineValueEditor();
    ~InlineValueEditor() override;

    // Closes any edit in progress without committing it, then opens over `bounds` of `parent`.
    void open (juce::Component& parent, juce::Rectangle<int> bounds, const juce::String& text, const juce::String& name,
               const juce::Font& font, juce::Colour colour, juce::Justification justification, CommitCallback onCommit);

    // False only when the callback rejected the text; the field then stays open.
    bool commit();
    void close();

    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;

private:
    // The editor's own look: a plain background, no outline.
    struct InlineStyle : juce::LookAndFeel_V4
    {
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    };

    // Commits on a press anywhere outside the editor.
    struct OutsideClicks : juce::MouseListener
    {
        explicit OutsideClicks (InlineValueEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent&) override;
        InlineValueEditor& editor;
    };

    InlineStyle style;
    OutsideClicks outsideClicks { *this };
    bool isOpen = false;
    bool errorShown = false;
    juce::Colour textColour;
    CommitCallback onCommit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineValueEditor)
};
} // namespace orvanta::context
