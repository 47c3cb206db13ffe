/*
 * Tests the panel's dialogs and menus with the panel in a real desktop window: one sample chooser
 * at a time, the modulation menu on some controls only, the main menu's results, and menu widths
 * under a scaled panel. Windows open asynchronously, so each step pumps the message loop, either
 * for a fixed time or until a condition holds, before it checks what is on the desktop.
 */
#include "ui/panel/Panel.h"
#include "ui/menus/FontNotice.h"
#include "MessagePump.h"
#include "../panel/PanelProbe.h"

#include <gtest/gtest.h>

using namespace sv::ui;
using testsupport::pump;
using testsupport::pumpUntil;

namespace
{
// Counts top-level desktop windows that are JUCE file-chooser dialog boxes, which is how a
// non-native chooser appears.
int dialogsShowing()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)) != nullptr)
            ++count;
    return count;
}

class PanelDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setBounds (0, 0, 1597, 1103);
        panel.addToDesktop (0);
        panel.setVisible (true);
        panel.toFront (true);
        // The server maps the window in its own time; menus and dialogs open over a mapped one.
        ASSERT_TRUE (pumpUntil ([this] { return panel.getPeer() != nullptr && panel.getPeer()->isFocused(); }))
            << "the panel's window never took the keyboard focus";
    }

    // Declared before the panel, which takes it in its constructor, because members are built in
    // declaration order.
    TessarinProcessor processor;
    Panel panel { processor };
    PanelProbe inside { panel };
};
} // namespace

TEST_F (PanelDialogs, OneSampleChooserAtATime)
{
    // A chooser counts as gone only when the panel's flag is cleared and no dialog is left on the
    // desktop.
    const auto cancelled = [this] { return ! inside.chooserOpen && dialogsShowing() == 0; };
    // The non-native chooser is used so that its dialog is a desktop component the test can count
    // and cancel.
    inside.nativeSampleChooser = false;
    panel.chooseFile();
    ASSERT_TRUE (pumpUntil ([] { return dialogsShowing() > 0; })) << "no chooser showed";
    const auto* first = inside.sampleChooser.get();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (inside.chooserOpen);
    panel.chooseFile();
    pump (100); // time for a second dialog to show, which it must not
    EXPECT_EQ (inside.sampleChooser.get(), first);
    EXPECT_EQ (dialogsShowing(), 1);

    // Cancelling clears the flag and starts nothing; the next request opens a chooser again.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpUntil (cancelled);
    EXPECT_FALSE (inside.chooserOpen);
    EXPECT_EQ (dialogsShowing(), 0);
    panel.chooseFile();
    EXPECT_TRUE (pumpUntil ([] { return dialogsShowing() > 0; })) << "no chooser showed again";
    EXPECT_TRUE (inside.chooserOpen);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE (pumpUntil (cancelled));
}

TEST_F (PanelDialogs, ModulationMenuOnlyOnContinuousKnobs)
{
    // A knob-sized anchor in panel coordinates, set before each menu is shown.
    inside.menuAnchor = { 822.5f, 624.5f, 76, 76 };
    panel.showModMenu ("output");
    pump (100);
    // dismissAllActiveMenus returns whether any menu was open, so false here means no menu
    // appeared for "output".
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    panel.showModMenu ("filter_cutoff");
    pump (100);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The pause lets the dismissed menu's window go before the fixture tears the panel down.
    pump (100);
}

TEST_F (PanelDialogs, MainMenuResults)
{
    panel.showMainMenu();
    pump (100);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pump (100);
    EXPECT_FALSE (inside.infoOverlay.isShowing()); // a dismissed menu changes nothing

    Panel::handleMainMenuResult (&panel, 4); // nothing to undo: nothing happens
    Panel::handleMainMenuResult (&panel, 1);
    EXPECT_FALSE (inside.infoOverlay.isShowing()); // shown from a posted call, after the menu has gone
    ASSERT_TRUE (pumpUntil ([this] { return inside.infoOverlay.isShowing(); })) << "the font notice never showed";
    EXPECT_EQ (inside.infoOverlay.title, "FONT NOTICE");
    EXPECT_EQ (inside.infoOverlay.text, fontNoticeText (shippedFontLicence()));
    EXPECT_TRUE (inside.infoOverlay.closeButton.hasKeyboardFocus (false));
}

TEST_F (PanelDialogs, MenusAreAtLeastAsWideAsTheirScaledControl)
{
    panel.setTransform (juce::AffineTransform::scale (1.5f));
    const struct { juce::Rectangle<float> anchor; int minimumWidth; } cases[] {
        { { 822.5f, 624.5f, 76, 76 }, 160 },   // a knob: 114 screen pixels, so the floor of 160
        { { 100.0f, 300.0f, 240, 26 }, 360 },  // a wide field: its scaled width
    };
    for (const auto& c : cases)
    {
        inside.menuAnchor = c.anchor;
        panel.showModMenu ("filter_cutoff");
        pump (150);
        int widest = 0;
        auto& desktop = juce::Desktop::getInstance();
        // Every showing desktop window other than the panel is taken as the menu, and the widest
        // of them is measured.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != &panel && window->isShowing())
                widest = juce::jmax (widest, window->getWidth());
        EXPECT_GE (widest, c.minimumWidth) << c.anchor.toString();
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        // The pause lets the menu close before the next case opens another.
        pump (150);
    }
}
