/*
 * Checks how the processor saves and restores its host state: a rich state round-trips byte for
 * byte and renders the same bits, refused blocks leave everything as it was, single values are
 * clamped, defaulted or kept, and unknown content is dropped. It also checks that only PARAM
 * elements bind parameters, that saves after a restore equal those of a cleaned state, that
 * non-finite values stay out of the audio, that a restore from another thread takes effect before
 * its call returns, and that analysis undo works once. Most tests save with stateOf, edit the XML,
 * restore into a fresh processor and compare its next save.
 */
#include "processor/PatchName.h"
#include "processor/SpectralBlob.h"
#include "processor/TessarinProcessor.h"
#include "PersistenceHelpers.h"
#include "SampleFixture.h"

#include <cmath>
#include <thread>
#include <gtest/gtest.h>
#include "MessagePump.h"
#include "ParameterSetters.h"
#include "ProcessorProbe.h"

using namespace persistence_test;

namespace
{

// The MemoryBlock's size is narrowed to int because setStateInformation takes it that way. Every
// test restores through here, including the empty and truncated blocks.
void restore (TessarinProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

using testsupport::normalised;
using testsupport::setNormalised;

// A processor with something in every part of the state.
void makeRich (TessarinProcessor& p)
{
    // Parameters are set as normalised 0..1 values, the way a host sends them.
    setNormalised (p, "filter_cutoff", 0.41f);
    setNormalised (p, "oscB_level", 0.6f);
    setNormalised (p, "oscA_table", 5.0f / 11.0f);
    setNormalised (p, "fx_delay_mix", 0.3f);
    setNormalised (p, "fx_chorus_mix", 0.4f);
    // Three slots, at 0, 4 and 15, reach the saved MODULATION element. Later cases expect
    // activeCount 3 from exactly these, and index 16 is the one a clamping case expects to be
    // dropped.
    p.setModSlot (0, { 1, qmx::cp::filter_cutoff, 0.35f, true });
    p.setModSlot (4, { 11, qmx::cp::oscA_shape, -0.5f, false });
    p.setModSlot (15, { 7, qmx::cp::amp_s, 0.125f, true });
    // The round-trip test expects note 57, a manual note, and lock groups 1 and 4 but not 0 after
    // restore.
    p.setSpectralProgram (makeProgram (20000, 57), false);
    p.setLockGroup (1, true);
    p.setLockGroup (4, true);
    p.setMidiNote (57);
    p.setPatchName ("Rich");
    // The gate is written straight through the probe. 30000 lies inside the -1..99840 range the
    // clamping cases show, so it is saved as is.
    probe (p).matchGate = 30000;
    // Gives the analysis engine a source, so the state carries the SAMPLE element that later cases
    // edit, clutter or inflate.
    installSample (p.getAnalysisEngine());
}

// The same MIDI through a freshly prepared processor: two notes and a release.
std::vector<float> render (TessarinProcessor& p)
{
    // Both calls use 48 kHz and 256-sample blocks, so two processors rendered here start from the
    // same prepared state and can be compared bit for bit.
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 256);
    // 60 blocks of 256 give 15360 frames. The first note lands at frame 3, the second at 5 * 256 +
    // 100 = 1380, and all notes off at 30 * 256 = 7680, leaving 30 blocks of release.
    for (int b = 0; b < 60; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
        if (b == 5)
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 80), 100);
        if (b == 30)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        // The buffer is cleared before each block so the previous block's output is not fed back
        // in as input.
        buffer.clear();
        p.processBlock (buffer, midi);
        // Each block appends its 256 left samples and then its 256 right samples, so out ends with
        // 60 * 2 * 256 = 30720 floats.
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 256);
    }
    return out;
}

bool allFinite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

