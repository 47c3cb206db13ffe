// Painting the surface: plate, page overlay, the state layers of pressed and lit keys, every
// control by its kind, then the page pictures, the read-outs, the keyboard and the footer. Each
// control is tested against the clip through its repaint area before anything is drawn.

#include "ui/panel/Panel.h"
#include "ui/interaction/EnvelopeHandles.h"
#include "ui/panel/ControlRules.h"
#include "ui/layout/Rects.h"
#include "ui/layout/Layers.h"
#include "ui/skin/Skin.h"

#include "BinaryData.h"

#include <cmath>

namespace sv::ui
{
namespace
{
    using L = layout::Layer;

    const juce::Colour jade (Control::jade), rose (Control::rose), mist (0xff7f8e93), ink (0xff26312f);
    const juce::Colour keyLabelLit (0xff165c46), keyLabelUnlit (0xff293b36);
    const juce::Colour captionBacking (0xf2050a0d);
    constexpr float valueFont = 18.33f, captionFont = 16.3f, smallFont = 15.62f, matchFont = 23.09f;

    using skin::detail::lightened;

    juce::Colour withAlpha (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

    juce::Colour withBrightnessScaled (juce::Colour c, float factor)
    {
        return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
    }

    // Only the vertical extent is tested. A rectangle counts when its top and bottom lie within
    // the page area, wherever it sits horizontally.
    bool liesInPageArea (juce::Rectangle<float> r)
    {
        const auto page = layout::rect (layout::pageArea);
        return r.getY() >= page.getY() && r.getBottom() <= page.getBottom();
    }

    bool intersectsClip (juce::Rectangle<float> area, juce::Rectangle<float> clip)
    {
        // An empty area or an empty clip is never painted.
        return area.getWidth() > 0 && area.getHeight() > 0 && clip.getWidth() > 0 && clip.getHeight() > 0
               && area.intersects (clip);
    }

    // An arc in the knob's bottom gap marks a modulated knob.
    void paintModulatedMark (juce::Graphics& g, juce::Rectangle<float> knob)
    {
        const auto r = knob.reduced (1.0f);
        juce::Path arc;
        // JUCE measures arc angles clockwise from twelve o'clock, so 140° to 220° is an 80° arc
        // centred at the bottom. The wide dark stroke under a narrow light one outlines it on any
        // knob art.
        arc.addCentredArc (r.getCentreX(), r.getCentreY(), (knob.getWidth() - 2) * 0.5f, (knob.getHeight() - 2) * 0.5f, 0.0f,
                           juce::degreesToRadians (140.0f), juce::degreesToRadians (220.0f), true);
        g.setColour (withAlpha (juce::Colours::black, 140));
        g.strokePath (arc, juce::PathStrokeType (2.0f));
        g.setColour (withAlpha (mist, 140));
        g.strokePath (arc, juce::PathStrokeType (1.1f));
    }

    // Lamp sections of the SYNTH page: discrete parameters and the jade layer (amber follows it).
    struct LampSection
    {
        // Only the first count entries are read. The trailing zeros are padding.
        std::array<int, 3> params;
        int count;
        // The amber lamp is the layer right after this one.
        L jadeLayer;
    };
    const LampSection lampSections[] {
        { { (int) qmx::DParam::oscA_table, (int) qmx::DParam::oscA_uni_voices, 0 }, 2, L::lampJade0 },
        { { (int) qmx::DParam::oscB_table, (int) qmx::DParam::oscB_semi, (int) qmx::DParam::hard_sync }, 3, L::lampJade1 },
        { { (int) qmx::DParam::sub_shape, (int) qmx::DParam::sub_octave, 0 }, 2, L::lampJade2 },
        { { (int) qmx::DParam::filter_type, 0, 0 }, 1, L::lampJade3 },
        { { (int) qmx::DParam::lfo_shape, 0, 0 }, 1, L::lampJade5 },
    };
}

bool Panel::isOnPage (const Control& c) const { return c.page == -1 || c.page == page; }

void Panel::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds().toFloat();
    paintPlate (g, clip);
    // Page 1 and page 2 each draw a row overlay over the plate. Page 0 has none.
    if (page == 1)
        skin::drawLayer (g, L::rowMod, {});
    else if (page == 2)
        skin::drawLayer (g, L::rowFx, {});

