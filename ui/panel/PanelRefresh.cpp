// The panel's life and its periodic refresh: every editor tick polls the processor and the
// analysis, repaints exactly what changed and composes the status line.

#include "ui/panel/Panel.h"
#include "ui/panel/ControlRules.h"
#include "ui/panel/StatusLine.h"
#include "ui/layout/Rects.h"
#include "ui/skin/Skin.h"

namespace sv::ui
{
namespace
{
    const juce::Rectangle<float> noteBoxArea = layout::rect (layout::noteBox);
    const juce::Rectangle<float> keyboardArea = layout::rect (layout::keyboardArea);
    const juce::Rectangle<float> pageArea = layout::rect (layout::pageArea);
    const juce::Rectangle<float> traceArea = layout::rect (layout::traceBounds);

    constexpr float statusLossTolerance = 1e-4f;

    bool statusChanged (const AnalysisStatus& before, const AnalysisStatus& after)
    {
        return before.stage != after.stage || std::abs (before.loss - after.loss) > statusLossTolerance
               || ! juce::exactlyEqual (before.progress, after.progress) || before.name != after.name;
    }
}

Panel::Panel (TessarinProcessor& p)
    : host { p, {} }, processor (p), trace (&host)
{
    setOpaque (true);
    host.showHint = [this] (const juce::String& text) { showHint (text); };
    addAndMakeVisible (trace);
    trace.onBrowse = [this] { chooseFile(); };
    statusText = idleStatusText;
    displayedHint = statusText;
    buildControls();
}

Panel::~Panel()
{
    sampleChooser.reset();
    chooserOpen = false;
    valueEditor.close();
    stopKeyboardNote();
    host.gestures.endAll();
    skin::releaseImages();
}

void Panel::resized()
{
    trace.setBounds (traceArea.getSmallestIntegerContainer());
}

void Panel::repaintArea (juce::Rectangle<float> r)
{
    constexpr float margin = 4.0f;
    const juce::Rectangle<float> grown { r.getX() - margin, r.getY() - margin, juce::jmax (0.0f, r.getWidth() + 2 * margin),
                                         juce::jmax (0.0f, r.getHeight() + 2 * margin) };
    repaint (grown.getSmallestIntegerContainer());
}

void Panel::showScale (int percent)
{
    uiScale = percent;
    for (const auto& c : controls)
        if (c.role == ControlRole::sizeKey)
            repaintArea (c.repaintArea);
}

void Panel::setScaleListener (std::function<void (int percent)> listener)
{
    onScaleChange = std::move (listener);
}

void Panel::showHint (const juce::String& text)
{
    const auto& t = text.isEmpty() ? statusText : text;
    if (t != displayedHint)
    {
        displayedHint = t;
        repaintArea (layout::rect (layout::hintBar));
    }
}

juce::String Panel::hintForControl (const Control& c) const
{
    if (isSpectralActive())
    {
        const bool editsSound = isSoundParameter (c.paramId) || c.kind == Control::Envelope
                                || (c.page == 1 && (c.setValue || c.kind == Control::Field))
                                || c.role == ControlRole::coarseStep;
        if (editsSound)
            return "EDIT SELECTS PARAMETRIC SOUND. " + c.hint;
    }
    if (c.kind == Control::Knob && c.paramId.isNotEmpty())
    {
        if (const int slot = modSlotForDest (c.paramId); slot >= 0)
        {
            const auto s = processor.getModTable().slots[(size_t) slot];
            return c.hint + "   [ MOD " + juce::String (slot + 1) + ": " + juce::String (qmx::modSourceName (s.source)).toUpperCase()
                   + (s.bipolar ? " (bipolar) ]" : " ]");
        }
    }
    return c.hint;
}

void Panel::updateFromProcessor()
{
    followSoundInPlay();
    followNote();
    const bool parametersMoved = pollParameters();
    const bool boundControlsMoved = refreshControls();
    if (parametersMoved || boundControlsMoved)
    {
        // The pictures that follow parameters.
        repaintArea (pageArea);
        trace.repaint();
    }
    followHeldKeys();

    // A rebuild asked for by the LFO select keys replaces every record.
    if (rebuildRequested)
    {
        rebuildRequested = false;
        buildControls();
        repaint();
        return;
    }

    processor.requestRebuildPreview(); // the rebuild preview follows the sound
    followAnalysis();
    if (trace.pollProcessor())
    {
        // The trace's pictures and the band bars beside them.
        trace.repaint();
        repaintArea (layout::rect (layout::bandBars[0]).getUnion (layout::rect (layout::bandBars[2])).expanded (8.0f));
    }
    repaintArea (layout::rect (layout::voicesField)); // the voice count moves without any parameter
}

// The sound in play, parametric or spectral, and the status text that names it.
void Panel::followSoundInPlay()
{
    const bool spectral = isSpectralActive();
    if (spectral == spectralShown)
        return;
    spectralShown = spectral;
    trace.setSpectral (spectral);
    repaint();
    statusText = spectral ? spectralStatusText : parametricStatusText;
    if (hoveredControl < 0)
        displayedHint = statusText;
}

// The sample's note, marked on the keyboard and shown in the note box.
void Panel::followNote()
{
    const int n = processor.getMidiNote();
    if (n == lastNote)
        return;
    lastNote = n;
    repaintArea (keyboardArea.expanded (4.0f));
    repaintArea (noteBoxArea);
}

// Whether any parameter's value differs from the last poll.
bool Panel::pollParameters()
{
    bool changed = false;
    const auto& params = processor.getParameters();
    if (paramCache.size() != (size_t) params.size())
        paramCache.resize ((size_t) params.size(), -1.0f);
    for (int i = 0; i < params.size(); ++i)
    {
        const float v = params[i]->getValue();
        if (! juce::exactlyEqual (v, paramCache[(size_t) i]))
        {
            paramCache[(size_t) i] = v;
            changed = true;
        }
    }
    return changed;
}

// Repaints the controls in view whose value, lit state or text moved; true when one of them is
// bound to a parameter.
bool Panel::refreshControls()
{
    bool boundMoved = false;
    for (auto& c : controls)
    {
        const float value = c.value ? c.value() : parameterValue (c.paramId);
        const bool lit = c.isLit ? c.isLit() : false;
        auto text = c.text ? c.text() : juce::String();
        if (c.cacheValid && juce::exactlyEqual (value, c.cachedValue) && lit == c.cachedLit && text == c.cachedText)
            continue;
        c.cacheValid = true;
        c.cachedValue = value;
        c.cachedLit = lit;
        c.cachedText = std::move (text);
        if (isOnPage (c))
        {
            repaintArea (c.repaintArea);
            if (c.paramId.isNotEmpty())
                boundMoved = true;
        }
    }
    return boundMoved;
}

// Keys held in the processor's keyboard state.
void Panel::followHeldKeys()
{
    bool changed = false;
    for (int note = 0; note < 128; ++note)
    {
        const bool down = processor.getKeyboardState().isNoteOnForChannels (0xffff, note);
        if (down != keyDown[(size_t) note])
        {
            keyDown[(size_t) note] = down;
            changed = true;
        }
    }
    if (changed)
        repaintArea (keyboardArea.expanded (8.0f));
}

// The analysis snapshot: the sample's name, its waveform, the read-outs and the status line.
void Panel::followAnalysis()
{
    auto s = processor.getAnalysisEngine().getStatus();
    const bool changed = statusChanged (status, s);
    status = std::move (s);

    if (status.name != sampleName)
    {
        sampleName = status.name;
        repaintArea (layout::rect (layout::sampleField));
    }

    // The waveform is read again only when the analysis window changed.
    if (const int generation = processor.getAnalysisEngine().melGeneration.load(); generation != sourceGeneration)
    {
        sourceGeneration = generation;
        std::vector<float> mono;
        processor.getAnalysisEngine().copySourceMono (mono);
        peaks = waveformPeaks (mono);
        repaintArea (layout::rect (layout::specimenField));
    }

    if (changed)
    {
        repaintArea (pageArea);
        repaintArea (layout::rect (layout::matchField).getUnion (layout::rect (layout::bandBars[2])));
        repaintArea (layout::rect (layout::matchKey));
        statusText = composeStatusText (status, isSpectralActive());
        if (hoveredControl < 0 && displayedHint != statusText)
        {
            displayedHint = statusText;
            repaintArea (layout::rect (layout::hintBar));
        }
    }
}

} // namespace sv::ui
