// The control builders: every record enters the panel through addControl, which stamps its page
// and works out what it can ever draw, so refresh and painting can stay rectangle-precise.

#include "ui/panel/Panel.h"
#include "ui/layout/Layers.h"

namespace sv::ui
{
namespace
{
    // Union that ignores an empty side.
    juce::Rectangle<float> unite (juce::Rectangle<float> a, juce::Rectangle<float> b)
    {
        // An empty side, meaning zero or negative width or height, is dropped so its position
        // cannot stretch the union. For example, unite ({0,0,0,0}, {100,50,20,20}) gives
        // {100,50,20,20}, not {0,0,120,70}.
        if (a.getWidth() <= 0 || a.getHeight() <= 0)
            return b;
        if (b.getWidth() <= 0 || b.getHeight() <= 0)
            return a;
        return a.getUnion (b);
    }

    // Callers pass only layer numbers they have already tested as non-negative, or fixed layer
    // constants.
    juce::Rectangle<float> layerRect (int layer) { return layout::layerRects[(size_t) layer]; }

    // The pressed-and-lit twin of a latched layer: the same name with "OnDown" for "Latched".
    int onDownTwin (int latched)
    {
        // The twin is found by name. A name without "Latched", or one whose replacement names no
        // layer, gives -1. The control then keeps whatever onDownLayer it already had.
        const juce::String name (layout::layerNames[(size_t) latched]);
        if (! name.contains ("Latched"))
            return -1;
        const auto twin = name.replace ("Latched", "OnDown");
        for (size_t i = 0; i < std::size (layout::layerNames); ++i)
            if (twin == layout::layerNames[i])
                return (int) i;
        return -1;
    }

    // Centres a layer's size on a point: the knob art is larger than the knob's square.
    juce::Rectangle<float> centredOn (int layer, juce::Point<float> centre)
    {
        const auto r = layerRect (layer);
        // Only the position changes and the layer's own size is kept, so the repaint area also
        // covers art that overhangs the knob's bounds.
        return r.withCentre (centre);
    }
}

void Panel::addControl (Control c)
{
    // Every control takes the page being built. isOnPage treats page -1 as shown on every page.
    c.page = buildPage;
    // The repaint area starts as the union of the hit bounds and the value box. It then grows by
    // each layer the control can ever draw, so painting and partial repaints never clip its art.
    auto area = unite (c.bounds, c.valueBounds);
    if (c.downLayer >= 0)
        area = unite (area, layerRect (c.downLayer));
    if (c.latchedLayer >= 0)
    {
        area = unite (area, layerRect (c.latchedLayer));
        // A twin found here overrides onDownLayer. Painting draws the twin when a lit control is
        // pressed.
        if (const int twin = onDownTwin (c.latchedLayer); twin >= 0)
            c.onDownLayer = twin;
    }
    if (c.onDownLayer >= 0)
        area = unite (area, layerRect (c.onDownLayer));
    if (c.kind == Control::Knob)
    {
        const auto centre = c.bounds.getCentre();
        area = unite (area, centredOn ((int) (c.bigKnob ? layout::Layer::ticksBig : layout::Layer::ticksSmall), centre));
        area = unite (area, centredOn ((int) (c.bigKnob ? layout::Layer::pointerBig : layout::Layer::pointerSmall), centre));
    }
    // The margin is added on every side, so an area of (10,10,20,20) becomes (4,4,32,32). jmax
    // keeps the size from going negative.
    constexpr float repaintMargin = 6.0f;
    c.repaintArea = { area.getX() - repaintMargin, area.getY() - repaintMargin,
                      juce::jmax (0.0f, area.getWidth() + 2 * repaintMargin),
                      juce::jmax (0.0f, area.getHeight() + 2 * repaintMargin) };
    // Vector order sets both paint order and hit priority. controlAt scans from the back, so a
    // later control wins where two overlap.
    controls.push_back (std::move (c));
}

void Panel::addKnob (juce::Rectangle<float> knob, juce::Rectangle<float> valueBox, juce::String paramId,
                     juce::String hint, bool bigKnob, bool bipolar)
{
    auto c = makeControl (Control::Knob, knob, std::move (hint));
    // A value box gives the knob its typed-entry area. A double-click there opens the editor, and
    // elsewhere on the knob it resets the value to default.
    c.valueBounds = valueBox;
    c.paramId = std::move (paramId);
    c.bigKnob = bigKnob;
    c.bipolar = bipolar;
    addControl (std::move (c));
}

void Panel::addBar (juce::Rectangle<float> bar, juce::Rectangle<float> valueBox, juce::String paramId,
                    juce::String hint, bool bipolar)
{
    auto c = makeControl (Control::Bar, bar, std::move (hint));
    c.valueBounds = valueBox;
    c.paramId = std::move (paramId);
    c.bipolar = bipolar;
    addControl (std::move (c));
}

void Panel::addImageKey (juce::Rectangle<float> bounds, juce::String label, juce::String hint, int downLayer,
                         std::function<void()> onClick, ControlRole role)
{
    auto c = makeControl (Control::Key, bounds, std::move (hint));
    c.role = role;
    c.label = std::move (label);
    c.downLayer = downLayer;
    c.onClick = std::move (onClick);
    addControl (std::move (c));
}

void Panel::addChoiceKey (juce::Rectangle<float> bounds, juce::String paramId, int index, juce::String label,
                          juce::String hint, int downLayer, int latchedLayer, bool labelIndent)
{
    auto c = makeControl (Control::Key, bounds, std::move (hint));
    // paramId is copied, not moved, because both lambdas below capture it.
    c.paramId = paramId;
    c.index = index;
    c.label = std::move (label);
    c.downLayer = downLayer;
    c.latchedLayer = latchedLayer;
    c.labelIndent = labelIndent;
    // Lit is checked at paint time against the parameter's current choice, so the key lights
    // however the choice changed. A click writes the index as one host gesture.
    c.isLit = [this, paramId, index] { return choiceIndex (paramId) == index; };
    c.onClick = [this, paramId, index] { setParameterIndex (paramId, index); };
    addControl (std::move (c));
}

juce::String Panel::lfoParameterId (const char* suffix) const
{
    // selectedLfo 0 maps to the "lfo" prefix and any other value to "lfo2". The suffix is appended
    // as given.
    return juce::String (selectedLfo == 0 ? "lfo" : "lfo2") + suffix;
}

} // namespace sv::ui