    // State layers are drawn in a first pass, so every control's own art in the second pass lies
    // on top of them.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& c = controls[i];
        if (! isOnPage (c) || ! intersectsClip (c.repaintArea, clip))
            continue;
        const bool lit = c.isLit ? c.isLit() : false;
        int layerToDraw = -1;
        // A pressed control shows its on-down twin when it is lit and has one, and otherwise its
        // down layer. If that is -1, or the control is not pressed, a lit control shows its
        // latched layer.
        if ((int) i == pressedControl)
            layerToDraw = (lit && c.onDownLayer >= 0) ? c.onDownLayer : c.downLayer;
        if (layerToDraw < 0 && lit)
            layerToDraw = c.latchedLayer;
        if (layerToDraw >= 0)
            skin::drawLayer (g, (L) layerToDraw, {});
    }
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& c = controls[i];
        if (isOnPage (c) && intersectsClip (c.repaintArea, clip))
            paintControl (g, c, (int) i);
    }
    // Section lamps and envelopes belong to page 0 only. The effects pictures belong to page 2.
    if (page == 0)
    {
        paintSectionLamps (g);
        paintEnvelopes (g);
    }
    else if (page == 2)
    {
        paintEffectsPage (g);
    }
    // The readout, keyboard and footer draw on every page, last, over the controls.
    paintReadout (g);
    paintKeyboard (g);
    paintFooter (g);
}

void Panel::paintPlate (juce::Graphics& g, juce::Rectangle<float> clip)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The plate is cached at the physical pixel scale and rebuilt only when the scale changes. At
    // scale 2 a 1000×600 surface becomes a 2000×1200 image.
    if (! juce::exactlyEqual (scale, plateCacheScale))
    {
        plateCacheScale = scale;
        plateCache = {};
        const auto size = (layout::rect (layout::surface) * scale).getSmallestIntegerContainer();
        if (scale > 0.0f && ! size.isEmpty() && skin::layerImage (L::plate).isValid())
        {
            // Cleared: where the resampled plate only partly covers its last pixels, they blend with
            // what lies beneath, which must not be whatever the allocation held before.
            plateCache = juce::Image (juce::Image::RGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics cacheGraphics (plateCache);
            cacheGraphics.addTransform (juce::AffineTransform::scale (scale));
            skin::drawPlate (cacheGraphics, layout::rect (layout::surface));
        }
    }
    // With no cache, from a zero scale, an empty surface or a missing plate image, the plate is
    // drawn directly into the clip.
    if (! plateCache.isValid())
    {
        skin::drawPlate (g, clip);
        return;
    }
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip.getSmallestIntegerContainer());
    g.setOpacity (1.0f);
    // Drawing at 1/scale maps one cache pixel to one physical pixel.
    g.drawImageTransformed (plateCache, juce::AffineTransform::scale (1.0f / scale));
}

void Panel::paintControl (juce::Graphics& g, const Control& c, int index)
{
    juce::Graphics::ScopedSaveState saved (g);
    // Text in the light page area uses ink. Elsewhere it uses the control's colour.
    const auto textColour = liesInPageArea (c.bounds) ? ink : juce::Colour (c.colour);
    switch (c.kind)
    {
        case Control::Knob: paintKnob (g, c, textColour); break;
        case Control::Key: paintKey (g, c, index == pressedControl); break;
        case Control::Bar: paintBar (g, c, textColour); break;
        case Control::Field: paintField (g, c, textColour); break;
        case Control::Value: paintValueBox (g, c, textColour); break;
        case Control::Keyboard: // paintKeyboard and paintEnvelopes draw these
        case Control::Envelope:
        case Control::None: break;
    }
}

void Panel::paintKnob (juce::Graphics& g, const Control& c, juce::Colour textColour)
{
    skin::drawKnob (g, c.bounds.getCentre(), parameterValue (c.paramId), c.bigKnob, c.bipolar);
    if (! c.valueBounds.isEmpty())
        skin::drawValueText (g, c.valueBounds, parameterText (c.paramId), textColour, valueFont, 1, {});
    // A knob whose parameter has a live modulation slot gets the arc mark.
    if (c.paramId.isNotEmpty() && modSlotForDest (c.paramId) >= 0)
        paintModulatedMark (g, c.bounds);
}

