/*
 * Renders the trace into an offscreen image at the screen's pixel scale and copies that image on
 * each paint. The cutoff and crest handles are painted live over the copy. renderCache draws
 * either the empty drop prompt or the field and the profiles, and it re-renders only when the
 * cache size or the key from cacheInputs changes. paint adds the handles unless the display is
 * spectral or no sample is loaded.
 */
#include "ui/trace/Trace.h"

#include "processor/TessarinProcessor.h"
#include "ui/skin/Skin.h"

#include <algorithm>
#include <cmath>

namespace sv::ui
{
namespace
{
const juce::Colour sampleDark (0xff5a1130), sampleMid (0xffe8467f), sampleLight (0xffffb6ce);
const juce::Colour rebuildJade (0xff3bf3b6), filterMint (0xffa6f2d8);
const juce::Colour dropBlue (0xff82c1d6), dropTitle (0xffe9ecec);
const juce::Colour black (0xff000000), white (0xffffffff);
// Behind the handle labels, so they read over the sample's colours and the contours.
const juce::Colour labelBacking (0xb8050a0d);

juce::Colour withAlphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

// Rebuild contours, from the faint outer level to the bright inner one.
struct ContourLevel
{
    // A depth of 0.85 puts the level 85 % of the way down from the top of the range toward its
    // bottom.
    float depth; // share of the level range below the top
    float alpha;
    float width;
};
constexpr ContourLevel contourLevels[] = { { 0.85f, 0.42f, 1.0f }, { 0.55f, 0.66f, 1.2f }, { 0.25f, 1.0f, 1.6f } };
} // namespace

int64_t Trace::cacheInputs() const
{
    uint64_t key = 17;
    // Unsigned arithmetic lets the hash wrap on overflow instead of being undefined.
    const auto fold = [&key] (int64_t v) { key = key * 31u + (uint64_t) v; };
    fold (sampleGeneration);
    fold (rebuildGeneration);
    fold (contoursShown ? 1 : 0);
    fold (dropHighlight ? 1 : 0);
    fold (getWidth());
    fold (getHeight());
    for (const char* id : { "filter_cutoff", "feg_depth", "feg_a", "feg_d", "feg_s", "feg_r" })
        fold ((int64_t) (normalisedValue (id) * 100000.0f));
    // 0 is the key that forces a new rendering, so no set of inputs may map to it.
    return key == 0 ? 1 : (int64_t) key;
}

void Trace::renderCache (float scale)
{
    // At a scale of 2, a 400 x 300 component gets an 800 x 600 cache. The floor of 1 keeps the
    // image valid at zero size.
    const int w = std::max (juce::roundToInt ((float) getWidth() * scale), 1);
    const int h = std::max (juce::roundToInt ((float) getHeight() * scale), 1);
    const int64_t key = cacheInputs();
    if (cache.isValid() && cache.getWidth() == w && cache.getHeight() == h && key == cacheKey)
        return;

    // The image is cleared to transparent, so only what is painted covers the component.
    cache = juce::Image (juce::Image::ARGB, w, h, true);
    cacheKey = key;
    juce::Graphics g (cache);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    if (sampleGrid.empty())
        paintEmptyState (g, field);
    else
    {
        paintField (g, field);
        paintProfiles (g, profiles);
    }
}

void Trace::paint (juce::Graphics& g)
{
    // The cache holds the picture at the screen's pixel scale, so a repaint is a plain copy rather
    // than a resampled one at the larger window sizes.
    constexpr float smallestScale = 0.25f, largestScale = 8.0f;
    // The scale is clamped to 0.25..8, which bounds the cache size on extreme scale factors.
    const float scale = std::clamp (g.getInternalContext().getPhysicalPixelScaleFactor(), smallestScale, largestScale);
    renderCache (scale);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // snaps the copy to whole pixels
        // Drawing at the inverse scale maps one cache pixel to one physical pixel.
        g.drawImageTransformed (cache, juce::AffineTransform::scale (1.0f / scale));
    }
    if (! spectral && ! sampleGrid.empty())
        paintHandles (g);
}

// The label sits 21 px above the cutoff line, right-aligned to end 27 px short of the field's
// right edge.
juce::Rectangle<float> Trace::cutoffLabelArea (float y) { return { field.getRight() - 207.0f, y - 21.0f, 180.0f, 18.0f }; }

