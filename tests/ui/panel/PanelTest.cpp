/*
 * Tests the Panel against a live TessarinProcessor. The fixture sizes the panel to the full plate
 * and makes it visible. It installs RepaintLog caches on the panel and its trace, so repaint
 * requests are recorded instead of drawn. It then refreshes once and clears both logs, so each
 * test sees only the repaints it causes itself. Tests press controls by calling their onClick,
 * setValue or step callbacks directly, then check the result through PanelProbe and the processor.
 * The row constants index the catalogue that buildControls produces, and CatalogueInvariants pins
 * its size and per-page counts, so a reordered catalogue fails there first.
 */
#include "ui/panel/Panel.h"
#include "ui/panel/ControlRules.h"
#include "ui/layout/Rects.h"
#include "ui/layout/Layers.h"
#include "engine/patch/FactoryPresets.h"
#include "SpectralFixture.h"
#include "PanelProbe.h"

#include <gtest/gtest.h>
#include "../processor/ProcessorProbe.h"
#include "../processor/SampleFixture.h"
#include "MessagePump.h"

#include <map>

using namespace sv::ui;

namespace
{
// Records what a component asks to repaint, instead of repainting it.
struct RepaintLog : juce::CachedComponentImage
{
    // Every rectangle passed to invalidate, in call order; tests compare this list exactly, so a
    // duplicate repaint would show as a second entry.
    std::vector<juce::Rectangle<int>> areas;
    // Set by invalidateAll, i.e. when the whole component was asked to repaint.
    bool all = false;

    void paint (juce::Graphics&) override {}
    // Returning false tells JUCE that this cache handled the request, so no repaint reaches the
    // peer.
    bool invalidateAll() override { all = true; return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
    void releaseResources() override {}
    void clear() { areas.clear(); all = false; }
};

// The component takes ownership of the log; the raw pointer stays valid until the component's
// cached image is replaced, which TearDown does.
RepaintLog* attachLog (juce::Component& c)
{
    auto log = std::make_unique<RepaintLog>();
    auto* raw = log.get();
    c.setCachedComponentImage (log.release());
    return raw;
}

// Expected integer area of a repaint request for a design rectangle. The rectangle grows by 4 on
// each side and is rounded outward. Example: {1522, 516, 34, 34} becomes {1518, 512, 42, 42}. This
// equals component coordinates only because SetUp sizes the panel to the 1597 x 1103 design
// surface.
juce::Rectangle<int> repaintedFor (juce::Rectangle<float> design)
{
    return design.expanded (4.0f).getSmallestIntegerContainer();
}

// Linear search of the layer table for name + "_png"; returns -1 when no layer has that name,
// which callers assert against.
int layerNamed (const char* name)
{
    const juce::String wanted = juce::String (name) + "_png";
    for (size_t i = 0; i < std::size (layout::layerNames); ++i)
        if (wanted == layout::layerNames[i])
            return (int) i;
    return -1;
}

class PanelTest : public ::testing::Test
{
protected:
    // Components ignore repaint requests while invisible, so the panel is shown before the logs
    // are attached. Otherwise nothing would ever reach them.
    void SetUp() override
    {
        panel.setBounds (0, 0, 1597, 1103);
        panel.setVisible (true);
        panelLog = attachLog (panel);
        traceLog = attachLog (inside.trace);
        // The first refresh repaints for the initial state; clearing afterwards leaves only what a
        // test itself causes.
        panel.updateFromProcessor();
        panelLog->clear();
        traceLog->clear();
    }

    void TearDown() override
    {
        // Replacing the caches with nullptr destroys both logs, so panelLog and traceLog must not
        // be used after this.
        panel.setCachedComponentImage (nullptr);
        inside.trace.setCachedComponentImage (nullptr);
    }

    // No bounds check: indices are catalogue rows that CatalogueInvariants pins at 161 entries.
    const Control& at (int index) const { return inside.controls[(size_t) index]; }