void Panel::paintKey (juce::Graphics& g, const Control& c, bool pressed)
{
    const bool lit = c.isLit ? c.isLit() : false;
    // The progress fill is drawn before the label, so the label stays on top.
    if (c.role == ControlRole::matchKey)
        paintMatchProgress (g);
    if (c.label.isNotEmpty())
    {
        auto r = c.bounds;
        // A pressed key's label drops by one unit.
        if (pressed)
            r = r.translated (0, 1);
        // The indent trims up to 26 units from the left, and never more than the key is wide.
        if (c.labelIndent)
            r = r.withTrimmedLeft (juce::jmin (26.0f, r.getWidth()));
        // A font size or tracking of zero or less falls back to the defaults.
        skin::drawShadowedText (g, r, c.label, lit ? keyLabelLit : keyLabelUnlit, c.fontSize > 0 ? c.fontSize : valueFont,
                                juce::Justification::centred, c.tracking > 0 ? c.tracking : 0.039f);
    }
    if (c.role == ControlRole::lockKey)
        skin::drawLockIcon (g, c.bounds, lit);
}

void Panel::paintMatchProgress (juce::Graphics& g) const
{
    // The key's art has a gauge under this track, so the fill reads clearly on the lit key.
    const auto track = layout::rect (layout::matchProgressTrack);
    // A fill width of zero or less draws nothing.
    if (const float w = progressFillWidth (status.stage, status.progress, layout::matchKey.w); w > 0)
    {
        g.setColour (withAlpha (jade, 56));
        g.fillRoundedRectangle (track.withWidth (w), 2.5f);
    }
}

void Panel::paintBar (juce::Graphics& g, const Control& c, juce::Colour textColour)
{
    const float v = c.value ? c.value() : parameterValue (c.paramId);
    // A bipolar bar maps 0..1 to -1..1, so v = 0.75 fills +0.5.
    skin::drawBarFill (g, c.bounds, c.bipolar ? 2 * v - 1 : v, juce::Colour (c.colour), c.bipolar);
    if (! c.valueBounds.isEmpty())
        skin::drawValueText (g, c.valueBounds, c.text ? c.text() : parameterText (c.paramId), textColour, valueFont, 2, {});
}

void Panel::paintField (juce::Graphics& g, const Control& c, juce::Colour textColour)
{
    if (! c.text)
        return;
    constexpr float tallField = 27.0f; // taller fields are the dark displays: always in the accent colour
    skin::drawValueText (g, c.bounds, c.text(), c.bounds.getHeight() > tallField ? juce::Colour (c.colour) : textColour,
                         c.fontSize > 0 ? c.fontSize : valueFont, 1, {});
}

void Panel::paintValueBox (juce::Graphics& g, const Control& c, juce::Colour textColour)
{
    skin::drawValueText (g, c.bounds, c.text ? c.text() : parameterText (c.paramId), textColour, valueFont,
                         c.label.isNotEmpty() ? 2 : 1, c.label);
}

void Panel::paintSectionLamps (juce::Graphics& g)
{
    for (const auto& s : lampSections)
    {
        // A lamp value of 0 draws nothing. 1 draws the jade layer, and any other value draws the
        // layer after it.
        const int lamp = sectionLamp (status.confidence.data(), s.params.data(), s.count);
        if (lamp != 0)
            skin::drawLayer (g, (L) ((int) s.jadeLayer + (lamp == 1 ? 0 : 1)), {});
    }
}

void Panel::paintEnvelopes (juce::Graphics& g)
{
    for (const auto& c : controls)
    {
        if (c.kind != Control::Envelope)
            continue;
        const auto p = envelopeHandles (c);
        const auto frame = envelopeFrame (c.bounds);
        const float x0 = frame.x0, x1 = frame.x1, bottom = frame.bottom;
        juce::Path outline;
        // The outline runs from bottom-left through the three handles to bottom-right. The fill
        // copy closes back along the bottom.
        outline.startNewSubPath (x0, bottom);
        for (const auto& pt : p)
            outline.lineTo (pt);
        outline.lineTo (x1, bottom);
        auto area = outline;
        area.lineTo (x0, bottom);
        area.closeSubPath();
        g.setColour (withAlpha (jade, 41));
        g.fillPath (area);
        g.setColour (withAlpha (jade, 89));
        g.strokePath (outline, juce::PathStrokeType (3.2f));
        g.setColour (lightened (jade, 0.7407407f));
        g.strokePath (outline, juce::PathStrokeType (1.8f));
        // Each handle gets a translucent disc with a lighter dot on top.
        for (const auto& pt : p)
        {
            g.setColour (withAlpha (jade, 82));
            g.fillEllipse (juce::Rectangle<float> (8.64f, 8.64f).withCentre (pt));
            g.setColour (lightened (jade, 0.625f));
            g.fillEllipse (juce::Rectangle<float> (5.76f, 5.76f).withCentre (pt));
        }
        // The filter envelope also shows its depth value as a caption along its top edge.
        if (c.role == ControlRole::filterEnvelope)
            skin::drawValueText (g, c.bounds.withHeight (22), "DEPTH  " + parameterText ("feg_depth"), jade, captionFont, 2, {});
    }
}

