// Gestures on the controls beyond a plain click: drags, the wheel, double-clicks and typed values,
// and the envelope handles.

#include "ui/panel/Panel.h"
#include "ui/interaction/DragRules.h"
#include "ui/interaction/EnvelopeHandles.h"
#include "ui/interaction/TypedValues.h"
#include "ui/interaction/MidiNotes.h"
#include "ui/layout/Rects.h"
#include "ui/skin/Skin.h"

namespace sv::ui
{
namespace
{
    // Value editors over the light page area take its colours.
    constexpr juce::uint32 ink = 0xff26312f, pageAreaField = 0xffbdbeba, darkField = 0xff050b11;
    constexpr int editorFace = 1;
    constexpr float editorFontHeight = 18.33f;

    // Only these kinds respond to vertical drags, double-click reset and typed values, and to the
    // wheel when they have no step callback.
    bool draggable (ControlKind kind) { return kind == Control::Knob || kind == Control::Bar || kind == Control::Value; }

    // The offset is rounded to whole units, so dragging from y 10.4 to 13.0 counts as 3.
    int roundedDistance (float from, float to) { return juce::roundToInt (to - from); }
}

bool Panel::gestureActive() const
{
    // A gesture is a held on-screen note, a dragged envelope handle or a pressed control. -1 means
    // none of these.
    return heldKey >= 0 || draggedHandle >= 0 || pressedControl >= 0;
}

bool Panel::fromGesturePointer (const juce::MouseEvent& e) const
{
    // With no gesture running, any pointer may start one. While one runs, only events from the
    // pointer that started it pass.
    return ! gestureActive() || (gesturePointer.has_value() && *gesturePointer == e.source);
}

std::array<juce::Point<float>, 3> Panel::envelopeHandles (const Control& c) const
{
    const auto ids = envelopeParameterIds (c.role == ControlRole::filterEnvelope);
    return envelopeHandlePoints (c.bounds, parameterValue (ids[0]), parameterValue (ids[1]), parameterValue (ids[2]),
                                 parameterValue (ids[3]));
}

void Panel::beginHandleDrag (int index, juce::Point<float> at)
{
    const auto& c = controls[(size_t) index];
    // A press that misses every handle resets both drag fields to -1 and opens no host gesture.
    // mouseDown then does nothing more for it.
    const int handle = envelopeHandleAt (envelopeHandles (c), at);
    draggedHandle = handle;
    draggedControl = handle >= 0 ? index : -1;
    if (handle < 0)
        return;

    const bool filter = c.role == ControlRole::filterEnvelope;
    const auto ids = envelopeParameterIds (filter);
    gestureIds.clear();
    // Each handle opens host gestures for exactly the parameters it moves. endHandleDrag later
    // closes this same list. Handle 0 on a filter envelope also moves "feg_depth".
    switch (handle)
    {
        case 0: gestureIds.add (ids[0]); if (filter) gestureIds.add ("feg_depth"); break;
        case 1: gestureIds.add (ids[1]); gestureIds.add (ids[2]); break;
        default: gestureIds.add (ids[3]); break;
    }
    for (const auto& id : gestureIds)
        host.gestures.begin (findParameter (id));

    // The horizontal parameter of each handle: attack, decay, release.
    constexpr std::array<size_t, 3> horizontal { 0, 1, 3 };
    // The start values are kept from the press. Each drag event then recomputes from them plus the
    // total offset since mouseDownPosition, so rounding never builds up across events.
    handleStart[0] = parameterValue (ids[horizontal[(size_t) handle]]);
    handleStart[1] = parameterValue (handle == 0 && filter ? juce::String ("feg_depth") : ids[2]);
}

void Panel::dragEnvelopeHandle (const Control& c, const juce::MouseEvent& e)
{
    const bool filter = c.role == ControlRole::filterEnvelope;
    const auto ids = envelopeParameterIds (filter);
    const auto values = draggedHandleValues (draggedHandle, envelopeFrame (c.bounds), { handleStart[0], handleStart[1] },
                                             roundedDistance (e.mouseDownPosition.x, e.position.x),
                                             roundedDistance (e.mouseDownPosition.y, e.position.y));
    // Handle 2 writes only its horizontal value. A handle number outside 0–2 returns without
    // repainting.
    switch (draggedHandle)
    {
        case 0:
            setParameterNormalised (ids[0], values.horizontal);
            if (filter)
                setParameterNormalised ("feg_depth", values.vertical);
            break;
        case 1:
            setParameterNormalised (ids[1], values.horizontal);
            setParameterNormalised (ids[2], values.vertical);
            break;
        case 2: setParameterNormalised (ids[3], values.horizontal); break;
        default: return;
    }
    repaintArea (c.repaintArea);
}

void Panel::endHandleDrag()
{
    for (const auto& id : gestureIds)
        host.gestures.end (findParameter (id));
    gestureIds.clear();
    draggedHandle = draggedControl = -1;
}

void Panel::mouseDrag (const juce::MouseEvent& e)
{
    if (! fromGesturePointer (e))
        return;
    if (heldKey >= 0)
    {
        // Glissando; off the keys the held note keeps sounding.
        if (const int note = keyAt (e.getPosition().toFloat()); note >= 0 && note != heldKey)
            startKeyboardNote (note);
        return;
    }
    if (draggedHandle >= 0)
    {
        // The index is checked against the current control list before it is used.
        if (draggedControl >= 0 && draggedControl < (int) controls.size())
            dragEnvelopeHandle (controls[(size_t) draggedControl], e);
        return;
    }
    if (pressedControl < 0 || pressedControl >= (int) controls.size())
        return;
    const auto& c = controls[(size_t) pressedControl];
    if (! draggable (c.kind))
        return;
    // Only vertical travel counts. It is measured from the press position and applied to
    // dragStart, which mouseDown captured.
    const float value = draggedValue (c.kind, dragStart, roundedDistance (e.mouseDownPosition.y, e.position.y),
                                      e.mods.isShiftDown());
    // A parameter-backed control writes through the host gesture opened in mouseDown. A
    // callback-backed control calls setValue.
    if (c.paramId.isNotEmpty())
        setParameterNormalised (c.paramId, value);
    else if (c.setValue)
        c.setValue (value);
    repaintArea (c.repaintArea);
}

void Panel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel event with no vertical movement does nothing.
    if (juce::exactlyEqual (wheel.deltaY, 0.0f))
        return;
    const int index = controlAt (e.getPosition().toFloat());
    if (index < 0)
        return;
    // c is a copy, so it stays valid even if the step callback changes the control list.
    const auto c = controls[(size_t) index];
    if (c.step)
    {
        // The step is +1 for any positive deltaY and -1 otherwise, whatever the magnitude.
        c.step (wheel.deltaY > 0.0f ? 1 : -1);
    }
    else
    {
        auto* p = draggable (c.kind) ? findParameter (c.paramId) : nullptr;
        if (p == nullptr)
            return;
        // Each wheel event is its own host gesture, bracketed by setParameterInGesture.
        setParameterInGesture (c.paramId, wheelValue (p->getValue(), wheel.deltaY, e.mods.isShiftDown()));
    }
    repaintArea (c.repaintArea);
}

