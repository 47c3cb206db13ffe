/*
 * Edits the filter cutoff and envelope depth by dragging two handles, opening and closing host
 * gestures around each drag. dragPart, dragPointer and dragging hold one drag at a time. mouseDown
 * claims the drag, and endDrag closes it; endDrag is called from mouseUp, from a new mouseDown and
 * from the destructor. Parameter values are read through the host's processor by id. Setting
 * cacheKey to 0 forces the cached picture to be rendered again, because cacheInputs never returns
 * 0.
 */
#include "ui/trace/Trace.h"

#include "processor/TessarinProcessor.h"

#include <algorithm>
#include <cmath>

namespace sv::ui
{
namespace
{
// These codes are what partAt returns and what dragPart and hoverPart hold.
constexpr int partNone = 0, partCutoff = 1, partCrest = 2;
constexpr int crestFrame = 4;           // the crest handle sits on the envelope curve at this frame
constexpr float crestDragSpan = 260.0f; // pixels of vertical drag for the whole depth range

const char* const cutoffId = "filter_cutoff";
const char* const depthId = "feg_depth";
} // namespace

Trace::Trace (PanelHost* h) : host (h)
{
    hint = "THE TRACE - the sample as a filled field, the rebuild as contours. Drag the cutoff line or its crest.";
}

Trace::~Trace()
{
    // A drag cut short by the panel's destruction still closes its host gesture.
    endDrag();
}

juce::RangedAudioParameter* Trace::parameter (const char* id) const
{
    // A null id, which dragParameterId gives when no part is dragged, yields null without a
    // lookup.
    return id == nullptr ? nullptr : host->processor.findParameter (id);
}

float Trace::normalisedValue (const char* id) const
{
    auto* p = parameter (id);
    return p != nullptr ? p->getValue() : 0.0f;
}

float Trace::continuousValue (int row) const
{
    // The row indexes continuousParams, and its toValue maps the normalised 0..1 value into the
    // row's unit.
    const auto& info = qmx::continuousParams[(size_t) row];
    return info.toValue (normalisedValue (info.id));
}

float Trace::cutoffHz() const { return continuousValue (qmx::cp::filter_cutoff); }

float Trace::envelopeCutoffAt (int frame) const
{
    FilterEnvelope env;
    env.cutoffHz = cutoffHz();
    env.depthSemitones = continuousValue (qmx::cp::feg_depth);
    env.attack = continuousValue (qmx::cp::feg_a);
    env.decay = continuousValue (qmx::cp::feg_d);
    // Sustain is passed as the raw normalised value, not converted through the row.
    env.sustain = normalisedValue (qmx::continuousParams[(size_t) qmx::cp::feg_s].id);
    env.release = continuousValue (qmx::cp::feg_r);
    return envelopeCutoffHz (env, frame);
}

juce::Point<float> Trace::crestPoint() const
{
    // The handle sits on the envelope curve, so it moves whenever the cutoff or any envelope
    // parameter changes.
    return { field.getX() + field.getWidth() * (float) crestFrame / 191.0f, hzToY (envelopeCutoffAt (crestFrame), field) };
}

int Trace::partAt (juce::Point<float> p) const
{
    // With no sample there are no handles, so mouseDown treats every click as a request to browse.
    if (sampleGrid.empty())
        return partNone;
    return handleAt (p, field, crestPoint(), hzToY (cutoffHz(), field));
}

const char* Trace::dragParameterId() const
{
    return dragPart == partCutoff ? cutoffId : dragPart == partCrest ? depthId : nullptr;
}

void Trace::showHint (const juce::String& text) const
{
    if (host->showHint)
        host->showHint (text);
}

void Trace::setSpectral (bool s)
{
    // A spectral display is disabled, so it takes no mouse input. Its handles are also not
    // painted.
    spectral = s;
    cacheKey = 0;
    setEnabled (! s);
    repaint();
}

void Trace::setDropHighlight (bool on)
{
    // Returning early keeps repeated calls with the same state from repainting.
    if (on == dropHighlight)
        return;
    dropHighlight = on;
    repaint();
}

void Trace::resized() { cacheKey = 0; }

Trace::BandDifference Trace::bandDifference() const
{
    BandDifference d;
    // The result stays invalid while either picture is missing or the contours are hidden.
    if (! holdsPicture (sampleGrid) || ! holdsPicture (rebuildGrid) || ! contoursShown)
        return d;

    const auto meanOver = [this] (int firstBand, int lastBand) {
        double sum = 0.0;
        // Each band holds gridFrames consecutive values, so band b spans [b x gridFrames, (b + 1)
        // x gridFrames).
        for (size_t k = (size_t) (firstBand * gridFrames); k < (size_t) ((lastBand + 1) * gridFrames); ++k)
            sum += std::abs (rebuildGrid[k] - sampleGrid[k]);
        const double mean = sum / (double) ((lastBand - firstBand + 1) * gridFrames);
        // A mean difference of 0.1 becomes 0.4; 0.25 or more saturates at 1.
        return std::clamp ((float) mean * 4.0f, 0.0f, 1.0f);
    };
    d.low = meanOver (0, 41);
    d.mid = meanOver (42, 84);
    d.high = meanOver (85, 127);
    d.valid = true;
    return d;
}

void Trace::mouseMove (const juce::MouseEvent& e)
{
    const int part = partAt (e.position);
    // The hint changes and a repaint happens only when the hovered part changes.
    if (part == hoverPart)
        return;
    hoverPart = part;
    if (part == partCutoff)
        showHint ("CUTOFF - drag the resting line: this axis is frequency, so the filter sits where it acts.");
    else if (part == partCrest)
        showHint ("ENV DEPTH - drag the crest: how far the filter envelope lifts the cutoff.");
    else
        showHint (hint);
    repaint();
}

void Trace::mouseExit (const juce::MouseEvent&)
{
    hoverPart = partNone;
    showHint ({});
    repaint();
}

bool Trace::fromDragPointer (const juce::MouseEvent& e) const
{
    // With no drag under way, any pointer is accepted.
    return ! dragPointer.has_value() || *dragPointer == e.source;
}

void Trace::endDrag()
{
    // The gesture is closed only if one was begun. The parameter is looked up before dragPart is
    // cleared, since the id depends on dragPart.
    if (dragging)
        host->gestures.end (parameter (dragParameterId()));
    dragging = false;
    dragPart = partNone;
    dragPointer.reset();
}

void Trace::mouseDown (const juce::MouseEvent& e)
{
    // One drag at a time: another pointer is ignored until the drag ends, so it cannot take over
    // the drag's parameter or leave its gesture open.
    if (! fromDragPointer (e))
        return;
    endDrag(); // its release never came

    if (sampleGrid.empty())
    {
        if (onBrowse)
            onBrowse();
        return;
    }

    // The pointer is claimed only over a handle, and a gesture begins only when that handle's
    // parameter exists. dragStartValue anchors the relative crest drag.
    dragPart = partAt (e.position);
    if (dragPart != partNone)
        dragPointer = e.source;
    if (auto* p = parameter (dragParameterId()))
    {
        dragStartValue = p->getValue();
        host->gestures.begin (p);
        dragging = true;
    }
}

void Trace::mouseDrag (const juce::MouseEvent& e)
{
    if (dragPart == partNone || ! fromDragPointer (e))
        return;

    if (auto* p = parameter (dragParameterId()))
    {
        if (dragPart == partCutoff)
        {
            // The cutoff follows the pointer's height directly.
            const float hz = yToHz (e.position.y, field);
            p->setValueNotifyingHost (qmx::continuousParams[(size_t) qmx::cp::filter_cutoff].toNormalised (hz));
        }
        else
        {
            const float dy = (float) e.getDistanceFromDragStartY(); // dragging up raises the depth
            // For example, with a start value of 0.5, dragging 65 px up gives dy = -65, and 0.5 +
            // 65/260 = 0.75.
            p->setValueNotifyingHost (std::clamp (dragStartValue - dy / crestDragSpan, 0.0f, 1.0f));
        }
    }
    // The cached picture includes the envelope curve, so each drag step invalidates it.
    cacheKey = 0;
    repaint();
}

void Trace::mouseUp (const juce::MouseEvent& e)
{
    if (! fromDragPointer (e))
        return;
    endDrag();
    repaint();
}
} // namespace sv::ui