void Panel::paintEffectsPage (juce::Graphics& g)
{
    const auto frames = layout::fxSectionRects;
    const auto glowLine = [&g] (const juce::Path& p, float glowWidth, float coreWidth)
    {
        g.setColour (withAlpha (jade, 76));
        g.strokePath (p, juce::PathStrokeType (glowWidth));
        g.setColour (lightened (jade, 0.7407407f));
        g.strokePath (p, juce::PathStrokeType (coreWidth));
    };
    // Each frame's drawing area is inset by 10 on each side horizontally and is 16 shorter, with
    // both sizes clamped at zero.
    const auto inner = [] (layout::Rect r) { return std::array<float, 3> { r.x + 10, juce::jmax (r.w - 20, 0.0f), juce::jmax (r.h - 16, 0.0f) }; };

    {
        const auto r = frames[0];
        const auto [left, width, height] = inner (r);
        // Three waves stack 0.26 of the height apart. Each spans 1 + 3·rate cycles across the
        // width, so rate 0 gives one cycle and rate 1 gives four. The amplitude is
        // 0.13·height·(depth + 0.2), so it never flattens at depth 0.
        const float rate = parameterValue ("fx_chorus_rate"), depth = parameterValue ("fx_chorus_depth");
        for (int i = 0; i < 3; ++i)
        {
            juce::Path wave;
            for (int j = 0; j <= 60; ++j)
            {
                const float v = (float) j / 60.0f;
                const float x = left + v * width;
                const float y = r.y + 8 + height / 2 + (float) (i - 1) * 0.26f * height
                                + std::sin ((juce::MathConstants<float>::twoPi + 6 * juce::MathConstants<float>::pi * rate) * v + 2.1f * (float) i)
                                      * height * 0.13f * (depth + 0.2f);
                if (j == 0)
                    wave.startNewSubPath (x, y);
                else
                    wave.lineTo (x, y);
            }
            glowLine (wave, 3.0f, 1.6f);
        }
    }
    {
        const auto r = frames[1];
        const auto [left, width, height] = inner (r);
        for (const auto& tap : delayTaps (left, width, parameterValue ("fx_delay_time"), parameterValue ("fx_delay_fb")))
        {
            // A tap's bar is 0.82·level·height tall and stands on the inner bottom of the frame.
            const float h = 0.82f * tap.level * height, top = r.y + 8 + height - h;
            g.setColour (withAlpha (jade, 76));
            g.fillRoundedRectangle (tap.x - 2.6f, top, 5.2f, h, 1.4f);
            g.setColour (lightened (jade, 0.7407407f));
            g.fillRoundedRectangle (tap.x - 1.4f, top, 2.8f, h, 1.2f);
        }
    }
    {
        const auto r = frames[2];
        const auto [left, width, height] = inner (r);
        juce::ignoreUnused (left);
        // k runs from −1/0.16 = −6.25 at size 0 to −1/0.66 ≈ −1.52 at size 1. A larger size makes
        // the 46 bars fade more slowly.
        const float k = 1.0f / (-0.5f * parameterValue ("fx_reverb_size") - 0.16f);
        g.setColour (lightened (jade, 0.7692308f));
        for (int j = 0; j <= 45; ++j)
        {
            const float q = (float) j / 45.0f;
            // Each bar is a sine ripple of up to 0.559 of the height on a floor of 0.301, and the
            // whole is scaled by the decay.
            const float h = (0.559f * height * std::abs (std::sin (37.0f * q)) + 0.301f * height) * std::exp (k * q);
            g.fillRect (r.x + 13 + q * (width - 8), r.y + 8 + height - h, 2.0f, h);
        }
    }
}

