/*
 * A modal file picker laid over a target component. It lists one folder's subfolders first, then
 * its files that match the wildcard. The user can browse by double-click, the UP button or a typed
 * folder path, and commits a typed name or path through a callback. In save mode the name takes
 * the wildcard's extension, and an existing file needs a second commit to be overwritten; in load
 * mode the file must already exist. Text returned by the callback is shown as an error and keeps
 * the overlay open, while an empty return closes it.
 */
#include "kit/FileOverlay.h"

#include "kit/FocusHandBack.h"
#include "kit/LookAndFeel.h"
#include "kit/NineSlice.h"
#include "kit/OverlayAttachment.h"
#include "kit/PlainKeys.h"

#include <algorithm>

namespace orvanta::context
{
namespace
{
// Layout around the overlay's centre, in the target's design pixels.
constexpr int panelX = -320, panelY = -310, panelW = 640, panelH = 620;
// Offsets from the overlay's centre. paint and resized add the current centre to them, so the
// panel stays centred at any size. For example, an 1000 by 800 overlay has its centre at (500,
// 400) and its list at (220, 218).
const juce::Rectangle<int> titleArea (-280, -278, 560, 36);
const juce::Rectangle<int> folderLabelArea (-280, -232, 444, 44);
const juce::Rectangle<int> upButtonArea (180, -238, 108, 48);
const juce::Rectangle<int> listArea (-280, -182, 560, 220);
const juce::Rectangle<int> captionArea (-280, 56, 560, 24);
const juce::Rectangle<int> nameFieldArea (-280, 84, 560, 40);
const juce::Rectangle<int> statusLabelArea (-280, 138, 560, 68);
const juce::Rectangle<int> closeButtonArea (-288, 224, 152, 56);
const juce::Rectangle<int> commitButtonArea (40, 224, 248, 56);
constexpr int panelCorner = 12;
constexpr int rowHeight = 36;

const juce::String folderPrefix ("[+] ");
const juce::String browseHint ("Double-click a folder to open it, or paste a full file path below.");
const juce::String emptyHint ("No matching files in this folder. Paste a file path or use UP to browse.");
const juce::String nothingTyped ("Enter a name or select a file first.");
const juce::String overwriteQuestion ("This file already exists. Click OVERWRITE to replace it.");
const juce::String fileMissing ("File not found. Select a file or check the path.");

// Natural order ignoring case: "x9" before "x10", "a" before "B".
void sortByName (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });
}
} // namespace

FileOverlay::FileOverlay()
{
    setComponentID ("contextFiles");
    setVisible (false);
    // Needed so keyPressed receives Escape while the overlay itself, rather than the name field,
    // has focus.
    setWantsKeyboardFocus (true);

    for (auto* child : std::initializer_list<juce::Component*> { &list, &nameField, &statusLabel, &folderLabel,
                                                                 &commitButton, &closeButton, &upButton })
        addAndMakeVisible (child);

    list.setRowHeight (rowHeight);
    list.setOutlineThickness (0);

    nameField.setComponentID ("contextFileName");
    commitButton.setComponentID ("contextFileCommit");
    closeButton.setComponentID ("contextFileClose");

    // Runs for notifying programmatic changes too, such as the clear in open and a file picked
    // from the list. Any change to the name therefore cancels a pending overwrite.
    nameField.onTextChange = [this]
    {
        overwriteArmed = false;
        showCommitText();
    };
    nameField.onReturnKey = [this] { commit(); };
    // The name field has the focus while the overlay is open and would swallow Escape.
    nameField.onEscapeKey = [this]
    {
        // Escape with extra modifiers is left to the field instead of closing the overlay.
        if (isPlain (juce::ModifierKeys::currentModifiers))
            close();
    };
    commitButton.onClick = [this] { commit(); };
    closeButton.onClick = [this] { close(); };
    upButton.onClick = [this] { enterFolder (folder.getParentDirectory()); };
}

FileOverlay::~FileOverlay() = default;