// The state's XML with `edit` applied, wrapped again.
juce::MemoryBlock edited (const juce::MemoryBlock& state, const std::function<void (juce::XmlElement&)>& edit)
{
    // The block is unwrapped into XML, changed in place by the edit and wrapped again. This lets a
    // case alter attributes and elements and still hand the processor a well-formed block.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    edit (*xml);
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

// The base-64 attribute with its size prefix raised by `more` bytes (0: to the 16 MiB limit),
// its digits unchanged.
void withLargerPrefix (juce::XmlElement& element, const char* name, int more)
{
    // The attribute text is a size, a dot, then the base-64 digits. For example, "1200.AbC" with
    // more 1 becomes "1201.AbC", and with more 0 becomes "16777216.AbC", which is 16 MiB.
    const auto text = element.getStringAttribute (name);
    const auto size = text.upToFirstOccurrenceOf (".", false, false).getIntValue();
    const int prefix = more > 0 ? size + more : 16777216;
    // fromFirstOccurrenceOf is told to keep the dot, so only the number before it changes.
    element.setAttribute (name, juce::String (prefix) + text.fromFirstOccurrenceOf (".", true, false));
}

juce::XmlElement* paramElement (juce::XmlElement& xml, const char* id)
{
    // Returns the first PARAM child with this id, or nullptr when none has it. With duplicates,
    // the earlier one in document order is found.
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}
} // namespace

TEST (HostState, RichStateRoundTripsByteExactAndSoundsTheSame)
{
    TessarinProcessor original;
    makeRich (original);
    // The save runs twice on the same processor to show that saving has no effect on the next
    // save.
    const auto saved = stateOf (original);
    EXPECT_EQ (stateOf (original), saved) << "saving twice gives the same bytes";

    TessarinProcessor fresh;
    restore (fresh, saved);
    EXPECT_EQ (stateOf (fresh), saved);
    // Restoring the same block onto an already restored processor must replace slots, locks and
    // parameters rather than add to them.
    restore (fresh, saved);
    EXPECT_EQ (stateOf (fresh), saved) << "restoring twice duplicates nothing";

    EXPECT_EQ (fresh.getModTable(), original.getModTable());
    // The two processors hold different program objects, so programs are compared by the encoded
    // bytes of each latest published copy.
    EXPECT_EQ (encodeSpectralProgram (probe (fresh).programExchange.latestCopy()), encodeSpectralProgram (probe (original).programExchange.latestCopy()));
    EXPECT_EQ (fresh.getPatchName(), "Rich");
    EXPECT_TRUE (fresh.isLockGroupOn (1) && fresh.isLockGroupOn (4) && ! fresh.isLockGroupOn (0));
    EXPECT_EQ (fresh.getMidiNote(), 57);
    EXPECT_TRUE (fresh.isNoteManual());
    EXPECT_EQ (probe (fresh).matchGate.load(), 30000);
    // Both the engine and the flag read through the probe must report the restored sample.
    EXPECT_TRUE (fresh.getAnalysisEngine().hasSource() && probe (fresh).sourcePresent.load());

    const auto before = render (original);
    const auto after = render (fresh);
    ASSERT_EQ (before.size(), after.size());
    // memcmp compares raw bits, so even a one-bit difference in any float fails the test.
    EXPECT_EQ (std::memcmp (before.data(), after.data(), before.size() * sizeof (float)), 0) << "same MIDI, same bits";
    // Guards against both renders being silent, which would let the comparison above pass
    // trivially.
    EXPECT_TRUE (std::any_of (before.begin(), before.end(), [] (float x) { return std::abs (x) > 1e-3f; }));
}

TEST (HostState, RefusedBlocksChangeNothing)
{
    TessarinProcessor p;
    makeRich (p);
    const auto saved = stateOf (p);
    // Skips the 8-byte header and drops the last byte, the terminator JUCE writes after the text.
    // What remains is the XML as a string the cases can edit.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, static_cast<int> (saved.getSize()) - 9);
    // Replaces the first occurrence of from in the raw UTF-8 bytes and rewraps them. This way a
    // byte sequence a juce::String would not hold still reaches the parser.
    const auto withBytes = [&text] (const std::string& from, const std::string& to)
    {
        auto bytes = text.toStdString();
        return wrapBytes (bytes.replace (bytes.find (from), from.size(), to));
    };

    struct Case { const char* name; juce::MemoryBlock block; };
    // Each block must be refused whole: a bad magic, truncation in the header or text, a foreign
    // root, 20000 nested elements and a processing instruction. It also covers a header with
    // JUCE's magic claiming 70 MiB, and a name holding an encoded surrogate.
    const Case cases[] = {
        { "empty", {} },
        { "wrong magic", [&] { auto b = saved; static_cast<char*> (b.getData())[1] = 'X'; return b; }() },
        { "cut inside the header", juce::MemoryBlock (saved.getData(), 6) },
        { "cut inside the XML", juce::MemoryBlock (saved.getData(), saved.getSize() / 2) },
        { "foreign root tag", wrapXml (text.replace ("OrvantaSylvern", "OtherSynth")) },
        { "deep nesting", wrapXml (text.replace ("<MODULATION>", juce::String::repeatedString ("<a>", 20000) + "<MODULATION>")) },
        { "instruction inside", wrapXml (text.replace ("<MODULATION>", "<?x?><MODULATION>")) },
        { "over 64 MiB", [] { juce::MemoryBlock b (70u << 20, true); const juce::uint32 h[] = { 0x21324356u, 70u << 20 }; b.copyFrom (h, 0, 8); return b; }() },
        { "encoded surrogate in the name", withBytes ("Rich", "\xed\xa0\x80") },
    };
    for (const auto& c : cases)
    {
        // All cases restore into the same processor, so a refusal that changed even part of the
        // state would also show in every later case.
        restore (p, c.block);
        EXPECT_EQ (stateOf (p), saved) << c.name;
    }
}

