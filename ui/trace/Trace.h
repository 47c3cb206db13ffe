#pragma once
// The large display at the top left: the analysed sample as a coloured field over frequency and
// time, the rebuild as contour lines over it, the band profiles of both beside it, and the filter's
// cutoff line and envelope crest as handles that edit "filter_cutoff" and "feg_depth".
// Message thread only; it copies the two pictures from their owners when their generation moves.

#include "ui/interaction/HintSource.h"
#include "ui/interaction/PanelHost.h"
#include "ui/layout/Rects.h"
#include "ui/trace/TracePictures.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace sv::ui
{
class Trace : public juce::Component, public HintSource
{
public:
    explicit Trace (PanelHost* host);
    ~Trace() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Copies new pictures and the analysis state; true when the display changed.
    bool pollProcessor();
    void setSpectral (bool s);
    void setDropHighlight (bool on);

    // Mean |rebuild - sample| over the low (0-41), mid (42-84) and high (85-127) bands, x 4, 0..1.
    struct BandDifference
    {
        float low = 0.0f;
        float mid = 0.0f;
        float high = 0.0f;
        bool valid = false;
    };
    BandDifference bandDifference() const;

    // 0 nothing, 1 the cutoff line, 2 the envelope crest.
    int partAt (juce::Point<float> p) const;

    static float hzToY (float hertz, juce::Rectangle<float> f);
    static float yToHz (float y, juce::Rectangle<float> f);
    static LevelRange levelRange (const Grid& g);

    // Cutoff in hertz at analysis frame i under the current filter envelope.
    float envelopeCutoffAt (int frame) const;

    // Where the labels of the cutoff line (at height y) and of the envelope depth are drawn.
    static juce::Rectangle<float> cutoffLabelArea (float y);
    static juce::Rectangle<float> depthLabelArea();

    // The field and the profile column, in the trace's own coordinates.
    static inline const juce::Rectangle<float> field = layout::rect (layout::traceField);
    static inline const juce::Rectangle<float> profiles = layout::rect (layout::traceProfiles);

    std::function<void()> onBrowse; // a click while no sample is shown

private:
    friend struct TraceTestAccess;

    juce::RangedAudioParameter* parameter (const char* id) const;
    float normalisedValue (const char* id) const; // 0 for a missing parameter
    float continuousValue (int row) const;        // in the row's unit
    float cutoffHz() const;
    juce::Point<float> crestPoint() const;
    const char* dragParameterId() const;
    bool fromDragPointer (const juce::MouseEvent&) const;
    void endDrag();
    void showHint (const juce::String& text) const;

    void renderCache (float scale); // scale: screen pixels per design pixel
    int64_t cacheInputs() const;
    void paintEmptyState (juce::Graphics&, juce::Rectangle<float> f) const;
    void paintField (juce::Graphics&, juce::Rectangle<float> f) const;
    void paintProfiles (juce::Graphics&, juce::Rectangle<float> p) const;
    void paintHandles (juce::Graphics&) const;
    bool takeAnalysisState (int stage, float progress, bool picturesChanged);

    bool spectral = false;
    bool contoursShown = false;
    bool dropHighlight = false;
    PanelHost* host;
    Grid sampleGrid;
    Grid rebuildGrid;
    int sampleGeneration = -1;
    int rebuildGeneration = -1;
    juce::Image cache;
    int64_t cacheKey = 0;
    int dragPart = 0;
    int hoverPart = 0;
    float dragStartValue = 0.0f;
    bool dragging = false;
    std::optional<juce::MouseInputSource> dragPointer; // the pointer that began the drag
    float lastProgress = 0.0f;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Trace)
};
} // namespace sv::ui
