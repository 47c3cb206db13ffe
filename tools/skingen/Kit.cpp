#include "Kit.h"

namespace skingen
{
// The kit's images are nine-slice sources drawn at twice the size of their corners: panels use
// 12-pixel corners (24 in the image), buttons 16 (32 in the image). Their rims and rounding stay
// inside those corners and their centres are flat, so stretching never shows.
juce::Image drawKitPanel()
{
    return render ({ 0, 0, 400, 320 }, [] (Graphics& g) {
        const Rect r { 0, 0, 400, 320 };
        const auto outer = rounded (r.reduced (0.5f), 8.0f);
        g.setColour (Colour (0xff080e17));
        g.fillPath (outer);
        // Rim: a light top edge fading to a darker bottom edge, inside the 12-pixel corner.
        g.setGradientFill (juce::ColourGradient (Colour (0xff5a707a), 0, 0, Colour (0xff26323a), 0, 12, false));
        g.strokePath (outer, juce::PathStrokeType (1.5f));
        g.setColour (Colour (0x4a79f8c2));
        g.drawRoundedRectangle (r.reduced (3.0f), 6.0f, 0.75f);
    });
}

juce::Image drawKitButton (bool down)
{
    return render ({ 0, 0, 240, 56 }, [down] (Graphics& g) {
        const Rect r { 0, 0, 240, 56 };
        const auto outer = rounded (r.reduced (1.0f), 7.0f);
        g.setColour (Colour (down ? 0xff070c12 : 0xff0f1820));
        g.fillPath (outer);
        if (down)
        {
            // Pressed: a darker, inset face under a thin shadow along the top rim.
            g.setColour (Colour (0x60000000));
            g.fillRect (6.0f, 1.5f, 228.0f, 2.0f);
        }
        else
        {
            g.setColour (Colour (0x1effffff));
            g.fillRect (8.0f, 2.0f, 224.0f, 1.0f);
        }
        g.setColour (Colour (down ? 0xa01fd69b : 0x701fd69b));
        g.drawRoundedRectangle (r.reduced (1.5f), 6.5f, 1.2f);
    });
}
} // namespace skingen
