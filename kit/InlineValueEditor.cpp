/*
 * Turns a JUCE TextEditor into an in-place field. open() reparents it into the given component,
 * styles it, selects its text and starts a desktop-wide mouse listener. commit() passes the text
 * to the callback and then either closes the field or marks the text red. close() stops the
 * listener, hands focus back to the host and hides the field. Return, Escape, a focus loss and a
 * press outside all lead into commit() or close(), and isOpen keeps a repeated event from running
 * the callback again.
 */
#include "kit/InlineValueEditor.h"

#include "kit/FocusHandBack.h"
#include "kit/PlainKeys.h"

namespace orvanta::context
{
namespace
{
constexpr juce::uint32 fieldBackground = 0xff11232e;
constexpr juce::uint32 errorColour = 0xffed879f;
const juce::String errorTip ("Enter a valid number, or press Escape to cancel");
} // namespace

InlineValueEditor::InlineValueEditor()
    : juce::TextEditor ({}, 0)
{
    // The private style replaces whatever look the field inherits, so it always draws a flat
    // background and no outline.
    setLookAndFeel (&style);
    setComponentID ("inline-value");

    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setScrollbarsShown (false);
    setPopupMenuEnabled (false);
    setBorder ({});
    setIndents (0, 0);

    for (auto id : { outlineColourId, focusedOutlineColourId, shadowColourId })
        setColour (id, juce::Colours::transparentBlack);

    setVisible (false);

    // Typing clears the error colour; the tooltip stays until the field closes.
    onTextChange = [this]
    {
        errorShown = false;
        applyColourToAllText (textColour);
    };
}

InlineValueEditor::~InlineValueEditor()
{
    close();
    setLookAndFeel (nullptr);
    onCommit = nullptr;
}

void InlineValueEditor::open (juce::Component& parent, juce::Rectangle<int> bounds, const juce::String& text,
                              const juce::String& name, const juce::Font& font, juce::Colour colour,
                              juce::Justification newJustification, CommitCallback callback)
{
    if (isOpen)
        close();

    textColour = colour;
    onCommit = std::move (callback);
    errorShown = false;

    setName (name);
    applyFontToAllText (font);
    if (getJustificationType() != newJustification)
        setJustification (newJustification);

    setColour (backgroundColourId, juce::Colour (fieldBackground));
    setColour (textColourId, colour);
    setColour (highlightColourId, colour.withAlpha (0.3f));
    setColour (highlightedTextColourId, juce::Colours::white);
    setColour (juce::CaretComponent::caretColourId, colour);

    parent.addAndMakeVisible (this);
    setBounds (bounds);
    setText (text, false);

    isOpen = true;
    // Registered only while open, so a press on any component, not just a child, is seen until
    // close() removes it.
    juce::Desktop::getInstance().addGlobalMouseListener (&outsideClicks);

    // Focus and select-all come after setText, so the new text is what gets selected and replaced
    // by typing.
    toFront (false);
    grabKeyboardFocus();
    selectAll();
}

bool InlineValueEditor::commit()
{
    if (! isOpen)
        return true;

    // A copy, so a callback that closes the editor does not destroy the function it runs in.
    const auto callback = onCommit;
    // A missing callback counts as accepted.
    if (callback != nullptr && ! callback (getText()))
    {
        errorShown = true;
        applyColourToAllText (juce::Colour (errorColour));
        setTooltip (errorTip);
        return false;
    }

    close();
    return true;
}

void InlineValueEditor::close()
{
    // isOpen is cleared first, so the focusLost fired when focus is given away below finds the
    // field closed and does not commit again.
    isOpen = false;
    onCommit = nullptr;
    errorShown = false;
    juce::Desktop::getInstance().removeGlobalMouseListener (&outsideClicks);
    releaseKeyboardFocusToHost (*this);
    setVisible (false);
    setTooltip ({});
}

bool InlineValueEditor::keyPressed (const juce::KeyPress& key)
{
    if (isPlainEscape (key))
    {
        close();
        return true;
    }
    if (isPlainReturn (key))
    {
        commit();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void InlineValueEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    // Leaving the field always ends the edit: a valid text is applied, an invalid one dropped.
    if (isOpen && ! commit())
        close();
}

//==============================================================================
void InlineValueEditor::InlineStyle::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                               juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    // Fills square corners with the colour open() set on this editor.
    g.fillRect (0, 0, width, height);
}

// Draws nothing, so no outline appears even while the field has focus.
void InlineValueEditor::InlineStyle::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void InlineValueEditor::OutsideClicks::mouseDown (const juce::MouseEvent& event)
{
    if (! editor.isOpen)
        return;

    auto* pressed = event.originalComponent;
    // A press on the field or on anything inside it keeps the edit going.
    if (pressed == &editor || editor.isParentOf (pressed))
        return;

    // Here a rejected text is dropped, unlike on Return, where it stays open for correction.
    if (! editor.commit())
        editor.close();
}
} // namespace orvanta::context
