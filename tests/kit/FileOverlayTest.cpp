/*
 * Tests the file overlay that browses a folder and commits a typed or selected file through a
 * callback. The fixture builds a throwaway folder holding Bass.sylvern and sub/inner.sylvern,
 * gives the panel a look and feel, and opens the overlay over it. The callback records each file
 * it receives and returns a string: in the cases below, an empty answer closes the overlay, while
 * a non-empty one is shown as the status and keeps it open. Tests drive the overlay with keys and
 * clicks, then check what was committed, the status text, the row texts and whether it is still
 * visible.
 */
#include "KitTestSupport.h"
#include "kit/FileOverlay.h"
#include "kit/LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using orvanta::context::FileOverlay;

// A preset folder in the temporary folder, with the editor's panel the overlay opens over.
struct PresetFolder : ::testing::Test
{
    void SetUp() override
    {
        // A fresh Uuid in the name keeps runs from sharing a folder; TearDown deletes the folder
        // again.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kit-files-" + juce::Uuid().toString());
        ASSERT_TRUE (root.createDirectory());
        ASSERT_TRUE (root.getChildFile ("Bass.sylvern").replaceWithText ("{}"));
        ASSERT_TRUE (root.getChildFile ("sub").getChildFile ("inner.sylvern").create());
        panel.setLookAndFeel (&lf);
        panel.setSize (1597, 1103);
    }

    void TearDown() override
    {
        panel.setLookAndFeel (nullptr);
        root.deleteRecursively();
    }

    // Pumping messages after opening lets posted work finish before the test types into the name
    // field.
    void open (bool saveMode, const juce::String& callbackAnswer = {})
    {
        overlay.open (panel, saveMode ? "SAVE PRESET" : "LOAD PRESET", root, "*.sylvern", saveMode,
                      [this, callbackAnswer] (const juce::File& file)
                      {
                          committed.add (file);
                          return callbackAnswer;
                      });
        kittest::pumpMessages();
    }

    // The name field and commit button are found by component ID and cast without a null check, so
    // they must exist while the overlay is open.
    juce::TextEditor& nameField() { return *dynamic_cast<juce::TextEditor*> (overlay.findChildWithID ("contextFileName")); }
    juce::TextButton& commitButton() { return *dynamic_cast<juce::TextButton*> (overlay.findChildWithID ("contextFileCommit")); }
    // The status label is the third child, after the list and the name field.
    juce::String status() { return dynamic_cast<juce::Label*> (overlay.getChildComponent (2))->getText(); }

    void type (const juce::String& text) { kittest::typeKeys (nameField(), text); }
    void pressReturn() { kittest::pressKey (nameField(), juce::KeyPress::returnKey); }

    // Row texts in display order: folders carry a "[+] " prefix and files show without their
    // extension, as the tests below expect.
    juce::StringArray rows()
    {
        juce::StringArray texts;
        for (int row = 0; row < overlay.getNumRows(); ++row)
            texts.add (overlay.rowText (row));
        return texts;
    }

    orvanta::context::LookAndFeel lf { juce::Colour (0xff1fd69b) };
    juce::Component panel;
    FileOverlay overlay;
    juce::File root;
    juce::Array<juce::File> committed;
};

TEST_F (PresetFolder, TypedNamesAndPaths)
{
    const juce::String missing ("File not found. Select a file or check the path.");
    const juce::String empty ("Enter a name or select a file first.");
    const struct
    {
        bool saveMode;
        juce::String typed; // "{root}" stands for the folder's absolute path
        juce::String answer;
        juce::String committedAs; // relative to the folder; empty: nothing committed
        juce::String status;      // empty: not checked
        bool staysOpen;
    } cases[] {
        { true, "Lead.txt", {}, "Lead.sylvern", {}, false },
        { true, "Pad v1.2", {}, "Pad v1.sylvern", {}, false }, // the last dotted part is the extension
        { true, "\"{root}/Quoted\"", {}, "Quoted.sylvern", {}, false },
        { true, "  sub/New  ", {}, "sub/New.sylvern", {}, false },
        { true, "Lead", "Disk full", "Lead.sylvern", "Disk full", true },
        { true, "", {}, {}, empty, true },
        { false, "Bass.sylvern", {}, "Bass.sylvern", {}, false },
        { false, "'{root}/Bass.sylvern'", {}, "Bass.sylvern", {}, false },
        { false, "Missing.sylvern", {}, {}, missing, true },
        { false, "   ", {}, {}, empty, true },
        { false, "Bass.sylvern", "Unreadable patch file", "Bass.sylvern", "Unreadable patch file", true },
    };
    // Each case clears the record and opens the overlay afresh, so no case sees the text or the
    // state left by the one before.
    for (const auto& c : cases)
    {
        // Quoted absolute paths check that the quotes are stripped and that a path inside the
        // folder is committed as that file.
        const auto typed = c.typed.replace ("{root}", root.getFullPathName());
        SCOPED_TRACE ((c.saveMode ? "save " : "load ") + typed);
        committed.clear();
        open (c.saveMode, c.answer);
        ASSERT_TRUE (overlay.isVisible());
        type (typed);
        pressReturn();

        const auto expected = c.committedAs.isEmpty() ? juce::Array<juce::File>()
                                                      : juce::Array<juce::File> { root.getChildFile (c.committedAs) };
        EXPECT_EQ (committed, expected);
        if (c.status.isNotEmpty())
        {
            EXPECT_EQ (status(), c.status);
        }
        // A rejected or failed entry keeps the overlay open with the typed text still in the
        // field, so it can be corrected.
        EXPECT_EQ (overlay.isVisible(), c.staysOpen);
        if (c.staysOpen)
        {
            EXPECT_EQ (nameField().getText(), typed);
        }
    }
}

