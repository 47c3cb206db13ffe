// The panel's vocabulary, part two: the MOD page with its macros and sixteen modulation rows, and
// the FX page. The rows keep no copy of the modulation table; each callback reads a fresh one.

#include "ui/panel/Panel.h"
#include "ui/panel/ControlRules.h"
#include "ui/layout/Rects.h"


namespace sv::ui
{

// Macro knobs come first, then three controls for each of the sixteen slots, in the order source
// field, destination field, amount bar.
void Panel::buildModPage()
{
    using namespace layout;
    for (const auto& m : macroKnobs)
        addKnob (rect (m.knob), rect (m.value), m.paramId, "MACRO - one hand on as many knobs as you wire it to in the matrix.",
                 m.big, m.bipolar);

    for (int s = 0; s < qmx::numModSlots; ++s)
    {
        // Each call returns a copy of slot s from the processor's table as it is at that moment.
        // Text and value therefore follow edits made from the menus or by right-click wiring,
        // without rebuilding the controls.
        const auto slotOf = [this, s] { return processor.getModTable().slots[(size_t) s]; };
        {
            auto c = makeControl (Control::Field, rect (modSourceRects[(size_t) s]), "SOURCE - what moves the knob: an envelope, an LFO, your hands, or a macro.");
            c.index = s;
            c.text = [slotOf] { return juce::String (qmx::modSourceName (slotOf().source)); };
            // The slot index is captured by value, so each row opens the menu for its own slot
            // even though the loop variable moves on.
            c.onClick = [this, s] { showSourceMenu (s); };
            addControl (std::move (c));
        }
        {
            auto c = makeControl (Control::Field, rect (modDestRects[(size_t) s]), "DESTINATION - the knob it moves. Right click a knob to wire it from here.");
            c.index = s;
            c.text = [slotOf] { return modDestinationText (slotOf().dest); };
            c.onClick = [this, s] { showDestMenu (s); };
            addControl (std::move (c));
        }
        {
            auto c = makeControl (Control::Bar, rect (modAmountBars[(size_t) s]), "AMOUNT - how far the source pushes, in knob units. Negative pulls the other way.");
            c.valueBounds = rect (modAmountValues[(size_t) s]);
            c.index = s;
            c.bipolar = true;
            // Maps an amount in -1..1 onto the bar's 0..1. For example -1 gives 0, 0 gives 0.5 and
            // 0.5 gives 0.75.
            c.value = [slotOf] { return (slotOf().amount + 1.0f) * 0.5f; };
            c.text = [slotOf] { return modAmountText (slotOf().amount); };
            // Converts the bar position back to an amount with modAmountFromNormalised and reads a
            // fresh copy of the slot before writing it back whole.
            c.setValue = [this, s] (float v)
            {
                const float a = modAmountFromNormalised (v);
                auto slot = processor.getModTable().slots[(size_t) s];
                // A drag that lands on the amount already stored writes nothing and does not
                // switch the panel out of spectral playback.
                if (juce::exactlyEqual (slot.amount, a))
                    return;
                // A changed amount leaves spectral playback before the slot is written, as the
                // slot menus do for their edits.
                switchToParametric();
                slot.amount = a;
                processor.setModSlot (s, slot);
            };
            addControl (std::move (c));
        }
    }
}

void Panel::buildFxPage()
{
    using namespace layout;
    static const char* const hints[] { "CHORUS - widens the instrument without moving it.",
                                       "DELAY - repeats behind the note, never in front of it.",
                                       "REVERB - the room the engine itself cannot build." };
    for (size_t k = 0; k < fxKnobRects.size(); ++k)
        addKnob (rect (fxKnobRects[k]), rect (fxValueRects[k]), fxParamIds[k], hints[k / 3], true, false);
}

} // namespace sv::ui