TEST (HostState, SingleValuesAreClampedDefaultedOrKept)
{
    TessarinProcessor source;
    makeRich (source);
    const auto saved = stateOf (source);
    using X = juce::XmlElement;
    struct Case
    {
        const char* name;
        std::function<void (X&)> edit;
        std::function<bool (TessarinProcessor&)> holds;
    };
    // Gates clamp to -1..99840 and default to 44100 when missing. Notes clamp to 127, even from
    // text reading 1e300, and default to 60 and not manual. Presets clamp to 0..11. A missing name
    // or lock list keeps what the processor held before the restore.
    const Case cases[] = {
        { "gate 200000", [] (X& x) { x.setAttribute ("matchGate", 200000); }, [] (TessarinProcessor& p) { return probe (p).matchGate == 99840; } },
        { "gate -5", [] (X& x) { x.setAttribute ("matchGate", -5); }, [] (TessarinProcessor& p) { return probe (p).matchGate == -1; } },
        { "no gate", [] (X& x) { x.removeAttribute ("matchGate"); }, [] (TessarinProcessor& p) { return probe (p).matchGate == 44100; } },
        { "note 300", [] (X& x) { x.setAttribute ("note", 300); }, [] (TessarinProcessor& p) { return p.getMidiNote() == 127; } },
        { "no note", [] (X& x) { x.removeAttribute ("note"); x.removeAttribute ("noteManual"); },
          [] (TessarinProcessor& p) { return p.getMidiNote() == 60 && ! p.isNoteManual(); } },
        { "note as huge text", [] (X& x) { x.setAttribute ("note", "1e300"); }, [] (TessarinProcessor& p) { return p.getMidiNote() == 127; } },
        { "preset 99", [] (X& x) { x.setAttribute ("presetIndex", 99); }, [] (TessarinProcessor& p) { return p.getPresetIndex() == 11; } },
        { "preset -3", [] (X& x) { x.setAttribute ("presetIndex", -3); }, [] (TessarinProcessor& p) { return p.getPresetIndex() == 0; } },
        { "no patch name", [] (X& x) { x.removeAttribute ("patchName"); }, [] (TessarinProcessor& p) { return p.getPatchName() == "kept"; } },
        { "no locks", [] (X& x) { x.removeAttribute ("locks"); }, [] (TessarinProcessor& p) { return p.isLockGroupOn (6) && ! p.isLockGroupOn (1); } },
        { "no program", [] (X& x) { x.removeAttribute ("base64:spectralScore"); },
          [] (TessarinProcessor& p) { return ! probe (p).programPresent && p.getModTable().activeCount == 3; } },
        { "crafted program size", [] (X& x) { x.setAttribute ("base64:spectralScore", "2000000000.AAAA"); },
          [] (TessarinProcessor& p) { return ! probe (p).programPresent && p.getPatchName() == "Rich"; } },
        { "negative program size", [] (X& x) { x.setAttribute ("base64:spectralScore", "-1."); },
          [] (TessarinProcessor& p) { return ! probe (p).programPresent && p.getMidiNote() == 57; } },
        { "undecodable program", [] (X& x) { x.setAttribute ("base64:spectralScore", "4.ABCDEF"); },
          [] (TessarinProcessor& p) { return ! probe (p).programPresent && probe (p).matchGate == 30000; } },
        // The framework would zero-fill what the prefix promises and the padded block be kept.
        { "program prefix one byte more", [] (X& x) { withLargerPrefix (x, "base64:spectralScore", 1); },
          [] (TessarinProcessor& p) { return ! probe (p).programPresent && p.getPatchName() == "Rich"; } },
        { "sample prefix promising 16 MiB", [] (X& x) { withLargerPrefix (*x.getChildByName ("SAMPLE"), "base64:audio", 0); },
          [] (TessarinProcessor& p) { return ! p.getAnalysisEngine().hasSource() && ! probe (p).sourcePresent && probe (p).programPresent; } },
        { "no modulation", [] (X& x) { x.removeChildElement (x.getChildByName ("MODULATION"), true); },
          [] (TessarinProcessor& p) { return p.getModTable() == qmx::ModTable {}; } },
        { "slots out of range, twice, hostile", [] (X& x)
          {
              // The element is emptied and refilled with six slots. Index 16 is out of range,
              // index 2 appears twice, one amount is NaN, one slot has no index and one has only a
              // source.
              auto* m = x.getChildByName ("MODULATION");
              m->deleteAllChildElements();
              const char* slots[] = { R"(<SLOT i="16" src="1" dst="1" amt="0.5"/>)", R"(<SLOT i="2" src="1" dst="3" amt="0.5"/>)",
                                      R"(<SLOT i="2" src="20" dst="40" amt="3"/>)", R"(<SLOT i="3" src="2" dst="4" amt="nan"/>)",
                                      R"(<SLOT src="2" dst="4" amt="0.5"/>)", R"(<SLOT i="5" src="4"/>)" };
              for (auto* s : slots)
                  m->addChildElement (juce::parseXML (s).release());
          },
          [] (TessarinProcessor& p)
          {
              // The later slot 2 wins, with source 20, destination 40 and amount 3 clamped to 14,
              // 29 and 1. The NaN amount becomes 0, and the lone source gets destination -1 and
              // amount 0. Slot 0 is empty because no element names it, and only one slot counts as
              // active.
              const auto t = p.getModTable();
              return t.slots[2] == qmx::ModSlot { 14, 29, 1.0f, true } && t.slots[3] == qmx::ModSlot { 2, 4, 0.0f, true }
                     && t.slots[5] == qmx::ModSlot { 4, -1, 0.0f, true } && t.slots[0] == qmx::ModSlot {} && t.activeCount == 1;
          } },
        { "NaN delay time", [] (X& x) { paramElement (x, "fx_delay_time")->setAttribute ("value", "nan"); },
          [] (TessarinProcessor& p) { return std::abs (normalised (p, "fx_delay_time") - 0.8f) < 1e-6f; } },
        { "infinite LFO 2 to amp", [] (X& x) { paramElement (x, "lfo2_to_amp")->setAttribute ("value", "-inf"); },
          [] (TessarinProcessor& p) { return std::abs (normalised (p, "lfo2_to_amp") - 0.7f) < 1e-6f; } },
        { "root tag in other case", [] (X& x) { x.setTagName ("orvantasylvern"); },
          [] (TessarinProcessor& p) { return p.getPatchName() == "Rich" && p.getModTable().activeCount == 3; } },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a processor with its own name, lock group 6 and two parameter
        // values. This lets a case tell whether the restore kept them, defaulted them or took them
        // from the state.
        TessarinProcessor p;
        p.setPatchName ("kept");
        p.setLockGroup (6, true);
        setNormalised (p, "fx_delay_time", 0.8f);
        setNormalised (p, "lfo2_to_amp", 0.7f);
        // The NaN and infinity cases must leave delay time at 0.8 and LFO 2 to amp at 0.7, the
        // values set just above, and every case must leave both finite.
        restore (p, edited (saved, c.edit));
        EXPECT_TRUE (c.holds (p)) << c.name;
        EXPECT_TRUE (std::isfinite (normalised (p, "fx_delay_time")) && std::isfinite (normalised (p, "lfo2_to_amp"))) << c.name;
    }
}

