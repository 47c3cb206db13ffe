/*
 * Tests the reading of saved state and of sample audio. readStateBlock takes the framework's
 * binary-wrapped XML ("VC2!", a 32-bit length, then text) and returns a ValueTree of the given
 * type. It keeps only the attributes and elements it knows, and for PARAM only the ids the
 * predicate accepts. A refused block gives an invalid tree, while the lenient parts match what the
 * framework's own writer and reader allow. The last test covers encodeSampleAudio and
 * decodeSampleAudio: the round trip, each limit, and that a refused block leaves the output
 * untouched.
 */
#include "processor/StateBlock.h"
#include "processor/SampleAudio.h"
#include "PersistenceHelpers.h"

#include <cstdlib>
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

using namespace persistence_test;

namespace
{
// The root tag must match this name, in any letter case, as the lenient test shows.
const juce::Identifier stateType { "OrvantaSylvern" };

// The parameters of a small stand-in instrument.
bool isParameterId (const juce::String& id)
{
    // The test is case-sensitive, so "Glide" is refused as an unknown id.
    return id == "glide" || id == "output" || id == "cutoff";
}

juce::ValueTree read (const void* data, size_t size)
{
    // The size is passed as an int; the 1 GiB + 8 block below still fits.
    return readStateBlock (data, static_cast<int> (size), stateType, isParameterId);
}

juce::ValueTree read (const juce::MemoryBlock& block)
{
    return read (block.getData(), block.getSize());
}
} // namespace

TEST (StateBlock, WrapperAndTextChecksRefuseTheBlock)
{
    const juce::String valid = R"(<OrvantaSylvern a="1"><PARAM id="x" value="0.5"/><MODULATION/></OrvantaSylvern>)";
    // The unaltered text must read first, so each refusal below comes from its own change.
    ASSERT_TRUE (read (wrapXml (valid)).isValid());

    // Overwrites the 32-bit length that follows the four-byte magic.
    const auto withLength = [&] (int length) { auto b = wrapXml (valid); std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4); return b; };
    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        { "empty", {} },
        { "header only", juce::MemoryBlock ("VC2!\x05\0\0\0", 8) },
        { "wrong magic", [&] { auto b = wrapXml (valid); static_cast<char*> (b.getData())[0] = 'W'; return b; }() },
        { "length 0", withLength (0) },
        { "negative length", withLength (-5) },
        { "foreign root tag", wrapXml (R"(<OtherSynth a="1"/>)") },
        { "unparsable", wrapXml ("<OrvantaSylvern a=\"1\"") },
        { "instruction inside", wrapXml ("<OrvantaSylvern><?x?>t</OrvantaSylvern>") },
        { "self-referring entity", wrapXml ("<!DOCTYPE OrvantaSylvern [<!ENTITY a \"&a;\">]><OrvantaSylvern>&a;</OrvantaSylvern>") },
        // Found by fuzzing: a malformed byte ends the framework's own count of the text early.
        { "malformed UTF-8 in an entity", juce::MemoryBlock ("VC2!\xc3\x16\xff\x6d<n>&\xc0;", 14) },
        { "character reference cut at the end", wrapXml ("<OrvantaSylvern><PARAM id=\"x\">&#x") },
        { "malformed UTF-8 mid-text", juce::MemoryBlock ("VC2!\x23\0\0\0<OrvantaSylvern>\xc0\xc0</OrvantaSylvern>", 43) },
        { "50000 levels deep", wrapXml ("<OrvantaSylvern>" + juce::String::repeatedString ("<a>", 50000) + "</OrvantaSylvern>") },
        // Well-formed to the pre-scan's lead-byte count, yet not characters: refused from the bytes.
        { "encoded surrogate", wrapBytes ("<OrvantaSylvern patchName=\"\xed\xa0\x80\"/>") },
        { "beyond U+10FFFF", wrapBytes ("<OrvantaSylvern patchName=\"\xf4\x90\x80\x80\"/>") },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (read (c.block).isValid()) << c.name;

    // A header over 1 GiB of zeros: refused from the header, the zeros never touched.
    const size_t huge = (size_t { 1 } << 30) + 8;
    // The block is all zeros apart from the eight header bytes written next.
    auto* zeros = static_cast<char*> (std::calloc (huge, 1));
    ASSERT_NE (zeros, nullptr);
    // Both words are copied in host byte order as the magic and the length field.
    const juce::uint32 header[] = { 0x21324356u, 0x7fffffffu };
    std::memcpy (zeros, header, sizeof (header));
    EXPECT_FALSE (read (zeros, huge).isValid());
    std::free (zeros);
}

