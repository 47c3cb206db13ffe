// What the controls' callbacks write through, the hit test, the on-screen keyboard, key clicks,
// hover hints and dropped files.

#include "ui/panel/Panel.h"
#include "ui/interaction/MidiNotes.h"
#include "ui/layout/Rects.h"

namespace sv::ui
{
namespace
{
    // Audio extensions start a match. "sylvern" files load as patches, as dropFiles decides.
    constexpr const char* dropExtensions = "wav;aif;aiff;flac;mp3;ogg;sylvern";
    constexpr float keyboardVelocity = 0.85f;
    constexpr int keyboardChannel = 1;
}

bool isSoundParameter (const juce::String& id)
{
    // Edits to these performance parameters keep the current sound. Any other non-empty id counts
    // as a sound edit and leaves spectral mode.
    static const juce::StringArray performanceIds { "amp_r", "output", "play_mode", "glide", "bend_range" };
    return id.isNotEmpty() && ! performanceIds.contains (id);
}

static bool hasDropExtension (const juce::String& path)
{
    // hasFileExtension accepts a semicolon-separated list and matches any entry in it.
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension (dropExtensions);
}

juce::RangedAudioParameter* Panel::findParameter (const juce::String& id) const
{
    // An empty id gives null without asking the processor. Every parameter lookup in the panel
    // goes through here.
    return id.isEmpty() ? nullptr : processor.findParameter (id);
}

float Panel::parameterValue (const juce::String& id) const
{
    const auto* p = findParameter (id);
    // A missing parameter reads as 0.
    return p != nullptr ? p->getValue() : 0.0f;
}

juce::String Panel::parameterText (const juce::String& id) const
{
    const auto* p = findParameter (id);
    return p != nullptr ? p->getCurrentValueAsText() : juce::String();
}

int Panel::choiceIndex (const juce::String& id) const
{
    // A missing parameter, or one that is not a choice, reads as index 0.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (findParameter (id)))
        return choice->getIndex();
    return 0;
}

bool Panel::isSpectralActive() const
{
    return processor.isSpectralActive();
}

void Panel::setParameterNormalised (const juce::String& id, float x)
{
    auto* p = findParameter (id);
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    // x is clamped to 0..1, mapped to the real range, snapped to a legal value and mapped back. On
    // an integer range 0..4, x = 0.6 gives 2.4, snaps to 2 and returns 0.5.
    const float v = range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, x))));
    // An unchanged value returns here. A drag that does not move the value therefore neither
    // notifies the host nor leaves spectral mode.
    if (std::abs (p->getValue() - v) < 1e-7f)
        return;
    // The switch out of spectral mode happens before the write.
    if (isSoundParameter (id))
        switchToParametric();
    p->setValueNotifyingHost (v);
}

void Panel::setParameterInGesture (const juce::String& id, float x)
{
    auto* p = findParameter (id);
    // The begin and end calls bracket one change. p is passed on as found, even when the lookup
    // failed.
    host.gestures.begin (p);
    setParameterNormalised (id, x);
    host.gestures.end (p);
}

void Panel::setParameterIndex (const juce::String& id, int index)
{
    auto* p = findParameter (id);
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    // The index is snapped as a plain value in the parameter's range. For a choice of four, index
    // 2 becomes 2/3.
    setParameterInGesture (id, range.convertTo0to1 (range.snapToLegalValue ((float) index)));
}

void Panel::switchToParametric()
{
    // This acts only while spectral reconstruction is active. Later sound edits find it off and
    // return at once.
    if (! isSpectralActive())
        return;
    // The processor, the panel's flag and the trace view change together, so the readout and the
    // trace agree.
    processor.setReconstruction (false);
    spectralShown = false;
    trace.setSpectral (false);
    trace.repaint();
    statusText = "PARAMETRIC EDIT - sound switched. Oscillator, filter and modulation controls are active.";
    showHint (statusText);
    repaint();
}