void FileOverlay::open (juce::Component& target, const juce::String& newTitle, const juce::File& newFolder,
                        const juce::String& newWildcard, bool newSaveMode, CommitCallback callback)
{
    title = newTitle;
    wildcard = newWildcard;
    folder = newFolder;
    saveMode = newSaveMode;
    onCommit = std::move (callback);
    overwriteArmed = false;

    // An unset folder falls back to the user's documents folder. In save mode that folder is
    // created if missing, so the save has somewhere to go.
    if (folder.getFullPathName().isEmpty())
        folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (saveMode)
        folder.createDirectory();

    attachOverlay (*this, target);

    // Without the kit look-and-feel, the fonts, colours and hint keep whatever values they had
    // before.
    if (auto* lf = findKitLookAndFeel (*this))
    {
        nameField.applyFontToAllText (lf->makeFont (20.0f));
        nameField.setColour (juce::TextEditor::textColourId, lf->accentColour);
        nameField.setTextToShowWhenEmpty (saveMode ? "Preset name" : "Select a file or paste a full path",
                                          lf->headerColour);

        for (auto* label : { &statusLabel, &folderLabel })
        {
            label->setFont (lf->makeFont (16.0f));
            label->setColour (juce::Label::textColourId, lf->headerColour);
            label->setJustificationType (juce::Justification::topLeft);
        }
    }
    // Clearing the field with notification also runs onTextChange, so the overwrite state is reset
    // before the listing is rebuilt.
    nameField.setText ({}, true);

    showCommitText();
    refreshListing();

    toFront (false);
    nameField.grabKeyboardFocus();
}

void FileOverlay::showCommitText()
{
    commitButton.setButtonText (overwriteArmed ? "OVERWRITE" : (saveMode ? "SAVE PRESET" : "LOAD"));
}

void FileOverlay::refreshListing()
{
    overwriteArmed = false;
    showCommitText();

    // Neither search descends; a folder that cannot be read lists nothing.
    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    // Subfolders are listed with "*" regardless of the wildcard, so browsing works while files are
    // filtered. The wildcard may hold several patterns separated by ';', which commit takes into
    // account.
    auto files = folder.findChildFiles (juce::File::findFiles, false, wildcard);
    sortByName (folders);
    sortByName (files);
    // Folders come before files, and a row number is an index into entries.
    entries = folders;
    entries.addArray (files);

    // The old selection is cleared before the new content is shown, so it cannot point at a
    // different entry.
    list.deselectAllRows();
    list.updateContent();

    folderLabel.setText (folder.getFullPathName(), juce::dontSendNotification);
    statusLabel.setText (entries.isEmpty() ? emptyHint : browseHint, juce::dontSendNotification);
}

void FileOverlay::enterFolder (const juce::File& newFolder)
{
    folder = newFolder;
    refreshListing();
}

void FileOverlay::close()
{
    releaseKeyboardFocusToHost (*this);
    setVisible (false);
}

void FileOverlay::commit()
{
    // Quotes around a pasted path are removed along with surrounding spaces.
    const auto typed = nameField.getText().trim().unquoted();
    if (typed.isEmpty())
    {
        statusLabel.setText (nothingTyped, juce::dontSendNotification);
        return;
    }

    // A relative name is taken inside the current folder.
    auto target = juce::File::isAbsolutePath (typed) ? juce::File (typed) : folder.getChildFile (typed);

    // A typed folder is browsed into in either mode rather than committed.
    if (target.isDirectory())
    {
        enterFolder (target);
        return;
    }

    if (saveMode)
    {
        // The typed name takes the wildcard's extension in place of its own last dotted part.
        const auto extension = wildcard.containsChar ('*') ? wildcard.fromFirstOccurrenceOf ("*", false, false)
                                                           : juce::String();
        // With several patterns the typed name keeps its own extension. A wildcard such as "*.xyz"
        // turns "bass.v2" into "bass.xyz".
        if (! extension.containsChar (';'))
            target = target.withFileExtension (extension);

        // The first commit onto an existing file only arms the overwrite and relabels the button.
        // A second commit with the name unchanged goes on to the callback.
        if (target.getFullPathName().isNotEmpty() && target.existsAsFile() && ! overwriteArmed)
        {
            overwriteArmed = true;
            showCommitText();
            statusLabel.setText (overwriteQuestion, juce::dontSendNotification);
            return;
        }
    }
    else if (target.getFullPathName().isEmpty() || ! target.existsAsFile())
    {
        statusLabel.setText (fileMissing, juce::dontSendNotification);
        return;
    }

    // A missing callback counts as success. A non-empty result is shown and the overlay stays
    // open, so the user can correct the name.
    const auto problem = onCommit != nullptr ? onCommit (target) : juce::String();
    if (problem.isNotEmpty())
        statusLabel.setText (problem, juce::dontSendNotification);
    else
        close();
}

