// The pop-up menus behind the controls and the knobs, the preset file overlay and the font notice.
// Every menu answers asynchronously; its callback does nothing once the panel is gone.

#include "ui/panel/Panel.h"
#include "ui/menus/FontNotice.h"
#include "ui/menus/ModMenuRules.h"
#include "ui/menus/PresetFolder.h"
#include "engine/patch/FactoryPresets.h"
#include "kit/OverlayAttachment.h"

namespace sv::ui
{
namespace
{
    constexpr int minimumMenuWidth = 160;
    constexpr int fontNoticeItem = 1;
    constexpr int undoItem = 4;
    constexpr const char* presetPattern = "*.sylvern";

    using SafePanel = juce::WeakReference<Panel>;
}

// Every menu draws with the panel's look and feel.
juce::PopupMenu Panel::createMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    return menu;
}

juce::PopupMenu::Options Panel::menuOptions()
{
    // The anchor goes through the editor's scale, so the menu lines up with the control at any size.
    const auto screenArea = localAreaToGlobal (menuAnchor.toNearestInt());
    // The menu is at least 160 px wide, and never narrower than the control it opens from.
    auto options = juce::PopupMenu::Options()
                       .withTargetScreenArea (screenArea)
                       .withMinimumWidth (juce::jmax (minimumMenuWidth, screenArea.getWidth()));
    // When the panel sits in a plug-in editor, the menu is placed inside that editor.
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        options = options.withParentComponent (editor);
    return options;
}

void Panel::showMainMenu()
{
    auto menu = createMenu();
    menu.addSectionHeader ("SYLVERN SYNTH 1.3.5");
    menu.addItem (fontNoticeItem, "Font notice (Space Grotesk, SIL OFL)");
    menu.addItem (undoItem, "Undo last analysis", processor.canUndoAnalysis());
    // The callback keeps only a weak reference, so a result that arrives after the panel is
    // destroyed is dropped in handleMainMenuResult.
    menu.showMenuAsync (menuOptions(), [safe = SafePanel (this)] (int result) { handleMainMenuResult (safe, result); });
}

void Panel::handleMainMenuResult (SafePanel safe, int result)
{
    // A result of 0 means the menu was dismissed without a choice.
    if (safe == nullptr || result == 0)
        return;
    if (result == fontNoticeItem)
        juce::MessageManager::callAsync ([safe] { showFontNotice (safe); });
    // The undo is checked again because analysis state can change while the menu is open.
    if (result == undoItem && safe->processor.canUndoAnalysis())
        safe->processor.undoLastAnalysis();
    safe->repaint();
}

void Panel::showFontNotice (SafePanel safe)
{
    if (safe == nullptr)
        return;
    auto& notice = safe->infoOverlay;
    notice.title = fontNoticeTitle;
    notice.text = fontNoticeText (shippedFontLicence());
    // Attaches the notice over the panel, brings it to the front and gives its close button
    // keyboard focus.
    orvanta::context::attachOverlay (notice, *safe);
    notice.toFront (true);
    notice.closeButton.grabKeyboardFocus();
}

void Panel::showPresetMenu()
{
    auto menu = createMenu();
    const auto& presets = qmx::factoryPresets();
    // Item ids are index + 1 because 0 is the dismissed result, and the callback subtracts 1
    // again. The loaded preset is ticked.
    for (int i = 0; i < (int) presets.size(); ++i)
        menu.addItem (i + 1, presets[(size_t) i].name, true, i == processor.getPresetIndex());
    menu.showMenuAsync (menuOptions(), [safe = SafePanel (this)] (int result)
    {
        if (safe == nullptr || result <= 0)
            return;
        safe->processor.loadFactoryPreset (result - 1);
        safe->repaint();
    });
}

void Panel::showTableMenu (qmx::DParam parameter)
{
    const auto index = (size_t) parameter;
    // A parameter outside the discrete table opens no menu.
    if (index >= qmx::discreteParams.size())
        return;
    const auto& row = qmx::discreteParams[index];
    const juce::String id (row.id);
    auto menu = createMenu();
    for (int i = 0; i < row.count; ++i)
        menu.addItem (i + 1, row.valueLabels[(size_t) i], true, choiceIndex (id) == i);
    menu.showMenuAsync (menuOptions(), [safe = SafePanel (this), id] (int result)
    {
        if (safe == nullptr || result <= 0)
            return;
        safe->setParameterIndex (id, result - 1);
        safe->repaint();
    });
}