void Panel::setMidiNoteIfChanged (int requested)
{
    // Every call restarts a running analysis, so a drag that stays on one note asks nothing.
    if (juce::jlimit (lowestMatchNote, highestMatchNote, requested) != processor.getMidiNote())
        processor.setMidiNote (requested);
}

int Panel::controlAt (juce::Point<float> p) const
{
    // Only controls on the current page are tested, on either their bounds or their value box. The
    // last-added match wins.
    for (int i = (int) controls.size() - 1; i >= 0; --i)
    {
        const auto& c = controls[(size_t) i];
        if (isOnPage (c) && (c.bounds.contains (p) || c.valueBounds.contains (p)))
            return i;
    }
    return -1;
}

int Panel::keyAt (juce::Point<float> p) const
{
    // Black keys overlap the white keys, so they are tested first. The black key after white key i
    // plays whiteKeyNote (i) + 1.
    for (int i = 0; i < layout::keyboardWhiteKeys; ++i)
        if (layout::hasBlackKeyAfter (i) && layout::rect (layout::blackKeyAfter (layout::keyboardKeys[(size_t) i])).contains (p))
            return layout::whiteKeyNote (i) + 1;
    for (int i = 0; i < layout::keyboardWhiteKeys; ++i)
        if (layout::rect (layout::keyboardKeys[(size_t) i]).contains (p))
            return layout::whiteKeyNote (i);
    return -1;
}

void Panel::startKeyboardNote (int note)
{
    // Stopping first keeps at most one on-screen note sounding.
    stopKeyboardNote(); // one held note at a time, whoever asks
    heldKey = note;
    processor.getKeyboardState().noteOn (keyboardChannel, note, keyboardVelocity);
    repaintArea (layout::rect (layout::keyboardArea));
}

void Panel::stopKeyboardNote()
{
    if (heldKey < 0)
        return;
    // Releasing is a no-op when no note is held. heldKey is cleared, so a second call does
    // nothing.
    processor.getKeyboardState().noteOff (keyboardChannel, heldKey, 0.0f);
    heldKey = -1;
    repaintArea (layout::rect (layout::keyboardArea));
}

void Panel::mouseMove (const juce::MouseEvent& e)
{
    const int index = controlAt (e.getPosition().toFloat());
    // The hint changes only when the hovered control changes, not on every move.
    if (index == hoveredControl)
        return;
    hoveredControl = index;
    showHint (index >= 0 ? hintForControl (controls[(size_t) index]) : juce::String());
}

void Panel::mouseExit (const juce::MouseEvent&)
{
    hoveredControl = -1;
    showHint ({});
}

void Panel::mouseDown (const juce::MouseEvent& e)
{
    // One gesture at a time: another pointer (a second finger, a pen beside the mouse) is ignored
    // until the gesture ends, so it cannot strand a note or a host gesture.
    if (! fromGesturePointer (e))
        return;
    // A new press during a gesture ends it without a release point. No click fires, and any open
    // host gesture or note is closed.
    if (gestureActive())
        endGesture (std::nullopt); // its release never came

    const auto point = e.getPosition().toFloat();
    const int index = controlAt (point);
    if (index < 0)
        return;
    const auto& c = controls[(size_t) index];
    // menuAnchor is set for any hit, including presses that go on to start a gesture.
    menuAnchor = c.bounds;
    // A right-click on a parameter knob only opens the modulation menu. It claims no pointer and
    // starts no gesture.
    if (e.mods.isRightButtonDown() && c.kind == Control::Knob && c.paramId.isNotEmpty())
    {
        showModMenu (c.paramId);
        return;
    }
    gesturePointer = e.source;
    if (c.kind == Control::Keyboard)
    {
        if (const int note = keyAt (point); note >= 0)
            startKeyboardNote (note);
        return;
    }
    if (c.kind == Control::Envelope)
    {
        beginHandleDrag (index, point);
        return;
    }
    // A parameter-backed control opens a host gesture that stays open until endGesture. A callback
    // control reads its value() instead. A control with neither keeps the previous dragStart.
    if (c.kind == Control::Knob || c.kind == Control::Bar || c.kind == Control::Value)
    {
        if (auto* p = findParameter (c.paramId))
        {
            dragStart = p->getValue();
            host.gestures.begin (p);
            gestureOpen = true;
        }
        else if (c.paramId.isEmpty() && c.value)
        {
            dragStart = c.value();
        }
    }
    // Keys and fields land here too. Their click fires on release, not on press.
    pressedControl = index;
    repaintArea (c.repaintArea);
}

