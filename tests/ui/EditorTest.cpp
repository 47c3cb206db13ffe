/*
 * Tests the editor's UI scale. A scale stored in the processor's state tree sets the window size
 * when the editor opens, a restored state resizes the window on the next timer tick, the size keys
 * on the panel change it, and overlays attached to the panel follow each change. The panel keeps
 * its 1597 by 1103 design bounds throughout, and only the window size and the panel's transform
 * follow the scale.
 */
#include "ui/TessarinEditor.h"
#include "kit/OverlayAttachment.h"
#include "panel/PanelProbe.h"

#include <gtest/gtest.h>

namespace
{
const juce::Identifier uiScale ("uiScale");

// A void value removes the property, so the editor finds no stored scale at all, which differs
// from a stored 0 or a stored text.
void storeScale (TessarinProcessor& p, const juce::var& v)
{
    if (v.isVoid())
        p.getStateTree().removeProperty (uiScale, nullptr);
    else
        p.getStateTree().setProperty (uiScale, v, nullptr);
}
} // namespace

TEST (Editor, StoredScaleGivesTheWindowSize)
{
    // Unreadable or unaccepted values (110, 0, "abc", none) fall back to 75, and the text "150"
    // reads as 150. The size is the design size times the scale, rounded: 1597 × 0.75 = 1197.75
    // gives 1198, and 1103 × 1.25 = 1378.75 gives 1379.
    const struct { juce::var stored; int scale, width, height; } cases[] {
        { 110, 75, 1198, 827 }, { 0, 75, 1198, 827 }, { "abc", 75, 1198, 827 }, { juce::var(), 75, 1198, 827 },
        { 100, 100, 1597, 1103 }, { 125, 125, 1996, 1379 }, { 150, 150, 2396, 1655 }, { "150", 150, 2396, 1655 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        TessarinProcessor processor;
        storeScale (processor, c.stored);
        TessarinEditor editor (processor);
        EXPECT_EQ (editor.getUiScale(), c.scale);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        // The editor writes the scale it settled on back to the tree, so a fallback replaces the
        // bad stored value.
        EXPECT_EQ ((int) processor.getStateTree().getProperty (uiScale), c.scale);
        EXPECT_EQ (editor.getPanel().getBounds(), juce::Rectangle<int> (0, 0, 1597, 1103));
    }
}

TEST (Editor, RestoredStateResizesWithinOneTick)
{
    TessarinProcessor processor;
    TessarinEditor editor (processor);
    ASSERT_EQ (editor.getWidth(), 1198);

    TessarinProcessor other;
    other.getStateTree().setProperty (uiScale, 150, nullptr);
    juce::MemoryBlock saved;
    other.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    // The timer callback is called directly, so the check needs no message loop, and a single tick
    // must be enough.
    editor.timerCallback();
    EXPECT_EQ (editor.getUiScale(), 150);
    EXPECT_EQ (editor.getWidth(), 2396);
    EXPECT_EQ (editor.getHeight(), 1655);
    EXPECT_EQ (probe (editor.getPanel()).uiScale, 150);
}

TEST (Editor, WindowSizeKeysSetTheScale)
{
    TessarinProcessor processor;
    TessarinEditor editor (processor);
    auto& panel = editor.getPanel();
    // Controls from index 7 are taken as the size keys. The second one gives 100 %, as the width
    // 1597 and the stored property show.
    const int sizeKeys = 7;
    probe (panel).controls[sizeKeys + 1].onClick();
    EXPECT_EQ (editor.getWidth(), 1597);
    EXPECT_TRUE (probe (panel).controls[sizeKeys + 1].isLit());
    EXPECT_FALSE (probe (panel).controls[sizeKeys].isLit());
    probe (panel).controls[sizeKeys + 1].onClick(); // the lit key again: same size, property kept
    EXPECT_EQ (editor.getWidth(), 1597);
    EXPECT_EQ ((int) processor.getStateTree().getProperty (uiScale), 100);
}

TEST (Editor, CreateEditorGivesTheInstrumentsWindow)
{
    TessarinProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<TessarinEditor*> (editor.get()), nullptr);
}

TEST (Editor, ScaleStepsCarryOpenOverlays)
{
    TessarinProcessor processor;
    TessarinEditor editor (processor);
    juce::Component overlay;
    orvanta::context::attachOverlay (overlay, editor.getPanel());
    for (const int scale : { 150, 100, 125 })
    {
        // The scales are visited out of order, so each step starts from a different previous
        // transform.
        editor.setUiScale (scale);
        EXPECT_EQ (overlay.getTransform(), editor.getPanel().getTransform()) << scale;
        EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1597, 1103));
    }
    // The overlay lives on the test's stack, so it is taken out of the editor's children before
    // the scope closes.
    editor.removeChildComponent (&overlay);
}
