/*
 * Tests the inline value editor, which opens over a read-out with a callback that accepts or
 * rejects the typed text. In each case a table of key, mouse and open steps is replayed on a fresh
 * window with two read-outs. Afterwards the test checks whether the editor is still open, which
 * read-out holds it, its text colour, its tooltip and which texts were accepted. Return commits, a
 * rejected text stays open in the error colour with a tip, Escape cancels, and a click outside
 * commits or drops the text.
 */
#include "KitTestSupport.h"
#include "kit/InlineValueEditor.h"

#include <gtest/gtest.h>

namespace
{
using orvanta::context::InlineValueEditor;

// normalColour is passed to open; errorColour is the text colour the editor must show after its
// text is rejected.
constexpr juce::uint32 normalColour = 0xff79f8c2;
constexpr juce::uint32 errorColour = 0xffed879f;

enum class Step
{
    typeDigit,
    pressReturn,
    pressEscape,
    pressShiftEscape,
    clickInside,
    clickOutside,
    openSecond,
};

// accepted lists what the first read-out's callback logged; inSecondReadout expects the editor to
// end up parented to the second read-out.
struct Case
{
    const char* name;
    const char* initialText;
    std::vector<Step> steps;
    bool openAfter;
    bool errorAfter;
    bool tooltipAfter;
    juce::StringArray accepted; // texts the read-outs took
    bool inSecondReadout = false;
};

// Two read-outs in one window, each with its own callback that accepts numbers only.
struct Readouts
{
    // elsewhere is a separate area inside the window, the target of clicks outside the editor.
    Readouts() : window (600, 200)
    {
        for (auto* c : { &first, &second, &elsewhere })
            window.addAndMakeVisible (c);
        first.setBounds (10, 10, 120, 30);
        second.setBounds (200, 10, 120, 30);
        elsewhere.setBounds (10, 100, 300, 60);
    }

    // The callback rejects an empty text and any text with characters other than digits, dot and
    // minus, so 12 is logged while 1x is refused.
    void open (juce::Component& readout, const juce::String& text, juce::StringArray& log)
    {
        editor.open (readout, readout.getLocalBounds(), text, "value", juce::Font (juce::FontOptions (16.0f)),
                     juce::Colour (normalColour), juce::Justification::centred, [&log] (const juce::String& typed)
                     {
                         if (! typed.containsOnly ("0123456789.-") || typed.isEmpty())
                             return false;
                         log.add (typed);
                         return true;
                     });
        kittest::pumpMessages();
    }

    kittest::Window window;
    juce::Component first, second, elsewhere;
    InlineValueEditor editor;
    juce::StringArray firstLog, secondLog;
};

TEST (KitInlineValueEditor, StateMachine)
{
    const Case cases[] {
        { "Return accepts and closes", "12", { Step::pressReturn }, false, false, false, { "12" } },
        { "Return with rejected text stays open in red", "1x", { Step::pressReturn }, true, true, true, {} },
        { "typing clears the red, not the tip", "1x", { Step::pressReturn, Step::typeDigit }, true, false, true, {} },
        { "a rejected text fixed and returned", "", { Step::pressReturn, Step::typeDigit, Step::pressReturn },
          false, false, false, { "7" } },
        { "Escape cancels", "12", { Step::pressEscape }, false, false, false, {} },
        { "Escape with shift passes to the field", "12", { Step::pressShiftEscape }, true, false, false, {} },
        { "a click inside does not commit", "12", { Step::clickInside }, true, false, false, {} },
        { "a click outside commits", "12", { Step::clickOutside }, false, false, false, { "12" } },
        { "a click outside drops a rejected text", "1x", { Step::clickOutside }, false, false, false, {} },
        { "a click outside after a rejected Return drops it", "1x", { Step::pressReturn, Step::clickOutside },
          false, false, false, {} },
        { "a second read-out closes the first without committing", "12", { Step::openSecond }, true, false, false,
          {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Readouts readouts;
        // Without a peer that can take focus, the focus and key checks below could not pass, so
        // the case stops here.
        ASSERT_TRUE (readouts.window.hasFocusablePeer()) << "no keyboard focus on the virtual display";
        auto& editor = readouts.editor;
        readouts.open (readouts.first, c.initialText, readouts.firstLog);
        ASSERT_TRUE (editor.isVisible());
        ASSERT_TRUE (editor.hasKeyboardFocus (false));
        // Opening selects the whole initial text.
        ASSERT_EQ (editor.getHighlightedText(), c.initialText);

        for (auto step : c.steps)
        {
            switch (step)
            {
                case Step::typeDigit: kittest::typeKeys (editor, "7"); break;
                case Step::pressReturn: EXPECT_TRUE (kittest::pressKey (editor, juce::KeyPress::returnKey)); break;
                case Step::pressEscape: EXPECT_TRUE (kittest::pressKey (editor, juce::KeyPress::escapeKey)); break;
                case Step::pressShiftEscape:
                    // Whether Shift+Escape is consumed is not checked: the editor only has to stay
                    // open.
                    kittest::pressKey (editor, juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier);
                    break;
                case Step::clickInside: kittest::pressMouse (editor, { 5, 5 }); break;
                case Step::clickOutside: kittest::pressMouse (readouts.elsewhere, { 20, 20 }); break;
                case Step::openSecond: readouts.open (readouts.second, "3", readouts.secondLog); break;
            }
        }

        EXPECT_EQ (editor.isVisible(), c.openAfter);
        // The editor is reparented into the read-out it is editing, even once it has been closed.
        EXPECT_EQ (editor.getParentComponent(), c.inSecondReadout ? &readouts.second : &readouts.first);
        if (c.openAfter)
        {
            EXPECT_TRUE (editor.hasKeyboardFocus (false));
            EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId).getARGB(),
                       c.errorAfter ? errorColour : normalColour);
        }
        // The tooltip is checked even when the editor is closed, so closing must clear it.
        EXPECT_EQ (editor.getTooltip(), c.tooltipAfter ? "Enter a valid number, or press Escape to cancel" : "");
        EXPECT_EQ (readouts.firstLog, c.accepted);
        // No step ever commits into the second read-out, not even openSecond, which closes the
        // first read-out without committing.
        EXPECT_TRUE (readouts.secondLog.isEmpty());
    }
}

TEST (KitInlineValueEditor, ClosedEditorIgnoresCommitsAndClicks)
{
    Readouts readouts;
    auto& editor = readouts.editor;
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (editor.getComponentID(), "inline-value");
    // commit on an editor that was never opened reports true and logs nothing.
    EXPECT_TRUE (editor.commit());

    readouts.open (readouts.first, "5", readouts.firstLog);
    // After close, a click outside commits nothing and no component keeps the keyboard focus.
    editor.close();
    kittest::pressMouse (readouts.elsewhere, { 20, 20 });
    EXPECT_TRUE (readouts.firstLog.isEmpty());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
}
} // namespace