void Panel::mouseUp (const juce::MouseEvent& e)
{
    // Releases from other pointers are ignored while a gesture runs.
    if (fromGesturePointer (e))
        endGesture (e.getPosition().toFloat());
}

void Panel::endGesture (std::optional<juce::Point<float>> releasedAt)
{
    // Only one gesture kind is active at a time. A held note, then a handle drag, then a pressed
    // control is checked.
    gesturePointer.reset();
    if (heldKey >= 0)
    {
        stopKeyboardNote();
        return;
    }
    if (draggedHandle >= 0)
    {
        endHandleDrag();
        return;
    }
    const int index = pressedControl;
    pressedControl = -1;
    if (index < 0 || index >= (int) controls.size())
        return;
    if (gestureOpen)
    {
        // The host gesture closes before onClick runs, so writes made by the callback are
        // separate.
        host.gestures.end (findParameter (controls[(size_t) index].paramId));
        gestureOpen = false;
    }
    // The callback may change the controls: keep only what is needed after it.
    const auto bounds = controls[(size_t) index].bounds;
    const auto area = controls[(size_t) index].repaintArea;
    const auto kind = controls[(size_t) index].kind;
    const auto paramId = controls[(size_t) index].paramId;
    // A click fires only for a Key or Field released inside its bounds. A forced end from
    // mouseDown passes no point and never clicks.
    if ((kind == Control::Key || kind == Control::Field) && releasedAt.has_value() && bounds.contains (*releasedAt))
    {
        if (auto onClick = controls[(size_t) index].onClick)
        {
            onClick();
            if (paramId.isNotEmpty())
            {
                juce::Rectangle<float> row;
                // All keys sharing the parameter repaint as one union, because the key that was
                // lit before changes as well as the clicked one. A key with no parameter repaints
                // only its own area below.
                for (const auto& other : controls)
                    if (other.kind == Control::Key && other.paramId == paramId)
                        row = row.isEmpty() ? other.repaintArea : row.getUnion (other.repaintArea);
                repaintArea (row);
                return;
            }
        }
    }
    repaintArea (area);
}

bool Panel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One supported file in the list is enough for the drag to be accepted.
    for (const auto& f : files)
        if (hasDropExtension (f))
            return true;
    return false;
}

void Panel::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    trace.setDropHighlight (true);
}

void Panel::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    trace.setDropHighlight (false);
}

void Panel::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    trace.setDropHighlight (false);
    dropFiles (files);
}

void Panel::dropFiles (const juce::StringArray& files)
{
    // Only the first usable file acts. A .sylvern file loads as a patch, with a hint on failure.
    // Otherwise the first existing file starts a match, and missing paths are skipped.
    for (const auto& path : files)
    {
        const auto file = juce::File::createFileWithoutCheckingPath (path);
        if (file.hasFileExtension ("sylvern"))
        {
            if (! processor.loadPatchFile (file))
                showHint ("Could not load this Sylvern preset.");
            repaint();
            return;
        }
        if (path.isNotEmpty() && file.existsAsFile())
        {
            processor.startMatch (file.getFullPathName());
            return;
        }
    }
}

} // namespace sv::ui