TEST (HostState, WhatTheReaderDoesNotKnowIsDroppedAndTheRestKept)
{
    TessarinProcessor original;
    makeRich (original);
    const auto saved = stateOf (original);
    // Adds unknown attributes, an unknown base-64 block, extra attributes and children on known
    // elements, a PARAM under an unknown element, and a text node.
    const auto cluttered = edited (saved, [] (juce::XmlElement& x)
    {
        for (int i = 0; i < 200; ++i)
            x.setAttribute ("unknown" + juce::String (i), i);
        x.setAttribute ("base64:unknownBlock", "3.ABCD");
        paramElement (x, "filter_cutoff")->setAttribute ("label", "cutoff");
        x.getChildByName ("MODULATION")->getChildByName ("SLOT")->setAttribute ("colour", "red");
        x.getChildByName ("MODULATION")->createNewChildElement ("NOTE")->setAttribute ("i", 3);
        x.getChildByName ("SAMPLE")->setAttribute ("comment", "kept nowhere");
        x.getChildByName ("SAMPLE")->createNewChildElement ("MARKER")->setAttribute ("at", 100);
        x.createNewChildElement ("EXTRA")->createNewChildElement ("PARAM")->setAttribute ("id", "glide");
        x.createNewChildElement ("TEXT")->addTextElement ("words");
    });

    TessarinProcessor fresh;
    restore (fresh, cluttered);
    // Byte equality with the untouched save shows every addition was dropped and nothing known was
    // lost.
    EXPECT_EQ (stateOf (fresh), saved) << "the next save is the clean state, byte for byte";
    EXPECT_EQ (fresh.getModTable(), original.getModTable());
    EXPECT_TRUE (fresh.getAnalysisEngine().hasSource());
}

