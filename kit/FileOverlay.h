#pragma once
// The kit's own file browser for saving and loading presets inside the plug-in window.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvanta::context
{
// Lists one folder (sub-folders first, then the files that match the wildcard), lets the user walk
// into folders and up, type a name or paste a full path, and hands the chosen file to a callback
// that saves or loads it. Needs the kit look-and-feel on itself or a parent. Created once, hidden;
// each open() shows it over its target, CLOSE, Escape and a successful commit hide it again.
class FileOverlay : public juce::Component, public juce::ListBoxModel
{
public:
    // Saves or loads the file; returns an empty text on success, else the text to show.
    using CommitCallback = std::function<juce::String (const juce::File&)>;

    FileOverlay();
    ~FileOverlay() override;

    // An empty folder path lists the user's documents folder; save mode creates the folder.
    void open (juce::Component& target, const juce::String& title, const juce::File& folder,
               const juce::String& wildcard, bool saveMode, CommitCallback onCommit);

    // The text a row shows: "[+] " and the name for a folder, the name alone for a file, each
    // without its last extension.
    juce::String rowText (int row) const;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    void refreshListing();
    void commit();
    void close();
    void showCommitText();
    void enterFolder (const juce::File& newFolder);

    juce::String title;
    juce::String wildcard;
    juce::File folder;
    bool saveMode = false;
    bool overwriteArmed = false;
    juce::Array<juce::File> entries;
    juce::ListBox list { "Files", this };
    juce::TextEditor nameField;
    juce::Label statusLabel;
    juce::Label folderLabel;
    juce::TextButton commitButton;
    juce::TextButton closeButton { "CLOSE" };
    juce::TextButton upButton { "UP" };
    CommitCallback onCommit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileOverlay)
};
} // namespace orvanta::context
