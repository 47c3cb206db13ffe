// The padlock over a lock key; the art program draws the same one into its previews.

#include "ui/skin/Skin.h"

namespace sv::ui::skin
{
void drawLockIcon (juce::Graphics& g, juce::Rectangle<float> area, bool locked)
{
    const auto c = area.getCentre();
    juce::Path lock;
    lock.addRoundedRectangle (c.x - 5.5f, c.y, 11.0f, 8.0f, 1.0f);
    // The shackle: closed it comes down on both sides, open it stops at the top.
    lock.addPieSegment (c.x - 4.4f, c.y - 6.4f, 8.8f, 8.8f, -juce::MathConstants<float>::halfPi,
                        locked ? juce::MathConstants<float>::halfPi : 0.0f, 0.5909091f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 178));
    g.fillPath (lock, juce::AffineTransform::translation (0.0f, -1.0f));
    g.setColour (juce::Colour (locked ? 0xff26312fu : 0xff59605fu));
    g.fillPath (lock);
}
} // namespace sv::ui::skin