juce::Rectangle<float> Trace::depthLabelArea() { return { field.getRight() - 207.0f, field.getY() + 4.0f, 180.0f, 18.0f }; }

void Trace::paintHandles (juce::Graphics& g) const
{
    const juce::Justification labelJustification = juce::Justification::centredRight;
    g.setFont (skin::withKerning (skin::font (1, 15.0f), 0.05f));

    const float hz = cutoffHz();
    const float y = hzToY (hz, field);
    // A handle is drawn lit when it is hovered or being dragged.
    drawHandleBox (g, { field.getRight() - 19.0f, y - 5.0f, 16.0f, 10.0f }, hoverPart == 1 || dragPart == 1);
    const juce::String cutoffLabel = "CUTOFF  " + cutoffText (hz);
    skin::drawTextBacking (g, cutoffLabelArea (y), cutoffLabel, g.getCurrentFont(), labelJustification, labelBacking);
    drawEmbossedText (g, cutoffLabel, cutoffLabelArea (y), labelJustification, filterMint);

    const juce::Point<float> crest = crestPoint();
    drawHandleBox (g, { crest.x - 7.0f, crest.y - 5.0f, 14.0f, 10.0f }, hoverPart == 2 || dragPart == 2);

    if (auto* depth = parameter ("feg_depth"))
    {
        const juce::String depthLabel = "FEG DEPTH  " + depth->getCurrentValueAsText();
        skin::drawTextBacking (g, depthLabelArea(), depthLabel, g.getCurrentFont(), labelJustification, labelBacking);
        drawEmbossedText (g, depthLabel, depthLabelArea(), labelJustification, filterMint);
    }
}

void Trace::paintEmptyState (juce::Graphics& g, juce::Rectangle<float> f) const
{
    // The dashed box is inset 34 px across and 26 px down, and its size is clamped at 0 for a
    // small field.
    const juce::Rectangle<float> box (f.getX() + 34.0f, f.getY() + 26.0f, std::max (f.getWidth() - 68.0f, 0.0f), std::max (f.getHeight() - 52.0f, 0.0f));
    if (dropHighlight)
    {
        g.setColour (withAlphaByte (dropBlue, 26));
        g.fillRoundedRectangle (box, 3.0f);
    }

    juce::Path outline, dashes;
    outline.addRectangle (box);
    const float dashLengths[] = { 9.0f, 8.0f };
    // The rectangle's outline is cut into 9 px dashes with 8 px gaps.
    juce::PathStrokeType (1.1f).createDashedStroke (dashes, outline, dashLengths, 2);
    g.setColour (withAlphaByte (dropBlue, dropHighlight ? 140 : 46));
    g.strokePath (dashes, juce::PathStrokeType (1.1f));

    g.setFont (skin::withKerning (skin::font (2, 21.0f), 0.19f));
    g.setColour (withAlphaByte (dropTitle, 204));
    g.drawText ("DROP A SAMPLE", f.translated (0.0f, -9.0f), juce::Justification::centred, false);

    g.setFont (skin::withKerning (skin::font (1, 12.0f), 0.08f));
    g.setColour (withAlphaByte (dropBlue, 140));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("wav \xc2\xb7 aiff \xc2\xb7 flac \xc2\xb7 mp3 \xc2\xb7 ogg    \xe2\x80\x94    or click to browse")),
                f.translated (0.0f, 16.0f), juce::Justification::centred, false);
}