void Panel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto point = e.getPosition().toFloat();
    const int index = controlAt (point);
    if (index < 0 || ! draggable (controls[(size_t) index].kind))
        return;
    const auto& c = controls[(size_t) index];
    // On a knob or bar, a double-click outside the value box resets the parameter to its default.
    // A missing parameter still repaints. A double-click on the value box, or anywhere on a Value
    // control, opens the editor instead.
    if (c.kind != Control::Value && ! c.valueBounds.contains (point))
    {
        if (auto* p = findParameter (c.paramId))
            setParameterInGesture (c.paramId, p->getDefaultValue());
        repaintArea (c.repaintArea);
        return;
    }
    openValueEditor (c);
}

void Panel::openValueEditor (const Control& c)
{
    // A Value control is edited inside its own bounds. Other kinds are edited inside their value
    // box.
    const auto area = (c.kind == Control::Value ? c.bounds : c.valueBounds).toNearestInt();
    juce::String text;
    // The starting text is tried in order: the note name for the note box, then the text callback,
    // then the parameter's text. Otherwise the editor opens empty.
    if (c.role == ControlRole::noteBox)
        text = noteName (processor.getMidiNote());
    else if (c.text)
        text = c.text();
    else if (findParameter (c.paramId) != nullptr)
        text = parameterText (c.paramId);

    const auto pageRect = layout::rect (layout::pageArea);
    // An editor that lies vertically inside the page area gets ink on the light field. Any other
    // editor gets the control's colour on the dark field.
    const bool onPageArea = (float) area.getY() >= pageRect.getY() && (float) area.getBottom() <= pageRect.getBottom();
    const auto textColour = juce::Colour (onPageArea ? ink : c.colour);
    valueEditor.open (*this, area, text, c.hint, skin::font (editorFace, editorFontHeight), textColour,
                      juce::Justification::centred,
                      [safe = juce::WeakReference<Panel> (this), control = c] (const juce::String& typed)
                      { return safe != nullptr && safe->commitTypedValue (control, typed); });
    valueEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (onPageArea ? pageAreaField : darkField));
}

// Returns whether the text was accepted. On false nothing is written. The control is tried as a
// parameter, then as the note box, then through setValue, and one with none of these refuses.
bool Panel::commitTypedValue (Control c, const juce::String& text)
{
    if (c.paramId.isNotEmpty())
    {
        float value = 0.0f;
        if (! processor.parseParameterText (c.paramId, text, value))
            return false;
        setParameterInGesture (c.paramId, value);
        repaintArea (c.repaintArea);
        return true;
    }
    if (c.role == ControlRole::noteBox)
    {
        const auto note = parseNoteText (text);
        if (! note)
            return false;
        processor.setMidiNote (*note);
        repaintArea (c.repaintArea);
        return true;
    }
    if (c.setValue)
    {
        // Controls with only a setValue callback take bipolar percent text.
        const auto value = parseBipolarPercentText (text);
        if (! value)
            return false;
        c.setValue (*value);
        repaintArea (c.repaintArea);
        return true;
    }
    return false;
}

} // namespace sv::ui
