/*
 * Draws a dimmed backdrop, the kit panel, a title and a wrapped text block, all placed by fixed
 * offsets from the component's centre, and places the CLOSE button by the same offsets. Escape or
 * the button hides the overlay and hands keyboard focus back to the host.
 */
#include "kit/InfoOverlay.h"

#include "kit/FocusHandBack.h"
#include "kit/LookAndFeel.h"
#include "kit/NineSlice.h"
#include "kit/PlainKeys.h"

namespace orvanta::context
{
namespace
{
// Layout around the overlay's centre, in the target's design pixels.
constexpr int panelX = -328, panelY = -280, panelW = 656, panelH = 560;
constexpr int titleX = -288, titleY = -242, titleW = 576, titleH = 40;
constexpr int textX = -288, textY = -180, textW = 576, textH = 356;
constexpr int closeX = 144, closeY = 204, closeW = 144, closeH = 56;
constexpr int panelCorner = 12;
// drawFittedText squeezes or cuts the text so it never takes more than this many lines of the text
// box.
constexpr int maxTextLines = 18;
} // namespace

InfoOverlay::InfoOverlay()
{
    setVisible (false);
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { close(); };
}

InfoOverlay::~InfoOverlay() = default;

void InfoOverlay::close()
{
    releaseKeyboardFocusToHost (*this);
    setVisible (false);
}

void InfoOverlay::paint (juce::Graphics& g)
{
    auto* lf = findKitLookAndFeel (*this);
    // Without the kit look-and-feel nothing at all is painted, not even the backdrop, while the
    // CLOSE button still shows.
    if (lf == nullptr)
        return;

    const int cx = getWidth() / 2, cy = getHeight() / 2;
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    drawNineSlice (g, lf->panelImage, { cx + panelX, cy + panelY, panelW, panelH }, panelCorner);

    g.setColour (lf->accentColour);
    g.setFont (lf->makeFont (24.0f));
    g.drawText (title, cx + titleX, cy + titleY, titleW, titleH, juce::Justification::centredLeft, true);
    g.setFont (lf->makeFont (20.0f));
    g.drawFittedText (text, cx + textX, cy + textY, textW, textH, juce::Justification::topLeft, maxTextLines);
}

bool InfoOverlay::keyPressed (const juce::KeyPress& key)
{
    if (! isPlainEscape (key))
        return false;
    close();
    return true;
}

void InfoOverlay::resized()
{
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    // Example: in a 1000 by 800 overlay the centre is (500, 400), so the button lands at (644,
    // 604), 144 by 56.
    closeButton.setBounds (cx + closeX, cy + closeY, closeW, closeH);
}
} // namespace orvanta::context
