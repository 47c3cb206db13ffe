#pragma once

// A second pointer (a pen beside the mouse) for tests that press with two pointers at once: the
// framework makes its input sources only for events that arrive through a window peer, so a
// do-nothing peer over a scratch component delivers one pen hover far away, which leaves the
// source behind.

#include <juce_gui_basics/juce_gui_basics.h>

namespace sv::ui::testing
{

inline juce::MouseInputSource secondPointer()
{
    struct QuietPeer : juce::ComponentPeer
    {
        using ComponentPeer::ComponentPeer;
        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>&, bool) override {}
        juce::Rectangle<int> getBounds() const override { return { 0, 0, 10, 10 }; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p; }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p; }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        bool isShowing() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int>, bool) const override { return false; }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    };

    auto& desktop = juce::Desktop::getInstance();
    for (const auto& s : desktop.getMouseSources())
        if (s.isPen())
            return s;
    juce::Component scratch;
    {
        QuietPeer peer (scratch, 0);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, { -100.0f, -100.0f }, {}, 0.0f, 0.0f, 0);
    }
    for (const auto& s : desktop.getMouseSources())
        if (s.isPen())
            return s;
    return desktop.getMainMouseSource();
}

} // namespace sv::ui::testing