// A slot row's menu: item texts with the ticked one, and what an item makes of the slot.
void Panel::showSlotMenu (int slot, const juce::StringArray& items, int ticked,
                          std::optional<qmx::ModSlot> (*choose) (const qmx::ModSlot&, int))
{
    if (slot < 0 || slot >= qmx::numModSlots)
        return;
    auto menu = createMenu();
    for (int i = 0; i < items.size(); ++i)
        menu.addItem (i + 1, items[i], true, i + 1 == ticked);
    menu.showMenuAsync (menuOptions(), [safe = SafePanel (this), slot, choose] (int result)
    {
        if (safe == nullptr)
            return;
        // The table as it is now: it may have changed while the menu was open.
        const auto changed = choose (safe->processor.getModTable().slots[(size_t) slot], result);
        if (! changed)
            return;
        safe->switchToParametric();
        safe->processor.setModSlot (slot, *changed);
        safe->repaint();
    });
}

void Panel::showSourceMenu (int slot)
{
    if (slot < 0 || slot >= qmx::numModSlots)
        return;
    juce::StringArray items { "- off -" };
    for (int source = 1; source < qmx::numModSources; ++source)
        items.add (qmx::modSourceName (source));
    // Source 0 ticks item 1, "- off -". Source k ticks item k + 1, its own name, because the names
    // start at index 1.
    showSlotMenu (slot, items, processor.getModTable().slots[(size_t) slot].source + 1, slotWithSourceItem);
}

void Panel::showDestMenu (int slot)
{
    if (slot < 0 || slot >= qmx::numModSlots)
        return;
    juce::StringArray items { "- none -" };
    for (const auto& row : qmx::continuousParams)
        items.add (row.label);
    const int dest = processor.getModTable().slots[(size_t) slot].dest;
    // Any negative destination ticks "- none -" (item 1). Destination d sits at list index d + 1,
    // which is item id d + 2.
    showSlotMenu (slot, items, dest < 0 ? 1 : dest + 2, slotWithDestinationItem);
}

void Panel::showModMenu (const juce::String& id)
{
    // Only continuous parameters can be modulation destinations, so right-clicking any other knob
    // opens no menu.
    const int dest = continuousIndexOf (id);
    if (dest < 0)
        return;
    auto menu = createMenu();
    menu.addSectionHeader (qmx::continuousParams[(size_t) dest].label);
    // The unwire item appears only when a slot already targets this knob, and it names that slot
    // counting from 1.
    if (const int wired = modSlotForDest (id); wired >= 0)
        menu.addItem (unwireItem, "Unwire from slot " + juce::String (wired + 1));
    // There is one wire item per source, starting from source 1 because source 0 is off, with ids
    // counting up from firstWireItem.
    for (int source = 1; source < qmx::numModSources; ++source)
        menu.addItem (firstWireItem + source - 1, juce::String ("Wire from ") + qmx::modSourceName (source));
    menu.showMenuAsync (menuOptions(), [safe = SafePanel (this), dest] (int result)
    {
        if (safe == nullptr)
            return;
        // The change is worked out on a copy of the current table. The panel leaves spectral
        // playback and writes the whole table only when applyModMenuResult reports a change.
        auto table = safe->processor.getModTable();
        if (applyModMenuResult (table, result, dest))
        {
            safe->switchToParametric();
            safe->processor.setModTable (table);
        }
        safe->repaint();
    });
}

void Panel::choosePatchFile (bool save)
{
    // The overlay browses the preset folder for files matching *.sylvern. The callback returns a
    // message when the save or load fails, and an empty string on success or when the panel is
    // gone.
    fileOverlay.open (*this, save ? "SYLVERN / SAVE PRESET" : "SYLVERN / LOAD PRESET", presetFolder(), presetPattern, save,
                      [safe = SafePanel (this), save] (const juce::File& file) -> juce::String
                      {
                          if (safe == nullptr)
                              return {};
                          const bool ok = save ? safe->processor.savePatchFile (file) : safe->processor.loadPatchFile (file);
                          if (! ok)
                              return juce::String ("Could not ") + (save ? "save" : "load") + " this Sylvern preset.";
                          safe->repaint();
                          return {};
                      });
}

} // namespace sv::ui
