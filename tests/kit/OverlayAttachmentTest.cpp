/*
 * Checks attachOverlay and reapplyOverlayTransforms, which lay an overlay over a target, and the
 * two halves of handing the keyboard focus back to the host. ScaledEditor models an editor whose
 * panel lays out at design size under a scale transform. The overlay tests compare the screen
 * bounds of overlay and target after each scale change. The focus tests use kittest::Window for a
 * real peer and check each FocusHandBack result of finishFocusHandBack. They also check that
 * releaseKeyboardFocusToHost clears the focus at once and that its posted half does nothing after
 * the window has been deleted.
 */
#include "KitTestSupport.h"
#include "kit/FocusHandBack.h"
#include "kit/OverlayAttachment.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvanta::context;

// An editor window at a scale step with its panel laid out in design pixels at the origin.
struct ScaledEditor
{
    static constexpr int designWidth = 1597, designHeight = 1103;

    explicit ScaledEditor (float scale)
    {
        // The editor sits at (40, 30), so matching screen bounds also covers the offset, and its
        // size is the design size times the scale.
        editor.setBounds (40, 30, juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale));
        editor.addAndMakeVisible (panel);
        panel.setBounds (0, 0, designWidth, designHeight);
        setScale (scale);
    }

    // Only the panel's transform changes, so overlays must be brought along by
    // reapplyOverlayTransforms.
    void setScale (float scale) { panel.setTransform (juce::AffineTransform::scale (scale)); }

    juce::Component editor, panel;
};

TEST (KitOverlayAttachment, OverlayCoversItsTargetAcrossScaleChanges)
{
    ScaledEditor window (1.5f);
    juce::Component overlay;
    // The overlay starts hidden so that the check below shows attachOverlay making it visible.
    overlay.setVisible (false);

    attachOverlay (overlay, window.panel);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), &window.editor);
    EXPECT_EQ (window.editor.getIndexOfChildComponent (&overlay), 1); // in front of the panel
    EXPECT_EQ (overlay.getLocalBounds(), juce::Rectangle<int> (0, 0, 1597, 1103)); // lays out in design pixels
    EXPECT_EQ (overlay.getScreenBounds(), window.panel.getScreenBounds());

    // A scale step while the overlay is open (as a restored host state can bring).
    for (float scale : { 1.25f, 0.75f, 1.0f })
    {
        window.setScale (scale);
        reapplyOverlayTransforms (window.panel);
        EXPECT_EQ (overlay.getScreenBounds(), window.panel.getScreenBounds()) << scale;
    }
}

TEST (KitOverlayAttachment, OnlyOverlaysOfTheTargetFollowIt)
{
    ScaledEditor window (1.5f);
    // The bystander is a plain child of the editor, and otherTarget is a second, unscaled target
    // with its own overlay; only window.panel is reapplied.
    juce::Component overlay, bystander, otherTarget, otherOverlay;
    window.editor.addAndMakeVisible (bystander);
    bystander.setBounds (5, 5, 10, 10);
    window.editor.addAndMakeVisible (otherTarget);
    otherTarget.setBounds (0, 0, 100, 50);
    attachOverlay (overlay, window.panel);
    attachOverlay (otherOverlay, otherTarget);

    window.setScale (1.25f);
    reapplyOverlayTransforms (window.panel);

    EXPECT_EQ (overlay.getScreenBounds(), window.panel.getScreenBounds());
    EXPECT_EQ (bystander.getBounds(), juce::Rectangle<int> (5, 5, 10, 10));
    EXPECT_TRUE (bystander.getTransform().isIdentity());
    EXPECT_EQ (otherOverlay.getScreenBounds(), otherTarget.getScreenBounds());
    EXPECT_TRUE (otherOverlay.getTransform().isIdentity());
}

TEST (KitOverlayAttachment, ATargetWithoutParentHoldsTheOverlayItself)
{
    // With no parent to share, the overlay becomes a child of the target and fills its local
    // bounds.
    juce::Component target, overlay;
    target.setSize (300, 200);
    attachOverlay (overlay, target);
    EXPECT_EQ (overlay.getParentComponent(), &target);
    EXPECT_EQ (overlay.getBounds(), target.getLocalBounds());
}

TEST (KitFocusHandBack, TheDeferredHalfChecksWhatIsLeft)
{
    juce::Component detached;
    // A null interface and a component without a window are reported before any focus is tried.
    EXPECT_EQ (finishFocusHandBack (nullptr), FocusHandBack::interfaceGone);
    EXPECT_EQ (finishFocusHandBack (&detached), FocusHandBack::noWindow);

    kittest::Window window (400, 300);
    // ASSERT stops the test when the virtual display gives no focus, since the results below
    // depend on it.
    ASSERT_TRUE (window.hasFocusablePeer()) << "no keyboard focus on the virtual display";
    juce::TextEditor field;
    window.addAndMakeVisible (field);
    field.setBounds (10, 10, 200, 30);

    // The user clicked back into a field before the posted half ran: the focus stays inside.
    field.grabKeyboardFocus();
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_EQ (finishFocusHandBack (&window), FocusHandBack::focusReturned);

    field.giveAwayKeyboardFocus();
    // With the focus gone from the window, the deferred half falls back to trying the system
    // focus.
    EXPECT_EQ (finishFocusHandBack (&window), FocusHandBack::systemFocusTried);
}

TEST (KitFocusHandBack, GivesAwayFocusAtOnceAndSurvivesTheWindowsDeletion)
{
    auto window = std::make_unique<kittest::Window> (400, 300);
    ASSERT_TRUE (window->hasFocusablePeer()) << "no keyboard focus on the virtual display";
    juce::TextEditor field;
    window->addAndMakeVisible (field);
    field.setBounds (10, 10, 200, 30);
    field.grabKeyboardFocus();
    ASSERT_TRUE (field.hasKeyboardFocus (false));

    releaseKeyboardFocusToHost (field);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // The editor closes before the posted half runs: it finds nothing and does nothing.
    window->removeChildComponent (&field);
    window.reset();
    // Running the posted half after the window is gone must not bring the focus back.
    kittest::pumpMessages();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
}
} // namespace