TEST_F (PresetFolder, OverwriteAsksOnceAndAnEditDisarms)
{
    // The first Return on an existing name only arms the overwrite: the button turns to OVERWRITE
    // and nothing is committed.
    open (true);
    EXPECT_EQ (commitButton().getButtonText(), "SAVE PRESET");
    type ("Bass");
    pressReturn();
    EXPECT_TRUE (committed.isEmpty());
    EXPECT_EQ (commitButton().getButtonText(), "OVERWRITE");
    EXPECT_EQ (status(), "This file already exists. Click OVERWRITE to replace it.");

    // Typing x and then deleting it leaves the text at Bass again, yet the edit alone disarms the
    // overwrite.
    type ("x");
    kittest::pressKey (nameField(), juce::KeyPress::backspaceKey);
    EXPECT_EQ (commitButton().getButtonText(), "SAVE PRESET");
    pressReturn(); // asks again
    EXPECT_TRUE (committed.isEmpty());

    // The click is posted, so the messages are pumped before the commit can be seen.
    commitButton().triggerClick();
    kittest::pumpMessages();
    EXPECT_EQ (committed, juce::Array<juce::File> { root.getChildFile ("Bass.sylvern") });
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (PresetFolder, ATypedSubFolderOpensInBothModes)
{
    for (bool saveMode : { true, false })
    {
        // A typed folder name opens that folder in either mode instead of committing, and its rows
        // then show inner.sylvern as inner.
        open (saveMode);
        type ("sub");
        pressReturn();
        EXPECT_TRUE (committed.isEmpty());
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_EQ (rows(), juce::StringArray ("inner"));
    }
}

TEST_F (PresetFolder, FoldersFirstThenFilesInNaturalOrder)
{
    // Folders sort first and case-insensitively, the folder old.presets shows as old, x9 comes
    // before x10, and notes.txt is hidden by the pattern.
    for (auto name : { "B", "a", "old.presets" })
        ASSERT_TRUE (root.getChildFile (name).createDirectory());
    for (auto name : { "x10.sylvern", "x9.sylvern", "notes.txt" })
        ASSERT_TRUE (root.getChildFile (name).create());

    open (false);
    EXPECT_EQ (rows(), juce::StringArray ("[+] a", "[+] B", "[+] old", "[+] sub", "Bass", "x9", "x10"));
    EXPECT_EQ (status(), "Double-click a folder to open it, or paste a full file path below.");

    // Selecting a file fills in its name; selecting a folder does not.
    auto* list = dynamic_cast<juce::ListBox*> (overlay.getChildComponent (0));
    // Row 5 is x9, after the four folders and Bass.
    list->selectRow (5);
    kittest::pumpMessages();
    EXPECT_EQ (nameField().getText(), "x9.sylvern");
    // Row 0 is the folder a, so the name field keeps x9.sylvern.
    list->selectRow (0);
    kittest::pumpMessages();
    EXPECT_EQ (nameField().getText(), "x9.sylvern");
}

TEST_F (PresetFolder, AnEmptyFolderSaysSoAndEscapeCloses)
{
    // This folder is never created, so the list has no rows and the status says so.
    const auto emptyFolder = root.getChildFile ("sub").getChildFile ("empty");
    overlay.open (panel, "LOAD", emptyFolder, "*.sylvern", false, [] (const juce::File&) { return juce::String(); });
    EXPECT_EQ (overlay.getNumRows(), 0);
    EXPECT_EQ (status(), "No matching files in this folder. Paste a file path or use UP to browse.");

    // Escape with Shift is not consumed and leaves the overlay open; a plain Escape closes it.
    EXPECT_FALSE (kittest::pressKey (overlay, juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (kittest::pressKey (overlay, juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.isVisible());

    // The name field holds the focus while the overlay is open: Escape typed there closes it too.
    overlay.open (panel, "LOAD", emptyFolder, "*.sylvern", false, [] (const juce::File&) { return juce::String(); });
    kittest::pressKey (nameField(), juce::KeyPress::escapeKey);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (PresetFolder, NoFolderListsTheDocumentsFolder)
{
    // Given a File with no path, the overlay lists the user's documents folder.
    overlay.open (panel, "LOAD", juce::File(), "*.sylvern", false, [] (const juce::File&) { return juce::String(); });
    // The folder label is the fourth child, after the status label.
    EXPECT_EQ (dynamic_cast<juce::Label*> (overlay.getChildComponent (3))->getText(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
}
} // namespace