void Trace::paintField (juce::Graphics& g, juce::Rectangle<float> f) const
{
    juce::Graphics::ScopedSaveState saved (g);
    // Clipping keeps the stretched image and the contour strokes inside the field.
    g.reduceClipRegion (f.getSmallestIntegerContainer());

    g.setOpacity (1.0f);
    g.drawImage (makeSampleImage (sampleGrid, levelRange (sampleGrid), sampleDark, sampleMid, sampleLight), f,
                 juce::RectanglePlacement::stretchToFit);

    if (holdsPicture (rebuildGrid) && contoursShown)
    {
        // Levels come from the smoothed grid's own range. With lo 0 and hi 1, the three contours
        // fall at 0.15, 0.45 and 0.75.
        const Grid smoothed = smoothGrid (rebuildGrid);
        const LevelRange range = levelRange (smoothed);
        for (const auto& level : contourLevels)
        {
            const juce::Path path = traceContours (smoothed, range.hi - level.depth * (range.hi - range.lo), f);
            g.setColour (withAlphaByte (black, 115));
            // A dark stroke 2 px wider goes under each contour so it stands out against the sample
            // colours.
            g.strokePath (path, juce::PathStrokeType (level.width + 2.0f));
            g.setColour (withAlphaByte (rebuildJade, juce::roundToInt (level.alpha * 255.0f)));
            g.strokePath (path, juce::PathStrokeType (level.width));
        }
    }

    // The note-off line is rounded to a whole pixel so its 1 px dark line and lighter neighbour
    // stay sharp.
    const float u = std::round (f.getX() + f.getWidth() * noteOffShare);
    g.setColour (withAlphaByte (black, 204));
    g.fillRect (juce::Rectangle<float> (u, f.getY(), 1.0f, f.getHeight()));
    g.setColour (withAlphaByte (white, 28));
    g.fillRect (juce::Rectangle<float> (u + 1.0f, f.getY(), 1.0f, f.getHeight()));

    // In spectral mode the field shows no envelope curve or cutoff line.
    if (spectral)
        return;

    juce::Path curve;
    for (int i = 0; i < gridFrames; ++i)
    {
        // One point is placed per analysis frame, at that frame's cutoff under the envelope.
        const juce::Point<float> point (frameX ((float) i, f), hzToY (envelopeCutoffAt (i), f));
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (withAlphaByte (black, 115));
    g.strokePath (curve, juce::PathStrokeType (7.0f));
    g.setColour (filterMint);
    g.strokePath (curve, juce::PathStrokeType (2.0f));

    const float y = hzToY (cutoffHz(), f);
    g.setColour (withAlphaByte (filterMint, 102));
    // The resting cutoff is a dotted line: 3 px dashes every 7 px.
    for (float x = f.getX(); x < f.getRight(); x += 7.0f)
        g.fillRect (juce::Rectangle<float> (x, y, 3.0f, 1.0f));
}

void Trace::paintProfiles (juce::Graphics& g, juce::Rectangle<float> p) const
{
    if (sampleGrid.empty())
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (p.getSmallestIntegerContainer());

    const std::vector<float> ps = smoothProfile (bandProfile (sampleGrid));
    const std::vector<float> pr = smoothProfile (bandProfile (rebuildGrid));
    // One shared maximum scales both profiles so they compare directly; the 1e-6 floor avoids
    // dividing by zero.
    float e = 1e-6f;
    for (float v : ps)
        e = std::max (e, v);
    for (float v : pr)
        e = std::max (e, v);

    const auto point = [&] (size_t k, float v) {
        // Band 0 sits at the bottom and the last band at the top. Values run from 4 px in, across
        // the width less 10 px, and are capped at the column's edge.
        return juce::Point<float> (p.getX() + 4.0f + std::min (v / e, 1.0f) * (p.getWidth() - 10.0f),
                                   p.getY() + (1.0f - (float) k / (float) (gridBands - 1)) * p.getHeight());
    };

    juce::Path shape;
    shape.startNewSubPath (p.getX(), p.getBottom());
    for (size_t k = 0; k < ps.size(); ++k)
        shape.lineTo (point (k, ps[k]));
    // The shape is closed down the left edge, so the filled area lies between that edge and the
    // profile.
    shape.lineTo (p.getX(), p.getY());
    shape.closeSubPath();
    g.setGradientFill (juce::ColourGradient (withAlphaByte (sampleMid, 31), p.getX(), 0.0f, withAlphaByte (sampleMid, 140), p.getRight(), 0.0f, false));
    g.fillPath (shape);
    g.setColour (withAlphaByte (sampleLight, 191));
    g.strokePath (shape, juce::PathStrokeType (1.4f));

    // The rebuild's profile is drawn as a line, without a fill, and only when its contours are
    // shown.
    if (holdsPicture (rebuildGrid) && contoursShown)
    {
        juce::Path line;
        for (size_t k = 0; k < pr.size(); ++k)
        {
            if (k == 0)
                line.startNewSubPath (point (k, pr[k]));
            else
                line.lineTo (point (k, pr[k]));
        }
        g.setColour (withAlphaByte (black, 128));
        g.strokePath (line, juce::PathStrokeType (2.6f));
        g.setColour (rebuildJade);
        g.strokePath (line, juce::PathStrokeType (1.6f));
    }
}
} // namespace sv::ui