    void playSpectral()
    {
        sv::ui::testing::playSmallestProgram (processor);
        // A failed ASSERT here returns only from this helper; the calling test then goes on
        // without spectral playback.
        ASSERT_TRUE (panel.isSpectralActive());
    }
    void click (int index) { inside.controls[(size_t) index].onClick(); }

    // Declaration order is construction order: the processor before the panel that uses it, and
    // the panel before the probe that binds to its members.
    TessarinProcessor processor;
    Panel panel { processor };
    PanelProbe inside { panel };
    RepaintLog* panelLog = nullptr;
    RepaintLog* traceLog = nullptr;
};

// Indices of a few rows of the catalogue (its row number less one).
constexpr int presetBack = 11, presetForward = 12, matchKeyRow = 23, lockKeyOfLfo = 99, firstModRow = 104;
} // namespace

// Checks the whole catalogue built for LFO 1. Every record has a kind, and any parameter it names
// exists. Each layer index is -1 (no layer) or a valid layer. Bounds and value box lie on the
// plate, and the repaint area covers the bounds.
TEST_F (PanelTest, CatalogueInvariants)
{
    ASSERT_EQ (inside.controls.size(), 161u);
    std::map<int, int> perPage;
    const juce::Rectangle<float> surface (0, 0, 1597, 1103);
    for (size_t i = 0; i < inside.controls.size(); ++i)
    {
        const auto& c = inside.controls[i];
        SCOPED_TRACE (i);
        ++perPage[c.page];
        ASSERT_NE (c.kind, Control::None);
        if (c.paramId.isNotEmpty())
        {
            EXPECT_NE (processor.findParameter (c.paramId), nullptr) << c.paramId;
        }
        for (const int l : { c.downLayer, c.latchedLayer, c.onDownLayer })
            EXPECT_TRUE (l >= -1 && l < (int) std::size (layout::layerNames));
        EXPECT_TRUE (surface.contains (c.bounds));
        EXPECT_TRUE (c.valueBounds.isEmpty() || surface.contains (c.valueBounds));
        EXPECT_TRUE (c.repaintArea.contains (c.bounds));
    }
    // The four counts add up to 161, so every control is on page -1, 0, 1 or 2.
    EXPECT_EQ (perPage[-1], 36);
    EXPECT_EQ (perPage[0], 64);
    EXPECT_EQ (perPage[1], 52);
    EXPECT_EQ (perPage[2], 9);
    EXPECT_EQ (at (matchKeyRow).label, "SYLVERN");
    EXPECT_EQ (at (160).paramId, "fx_reverb_damp");
}

TEST_F (PanelTest, RolesNameTheControlsTheCodeTellsApart)
{
    // Painting, hints, typed values and the window size ask a control's role, not its place.
    using layout::rect;
    std::vector<juce::Rectangle<float>> lockKeys;
    for (const auto& r : layout::lockRects)
        lockKeys.push_back (rect (r.grown (layout::lockKeyGrowth)));
    const std::map<ControlRole, std::vector<juce::Rectangle<float>>> expected {
        { ControlRole::sizeKey, { rect (layout::sizeKeys[0]), rect (layout::sizeKeys[1]), rect (layout::sizeKeys[2]), rect (layout::sizeKeys[3]) } },
        { ControlRole::matchKey, { rect (layout::matchKey) } },
        { ControlRole::noteBox, { rect (layout::noteBox) } },
        { ControlRole::coarseStep, { rect (layout::coarsePrevKey), rect (layout::coarseNextKey) } },
        { ControlRole::lockKey, lockKeys },
        { ControlRole::ampEnvelope, { rect (layout::envelopeGraphs[0]) } },
        { ControlRole::filterEnvelope, { rect (layout::envelopeGraphs[1]) } },
    };
    // The catalogue is rebuilt for each LFO, and the role map must come out identical both times.
    // The vectors are compared in catalogue order, so reordered lock keys would also fail.
    for (const int lfo : { 0, 1 })
    {
        inside.selectedLfo = lfo;
        inside.buildControls();
        std::map<ControlRole, std::vector<juce::Rectangle<float>>> found;
        for (const auto& c : inside.controls)
            if (c.role != ControlRole::plain)
                found[c.role].push_back (c.bounds);
        EXPECT_EQ (found, expected) << "LFO " << lfo + 1;
    }
    EXPECT_EQ (at (matchKeyRow).role, ControlRole::matchKey);
    EXPECT_EQ (at (lockKeyOfLfo).role, ControlRole::lockKey);
}

TEST_F (PanelTest, RepaintAreasAndPressedLitLayers)
{
    // A small knob's area holds its tick ring and pointer, centred on the knob, grown by 6.
    const auto& knob = at (37);
    ASSERT_EQ (knob.paramId, "oscA_shape");
    EXPECT_EQ (knob.repaintArea, juce::Rectangle<float> (44, 619, 110, 97));

    const struct { const char* latched; const char* onDown; } pairs[] {
        { "pageLatched0", "pageOnDown0" }, { "pageLatched2", "pageOnDown2" }, { "sizeLatched3", "sizeOnDown3" },
        { "muteLatched", "muteOnDown" }, { "syncLatched", "syncOnDown" }, { "goLatched", "goOnDown" },
        { "subOctLatched1", "subOctOnDown1" }, { "subShLatched2", "subShOnDown2" }, { "lfoSelLatched1", "lfoSelOnDown1" },
        { "qLatched0", nullptr }, { "voiceLatched3", nullptr }, { "filterLatched1", nullptr }, { "lfoShLatched4", nullptr },
        { "playLatched2", nullptr }, { "lockClosed6", nullptr },
    };
    // For each latched layer, the first control drawn with it must carry the paired
    // pressed-while-lit layer, or -1 where no such image exists.
    for (const auto& p : pairs)
    {
        SCOPED_TRACE (p.latched);
        const int latched = layerNamed (p.latched);
        ASSERT_GE (latched, 0);
        const auto it = std::find_if (inside.controls.begin(), inside.controls.end(),
                                      [latched] (const Control& c) { return c.latchedLayer == latched; });
        ASSERT_NE (it, inside.controls.end());
        EXPECT_EQ (it->onDownLayer, p.onDown != nullptr ? layerNamed (p.onDown) : -1);
    }

    // Records appended directly: a key with no layers, a bar with no value box.
    Control key;
    key.kind = Control::Key;
    key.bounds = { 100, 100, 40, 20 };
    inside.addControl (key);
    // Growth by 6 on each side: {100, 100, 40, 20} becomes {94, 94, 52, 32}. A record appended
    // without a page lands on page -1.
    EXPECT_EQ (inside.controls.back().repaintArea, juce::Rectangle<float> (94, 94, 52, 32));
    EXPECT_EQ (inside.controls.back().page, -1);
    Control bar;
    bar.kind = Control::Bar;
    bar.bounds = { 10, 20, 80, 8 };
    inside.addControl (bar);
    // The same rule for a bar: {10, 20, 80, 8} grows to {4, 14, 92, 20}.
    EXPECT_EQ (inside.controls.back().repaintArea, juce::Rectangle<float> (4, 14, 92, 20));
}

TEST_F (PanelTest, ChoiceKeysAndLfoSelection)
{
    // A choice key whose parameter does not exist still reads as lit at index 0.
    inside.addChoiceKey ({ 1, 1, 10, 10 }, "no_such_parameter", 0, {}, {}, -1, -1, false);
    EXPECT_TRUE (inside.controls.back().isLit());
    // LFO 1 keeps the bare "lfo" prefix; LFO 2 inserts its number, giving "lfo2_to_pitch".
    EXPECT_EQ (inside.lfoParameterId ("_shape"), "lfo_shape");
    inside.selectedLfo = 1;
    EXPECT_EQ (inside.lfoParameterId ("_to_pitch"), "lfo2_to_pitch");
    inside.selectedLfo = 0;

    // LFO 2's key: the shape keys follow at once, the rate knob after the next refresh rebuilds.
    const int lfo2Key = 82, shapeKey = 83, rateKnob = 88;
    // Full scale on lfo2_shape selects shape index 4, so once LFO 2 is shown, the fifth shape key
    // (83 + 4) must be lit.
    processor.findParameter ("lfo2_shape")->setValueNotifyingHost (1.0f);
    click (lfo2Key);
    EXPECT_TRUE (at (shapeKey + 4).isLit());
    EXPECT_EQ (at (rateKnob).paramId, "lfo_rate");
    // The rate knob keeps LFO 1's parameter until this refresh rebuilds the catalogue; the rebuild
    // does not change its size.
    panel.updateFromProcessor();
    EXPECT_EQ (at (rateKnob).paramId, "lfo2_rate");
    EXPECT_EQ (inside.controls.size(), 161u);
}

TEST_F (PanelTest, PresetKeysWrapBothWays)
{
    const int last = (int) qmx::factoryPresets().size() - 1;
    // Each case gives a start preset, a key row and the expected preset. Back from 0 wraps to the
    // last preset, and forward from the last wraps to 0.
    const struct { int from, row, to; } cases[] {
        { 0, presetBack, last }, { last, presetForward, 0 }, { 3, presetForward, 4 }, { 3, presetBack, 2 },
    };
    for (const auto& c : cases)
    {
        processor.loadFactoryPreset (c.from);
        click (c.row);
        EXPECT_EQ (processor.getPresetIndex(), c.to) << c.from;
        EXPECT_EQ (processor.getPatchName(), qmx::factoryPresets()[(size_t) c.to].name);
    }
}

TEST_F (PanelTest, LockKeyTogglesOnlyItsGroupAndRepaintsItsPad)
{
    // Lock key 99 belongs to group 6. Pressing it must leave the other six groups off and repaint
    // only its pad, grown by 4.
    click (lockKeyOfLfo);
    for (int g = 0; g < 7; ++g)
        EXPECT_EQ (processor.isLockGroupOn (g), g == 6) << g;
    ASSERT_EQ (panelLog->areas.size(), 1u);
    EXPECT_EQ (panelLog->areas[0], repaintedFor ({ 1522, 516, 34, 34 }));
    EXPECT_TRUE (at (lockKeyOfLfo).isLit());
    click (lockKeyOfLfo);
    EXPECT_FALSE (processor.isLockGroupOn (6));
}

TEST_F (PanelTest, ModulationRows)
{
    // Each mod slot has three rows: source, destination and amount, at firstModRow + 3 * slot + 0,
    // 1 and 2.
    const auto row = [this] (int slot, int which) -> const Control& { return at (firstModRow + 3 * slot + which); };
    // The amount maps from -1..1 to 0..1 as (amount + 1) / 2. For example, 0.35 gives 0.675, and
    // 0.004 gives 0.502, which is shown rounded as "0 %".
    const struct { float amount; float value; const char* text; } cases[] {
        { -1.0f, 0.0f, "-100 %" }, { 0.35f, 0.675f, "35 %" }, { 0.004f, 0.502f, "0 %" },
    };
    for (const auto& c : cases)
    {
        processor.setModSlot (2, { 1, 11, c.amount, true });
        EXPECT_NEAR (row (2, 2).value(), c.value, 1e-6);
        EXPECT_EQ (row (2, 2).text(), c.text);
    }
    EXPECT_EQ (row (2, 0).text(), "LFO 1");
    EXPECT_EQ (row (2, 1).text(), juce::String (qmx::continuousParams[11].label));
    // An unused slot shows "-" for both source and destination.
    EXPECT_EQ (row (3, 0).text(), "-");
    EXPECT_EQ (row (3, 1).text(), "-");

    // While the spectral sound plays, the same amount again writes nothing and keeps it playing;
    // a new amount leaves it for the parametric sound and keeps source and destination.
    processor.setModSlot (2, { 1, 11, 0.5f, true });
    playSpectral();
    const auto before = processor.getModTable();
    // Writing the value the row already shows must leave the mod table unchanged and keep spectral
    // playback.
    row (2, 2).setValue (row (2, 2).value());
    EXPECT_EQ (processor.getModTable(), before);
    EXPECT_TRUE (panel.isSpectralActive());
    // 0.5 on the amount row is amount 0. Any new value drops spectral playback but keeps the
    // slot's source and destination.
    row (2, 2).setValue (0.5f);
    const auto slot = processor.getModTable().slots[2];
    EXPECT_EQ (slot.amount, 0.0f);
    EXPECT_EQ (slot.source, 1);
    EXPECT_EQ (slot.dest, 11);
    EXPECT_FALSE (panel.isSpectralActive());
    EXPECT_EQ (inside.statusText,
               "PARAMETRIC EDIT - sound switched. Oscillator, filter and modulation controls are active.");
}

TEST_F (PanelTest, Hints)
{
    processor.setModSlot (2, { (int) qmx::ModSource::lfo1, qmx::cp::filter_reso, 0.5f, true });
    const auto& reso = at (67);
    ASSERT_EQ (reso.paramId, "filter_reso");
    // A modulated control's hint ends with its slot tag. Slot index 2 is shown as MOD 3, and the
    // fourth slot field marks the source as bipolar.
    EXPECT_EQ (panel.hintForControl (reso), "RESONANCE - the peak at the cutoff.   [ MOD 3: LFO 1 (bipolar) ]");
    processor.setModSlot (2, { (int) qmx::ModSource::macro1, qmx::cp::filter_reso, 0.5f, false });
    EXPECT_TRUE (panel.hintForControl (reso).endsWith ("[ MOD 3: MACRO 1 ]"));
    // Control 66 has no modulation routed to it, so its hint is the record's own text.
    EXPECT_EQ (panel.hintForControl (at (66)), at (66).hint);

    // In spectral playback the controls that edit the synth say so first.
    playSpectral();
    const juce::String prefix ("EDIT SELECTS PARAMETRIC SOUND. ");
    // Each case is a catalogue row and whether its hint must start with the spectral-edit prefix.
    const struct { int index; bool prefixed; } cases[] {
        { 66, true }, { 70, true }, { 71, true }, { firstModRow + 2, true }, { firstModRow, true }, { 50, true }, { 52, true },
        { 29, false }, { 30, false }, { 31, false }, { 3, false }, { 75, true }, { 78, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (panel.hintForControl (at (c.index)).startsWith (prefix), c.prefixed) << c.index << " " << at (c.index).hint;
}

// One parameter change must repaint exactly three areas on the panel: the control's repaint area,
// the page area and the voices field, each grown by 4. The trace is repainted whole.
TEST_F (PanelTest, ParameterChangeRepaintsItsControlThePageAndTheTrace)
{
    const auto& reso = at (67);
    processor.findParameter ("filter_reso")->setValueNotifyingHost (0.8f);
    panel.updateFromProcessor();
    // The areas are turned into tuples, so a set can compare them regardless of order.
    std::set<std::tuple<int, int, int, int>> areas;
    for (const auto& a : panelLog->areas)
        areas.insert ({ a.getX(), a.getY(), a.getWidth(), a.getHeight() });
    const auto key = [] (juce::Rectangle<int> r) { return std::tuple { r.getX(), r.getY(), r.getWidth(), r.getHeight() }; };
    const std::set<std::tuple<int, int, int, int>> expected {
        key (repaintedFor (reso.repaintArea)), key (repaintedFor (layout::rect (layout::pageArea))),
        key (repaintedFor (layout::rect (layout::voicesField))),
    };
    EXPECT_EQ (areas, expected);
    EXPECT_FALSE (panelLog->all);
    EXPECT_TRUE (traceLog->all);
}

TEST_F (PanelTest, NoteBoxAsksOnlyForANewNote)
{
    const int noteBox = 17;
    ASSERT_EQ (at (noteBox).bounds, layout::rect (layout::noteBox));
    EXPECT_EQ (at (noteBox).text(), juce::CharPointer_UTF8 ("C4   261.6 Hz"));
    probe (processor).noteManual = false;
    // 60.2 / 127 rounds to note 60, the current note, so nothing is written and the note stays
    // non-manual.
    at (noteBox).setValue (60.2f / 127.0f); // rounds to the current note
    EXPECT_FALSE (processor.isNoteManual());
    // Full scale asks for the top of the range, which comes out as note 108, and marks the note as
    // manual.
    at (noteBox).setValue (1.0f);
    EXPECT_EQ (processor.getMidiNote(), 108);
    EXPECT_TRUE (processor.isNoteManual());
    probe (processor).noteManual = false;
    // Key 18 steps up; at 108 it is already at the top, so nothing is written and the note stays
    // non-manual.
    click (18); // note up at the top of the range
    EXPECT_FALSE (processor.isNoteManual());
    // Key 16 steps down from 108 to 107.
    click (16);
    EXPECT_EQ (processor.getMidiNote(), 107);
}

TEST_F (PanelTest, DroppedFiles)
{
    const auto dir = juce::File::createTempFile ("panel-drop");
    ASSERT_TRUE (dir.createDirectory());
    // A directory named with the .wav extension, to check that drops skip folders even when the
    // extension matches.
    const auto folder = dir.getChildFile ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto preset = dir.getChildFile ("bright.sylvern");
    auto* reso = processor.findParameter ("filter_reso");
    reso->setValueNotifyingHost (0.8f);
    ASSERT_TRUE (processor.savePatchFile (preset));
    reso->setValueNotifyingHost (0.1f);

    // A folder first is skipped; the patch file after it loads.
    panel.dropFiles ({ folder.getFullPathName(), preset.getFullPathName() });
    EXPECT_NEAR (reso->getValue(), 0.8f, 1e-6);

    // A patch file that cannot be read says so on the status line.
    EXPECT_TRUE (panel.isInterestedInFileDrag ({ dir.getChildFile ("gone.SYLVERN").getFullPathName() }));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ dir.getChildFile ("notes.txt").getFullPathName() }));
    panel.dropFiles ({ dir.getChildFile ("gone.sylvern").getFullPathName() });
    EXPECT_EQ (inside.displayedHint, "Could not load this Sylvern preset.");
    // A failed patch load leaves the earlier parameter values as they were.
    EXPECT_NEAR (reso->getValue(), 0.8f, 1e-6);

