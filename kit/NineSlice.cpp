/*
 * Stretches an image into a rectangle in nine pieces. The corners keep their shape at a size
 * clamped to half the area, the edges stretch in one direction and the middle stretches in both.
 * Each piece is drawn with its own scale transform, under a saved graphics state.
 */
#include "kit/NineSlice.h"

namespace orvanta::context
{
void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, int corner)
{
    if (! image.isValid() || area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    // Any opacity the caller set is overridden for the image and restored when the saved state
    // ends.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Example: a corner of 12 in a 20-pixel-high area clamps to 10. The source corners then span
    // 20 image pixels, and the middle row has zero height and is skipped.
    const int c = juce::jmin (corner, area.getWidth() / 2, area.getHeight() / 2);
    const int s = 2 * c; // the images carry twice the resolution of what they draw

    const int srcX[] { 0, s, image.getWidth() - s, image.getWidth() };
    const int srcY[] { 0, s, image.getHeight() - s, image.getHeight() };
    const int dstX[] { area.getX(), area.getX() + c, area.getRight() - c, area.getRight() };
    const int dstY[] { area.getY(), area.getY() + c, area.getBottom() - c, area.getBottom() };

    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
        {
            const juce::Rectangle<int> dst (dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
            const juce::Rectangle<int> src (srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);

            // An empty cell, or a source too small for its corners, has nothing to draw.
            if (dst.isEmpty() || src.isEmpty() || ! g.clipRegionIntersects (dst))
                continue;

            const auto piece = image.getClippedImage (src);
            const auto placement = juce::AffineTransform::scale ((float) dst.getWidth() / (float) src.getWidth(),
                                                                 (float) dst.getHeight() / (float) src.getHeight())
                                       .translated ((float) dst.getX(), (float) dst.getY());
            g.drawImageTransformed (piece, placement);
        }
    }
}
} // namespace orvanta::context
