/*
 * Binds a reference to each piece of Panel state that the tests read or set. Assigning through a
 * probe field changes the live panel at once, and reading one gives its current value. The
 * forwarding methods reach Panel's catalogue builders and LFO parameter naming, for tests that
 * append or rebuild records. The probe holds no state of its own and must not outlive the Panel it
 * was built from. It can be copied but not assigned, because its fields are references.
 */
#pragma once
// The panel's own state as the tests reach it: the catalogue, what a gesture holds, what the
// read-outs show, and the catalogue builders for records a test appends itself.

#include "ui/panel/Panel.h"

namespace sv::ui
{
struct PanelProbe
{
    // Each reference is bound once, to the Panel member of the same name. A rebuild that refills
    // p.controls is therefore still seen through the same reference.
    explicit PanelProbe (Panel& p)
        : panel (p), controls (p.controls), trace (p.trace), valueEditor (p.valueEditor), infoOverlay (p.infoOverlay),
          sampleChooser (p.sampleChooser), nativeSampleChooser (p.nativeSampleChooser), chooserOpen (p.chooserOpen),
          menuAnchor (p.menuAnchor), page (p.page), uiScale (p.uiScale), selectedLfo (p.selectedLfo),
          hoveredControl (p.hoveredControl), pressedControl (p.pressedControl), heldKey (p.heldKey),
          draggedHandle (p.draggedHandle), gestureOpen (p.gestureOpen), displayedHint (p.displayedHint),
          statusText (p.statusText), sampleName (p.sampleName), peaks (p.peaks), sourceGeneration (p.sourceGeneration),
          status (p.status)
    {
    }

    void buildControls() { panel.buildControls(); }
    void addControl (Control c) { panel.addControl (std::move (c)); }
    void addChoiceKey (juce::Rectangle<float> bounds, juce::String paramId, int index, juce::String label,
                       juce::String hint, int downLayer, int latchedLayer, bool labelIndent)
    {
        panel.addChoiceKey (bounds, std::move (paramId), index, std::move (label), std::move (hint), downLayer,
                            latchedLayer, labelIndent);
    }
    juce::String lfoParameterId (const char* suffix) const { return panel.lfoParameterId (suffix); }

    Panel& panel;
    std::vector<Control>& controls;
    Trace& trace;
    orvanta::context::InlineValueEditor& valueEditor;
    orvanta::context::InfoOverlay& infoOverlay;
    std::unique_ptr<juce::FileChooser>& sampleChooser;
    bool& nativeSampleChooser;
    bool& chooserOpen;
    juce::Rectangle<float>& menuAnchor;
    int& page;
    int& uiScale;
    int& selectedLfo;
    int& hoveredControl;
    int& pressedControl;
    int& heldKey;
    int& draggedHandle;
    bool& gestureOpen;
    juce::String& displayedHint;
    juce::String& statusText;
    juce::String& sampleName;
    std::vector<float>& peaks;
    int& sourceGeneration;
    AnalysisStatus& status;
};

// Returns the probe by value. Every field is a reference, so the result still reaches the same
// panel, and a temporary probe is enough for a single read or assignment.
inline PanelProbe probe (Panel& p) { return PanelProbe (p); }
} // namespace sv::ui