    // A missing file and a folder are skipped; the first existing file is analysed, the next never.
    const auto sample = dir.getChildFile ("note.wav"), other = dir.getChildFile ("other.wav");
    ASSERT_TRUE (sample.replaceWithText ("not audio"));
    ASSERT_TRUE (other.replaceWithText ("not audio"));
    // Only the first existing file is analysed; other.wav, listed after it, must not replace the
    // sample path.
    panel.dropFiles ({ dir.getChildFile ("gone.wav").getFullPathName(), folder.getFullPathName(), sample.getFullPathName(),
                       other.getFullPathName() });
    EXPECT_EQ (processor.getAnalysisEngine().getSamplePath(), sample.getFullPathName());

    // The SYLVERN key analyses the remembered file again while it exists.
    processor.getAnalysisEngine().clear();
    processor.startMatch (other.getFullPathName());
    // Stops the background analysis so that later steps and the final directory delete do not race
    // it.
    processor.getAnalysisEngine().requestStop();
    click (matchKeyRow);
    EXPECT_EQ (processor.getAnalysisEngine().getSamplePath(), other.getFullPathName());
    processor.getAnalysisEngine().requestStop();
    dir.deleteRecursively();
}

// The SYLVERN key matches the held sample again as it is: a sample restored from a saved state whose
// file is gone is analysed from the audio the state brought.
TEST_F (PanelTest, TheMatchKeyMatchesTheHeldSampleAgain)
{
    AnalysisEngine saved;
    installSample (saved, "/no/such/folder/tone.wav");
    auto& engine = processor.getAnalysisEngine();
    // The restored state names a file that does not exist but carries the audio itself.
    ASSERT_TRUE (engine.readSampleState (saved.writeSampleState()));

    click (matchKeyRow);
    // True once the stage has left Idle and Reading.
    const auto pastReading = [&]
    {
        const auto stage = engine.getStatus().stage;
        return stage != AnalysisEngine::Idle && stage != AnalysisEngine::Reading;
    };
    // Pumps the message loop until the analysis gets past reading. Any stage other than Failed
    // then shows that the audio from the state was used in place of the missing file.
    ASSERT_TRUE (testsupport::pumpUntil (pastReading));
    EXPECT_NE (engine.getStatus().stage, AnalysisEngine::Failed) << engine.getStatus().text;
    engine.requestStop();
}