juce::String FileOverlay::rowText (int row) const
{
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return {};
    const auto& entry = entries.getReference (row);
    // Rows show names without extensions, and folders carry the prefix so they can be told apart
    // from files.
    const auto name = entry.getFileNameWithoutExtension();
    return entry.isDirectory() ? folderPrefix + name : name;
}

//==============================================================================
void FileOverlay::paint (juce::Graphics& g)
{
    auto* lf = findKitLookAndFeel (*this);
    if (lf == nullptr)
        return;

    const juce::Point<int> centre (getWidth() / 2, getHeight() / 2);
    // Dims everything behind the overlay before drawing the panel, whose rectangle is the centre
    // plus the panel offsets.
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    drawNineSlice (g, lf->panelImage, { centre.x + panelX, centre.y + panelY, panelW, panelH }, panelCorner);

    g.setColour (lf->accentColour);
    g.setFont (lf->makeFont (24.0f));
    g.drawText (title, titleArea + centre, juce::Justification::centredLeft, true);

    g.setColour (lf->headerColour);
    g.setFont (lf->makeFont (18.0f));
    g.drawText (saveMode ? "PRESET NAME" : "FILE NAME OR PATH", captionArea + centre, juce::Justification::centredLeft,
                true);
}

bool FileOverlay::keyPressed (const juce::KeyPress& key)
{
    // Every other key returns false, so it goes on to other key listeners.
    if (! isPlainEscape (key))
        return false;
    close();
    return true;
}

void FileOverlay::resized()
{
    const juce::Point<int> centre (getWidth() / 2, getHeight() / 2);
    folderLabel.setBounds (folderLabelArea + centre);
    upButton.setBounds (upButtonArea + centre);
    list.setBounds (listArea + centre);
    nameField.setBounds (nameFieldArea + centre);
    statusLabel.setBounds (statusLabelArea + centre);
    closeButton.setBounds (closeButtonArea + centre);
    commitButton.setBounds (commitButtonArea + centre);
}

//==============================================================================
int FileOverlay::getNumRows()
{
    return entries.size();
}

void FileOverlay::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto* lf = findKitLookAndFeel (*this);
    if (lf == nullptr || ! juce::isPositiveAndBelow (rowNumber, entries.size()))
        return;

    if (rowIsSelected)
    {
        g.setColour (lf->accentColour.withAlpha (0.12f));
        g.fillRoundedRectangle (4.0f, 2.0f, (float) width - 8.0f, (float) height - 4.0f, 4.0f);
    }
    g.setColour (rowIsSelected ? lf->accentColour : lf->headerColour);
    g.setFont (lf->makeFont (19.0f));
    // Text is inset 16 pixels on each side, and the width is kept non-negative for very narrow
    // rows.
    g.drawText (rowText (rowNumber), 16, 0, juce::jmax (0, width - 32), height, juce::Justification::centredLeft, true);
}

void FileOverlay::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return;

    // Copied rather than referenced, because enterFolder replaces entries and a reference would
    // point into the old array.
    const auto entry = entries[row];
    // In save mode, double-clicking a file only leaves its name in the field through the
    // selection, without saving.
    if (entry.isDirectory())
        enterFolder (entry);
    else if (! saveMode)
        commit(); // the click before has already put the file's name in the field
}

void FileOverlay::selectedRowsChanged (int lastRowSelected)
{
    // Also returns when the selection is cleared, as refreshListing does.
    if (! juce::isPositiveAndBelow (lastRowSelected, entries.size()))
        return;

    const auto& entry = entries.getReference (lastRowSelected);
    // Selecting a folder leaves the typed name as it was.
    if (! entry.isDirectory())
        nameField.setText (entry.getFileName(), true); // notifies, so an armed overwrite is disarmed
}
} // namespace orvanta::context
