/*
 * Drops JUCE's keyboard focus at once and posts a follow-up that, through a weak pointer, checks
 * whether the interface still exists, has regained focus or has a window, before asking the
 * platform, on Windows only, to focus the host's root window.
 */
#include "kit/FocusHandBack.h"

#if JUCE_WINDOWS
 #include "platform/WindowFocus.h"
#endif

namespace orvanta::context
{
void releaseKeyboardFocusToHost (juce::Component& component)
{
    juce::Component::SafePointer<juce::Component> topLevel (component.getTopLevelComponent());
    component.giveAwayKeyboardFocus();

    // The posted call holds only the weak reference: harmless when the interface is gone by then.
    juce::MessageManager::callAsync ([topLevel] { finishFocusHandBack (topLevel.getComponent()); });
}

FocusHandBack finishFocusHandBack (juce::Component* topLevel)
{
    if (topLevel == nullptr)
        return FocusHandBack::interfaceGone;

    // This check comes before the window step, so a click inside the interface during the wait
    // keeps the focus it just took.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (focused == topLevel || topLevel->isParentOf (focused))
            return FocusHandBack::focusReturned;

    auto* peer = topLevel->getPeer();
    if (peer == nullptr)
        return FocusHandBack::noWindow;

#if JUCE_WINDOWS
    platform::returnKeyboardFocusToRootWindow (peer->getNativeHandle());
#endif
    return FocusHandBack::systemFocusTried;
}
} // namespace orvanta::context