TEST_F (PanelTest, KeysOfTheStripAndTheSynthPage)
{
    // The page key in view does nothing, not even a repaint; another one switches and resets hover.
    inside.page = 2;
    inside.hoveredControl = 5;
    // Key 2 is the page already in view: hover, the repaint log and the whole-repaint flag must
    // all stay as they were.
    click (2);
    EXPECT_TRUE (inside.hoveredControl == 5 && panelLog->areas.empty() && ! panelLog->all);
    click (0);
    EXPECT_EQ (inside.page, 0);
    EXPECT_EQ (inside.hoveredControl, -1);
    EXPECT_TRUE (panelLog->all);

    // Without a source the ORIGINAL key and the SPECIMEN field ask nothing; STOP always stops.
    probe (processor).previewRequest = TessarinProcessor::previewNone;
    click (19);
    click (22);
    EXPECT_EQ (probe (processor).previewRequest.load(), TessarinProcessor::previewNone);
    click (21);
    EXPECT_EQ (probe (processor).previewRequest.load(), TessarinProcessor::previewStop);

    // A search depth key stores its budget and repaints the three keys together.
    panelLog->clear();
    // Key 24 selects a budget of 300 and is lit, while 25 is not. All the depth keys are repainted
    // as one area, {1259, 302, 292, 28} grown by 4.
    click (24);
    EXPECT_EQ (processor.getMatchBudget(), 300);
    EXPECT_TRUE (at (24).isLit() && ! at (25).isLit());
    ASSERT_EQ (panelLog->areas.size(), 1u);
    EXPECT_EQ (panelLog->areas[0], repaintedFor ({ 1259, 302, 292, 28 }));

    // Steps of the interval stop at both ends; SYNC toggles between its two classes.
    const int intervalDown = 50, intervalField = 51, intervalUp = 52, sync = 53;
    // oscB_semi runs from index 0 to 9. A step up at 9, by the field or the up key, stays at 9,
    // and a step down at 0 stays at 0.
    panel.setParameterIndex ("oscB_semi", 9);
    at (intervalField).step (1);
    click (intervalUp);
    EXPECT_EQ (panel.choiceIndex ("oscB_semi"), 9);
    panel.setParameterIndex ("oscB_semi", 0);
    click (intervalDown);
    at (intervalField).step (-1);
    EXPECT_EQ (panel.choiceIndex ("oscB_semi"), 0);
    at (intervalField).step (1);
    EXPECT_EQ (panel.choiceIndex ("oscB_semi"), 1);
    // Three presses of SYNC alternate hard_sync between 1 and 0, and the key is lit only at 1.
    for (const int expected : { 1, 0, 1 })
    {
        click (sync);
        EXPECT_EQ (panel.choiceIndex ("hard_sync"), expected);
        EXPECT_EQ (at (sync).isLit(), expected == 1);
    }

    // EJECT forgets the sample and reads the waveform anew on the next refresh.
    inside.sampleName = "note.wav";
    inside.peaks.assign (280, 0.5f);
    click (15);
    EXPECT_TRUE (inside.sampleName.isEmpty() && inside.peaks.empty());
    // A generation of -1 makes the next refresh read the waveform again. With no sample that gives
    // 280 zero peaks.
    EXPECT_EQ (inside.sourceGeneration, -1);
    panel.updateFromProcessor();
    EXPECT_EQ (inside.peaks, std::vector<float> (280, 0.0f));
}
