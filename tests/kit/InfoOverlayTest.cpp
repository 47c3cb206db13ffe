/*
 * Tests the info overlay once it is attached over a panel. Only an Escape without modifiers closes
 * it, and other keys are not consumed. The close button is placed relative to the centre of the
 * panel, and clicking it hides the overlay.
 */
#include "KitTestSupport.h"
#include "kit/InfoOverlay.h"
#include "kit/LookAndFeel.h"
#include "kit/OverlayAttachment.h"

#include <gtest/gtest.h>

namespace
{
TEST (KitInfoOverlay, OnlyAPlainEscapeCloses)
{
    orvanta::context::LookAndFeel lf { juce::Colour (0xff1fd69b) };
    const struct
    {
        juce::ModifierKeys modifiers;
        bool closes;
    } cases[] {
        { {}, true },
        { juce::ModifierKeys::shiftModifier, false },
        { juce::ModifierKeys::ctrlModifier, false },
        { juce::ModifierKeys::altModifier, false },
    };
    for (const auto& c : cases)
    {
        juce::Component panel;
        panel.setLookAndFeel (&lf);
        panel.setSize (1597, 1103);
        orvanta::context::InfoOverlay info;
        // The overlay stays hidden until attachOverlay shows it.
        EXPECT_FALSE (info.isVisible());
        info.title = "FONT NOTICE";
        info.text = "Space Grotesk\nSIL Open Font License 1.1";
        orvanta::context::attachOverlay (info, panel);

        EXPECT_EQ (kittest::pressKey (info, juce::KeyPress::escapeKey, c.modifiers), c.closes) << c.modifiers.getRawFlags();
        EXPECT_EQ (info.isVisible(), ! c.closes);
        // Ordinary keys are not consumed, whether or not the overlay is still visible.
        EXPECT_FALSE (kittest::pressKey (info, 'a'));
        // The button sits 144 and 204 pixels from the panel's centre at a size of 144 by 56: for
        // 1597 by 1103 that gives its corner at 942, 755.
        EXPECT_EQ (info.closeButton.getBounds(), juce::Rectangle<int> (1597 / 2 + 144, 1103 / 2 + 204, 144, 56));
        panel.setLookAndFeel (nullptr);
    }
}

TEST (KitInfoOverlay, CloseButtonHidesIt)
{
    juce::Component panel;
    panel.setSize (800, 600);
    orvanta::context::InfoOverlay info;
    orvanta::context::attachOverlay (info, panel);
    info.closeButton.triggerClick(); // posted, as a click is
    kittest::pumpMessages();
    EXPECT_FALSE (info.isVisible());
}
} // namespace
