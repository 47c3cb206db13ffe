// The panel's vocabulary, part one: the controls on every page and the SYNTH page, built in one
// fixed order so a control's index is the same in every build.

#include "ui/panel/Panel.h"
#include "ui/panel/ControlRules.h"
#include "ui/interaction/MidiNotes.h"
#include "ui/layout/Rects.h"
#include "ui/layout/Layers.h"

#include <atomic>

namespace sv::ui
{
namespace
{
    using L = layout::Layer;
    // Converts a Layer enumerator to the int index that the down, latched and on-down fields of
    // Control hold.
    constexpr int layer (L l) { return (int) l; }

    // Indexed by lock group 0 to 6; addLockKeys builds one key per entry and puts the name into
    // that key's hint.
    const char* const lockGroupNames[] { "OSC A", "SUB", "NOISE", "OSC B", "FILTER", "ENVELOPES", "LFO" };
    // Label letter spacing and font sizes in design units, shared by the key builders below.
    constexpr float keyTracking = 0.049f, fileKeyTracking = 0.029f, sizeKeyTracking = 0.02f;
    constexpr float pageKeyFont = 18.33f, fileKeyFont = 17.65f, sizeKeyFont = 14.94f;
    constexpr float presetFont = 20.37f, matchFont = 23.09f, matchTracking = 0.039f, tableFont = 20.37f;
}

// Adds one knob per spot, pairing spot i with hint i. n is deduced from both arrays, so a hint
// list of the wrong length fails to compile.
template <size_t n>
void Panel::addKnobs (const std::array<layout::KnobSpot, n>& spots, const char* const (&hints)[n])
{
    for (size_t i = 0; i < n; ++i)
        addKnob (layout::rect (spots[i].knob), layout::rect (spots[i].value), spots[i].paramId, hints[i], spots[i].big,
                 spots[i].bipolar);
}

// Builds every control in a fixed order. buildPage is set before each group so each appended
// control carries its page: -1 for the global strip, then 0, 1 and 2.
void Panel::buildControls()
{
    // Clearing first makes a control's index its position in this build order, the same in every
    // build.
    controls.clear();
    buildPage = -1;
    buildGlobalStrip();
    buildPage = 0;
    buildSynthPage();
    buildPage = 1;
    buildModPage();
    buildPage = 2;
    buildFxPage();
    // Put back to -1 after the FX page, the value it holds outside a build.
    buildPage = -1;
    // After a rebuild, old hover and press indices could name different controls, so both are
    // dropped.
    hoveredControl = pressedControl = -1;
}

void Panel::pressPageKey (int index)
{
    // Clamps to the three pages, so index 5 selects FX (2). Pressing the page already shown
    // returns early and skips the repaint.
    const int p = juce::jlimit (0, 2, index);
    if (p == page)
        return;
    page = p;
    // The old page's controls are no longer shown, so a hover or press on them is cleared.
    hoveredControl = pressedControl = -1;
    repaint();
}

void Panel::eject()
{
    // Besides resetting the patch, clears the panel's own copies of the sample name and its
    // waveform peaks.
    processor.resetToInitPatch();
    sampleName = {};
    peaks.clear();
    sourceGeneration = -1;
    repaint();
}

void Panel::pressMatchKey()
{
    // Reads the path and whether a source is held once each, then lets decideMatchKey choose
    // between matching again, matching from the path, or opening the file chooser.
    const auto path = processor.getAnalysisEngine().getSamplePath();
    const bool sourceHeld = processor.getAnalysisEngine().hasSource();
    switch (decideMatchKey (sourceHeld, path))
    {
        // Only this case passes SourceReuse::always; matchPath relies on startMatch's default.
        case MatchKeyAction::matchAgain: processor.startMatch (path, AnalysisEngine::SourceReuse::always); break;
        case MatchKeyAction::matchPath: processor.startMatch (path); break;
        case MatchKeyAction::choose: chooseFile(); break;
    }
}

// The global strip comes first in every build, so this call order fixes the lowest control
// indices.
void Panel::buildGlobalStrip()
{
    addPageKeys();
    addFileAndSizeKeys();
    addPresetAndSampleControls();
    addNoteControls();
    addAuditionControls();
    addMatchControls();
    addPerformanceControls();
}

// The three page keys and MUTE.
void Panel::addPageKeys()
{
    using namespace layout;
    // Row i is page i: its index, the page it lights for and the page it selects.
    const struct { const char* label; const char* hint; } pages[] {
        { "SYNTH", "SYNTHESIS - the engine the match writes into." },
        { "MOD", "MODULATION - four macros and sixteen slots." },
        { "FX", "EFFECTS - behind the engine, never part of the match." },
    };
    for (int i = 0; i < 3; ++i)
    {
        auto c = makeControl (Control::Key, rect (pageKeys[(size_t) i]), pages[i].hint);
        c.label = pages[i].label;
        c.index = i;
        c.fontSize = pageKeyFont;
        c.tracking = keyTracking;
        c.labelIndent = true;
        // Layer pairs each key's latched and down layers in turn (pageLatched0, pageDown0,
        // pageLatched1, ...), so 2 * i reaches key i's pair; i = 2 gives pageDown2 and
        // pageLatched2.
        c.downLayer = layer (L::pageDown0) + 2 * i;
        c.latchedLayer = layer (L::pageLatched0) + 2 * i;
        // Lit while its page is shown; the click goes through pressPageKey, which ignores the page
        // already shown.
        c.isLit = [this, i] { return page == i; };
        c.onClick = [this, i] { pressPageKey (i); };
        addControl (std::move (c));
    }
    // MUTE is the only red key in this strip.
    auto c = makeControl (Control::Key, rect (muteKey), "MUTE - silence the instrument. An instrument has no bypass.", Control::red);
    c.label = "MUTE";
    c.fontSize = pageKeyFont;
    c.tracking = keyTracking;
    c.labelIndent = true;
    c.downLayer = layer (L::muteDown);
    c.latchedLayer = layer (L::muteLatched);
    c.isLit = [this] { return processor.isMuted(); };
    // Toggles from the processor's state at click time, so the key keeps no mute state of its own.
    c.onClick = [this] { processor.setMuted (! processor.isMuted()); };
    addControl (std::move (c));
}

// SAVE, LOAD, MENU and the window size keys.
void Panel::addFileAndSizeKeys()
{
    using namespace layout;
    // SAVE and LOAD share choosePatchFile, told apart by its flag; MENU opens the main menu.
    const struct { Rect r; const char* label; L down; const char* hint; std::function<void()> click; } fileKeys[] {
        { saveKey, "SAVE", L::save, "SAVE - write this patch as a .sylvern file.", [this] { choosePatchFile (true); } },
        { loadKey, "LOAD", L::load, "LOAD - read a .sylvern file back in.", [this] { choosePatchFile (false); } },
        { menuKey, "MENU", L::menu, "MENU - what this build is made of.", [this] { showMainMenu(); } },
    };
    for (const auto& k : fileKeys)
    {
        auto c = makeControl (Control::Key, rect (k.r), k.hint);
        c.label = k.label;
        c.fontSize = fileKeyFont;
        c.tracking = fileKeyTracking;
        // File keys get only a down layer and no isLit, so they carry no latched state.
        c.downLayer = layer (k.down);
        c.onClick = k.click;
        addControl (std::move (c));
    }
    for (int i = 0; i < 4; ++i)
    {
        // sizeSteps gives each key's scale; that value is both its label and what it compares with
        // uiScale to decide whether it is lit.
        const int value = sizeSteps[(size_t) i];
        auto c = makeControl (Control::Key, rect (sizeKeys[(size_t) i]), "WINDOW SIZE - 75, 100, 125 or 150 per cent.");
        c.role = ControlRole::sizeKey;
        c.label = juce::String (value);
        c.fontSize = sizeKeyFont;
        c.tracking = sizeKeyTracking;
        c.downLayer = layer (L::sizeDown0) + 2 * i;
        c.latchedLayer = layer (L::sizeLatched0) + 2 * i;
        c.isLit = [this, value] { return uiScale == value; };
        // The scale change is passed to onScaleChange; with none set the key does nothing.
        c.onClick = [this, value] { if (onScaleChange) onScaleChange (value); };
        addControl (std::move (c));
    }
}

// The preset arrows and name, the sample's name and EJECT.
void Panel::addPresetAndSampleControls()
{
    using namespace layout;
    const struct { Rect r; const char* hint; L layer; int delta; } presetArrows[] {
        { presetPrevKey, "PRESET - step back through the factory bank.", L::presetPrev, -1 },
        { presetNextKey, "PRESET - step forward through the factory bank.", L::presetNext, 1 },
    };
    // Each arrow captures its own delta, -1 or +1, and repaints the whole panel after stepping.
    for (const auto& a : presetArrows)
        addImageKey (rect (a.r), {}, a.hint, layer (a.layer), [this, delta = a.delta]
        {
            processor.stepFactoryPreset (delta);
            repaint();
        });
    {
        auto c = makeControl (Control::Field, rect (presetNameField), "PRESET - click for the whole bank.");
        c.fontSize = presetFont;
        c.tracking = 0.01f;
        // The text callback reads the processor's patch name on each refresh, so it follows preset
        // changes made anywhere.
        c.text = [this] { return processor.getPatchName(); };
        c.onClick = [this] { showPresetMenu(); };
        addControl (std::move (c));
    }
    auto c = makeControl (Control::Field, rect (sampleField), "SAMPLE - drag another one in, or click to browse.", Control::rose);
    // An empty sampleName, as after eject, shows a placeholder instead of a blank field.
    c.text = [this] { return sampleName.isEmpty() ? juce::String ("no sample loaded") : sampleName; };
    c.onClick = [this] { chooseFile(); };
    addControl (std::move (c));
    addImageKey (rect (ejectKey), {}, "EJECT - drop the sample and start over from the init patch.", layer (L::eject),
                 [this] { eject(); });
}

// The sample's note between its two arrows.
void Panel::addNoteControls()
{
    using namespace layout;
    const juce::String noteArrowHint ("NOTE - correct the detected pitch. The next match takes it as given instead of guessing the octave.");
    // Each arrow steps one semitone from the processor's current note.
    addImageKey (rect (notePrevKey), {}, noteArrowHint, layer (L::notePrev),
                 [this] { setMidiNoteIfChanged (processor.getMidiNote() - 1); });
    auto c = makeControl (Control::Value, rect (noteBox),
                          "NOTE - what the sample was detected at. Drag it or use the arrows; the next match takes it as given.", Control::rose);
    c.role = ControlRole::noteBox;
    c.text = [this]
    {
        const int n = processor.getMidiNote();
        // Equal temperament with MIDI 69 at 440 Hz: note 60 gives 440 * 2^(-9/12), about 261.6 Hz,
        // shown to one decimal.
        const double hz = 440.0 * std::pow (2.0, (n - 69) / 12.0);
        return noteName (n) + "   " + juce::String (hz, 1) + " Hz";
    };
    // value and setValue map the note to 0..1 and back: note 64 reads about 0.504, and a drag to
    // 0.25 rounds 31.75 to note 32.
    c.value = [this] { return (float) processor.getMidiNote() / 127.0f; };
    // Clamping keeps a drag past either end at note 0 or 127.
    c.setValue = [this] (float v) { setMidiNoteIfChanged (juce::jlimit (0, 127, juce::roundToInt (v * 127.0f))); };
    addControl (std::move (c));
    addImageKey (rect (noteNextKey), {}, noteArrowHint, layer (L::noteNext),
                 [this] { setMidiNoteIfChanged (processor.getMidiNote() + 1); });
}

// ORIGINAL, REBUILD, STOP and the waveform, which plays the original too.
void Panel::addAuditionControls()
{
    using namespace layout;
    // ORIGINAL is rose, like the other sample controls; REBUILD and STOP are jade.
    const struct { const char* label; const char* hint; juce::uint32 colour; std::function<void()> click; } auditions[] {
        { "ORIGINAL", "ORIGINAL - hear the sample you brought.", Control::rose, [this] { processor.playOriginal(); } },
        { "REBUILD", "REBUILD - hear what the synth made of it.", Control::jade, [this] { processor.playRebuild(); } },
        { "STOP", "STOP - silence the audition.", Control::jade, [this] { processor.stopPreview(); } },
    };
    for (int i = 0; i < 3; ++i)
    {
        auto c = makeControl (Control::Key, rect (auditionKeys[(size_t) i]), auditions[i].hint, auditions[i].colour);
        c.label = auditions[i].label;
        c.index = i;
        // The audition layers aud0..aud2 are single and consecutive, so the offset is i, not 2 *
        // i.
        c.downLayer = layer (L::aud0) + i;
        c.onClick = auditions[i].click;
        addControl (std::move (c));
    }
    // The waveform field has no text callback; a click plays the original, just as ORIGINAL does.
    auto c = makeControl (Control::Field, rect (specimenField), "SPECIMEN - the waveform as the match sees it, note-off marked.", Control::rose);
    c.onClick = [this] { processor.playOriginal(); };
    addControl (std::move (c));
}

// The SYLVERN key, the search depth keys and the match's read-out.
void Panel::addMatchControls()
{
    using namespace layout;
    {
        auto c = makeControl (Control::Key, rect (matchKey), "SYLVERN - analyse the sample and set every knob so the synth sounds like it.");
        c.role = ControlRole::matchKey;
        c.label = "SYLVERN";
        c.fontSize = matchFont;
        c.tracking = matchTracking;
        c.labelIndent = true;
        c.downLayer = layer (L::go);
        c.latchedLayer = layer (L::goLatched);
        // Lit whenever the analysis engine reports a source, so the key shows whether a press can
        // match again.
        c.isLit = [this] { return processor.getAnalysisEngine().hasSource(); };
        c.onClick = [this] { pressMatchKey(); };
        addControl (std::move (c));
    }
    static const char* const depthLabels[] { "FAST", "NORM", "DEEP" };
    for (int i = 0; i < 3; ++i)
    {
        // A depth key is lit only when the processor's budget equals its entry in depthBudgets; a
        // budget outside the list lights none.
        const int budget = depthBudgets[(size_t) i];
        auto c = makeControl (Control::Key, rect (depthKeys[(size_t) i]), "SEARCH DEPTH - how many times the optimiser may render the engine: 300, 900 or 2400.");
        c.label = depthLabels[i];
        c.downLayer = layer (L::qDown0) + 2 * i;
        c.latchedLayer = layer (L::qLatched0) + 2 * i;
        c.isLit = [this, budget] { return processor.getMatchBudget() == budget; };
        c.onClick = [this, budget]
        {
            processor.setMatchBudget (budget);
            // Repaints only the area of the depth keys, not the whole panel.
            repaintArea (rect (depthKeysArea));
        };
        addControl (std::move (c));
    }
    // The read-out gets only bounds, hint and font here; no text or click callback is set.
    auto c = makeControl (Control::Field, rect (matchField), "MATCH - how close the rebuild got, in the units the optimiser minimises.");
    c.fontSize = matchFont;
    addControl (std::move (c));
}

// The keyboard and what plays it: output, glide, bend range, the voice count and the play mode.
void Panel::addPerformanceControls()
{
    using namespace layout;
    addControl (makeControl (Control::Keyboard, rect (keyboardArea), "KEYBOARD - C0 to B5. The rose key is the note the sample was detected at.", Control::rose));
    // These boxes are bound to parameters by id alone, with no value or text callback.
    const struct { Rect r; const char* id; const char* hint; } performanceBoxes[] {
        { outputBox, "output", "OUTPUT - level behind the engine. Not part of the match: both sides are peak-normalised." },
        { glideBox, "glide", "GLIDE - portamento between held notes. Not part of the match: the dataset is single notes." },
        { bendRangeBox, "bend_range", "BEND RANGE - how far the wheel pulls, in semitones." },
    };
    for (const auto& b : performanceBoxes)
    {
        auto c = makeControl (Control::Value, rect (b.r), b.hint);
        c.paramId = b.id;
        addControl (std::move (c));
    }
    {
        auto c = makeControl (Control::Field, rect (voicesField), "VOICES - how many are sounding right now.");
        // Shows the processor's active voice count against a fixed 8.
        c.text = [this] { return juce::String (processor.getActiveVoiceCount()) + " / " + "8"; };
        addControl (std::move (c));
    }
    static const char* const playLabels[] { "POLY", "MONO", "LEG" };
    // Key i selects index i of play_mode, using the i-th latched/down layer pair.
    for (int i = 0; i < 3; ++i)
        addChoiceKey (rect (playKeys[(size_t) i]), "play_mode", i, playLabels[i],
                      "PLAY - polyphonic, monophonic, or legato with glide between held notes.",
                      layer (L::playDown0) + 2 * i, layer (L::playLatched0) + 2 * i, false);
}

// These calls run in order, so they fix the SYNTH page's control indices, which follow the global
// strip's.
void Panel::buildSynthPage()
{
    addOscillatorA();
    addOscillatorB();
    addSubAndNoise();
    addFilterSection();
    addEnvelopes();
    addLfoSection();
    addLockKeys();
}

// A wavetable or interval field: its class as text, a click opens the list, the wheel steps.
void Panel::addTableField (juce::Rectangle<float> bounds, qmx::DParam d, const char* hint, float fontSize)
{
    // Takes the parameter's id and list size from the discrete parameter table; last is the
    // highest index, so a list of 12 gives 11.
    const juce::String id (qmx::discreteParams[(size_t) d].id);
    const int last = qmx::discreteParams[(size_t) d].count - 1;
    auto c = makeControl (Control::Field, bounds, hint);
    c.paramId = id;
    c.fontSize = fontSize;
    c.text = [this, id] { return parameterText (id); };
    c.onClick = [this, d] { showTableMenu (d); };
    // Wheel steps clamp rather than wrap: index 0 with delta -1 stays at 0, and index last with +1
    // stays at last.
    c.step = [this, id, last] (int delta) { setParameterIndex (id, juce::jlimit (0, last, choiceIndex (id) + delta)); };
    addControl (std::move (c));
}

void Panel::addOscillatorA()
{
    using namespace layout;
    addTableField (rect (oscATableField), qmx::DParam::oscA_table,
                   "OSC A TABLE - twelve wavetables. The table decides the character; POSITION travels through its eight frames.", tableFont);
    // The hints pair with oscAKnobs by position; addKnobs' template makes the two counts match.
    static const char* const hints[] { "POSITION - which frame of the table, blended.",
                                       "LEVEL - how much of Osc A reaches the filter.",
                                       "UNISON DETUNE - how far the stacked voices sit apart.",
                                       "UNISON SPREAD - how wide they stand in the stereo field." };
    addKnobs (oscAKnobs, hints);
    static const char* const voiceLabels[] { "1", "3", "5", "7" };
    // Voice key i selects index i of oscA_uni_voices, labelled 1, 3, 5 or 7.
    for (int i = 0; i < 4; ++i)
        addChoiceKey (rect (uniVoiceKeys[(size_t) i]), "oscA_uni_voices", i, voiceLabels[i],
                      "VOICES - how many copies of Osc A play at once.",
                      layer (L::voiceDown0) + 2 * i, layer (L::voiceLatched0) + 2 * i, false);
}

void Panel::addOscillatorB()
{
    using namespace layout;
    addTableField (rect (oscBTableField), qmx::DParam::oscB_table, "OSC B TABLE - the second oscillator's wavetable.", tableFont);
    static const char* const hints[] { "POSITION - which frame of the table, blended.",
                                       "LEVEL - how much of Osc B reaches the filter.",
                                       "FINE - detune against Osc A, in cents.",
                                       "FM - Osc B modulates the frequency of Osc A." };
    addKnobs (oscBKnobs, hints);

    // The interval field between its arrows, which stop at both ends of the list.
    const juce::String coarseHint ("OSC B COARSE - the interval against Osc A, in fixed steps.");
    // Highest index of the interval list, captured so the next arrow stops there.
    const int lastSemi = qmx::discreteParams[(size_t) qmx::DParam::oscB_semi].count - 1;
    // The previous arrow stops at index 0; both arrows carry the coarseStep role so they can be
    // told apart from other image keys.
    addImageKey (rect (coarsePrevKey), {}, coarseHint, layer (L::coarsePrev),
                 [this] { setParameterIndex ("oscB_semi", juce::jmax (choiceIndex ("oscB_semi") - 1, 0)); }, ControlRole::coarseStep);
    // Font size 0 leaves this field at the painter's default, unlike the table fields, which pass
    // tableFont.
    addTableField (rect (semiField), qmx::DParam::oscB_semi, "OSC B COARSE - the interval against Osc A. Click for the list, wheel to step.", 0.0f);
    addImageKey (rect (coarseNextKey), {}, coarseHint, layer (L::coarseNext),
                 [this, lastSemi] { setParameterIndex ("oscB_semi", juce::jmin (choiceIndex ("oscB_semi") + 1, lastSemi)); },
                 ControlRole::coarseStep);

    auto c = makeControl (Control::Key, rect (syncKey), "HARD SYNC - Osc B restarts Osc A. Turns a position sweep into a formant sweep.");
    c.paramId = "hard_sync";
    c.label = "SYNC";
    c.labelIndent = true;
    c.downLayer = layer (L::syncDown);
    c.latchedLayer = layer (L::syncLatched);
    // SYNC is treated as on/off: any nonzero index shows lit, and a click from nonzero sets 0.
    c.isLit = [this] { return choiceIndex ("hard_sync") != 0; };
    c.onClick = [this] { setParameterIndex ("hard_sync", choiceIndex ("hard_sync") == 0 ? 1 : 0); };
    addControl (std::move (c));
}

void Panel::addSubAndNoise()
{
    using namespace layout;
    // A single knob spot, added directly as neither big nor bipolar.
    addKnob (rect (subLevelKnob.knob), rect (subLevelKnob.value), subLevelKnob.paramId,
             "SUB LEVEL - the octave below, straight into the filter.", false, false);
    static const char* const octaveLabels[] { "-1 OCT", "-2 OCT" };
    for (int i = 0; i < 2; ++i)
        addChoiceKey (rect (subOctaveKeys[(size_t) i]), "sub_octave", i, octaveLabels[i],
                      "SUB OCTAVE - one or two octaves below the note.",
                      layer (L::subOctDown0) + 2 * i, layer (L::subOctLatched0) + 2 * i, true);
    static const char* const shapeLabels[] { "SIN", "TRI", "SQR" };
    for (int i = 0; i < 3; ++i)
        addChoiceKey (rect (subShapeKeys[(size_t) i]), "sub_shape", i, shapeLabels[i], "SUB SHAPE - sine, triangle or square.",
                      layer (L::subShDown0) + 2 * i, layer (L::subShLatched0) + 2 * i, true);
    static const char* const noiseHints[] { "NOISE LEVEL - broadband, straight into the filter.", "NOISE COLOUR - dark to bright." };
    // Loops to the size of noiseBars, so noiseHints must have at least that many entries.
    for (size_t i = 0; i < noiseBars.size(); ++i)
        addBar (rect (noiseBars[i].bar), rect (noiseBars[i].value), noiseBars[i].paramId, noiseHints[i], noiseBars[i].bipolar);
}

void Panel::addFilterSection()
{
    using namespace layout;
    static const char* const typeLabels[] { "LP 24", "LP 12", "BP 12", "HP 12" };
    // Type key i selects index i of filter_type, from LP 24 to HP 12.
    for (int i = 0; i < 4; ++i)
        addChoiceKey (rect (filterTypeKeys[(size_t) i]), "filter_type", i, typeLabels[i],
                      "FILTER TYPE - 24 or 12 dB lowpass, bandpass, highpass.",
                      layer (L::filterDown0) + 2 * i, layer (L::filterLatched0) + 2 * i, false);
    static const char* const hints[] { "CUTOFF - drag the resting line in THE TRACE; the peak sets filter env depth.",
                                       "RESONANCE - the peak at the cutoff.",
                                       "DRIVE - saturation into the filter.",
                                       "KEY TRACK - how far the cutoff follows the note." };
    addKnobs (filterKnobs, hints);
}

// The two envelope pictures, their value boxes and the pitch envelope's depth.
void Panel::addEnvelopes()
{
    using namespace layout;
    // The amp picture gets an empty paramId; the filter picture is bound to feg_depth, which its
    // vertical axis sets.
    const struct { ControlRole role; const char* paramId; const char* hint; } pictures[] {
        { ControlRole::ampEnvelope, "", "AMP ENVELOPE - drag the three handles: attack, decay to sustain, release." },
        { ControlRole::filterEnvelope, "feg_depth", "FILTER ENVELOPE - the vertical axis IS the depth; drag the corner to set it." },
    };
    for (int i = 0; i < 2; ++i)
    {
        auto c = makeControl (Control::Envelope, rect (envelopeGraphs[(size_t) i]), pictures[i].hint);
        c.role = pictures[i].role;
        c.index = i;
        c.paramId = pictures[i].paramId;
        addControl (std::move (c));
    }
    static const char* const letters[] { "A", "D", "S", "R" };
    // Both id arrays run attack, decay, sustain, release, so letter i labels parameter i.
    const auto ampIds = envelopeParameterIds (false), filterIds = envelopeParameterIds (true);
    for (int i = 0; i < 4; ++i)
    {
        // Interleaves the boxes by stage: amp A, filter A, amp D, filter D and so on, eight
        // controls in that order.
        for (const bool filter : { false, true })
        {
            auto c = makeControl (Control::Value, rect (filter ? filterEnvelopeBoxes[(size_t) i] : ampEnvelopeBoxes[(size_t) i]),
                                  filter ? "FILTER ENVELOPE - attack, decay, sustain, release." : "AMP ENVELOPE - attack, decay, sustain, release.");
            c.paramId = filter ? filterIds[(size_t) i] : ampIds[(size_t) i];
            c.label = letters[i];
            addControl (std::move (c));
        }
    }
    // Passed true for bipolar, the flag the noise bars take from their spots.
    addBar (rect (pitchEnvBar.bar), rect (pitchEnvBar.value), pitchEnvBar.paramId,
            "PITCH ENV - the filter envelope also bends the pitch. Without it no 808, no kick, no plucked attack.", true);
}

// The LFO section: the bound ids follow the LFO selected when the catalogue is built.
void Panel::addLfoSection()
{
    using namespace layout;
    // Selecting an LFO only sets selectedLfo and flags a rebuild. The shape keys, rate knob and
    // depth bars bind their ids through lfoParameterId when they are built.
    for (int i = 0; i < 2; ++i)
    {
        auto c = makeControl (Control::Key, rect (lfoSelectKeys[(size_t) i]), "LFO - the first one is part of the match; the second is yours alone.");
        c.label = i == 0 ? "LFO 1" : "LFO 2";
        c.index = i;
        c.labelIndent = true;
        c.downLayer = layer (L::lfoSelDown0) + 2 * i;
        c.latchedLayer = layer (L::lfoSelLatched0) + 2 * i;
        c.isLit = [this, i] { return selectedLfo == i; };
        c.onClick = [this, i]
        {
            selectedLfo = i;
            rebuildRequested = true;
        };
        addControl (std::move (c));
    }
    for (int i = 0; i < 5; ++i)
    {
        auto c = makeControl (Control::Key, rect (lfoShapeKeys[(size_t) i]), "LFO SHAPE - sine, triangle, saw down, square, sample and hold.");
        // paramId is fixed when the control is built, while isLit and onClick call lfoParameterId
        // again on each use.
        c.paramId = lfoParameterId ("_shape");
        c.index = i;
        c.downLayer = layer (L::lfoShDown0) + 2 * i;
        c.latchedLayer = layer (L::lfoShLatched0) + 2 * i;
        c.isLit = [this, i] { return choiceIndex (lfoParameterId ("_shape")) == i; };
        c.onClick = [this, i] { setParameterIndex (lfoParameterId ("_shape"), i); };
        addControl (std::move (c));
    }
    // The rate knob and the depth bars keep the ids of the LFO that was selected at build time,
    // which is why a selection asks for a rebuild.
    addKnob (rect (lfoRateKnob), rect (lfoRateValue), lfoParameterId ("_rate"), "LFO RATE - 0.05 to 30 Hz.", false, false);
    const struct { const char* suffix; const char* hint; } depths[] {
        { "_to_pitch", "LFO TO PITCH - vibrato, in semitones." },
        { "_to_cutoff", "LFO TO CUTOFF - the filter follows, in semitones." },
        { "_to_amp", "LFO TO AMP - tremolo." },
        { "_to_table", "LFO TO POSITION - the table position travels." },
    };
    // Depth bar i is bound to the selected LFO's id with suffix i, and none of the bars is
    // bipolar.
    for (int i = 0; i < 4; ++i)
        addBar (rect (lfoDepthBars[(size_t) i]), rect (lfoDepthValues[(size_t) i]), lfoParameterId (depths[i].suffix), depths[i].hint, false);
}

// One lock key per lock group.
void Panel::addLockKeys()
{
    using namespace layout;
    for (int g = 0; g < 7; ++g)
    {
        // The key's bounds are the lock rectangle grown by lockKeyGrowth; a click repaints that
        // rectangle grown by lockRepaintGrowth.
        auto c = makeControl (Control::Key, rect (lockRects[(size_t) g].grown (lockKeyGrowth)),
                              juce::String ("LOCK - the optimiser leaves ") + lockGroupNames[g] + " alone: keep my filter, rebuild the rest.");
        c.role = ControlRole::lockKey;
        c.index = g;
        // The padlock layers are single, one per group, so the offset is g.
        c.latchedLayer = layer (L::lockClosed0) + g;
        c.isLit = [this, g] { return processor.isLockGroupOn (g); };
        c.onClick = [this, g]
        {
            // Toggles the group from the processor's state, then repaints only that lock.
            processor.setLockGroup (g, ! processor.isLockGroupOn (g));
            repaintArea (rect (lockRects[(size_t) g].grown (lockRepaintGrowth)));
        };
        addControl (std::move (c));
    }
}

} // namespace sv::ui