void Panel::paintReadout (juce::Graphics& g)
{
    const auto specimen = layout::rect (layout::specimenField);
    if (! peaks.empty())
    {
        const float left = specimen.getX() + 8, m = juce::jmax (specimen.getWidth() - 16, 0.0f);
        const float top = specimen.getY() + 5, h = juce::jmax (specimen.getHeight() - 10, 0.0f), centre = top + h / 2;
        const int n = (int) peaks.size();
        juce::Path upper, lower, shape;
        for (int j = 0; j < n; ++j)
        {
            // The points are spread over n − 1 intervals. jmax keeps a single peak at the left
            // edge instead of dividing by zero.
            const float x = left + m * (float) j / (float) juce::jmax (n - 1, 1);
            // The peak is clamped to 0..1 and mirrored about the centre, using at most 0.46 of the
            // height on each side.
            const float a = 0.46f * h * juce::jlimit (0.0f, 1.0f, peaks[(size_t) j]);
            if (j == 0)
            {
                upper.startNewSubPath (x, centre - a);
                lower.startNewSubPath (x, centre + a);
                shape.startNewSubPath (x, centre - a);
            }
            else
            {
                upper.lineTo (x, centre - a);
                lower.lineTo (x, centre + a);
                shape.lineTo (x, centre - a);
            }
        }
        // The filled shape goes along the upper edge, down to the right centre, then back along
        // the lower edge.
        shape.lineTo (left + m, centre);
        for (int j = n - 1; j >= 0; --j)
            shape.lineTo (left + m * (float) j / (float) juce::jmax (n - 1, 1), centre + 0.46f * h * juce::jlimit (0.0f, 1.0f, peaks[(size_t) j]));
        shape.closeSubPath();
        g.setColour (withAlpha (rose, 140));
        g.fillPath (shape);
        g.setColour (lightened (rose, 0.6896551f));
        g.strokePath (upper, juce::PathStrokeType (1.4f));
        g.strokePath (lower, juce::PathStrokeType (1.4f));

        // The note-off of the analysed window, where the trace marks it too.
        const float noteOffX = left + m * noteOffShare;
        g.setColour (withAlpha (mist, 115));
        g.drawLine (noteOffX, top, noteOffX, top + h, 1.0f);
        // The caption sits on a plate of the display's glass, so a sample loud at its end runs under
        // it rather than through its letters.
        const auto caption = specimenCaption();
        skin::drawValueTextBacking (g, specimen.withHeight (22), caption, captionFont, 2, captionBacking);
        skin::drawValueText (g, specimen.withHeight (22), caption, mist, captionFont, 2, {});
    }

    const auto matchArea = layout::rect (layout::matchField);
    // The match line is filled in only once analysis is done. Before that it shows a dash.
    if (status.stage == AnalysisEngine::Done)
        skin::drawValueText (g, matchArea, isSpectralActive() ? "SPECTRAL SYNTHESIS" : "PARAMETRIC SYNTHESIS", jade, matchFont, 1, {});
    else
        skin::drawValueText (g, matchArea, "-", withAlpha (mist, 128), matchFont, 1, {});

    const auto lossArea = layout::rect (layout::lossText);
    skin::drawValueText (g, lossArea.withWidth (lossArea.getWidth() * 0.45f), "LOSS", withAlpha (mist, 153), captionFont, 0, {});
    if (status.stage == AnalysisEngine::Done)
    {
        // The initial loss sits in dimmer jade within 55% of the width, and the current loss in
        // full jade at the right. Both show two decimals.
        skin::drawValueText (g, lossArea.withWidth (lossArea.getWidth() * 0.55f), juce::String (status.initialLoss, 2),
                             withBrightnessScaled (jade, 0.55f), valueFont, 2, {});
        skin::drawValueText (g, lossArea, juce::String (status.loss, 2), jade, valueFont, 2, {});

        const auto meter = layout::rect (layout::lossMeter);
        const float right = meter.getRight();
        // The meter fills leftward from its right edge by lossMeterFraction of the current loss. A
        // tick labelled NET marks the initial loss.
        const float xf = right - meter.getWidth() * lossMeterFraction (status.loss);
        g.setColour (withAlpha (jade, 76));
        g.fillRoundedRectangle (xf, meter.getY(), right - xf, meter.getHeight(), 2.0f);
        g.setColour (lightened (jade, 0.714286f));
        g.fillRoundedRectangle (xf, meter.getY() + 1, right - xf, meter.getHeight() - 2, 1.5f);
        const float xt = right - meter.getWidth() * lossMeterFraction (status.initialLoss);
        g.setColour (mist);
        g.drawLine (xt, meter.getY() - 4, xt, meter.getY() + 12, 1.4f);
        skin::drawValueText (g, { xt - 30, meter.getY() - 22, 60, 14 }, "NET", withAlpha (mist, 178), smallFont, 1, {});
    }

    const auto bands = trace.bandDifference();
    if (bands.valid)
    {
        const float d[] { bands.low, bands.mid, bands.high };
        for (size_t i = 0; i < 3; ++i)
        {
            const auto b = layout::rect (layout::bandBars[i]);
            // A bar grows up from the centre by d times half the usable height. With a usable
            // height of 40 and d = 0.5, h = 10. Bars under 0.6 units, including any from negative
            // d, are skipped.
            const float usable = juce::jmax (b.getHeight() - 8, 0.0f), h = d[i] * usable / 2;
            if (h < 0.6f)
                continue;
            const float top = b.getY() + 4 + usable / 2 - h;
            g.setColour (withAlpha (rose, 76));
            g.fillRoundedRectangle (b.getX() + 4.5f, top, juce::jmax (b.getWidth() - 9, 0.0f), h, 1.5f);
            g.setColour (lightened (rose, 0.7407407f));
            g.fillRoundedRectangle (b.getX() + 6, top, juce::jmax (b.getWidth() - 12, 0.0f), h, 1.2f);
        }
    }
}