TEST (HostState, ParametersAreBoundOnlyFromParamElements)
{
    TessarinProcessor source;
    makeRich (source);
    setNormalised (source, "glide", 0.6f);
    const auto saved = stateOf (source);
    struct Case { const char* name; std::function<void (juce::XmlElement&)> edit; bool glideRestored; };
    // The tag must be exactly PARAM, so renaming glide's element, even just to lower case, leaves
    // glide at its default. With two glide elements, the later one, saved at 0.6, is the value
    // that stands.
    const Case cases[] = {
        { "glide tagged MODULATION", [] (juce::XmlElement& x) { paramElement (x, "glide")->setTagName ("MODULATION"); }, false },
        { "glide tagged SAMPLE", [] (juce::XmlElement& x) { paramElement (x, "glide")->setTagName ("SAMPLE"); }, false },
        { "glide tagged param", [] (juce::XmlElement& x) { paramElement (x, "glide")->setTagName ("param"); }, false },
        { "glide twice, the last as saved", [] (juce::XmlElement& x)
          {
              auto* earlier = new juce::XmlElement (*paramElement (x, "glide"));
              earlier->setAttribute ("value", 0);
              x.prependChildElement (earlier);
          }, true },
    };
    for (const auto& c : cases)
    {
        TessarinProcessor p;
        restore (p, edited (saved, c.edit));
        EXPECT_EQ (std::abs (normalised (p, "glide") - 0.6f) < 1e-6f, c.glideRestored) << c.name;

        // Whatever was restored, saving twice and restoring the save elsewhere agree.
        const auto first = stateOf (p);
        EXPECT_EQ (stateOf (p), first) << c.name;
        TessarinProcessor again;
        restore (again, first);
        EXPECT_EQ (stateOf (again), first) << c.name;
        // Each parameter is compared by index with its twin restored from the save, catching any
        // value the save wrote differently from what the parameter holds.
        for (auto* parameter : p.getParameters())
        {
            auto* twin = again.getParameters()[parameter->getParameterIndex()];
            EXPECT_EQ (parameter->getValue(), twin->getValue()) << c.name << ": " << parameter->getName (40);
        }
    }
}