TEST (StateBlock, LenientPartsAreReadAsTheFrameworkDoes)
{
    // The length may promise more than is present; the root tag's case does not matter.
    auto longer = wrapXml (R"(<orvantasylvern note="7"/>)");
    // Promises 5000 bytes of text, more than the block holds; the tree must still read.
    const int promised = 5000;
    std::memcpy (static_cast<char*> (longer.getData()) + 4, &promised, 4);
    const auto tree = read (longer);
    ASSERT_TRUE (tree.isValid());
    // The tree takes the reader's type even though the tag was written in lower case.
    EXPECT_EQ (tree.getType(), stateType);
    EXPECT_EQ (static_cast<int> (tree["note"]), 7);

    // Binary values with a crafted size prefix read as missing; the rest stays.
    const auto crafted = read (wrapXml (R"(<OrvantaSylvern base64:spectralScore="-1." note="1"><SAMPLE base64:audio="2000000000.AAAA" version="1"/></OrvantaSylvern>)"));
    ASSERT_TRUE (crafted.isValid());
    EXPECT_FALSE (crafted.hasProperty ("spectralScore"));
    EXPECT_TRUE (crafted.hasProperty ("note"));
    EXPECT_FALSE (crafted.getChildWithName ("SAMPLE").hasProperty ("audio"));
    EXPECT_TRUE (crafted.getChildWithName ("SAMPLE").hasProperty ("version"));

    // What the framework's writer makes is read back to an equal tree.
    juce::ValueTree original (stateType);
    // Quotes, angle brackets and an ampersand check that escaping survives the round trip.
    original.setProperty ("patchName", "A \"quoted\" <name> & more", nullptr);
    // The bytes include zero and 0xff, so the binary value must come back exactly.
    original.setProperty ("spectralScore", juce::var (juce::MemoryBlock ("\x00\x01\x02\xff", 4)), nullptr);
    original.appendChild (juce::ValueTree ("MODULATION"), nullptr);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*original.createXml(), block);
    EXPECT_TRUE (read (block).isEquivalentTo (original));
}

// Traced through the input: x and base64:other are dropped. The second note is dropped, so the
// first (52) wins. The PARAM keeps only id and value, and its nested PARAM is dropped. MODULATION
// loses its own attributes and its PARAM child, and its SLOT loses x. The lowercase param and the
// OTHER element are dropped. SAMPLE loses id.
TEST (StateBlock, OnlyWhatTheReaderKnowsIsKept)
{
    // Known keys in their written order, each element of a known type; everything else is dropped.
    const auto tree = read (wrapXml (
        R"(<OrvantaSylvern x="1" note="52" base64:other="1.AA" patchName="A" note="9" base64:spectralScore="1.AA">)"
        R"(<PARAM id="glide" value="0.5" extra="2"><PARAM id="nested" value="1"/></PARAM>)"
        R"(<MODULATION id="glide" value="800"><SLOT i="1" src="2" dst="3" amt="0.5" bi="1" x="1"/><PARAM id="cutoff"/></MODULATION>)"
        R"(<param id="output" value="1"/><OTHER id="output" value="1"><PARAM id="output" value="1"/></OTHER>)"
        R"(<SAMPLE version="1" id="glide" confidence8="0.5" base64:audio="1.AA"/></OrvantaSylvern>)"));
    ASSERT_TRUE (tree.isValid());

    juce::MemoryBlock aa;
    // The one-byte block that "1.AA" stands for in the size-prefixed form, as the reader should
    // store it.
    ASSERT_TRUE (aa.fromBase64Encoding ("1.AA"));
    juce::ValueTree expected ("OrvantaSylvern");
    expected.setProperty ("note", "52", nullptr).setProperty ("patchName", "A", nullptr)
        .setProperty ("spectralScore", juce::var (aa), nullptr);
    expected.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "glide", nullptr).setProperty ("value", "0.5", nullptr), nullptr);
    juce::ValueTree modulation ("MODULATION");
    modulation.appendChild (juce::ValueTree ("SLOT").setProperty ("i", "1", nullptr).setProperty ("src", "2", nullptr)
                                .setProperty ("dst", "3", nullptr).setProperty ("amt", "0.5", nullptr).setProperty ("bi", "1", nullptr), nullptr);
    expected.appendChild (modulation, nullptr);
    expected.appendChild (juce::ValueTree ("SAMPLE").setProperty ("version", "1", nullptr).setProperty ("confidence8", "0.5", nullptr)
                              .setProperty ("audio", juce::var (aa), nullptr), nullptr);
    // Comparing the XML text checks the order of properties and children, not just their presence.
    EXPECT_EQ (tree.toXmlString(), expected.toXmlString());
}