const juce::Image& Panel::keyImage (int note)
{
    // The image loads on first use into a slot indexed from the lowest keyboard note. A failed
    // load leaves the slot invalid, so it is tried again next time.
    auto& slot = keyImages[(size_t) (note - layout::keyboardLowestNote)];
    if (! slot.isValid())
    {
        int size = 0;
        const auto& row = layout::keyImages[(size_t) (note - layout::keyboardLowestNote)];
        if (const auto* data = BinaryData::getNamedResource (row.name, size); data != nullptr && size > 4)
            slot = juce::ImageCache::getFromMemory (data, size);
    }
    return slot;
}

void Panel::paintKeyboard (juce::Graphics& g)
{
    // White keys are drawn in the first pass and black keys in the second, so black art overlaps
    // the white.
    constexpr int firstNote = layout::keyboardLowestNote, keyCount = 72;
    // A note counts as active when its keyDown flag is set or it is the on-screen held note.
    const auto active = [this] (int note) { return (note >= 0 && note < 128 && keyDown[(size_t) note]) || note == heldKey; };
    for (const int black : { 0, 1 })
    {
        for (int i = 0; i < keyCount; ++i)
        {
            const auto& row = layout::keyImages[(size_t) i];
            if ((row.black != 0) != (black != 0) || ! active (firstNote + i))
                continue;
            if (const auto& image = keyImage (firstNote + i); image.isValid())
            {
                g.setOpacity (1.0f);
                g.drawImage (image, row.rect);
            }
        }
    }

    const int currentNote = processor.getMidiNote();
    // An active note gets a short jade bar near the key's bottom. The processor's current note,
    // when not active, gets a taller rose bar. Active wins when both apply.
    const auto marker = [&] (juce::Rectangle<float> r, int note, bool blackKey)
    {
        const bool on = active (note);
        if (! on && note != currentNote)
            return;
        const auto colour = on ? jade : rose;
        const float top = on ? r.getBottom() - 9 : r.getBottom() - (blackKey ? 22.0f : 26.0f);
        const float height = on ? 3.0f : (blackKey ? 16.0f : 20.0f);
        g.setColour (withAlpha (colour, 89));
        g.fillRoundedRectangle (r.getX(), top - 2, r.getWidth(), height + 4, 2.5f);
        g.setColour (lightened (colour, 0.7407407f));
        g.fillRoundedRectangle (r.getX() + 2, top, r.getWidth() - 4, height, 1.6f);
    };
    for (int i = 0; i < layout::keyboardWhiteKeys; ++i)
    {
        const auto white = layout::keyboardKeys[(size_t) i];
        const int note = layout::whiteKeyNote (i);
        marker (layout::rect (white), note, false);
        if (layout::hasBlackKeyAfter (i))
            marker (layout::rect (layout::blackKeyAfter (white)), note + 1, true);
    }
}

void Panel::paintFooter (juce::Graphics& g)
{
    g.setFont (skin::withKerning (skin::font (0, 17.65f), 0.01f));
    g.setColour (withBrightnessScaled (jade, 0.9f));
    // The footer shows the current hover hint or status text.
    g.drawText (displayedHint, layout::rect (layout::hintText), juce::Justification::centred, false);
    skin::drawShadowedText (g, layout::rect (layout::versionText), "VER. 1.3.5", ink, captionFont, juce::Justification::centred, 0.039f);
}

} // namespace sv::ui