TEST (HostState, SavesAfterARestoreAreThoseOfTheCleanedState)
{
    TessarinProcessor source;
    makeRich (source);
    setNormalised (source, "glide", 0.6f);
    const auto saved = stateOf (source);

    using X = juce::XmlElement;
    // Appends a PARAM element. An empty id leaves the id attribute off entirely.
    const auto addParam = [] (X& x, const juce::String& id, const char* value)
    {
        auto* param = x.createNewChildElement ("PARAM");
        if (id.isNotEmpty())
            param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    };
    // name and value build edits that set the patch name or one PARAM's value text. valueAsSaved
    // keeps the saved text and appends junk after it.
    const auto name = [] (const juce::String& text) { return [text] (X& x) { x.setAttribute ("patchName", text); }; };
    const auto longName = juce::String::repeatedString ("n", 1000000);
    const auto accented = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 300);
    const auto value = [] (const char* id, const juce::String& text) { return [id, text] (X& x) { paramElement (x, id)->setAttribute ("value", text); }; };
    const auto valueAsSaved = [] (const char* id, const juce::String& after)
    {
        return [id, after] (X& x) { paramElement (x, id)->setAttribute ("value", paramElement (x, id)->getStringAttribute ("value") + after); };
    };
    // Saves a fresh processor with one parameter set and returns that parameter's value text, the
    // exact string a save writes for it.
    const auto savedValue = [] (const char* id, float normalisedValue)
    {
        TessarinProcessor at;
        setNormalised (at, id, normalisedValue);
        const auto state = stateOf (at);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
        return paramElement (*xml, id)->getStringAttribute ("value");
    };
    // Sets glide in its own units, seconds, rather than as a normalised value.
    const auto glideSetTo = [] (float seconds) { return [seconds] (TessarinProcessor& p) { testsupport::setValue (p, "glide", seconds); }; };
    // Glide moved to 0 and saved, as a host does: the parameter stands at 0 and its state says so.
    const auto glideSavedAtZero = [] (TessarinProcessor& p)
    {
        testsupport::setValue (p, "glide", 0.0f);
        stateOf (p);
    };

    // Each case: an edit of the saved state, the edit and the parameter settings giving the state it
    // must save as, and what a host did to the processor before the restore (fresh, its glide is at 0).
    using Setting = std::function<void (TessarinProcessor&)>;
    // edit changes the state restored into p, and before runs on p ahead of that restore. clean,
    // when present, changes the state restored into a second processor, and set then adjusts that
    // processor; its save is the one p's save must match.
    struct Case { const char* name; std::function<void (X&)> edit, clean; Setting set = {}, before = {}; };
    const Case cases[] = {
        { "three junk elements", [&] (X& x)
          {
              // An unknown id, a PARAM without an id, and a glide at 0 placed before the saved
              // glide are all ignored. The later glide at 0.6 stands, so the expected state needs
              // no edit.
              addParam (x, "phaser", "1");
              addParam (x, {}, "0.5");
              auto* earlier = new X (*paramElement (x, "glide"));
              earlier->setAttribute ("value", 0);
              x.prependChildElement (earlier);
          }, [] (X&) {} },
        { "id in other case", [&] (X& x) { addParam (x, "GLIDE", "0"); }, [] (X&) {} },
        { "twenty thousand unknown ids", [&] (X& x) { for (int i = 0; i < 20000; ++i) addParam (x, "junk" + juce::String (i), "1"); }, [] (X&) {} },
        { "glide again at the end: the last wins", [] (X& x)
          {
              // Here the appended glide at 0 is the later one and wins. The expected state is
              // built by moving glide's element to the end with value 0.
              auto* later = new X (*paramElement (x, "glide"));
              later->setAttribute ("value", 0);
              x.addChildElement (later);
          }, [] (X& x)
          {
              auto* later = new X (*paramElement (x, "glide"));
              later->setAttribute ("value", 0);
              x.removeChildElement (paramElement (x, "glide"), true);
              x.addChildElement (later);
          } },
        { "a name of a million characters", name (longName), name (longName.substring (0, maxPatchNameLength)) },
        { "300 two-byte characters", name (accented), name (accented.substring (0, maxPatchNameLength)) },
        { "a name at the bound stays whole", name (longName.substring (0, maxPatchNameLength)), name (longName.substring (0, maxPatchNameLength)) },
        // A value is the number at the front of its text, clamped by its parameter; its text is not kept.
        { "glide as ten megabytes of letters", value ("glide", juce::String::repeatedString ("abcdefghij", 1000000)), {}, glideSetTo (0.0f) },
        { "glide 0.25 and 100 KB after it", value ("glide", "0.25" + juce::String::repeatedString ("x;", 50000)), {}, glideSetTo (0.25f) },
        { "50,000 spaces before the number", value ("glide", juce::String::repeatedString (" ", 50000) + "0.5"), {}, glideSetTo (0.5f) },
        { "a number of 200,000 digits", value ("glide", "0." + juce::String::repeatedString ("3", 199998)), {},
          glideSetTo (static_cast<float> (1.0 / 3.0)) },
        { "an empty value", value ("glide", ""), {}, glideSetTo (0.0f) },
        { "glide below its range, where it stands", value ("glide", "-3"), {}, glideSetTo (0.0f), glideSavedAtZero },
        { "NaN keeps the value before the restore", value ("glide", "nan"), {}, glideSetTo (0.0f) },
        { "infinity keeps the value before the restore", value ("glide", "inf"), {}, glideSetTo (0.0f) },
        { "a saved value with 164 KB after it", valueAsSaved ("lfo_to_amp", juce::String::repeatedString ("z9", 82000)), {} },
        // Glide's text as a save writes it at 0.458: its restore lands a hair from that number,
        // within the framework's tolerance, and the framework keeps the text.
        { "glide's own saved text", value ("glide", savedValue ("glide", 0.458f)), {}, [] (TessarinProcessor& p) { setNormalised (p, "glide", 0.458f); } },
    };
    for (const auto& c : cases)
    {
        TessarinProcessor p;
        if (c.before)
            c.before (p);
        restore (p, edited (saved, c.edit));
        const auto first = stateOf (p);
        // Saving twice shows the save after a restore is stable.
        EXPECT_EQ (stateOf (p), first) << c.name;

        TessarinProcessor clean;
        // Without a clean edit, the expected state comes from the unedited save. set then moves
        // parameters to where the edited value text should have landed.
        restore (clean, c.clean ? edited (saved, c.clean) : saved);
        if (c.set)
            c.set (clean);
        const auto expected = stateOf (clean);
        // EXPECT_TRUE on == is used so a failure prints only the two sizes rather than megabytes
        // of state.
        EXPECT_TRUE (first == expected) << c.name << ": " << first.getSize() << " B saved, " << expected.getSize() << " B expected";
    }
}