// Duplicate ids keep the last element, in the last one's place. So glide, output, glide reads as
// "output=3 glide=2". A last element with no value still wins, giving "cutoff=".
TEST (StateBlock, OneParamElementPerParameterTheLastOfItsId)
{
    // Each case: the root's children; the ids and values of the "PARAM" elements kept, in order.
    struct Case { const char* name; const char* children; const char* kept; };
    const Case cases[] = {
        { "unknown id", R"(<PARAM id="glide" value="1"/><PARAM id="phaser" value="2"/>)", "glide=1" },
        { "no id", R"(<PARAM value="2"/><PARAM id="glide" value="1"/>)", "glide=1" },
        { "empty id", R"(<PARAM id="" value="2"/>)", "" },
        { "id in other case", R"(<PARAM id="Glide" value="2"/><PARAM id="output" value="3"/>)", "output=3" },
        { "id twice, the last kept in its place", R"(<PARAM id="glide" value="1"/><PARAM id="output" value="3"/><PARAM id="glide" value="2"/>)",
          "output=3 glide=2" },
        { "three of one id", R"(<PARAM id="cutoff" value="1"/><PARAM id="cutoff" value="2"/><PARAM id="cutoff"/>)", "cutoff=" },
        { "id attribute twice reads as the first", R"(<PARAM id="glide" id="phaser" value="1"/>)", "glide=1" },
        { "known and clean", R"(<PARAM id="glide" value="1"/><PARAM id="output" value="3"/>)", "glide=1 output=3" },
    };
    for (const auto& c : cases)
    {
        // Each case also holds a MODULATION element, so the PARAM filtering is checked not to
        // disturb its siblings.
        const auto tree = read (wrapXml (juce::String ("<OrvantaSylvern>") + c.children + "<MODULATION/></OrvantaSylvern>"));
        ASSERT_TRUE (tree.isValid()) << c.name;
        juce::StringArray kept;
        // Iterates the root's direct children in order.
        for (const auto& child : tree)
            if (child.hasType ("PARAM"))
                kept.add (child["id"].toString() + "=" + child["value"].toString());
        EXPECT_EQ (kept.joinIntoString (" "), juce::String (c.kept)) << c.name;
        EXPECT_TRUE (tree.getChildWithName ("MODULATION").isValid()) << c.name;
    }
}

// The round trip must restore all four vectors exactly, and encoding twice must give equal bytes.
// The cases fix the rules: channels are non-empty, of equal length and at most
// maxSampleChannelLength; the window must be exactly sampleWindowLength; the picture must be
// exactly sampleMelLength; every value must be finite; and the raw stream may have no trailing or
// missing bytes.
TEST (SampleAudio, RoundTripAndEveryRefusal)
{
    const std::vector<float> left (1000, 0.25f), right (1000, -0.5f), window (sampleWindowLength, 0.1f), mel (sampleMelLength, -3.0f);
    const auto valid = encodeSampleAudio (left, right, window, mel);
    SampleAudio back;
    ASSERT_TRUE (decodeSampleAudio (valid, back));
    EXPECT_TRUE (back.left == left && back.right == right && back.window == window && back.mel == mel);
    EXPECT_EQ (valid, encodeSampleAudio (left, right, window, mel));

    const std::vector<float> longest (maxSampleChannelLength, 0.0f);
    EXPECT_TRUE (decodeSampleAudio (encodeSampleAudio (longest, longest, window, mel), back)) << "1323016 samples are accepted";

    const auto with = [&] (auto change)
    {
        // Copies of the valid vectors are changed and encoded again, so each case breaks only one
        // rule.
        auto l = left, r = right, w = window, m = mel;
        change (l, r, w, m);
        return encodeSampleAudio (l, r, w, m);
    };
    using V = std::vector<float>;
    const float nan = std::nanf (""), inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        { "empty", {} },
        { "gzip instead of zlib", compress (decompress (valid), 31) },
        { "not compressed", decompress (valid) },
        { "wrong magic", [&] { auto raw = decompress (valid); static_cast<char*> (raw.getData())[0] ^= 1; return compress (raw); }() },
        { "channel too long", with ([] (V& l, V& r, V&, V&) { l.resize (maxSampleChannelLength + 1); r.resize (l.size()); }) },
        { "empty channels", with ([] (V& l, V& r, V&, V&) { l.clear(); r.clear(); }) },
        { "channels differ", with ([] (V&, V& r, V&, V&) { r.pop_back(); }) },
        { "window 99839", with ([] (V&, V&, V& w, V&) { w.pop_back(); }) },
        { "picture too long", with ([] (V&, V&, V&, V& m) { m.push_back (0.0f); }) },
        { "NaN on the left", with ([&] (V& l, V&, V&, V&) { l[5] = nan; }) },
        { "infinity on the right", with ([&] (V&, V& r, V&, V&) { r[999] = -inf; }) },
        { "NaN in the window", with ([&] (V&, V&, V& w, V&) { w[0] = nan; }) },
        { "NaN in the picture", with ([&] (V&, V&, V&, V& m) { m.back() = nan; }) },
        { "trailing byte", [&] { auto raw = decompress (valid); raw.append ("", 1); return compress (raw); }() },
        { "short", [&] { auto raw = decompress (valid); raw.setSize (raw.getSize() - 2); return compress (raw); }() },
        { "count short read", compress (Bytes().i32 (0x53565331).i32 (5).f32 (0).block()) },
        { "huge count", compress (Bytes().i32 (0x53565331).i32 (0x7fffffff).block()) },
        { "over 16 MiB", juce::MemoryBlock (maxSampleAudioBytes + 1, true) },
    };
    for (const auto& c : cases)
    {
        // A refused decode must leave the output exactly as it was, not half filled.
        SampleAudio untouched;
        untouched.left = { 1.0f };
        EXPECT_FALSE (decodeSampleAudio (c.block, untouched)) << c.name;
        EXPECT_EQ (untouched.left, V { 1.0f }) << c.name;
    }
}
