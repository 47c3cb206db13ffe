/*
 * Places an overlay as a child of the target's parent, sized to the target and given its
 * transform. It also tags the overlay with a property naming the target, so that a later scan of
 * the parent's children can find every overlay of that target and lay it over the target again.
 */
#include "kit/OverlayAttachment.h"

namespace orvanta::context
{
namespace
{
// Remembers on the overlay which target it covers, without keeping the target alive.
struct AttachedTarget final : juce::ReferenceCountedObject
{
    explicit AttachedTarget (juce::Component& c) : target (&c) {}
    // The safe pointer turns null when the target is deleted, so a stale tag then matches no
    // target.
    juce::Component::SafePointer<juce::Component> target;
};

const juce::Identifier attachedTargetProperty ("orvantaOverlayTarget");

juce::Component& hostOf (juce::Component& target)
{
    auto* parent = target.getParentComponent();
    return parent != nullptr ? *parent : target;
}

void coverTarget (juce::Component& overlay, juce::Component& target)
{
    overlay.setBounds (0, 0, target.getWidth(), target.getHeight());
    overlay.setTransform (target.getTransform());
}
} // namespace

void attachOverlay (juce::Component& overlay, juce::Component& target)
{
    overlay.setVisible (true);
    hostOf (target).addChildComponent (overlay);
    coverTarget (overlay, target);
    overlay.getProperties().set (attachedTargetProperty, new AttachedTarget (target));
}

void reapplyOverlayTransforms (juce::Component& target)
{
    for (auto* child : hostOf (target).getChildren())
    {
        auto* attached = dynamic_cast<AttachedTarget*> (child->getProperties()[attachedTargetProperty].getObject());
        if (attached != nullptr && attached->target == &target)
            coverTarget (*child, target);
    }
}
} // namespace orvanta::context