TEST (HostState, NonFiniteValuesNeverReachTheSound)
{
    TessarinProcessor p;
    setNormalised (p, "fx_delay_mix", 0.5f);
    // The delay is mixed in at 0.5 so its time is heard. NaN is then written as the value text of
    // four parameters, among them the output.
    auto state = edited (stateOf (p), [] (juce::XmlElement& x)
    {
        for (const char* id : { "fx_delay_time", "lfo2_to_amp", "filter_cutoff", "output" })
            paramElement (x, id)->setAttribute ("value", "nan");
    });
    restore (p, state);
    // Renders the fixed MIDI after the restore; every sample must be finite.
    EXPECT_TRUE (allFinite (render (p)));
}

TEST (HostState, RestoreFromAnotherThreadRunsOnTheMessageThreadAndWaits)
{
    TessarinProcessor source;
    source.setPatchName ("From afar");
    const auto saved = stateOf (source);

    TessarinProcessor p;
    std::atomic<bool> returned { false };
    // The restore runs on a second thread, as a host's would, and sets returned once
    // setStateInformation has come back.
    std::thread host ([&] { restore (p, saved); returned = true; });
    // The host's thread waits while this, the message thread, does the work.
    for (int i = 0; i < 100000 && ! returned; ++i)
    {
        // Dispatches pending messages so any work the restore posts to this thread can run. The
        // loop stops once the other thread returns, or after 100000 tries.
        juce::detail::dispatchNextMessageOnSystemQueue (true);
        std::this_thread::yield();
    }
    host.join();
    EXPECT_TRUE (returned.load());
    EXPECT_EQ (p.getPatchName(), juce::String ("From afar")) << "done by the time the host's call returns";
}

TEST (HostState, UndoReturnsToTheStateBeforeTheMatchOnce)
{
    TessarinProcessor p;
    makeRich (p);
    const auto before = stateOf (p);

    // A file that cannot be read: the job fails, but the match has started and saved its undo block.
    p.startMatch ("/no/such/sample.wav");
    // After the failed match, a parameter, a slot, the program and the name are all changed, so
    // the undo has something to restore in each part.
    setNormalised (p, "filter_cutoff", 0.9f);
    p.setModSlot (0, {});
    p.setSpectralProgram (nullptr, false);
    p.setPatchName ("Matched");
    ASSERT_NE (stateOf (p), before);

    // Undo brings back the exact bytes saved before the match and uses up the only undo block.
    p.undoLastAnalysis();
    EXPECT_EQ (stateOf (p), before);
    EXPECT_FALSE (p.canUndoAnalysis());

    // A change made after the undo must survive the second undo, which finds no block.
    p.setPatchName ("Later");
    const auto later = stateOf (p);
    p.undoLastAnalysis();
    EXPECT_EQ (stateOf (p), later) << "a second undo changes nothing";
}
