#pragma once

#include "Art.h"

#include <vector>

namespace skingen
{
// Every image the program drew, by name, for the previews and the contact sheet.
class Sheet
{
public:
    void add (const juce::String& name, const juce::Image& image);
    juce::Image get (const juce::String& name) const;
    juce::Image render() const; // all images in a grid on a checkerboard, each with its name

private:
    std::vector<std::pair<juce::String, juce::Image>> images;
};

// A page at design size as the interface composes it: plate, page overlay, a few lit and pressed
// states, turned knobs, pressed piano keys, and sample labels and values in the interface's colours.
juce::Image composePage (int page, const Sheet& sheet);
} // namespace skingen
