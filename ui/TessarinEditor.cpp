/*
 * Hosts the fixed-size panel and shows it at a scale step by transforming it rather than resizing
 * it. The scale is kept in the processor's state tree: setUiScale stores it, and each 16 ms timer
 * tick reads it back and applies any value that differs from the shown one, then refreshes the
 * panel. Painting fills only the edges that the scaled panel does not fully cover, and file drags
 * are handed on to the panel.
 */
#include "ui/TessarinEditor.h"
#include "ui/layout/Rects.h"
#include "kit/OverlayAttachment.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr juce::uint32 accentColour = 0xff1fd69b;
    constexpr juce::uint32 backgroundColour = 0xff0a0d0e;
    constexpr int timerIntervalMs = 16;
    // Used when the stored scale is missing or is not a size step.
    constexpr int defaultScale = 75;
    const juce::Identifier uiScaleProperty ("uiScale");
}

TessarinEditor::TessarinEditor (TessarinProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      lookAndFeel (juce::Colour (accentColour)),
      panel (p),
      uiScale (100)
{
    setLookAndFeel (&lookAndFeel);
    panel.setScaleListener ([this] (int percent) { setUiScale (percent); });
    addAndMakeVisible (panel);
    setUiScale (scaleFromState (processor.getStateTree().getProperty (uiScaleProperty, defaultScale)));
    setWantsKeyboardFocus (false);
    startTimer (timerIntervalMs);
}

TessarinEditor::~TessarinEditor()
{
    // Stopped first so that no tick reaches the panel while the editor is torn down.
    stopTimer();
    // The look-and-feel is a member destroyed along with the editor, so it is detached first.
    setLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

int TessarinEditor::normaliseScale (int percent)
{
    const auto& steps = sv::ui::layout::sizeSteps;
    // Only values listed in sizeSteps pass; anything else becomes 75.
    return std::find (steps.begin(), steps.end(), percent) != steps.end() ? percent : defaultScale;
}

int TessarinEditor::scaleFromState (const juce::var& stored)
{
    return normaliseScale ((int) stored);
}

void TessarinEditor::setUiScale (int percent)
{
    uiScale = normaliseScale (percent);
    const float s = (float) uiScale * 0.01f;
    // At 100 the transform is cleared rather than set to a unit scale.
    panel.setTransform (uiScale == 100 ? juce::AffineTransform() : juce::AffineTransform::scale (s));
    // Overlays open over the panel take its new scale too.
    orvanta::context::reapplyOverlayTransforms (panel);
    // Halves round away from zero: 150 % gives 2396 x 1655.
    setSize ((int) std::lround (sv::ui::layout::designWidth * s), (int) std::lround (sv::ui::layout::designHeight * s));
    // Shows the step on the panel, then stores it so the next timer tick reads back the same value
    // and does not apply it again.
    panel.showScale (uiScale);
    processor.storeUiScale (uiScale);
    repaint();
}

void TessarinEditor::resized()
{
    // The panel always keeps design size; only its transform scales it.
    panel.setBounds (0, 0, (int) sv::ui::layout::designWidth, (int) sv::ui::layout::designHeight);
}

void TessarinEditor::paint (juce::Graphics& g)
{
    // JUCE leaves a scaled child inside its parent's clip, so the whole pixels under the opaque
    // panel are kept out here: only the edges it covers partly are filled.
    const auto covered = panel.getLocalBounds().toFloat().transformedBy (panel.getTransform());
    // Rounding inwards keeps partly covered pixels inside the clip. A right edge at 1197.75
    // excludes columns up to 1197, so column 1197 is still filled.
    const auto inner = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                                                                 (int) std::floor (covered.getRight()),
                                                                 (int) std::floor (covered.getBottom()));
    if (! inner.isEmpty())
        g.excludeClipRegion (inner);
    g.fillAll (juce::Colour (backgroundColour));
}

void TessarinEditor::timerCallback()
{
    // A stored value that differs from the shown scale is applied here.
    const int stored = scaleFromState (processor.getStateTree().getProperty (uiScaleProperty, defaultScale));
    if (stored != uiScale)
        setUiScale (stored);
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
    panel.updateFromProcessor();
}

void TessarinEditor::parentHierarchyChanged()
{
    // One renderer everywhere: the software one, so every host draws the same pixels.
    auto* peer = getPeer();
    if (peer == nullptr)
        return;
    const auto engines = peer->getAvailableRenderingEngines();
    // With one engine or none, there is nothing to switch.
    if (engines.size() <= 1)
        return;
    // indexOf gives -1 when no engine has that name, and jmax turns that into engine 0.
    const int software = juce::jmax (0, engines.indexOf ("Software Renderer"));
    if (peer->getCurrentRenderingEngine() != software)
        peer->setCurrentRenderingEngine (software);
}

bool TessarinEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // File drags are forwarded to the panel with the same arguments.
    return panel.isInterestedInFileDrag (files);
}

void TessarinEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    panel.fileDragEnter (files, x, y);
}

void TessarinEditor::fileDragExit (const juce::StringArray& files)
{
    panel.fileDragExit (files);
}

void TessarinEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    panel.filesDropped (files, x, y);
}
