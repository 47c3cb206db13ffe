#pragma once

// The instrument's whole surface: three pages of image-drawn controls bound to parameters by id,
// the read-outs, the keyboard and the status line, refreshed from the processor every editor tick.

#include "processor/TessarinProcessor.h"
#include "kit/FileOverlay.h"
#include "kit/InfoOverlay.h"
#include "kit/InlineValueEditor.h"
#include "ui/interaction/PanelHost.h"
#include "ui/panel/Control.h"
#include "ui/trace/Trace.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

namespace sv::ui
{
namespace layout
{
    struct KnobSpot;
}

// true for every parameter that shapes the parametric sound: editing one leaves spectral playback.
bool isSoundParameter (const juce::String& id);

// Index of a continuous patch parameter's id, -1 for any other id.
int continuousIndexOf (const juce::String& id);

// The sample chooser, starting at `start`, in the operating system's dialog or the framework's own.
std::unique_ptr<juce::FileChooser> makeSampleChooser (const juce::File& start, bool nativeDialog);

class Panel : public juce::Component,
              public juce::FileDragAndDropTarget
{
public:
    explicit Panel (TessarinProcessor&);
    ~Panel() override;

    // ---- what the editor asks for
    // One editor tick: polls the processor and the analysis, repaints what changed.
    void updateFromProcessor();
    // The window's scale in percent, which the size keys show lit.
    void showScale (int percent);
    // Told the scale a size key asks for; the editor applies it and answers with showScale.
    void setScaleListener (std::function<void (int percent)> listener);

    // ---- parameters as the controls write and show them
    void setParameterNormalised (const juce::String& id, float value);
    void setParameterIndex (const juce::String& id, int index);
    int choiceIndex (const juce::String& id) const;
    bool isSpectralActive() const;
    juce::String hintForControl (const Control&) const;

    // ---- menus and choosers reached from the controls
    void showMainMenu();
    void chooseFile();
    void showModMenu (const juce::String& id); // right-click on a knob
    static void handleMainMenuResult (juce::WeakReference<Panel>, int result);

    // ---- the on-screen keyboard
    void startKeyboardNote (int note);
    void stopKeyboardNote();

    // ---- juce::Component
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // ---- gestures beyond a click (PanelGestures.cpp)
    std::array<juce::Point<float>, 3> envelopeHandles (const Control&) const;
    // Applies text typed into the value editor; false keeps the editor open, marked as an error.
    bool commitTypedValue (Control, const juce::String& text);

    // ---- juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Acts on the first usable file of a drop: a patch file loads (a failure shows a hint), an
    // existing file starts a match. Shared by the editor's fallback drop handling.
    void dropFiles (const juce::StringArray& files);

private:
    friend struct PanelProbe; // how the tests see the panel's state and build controls of their own

    // ---- state
    std::function<void (int)> onScaleChange;
    orvanta::context::InlineValueEditor valueEditor;
    juce::StringArray gestureIds; // held open by an envelope handle drag
    orvanta::context::FileOverlay fileOverlay;
    std::unique_ptr<juce::FileChooser> sampleChooser;
    bool nativeSampleChooser = true; // the operating system's dialog; tests use the framework's own
    bool chooserOpen = false;
    orvanta::context::InfoOverlay infoOverlay;
    bool spectralShown = false;
    juce::Rectangle<float> menuAnchor;
    PanelHost host;
    TessarinProcessor& processor;
    std::vector<Control> controls;
    int buildPage = -1;
    Trace trace;
    int page = 0;
    int uiScale = 100;
    int lastNote = -1;
    std::vector<float> paramCache;
    int selectedLfo = 0;
    int hoveredControl = -1;
    int pressedControl = -1;
    int heldKey = -1;
    std::array<bool, 128> keyDown {};
    std::array<juce::Image, 72> keyImages;
    int draggedHandle = -1, draggedControl = -1;
    float handleStart[2] { 0, 0 };
    bool rebuildRequested = false;
    float dragStart = 0.0f;
    bool gestureOpen = false;
    bool dragOver = false;
    juce::String displayedHint;
    juce::String statusText;
    juce::String sampleName;
    std::vector<float> peaks;
    int sourceGeneration = -1;
    AnalysisStatus status;

    // ---- shared operations
    void repaintArea (juce::Rectangle<float> designArea);
    void showHint (const juce::String& text);

    // ---- parameter primitives the controls write through
    // One write inside a host gesture: its own, or the one already held open on the parameter.
    void setParameterInGesture (const juce::String& id, float value);
    float parameterValue (const juce::String& id) const;
    void switchToParametric();
    // Asks the processor for a note only when the clamped note differs: each request restarts a
    // running analysis.
    void setMidiNoteIfChanged (int note);

    // ---- catalogue
    void buildControls();
    void addControl (Control c);
    void addKnob (juce::Rectangle<float> knob, juce::Rectangle<float> valueBox, juce::String paramId,
                  juce::String hint, bool bigKnob, bool bipolar);
    // A row of knobs with their value boxes, one hint each.
    template <size_t n>
    void addKnobs (const std::array<layout::KnobSpot, n>& spots, const char* const (&hints)[n]);
    void addBar (juce::Rectangle<float> bar, juce::Rectangle<float> valueBox, juce::String paramId,
                 juce::String hint, bool bipolar);
    void addImageKey (juce::Rectangle<float> bounds, juce::String label, juce::String hint, int downLayer,
                      std::function<void()> onClick, ControlRole role = ControlRole::plain);
    void addChoiceKey (juce::Rectangle<float> bounds, juce::String paramId, int index, juce::String label,
                       juce::String hint, int downLayer, int latchedLayer, bool labelIndent);
    juce::String lfoParameterId (const char* suffix) const;

    // ---- menus and choosers reached from the controls
    void showPresetMenu();
    void showTableMenu (qmx::DParam parameter);
    void showSourceMenu (int slot);
    void showDestMenu (int slot);
    void choosePatchFile (bool save);
    int modSlotForDest (const juce::String& id) const;

    // ---- hit testing and the gestures the controls need
    int controlAt (juce::Point<float>) const;
    int keyAt (juce::Point<float>) const;
    void dragEnvelopeHandle (const Control&, const juce::MouseEvent&);

    // One gesture at a time, owned by the pointer that began it.
    bool gestureActive() const;
    bool fromGesturePointer (const juce::MouseEvent&) const;
    void endGesture (std::optional<juce::Point<float>> releasedAt);
    void beginHandleDrag (int index, juce::Point<float> at);
    void endHandleDrag();
    void openValueEditor (const Control&);
    std::optional<juce::MouseInputSource> gesturePointer;

    juce::PopupMenu createMenu();
    juce::PopupMenu::Options menuOptions();
    void showSlotMenu (int slot, const juce::StringArray& items, int ticked,
                       std::optional<qmx::ModSlot> (*choose) (const qmx::ModSlot&, int));
    static void showFontNotice (juce::WeakReference<Panel>);

    // The plate resampled once for the screen scale it is shown at (0: none); every later paint
    // copies pixels instead of resampling the large image again.
    juce::Image plateCache;
    float plateCacheScale = 0.0f;

    // The steps of updateFromProcessor (PanelRefresh.cpp).
    void followSoundInPlay();
    void followNote();
    bool pollParameters();
    bool refreshControls();
    void followHeldKeys();
    void followAnalysis();

    void buildGlobalStrip();
    void buildSynthPage();
    // Their sections, in catalogue order (ControlCatalogue.cpp).
    void addPageKeys();
    void addFileAndSizeKeys();
    void addPresetAndSampleControls();
    void addNoteControls();
    void addAuditionControls();
    void addMatchControls();
    void addPerformanceControls();
    void addOscillatorA();
    void addOscillatorB();
    void addSubAndNoise();
    void addFilterSection();
    void addEnvelopes();
    void addLfoSection();
    void addLockKeys();
    void addTableField (juce::Rectangle<float> bounds, qmx::DParam, const char* hint, float fontSize);
    void buildModPage();
    void buildFxPage();
    void pressPageKey (int index);
    void eject();
    void pressMatchKey();

    void paintControl (juce::Graphics&, const Control&, int index);
    void paintKnob (juce::Graphics&, const Control&, juce::Colour textColour);
    void paintKey (juce::Graphics&, const Control&, bool pressed);
    void paintMatchProgress (juce::Graphics&) const;
    void paintBar (juce::Graphics&, const Control&, juce::Colour textColour);
    void paintField (juce::Graphics&, const Control&, juce::Colour textColour);
    void paintValueBox (juce::Graphics&, const Control&, juce::Colour textColour);
    void paintSectionLamps (juce::Graphics&);
    void paintEnvelopes (juce::Graphics&);
    void paintEffectsPage (juce::Graphics&);
    void paintReadout (juce::Graphics&);
    void paintKeyboard (juce::Graphics&);
    void paintFooter (juce::Graphics&);
    const juce::Image& keyImage (int note);
    void paintPlate (juce::Graphics&, juce::Rectangle<float> clip);

    juce::RangedAudioParameter* findParameter (const juce::String& id) const;
    juce::String parameterText (const juce::String& id) const;
    bool isOnPage (const Control&) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Panel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace sv::ui
