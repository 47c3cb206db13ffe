// Thousands of seeded variants of valid saved data through every reader of outside bytes. Also
// built on its own under AddressSanitizer (readers_mutation_asan), where a stray read, a leak or a
// runaway allocation fails the run.

#include "processor/PatchFileFormat.h"
#include "processor/SampleAudio.h"
#include "processor/SpectralBlob.h"
#include "processor/StateBlock.h"
#include "ByteMutator.h"
#include "PersistenceHelpers.h"

#include <set>
#include <gtest/gtest.h>

using namespace persistence_test;

namespace
{
// Seeds per test; the sample-audio test uses a tenth, 200.
constexpr uint32_t variants = 2000;

// A sawtooth repeating every 97 samples: i = 96 gives scale · 96/97 and i = 97 returns to 0.
std::vector<float> ramp (size_t n, float scale)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = scale * static_cast<float> (i % 97) / 97.0f;
    return v;
}

juce::MemoryBlock sampleAudioBlock()
{
    // The window and mel parts have exactly the lengths the decoder checks; the two channels have
    // 3000 samples each.
    return encodeSampleAudio (ramp (3000, 0.5f), ramp (3000, -0.5f), ramp (sampleWindowLength, 0.3f), ramp (sampleMelLength, -8.0f));
}

// A state like the instrument's: parameters, modulation, properties, a program and a sample.
std::string validState()
{
    // The root type must match the type readStateBlock is asked for below.
    juce::ValueTree state ("OrvantaSylvern");
    for (const auto& row : qmx::continuousParams)
        state.appendChild (juce::ValueTree ("PARAM", {}, {}).setProperty ("id", row.id, nullptr).setProperty ("value", 0.25, nullptr), nullptr);
    juce::ValueTree modulation ("MODULATION");
    // Slots 0, 5 and 15 with sources 1, 6 and 2, from i % 14 + 1.
    for (int i : { 0, 5, 15 })
        modulation.appendChild (juce::ValueTree ("SLOT").setProperty ("i", i, nullptr).setProperty ("src", i % 14 + 1, nullptr)
                                    .setProperty ("dst", i, nullptr).setProperty ("amt", -0.5, nullptr).setProperty ("bi", true, nullptr), nullptr);
    state.appendChild (modulation, nullptr);
    // The ampersand and quotes force escaping into the XML text that gets mutated.
    state.setProperty ("patchName", "Rich & \"quoted\"", nullptr).setProperty ("locks", 37, nullptr).setProperty ("note", 52, nullptr);
    state.setProperty ("spectralScore", juce::var (encodeSpectralProgram (makeProgram (600))), nullptr);
    juce::ValueTree sample ("SAMPLE");
    sample.setProperty ("version", 1, nullptr).setProperty ("hz", 220.0, nullptr).setProperty ("audio", juce::var (sampleAudioBlock()), nullptr);
    state.appendChild (sample, nullptr);
    // Single-line XML in the binary wrapper, as a host would hand the state back.
    return toString (wrapXml (state.createXml()->toString (juce::XmlElement::TextFormat().singleLine())));
}

bool inUnit (float v) { return v >= 0.0f && v <= 1.0f; }
} // namespace

TEST (ReaderMutation, StateBlocksAndWhatTheyCarry)
{
    const auto valid = validState();
    // The unmutated state must be accepted, or the loop would only exercise refusals.
    ASSERT_TRUE (readStateBlock (valid.data(), static_cast<int> (valid.size()), "OrvantaSylvern", isContinuousParamId).isValid());
    const std::vector<std::string> donors { valid, "<?x?>", "<!DOCTYPE a [<!ENTITY e \"&e;\">]>", "base64:audio=\"-1.\"" };
    int accepted = 0;
    for (uint32_t seed = 0; seed < variants; ++seed)
    {
        // Deterministic per seed, so a failing seed can be rerun alone.
        const auto variant = mutation::mutate (valid, donors, seed);
        const auto tree = readStateBlock (variant.data(), static_cast<int> (variant.size()), "OrvantaSylvern", isContinuousParamId);
        if (! tree.isValid())
            continue;
        ++accepted;
        std::set<juce::String> ids;
        for (const auto& child : tree)
        {
            const auto id = child["id"].toString();
            if (child.hasType ("PARAM"))
            {
                // An accepted tree holds PARAM elements only for known continuous ids, at most one
                // each.
                ASSERT_TRUE (isContinuousParamId (id) && ids.insert (id).second) << "one element per parameter: seed " << seed;
            }
        }
        if (const auto* blob = tree["spectralScore"].getBinaryData())
        {
            if (const auto program = decodeSpectralProgram (*blob))
            {
                // Whatever the score decoder accepts from a mutated tree must be a valid program.
                ASSERT_TRUE (qmx::isValidProgram (*program)) << "seed " << seed;
            }
        }
        if (const auto* audio = tree.getChildWithName ("SAMPLE")["audio"].getBinaryData())
        {
            SampleAudio decoded;
            if (decodeSampleAudio (*audio, decoded))
            {
                ASSERT_EQ (decoded.window.size(), sampleWindowLength) << "seed " << seed;
            }
        }
    }
    EXPECT_GT (accepted, 0) << "some variants stay readable, so the checks behind the parser run too";
}

TEST (ReaderMutation, SpectralBlobsRawAndCompressed)
{
    const auto blob = encodeSpectralProgram (makeProgram (900));
    const auto raw = toString (decompress (blob));
    const std::vector<std::string> donors { raw };
    for (uint32_t seed = 0; seed < variants; ++seed)
    {
        // Even seeds damage the decompressed content, odd ones the stream itself.
        const auto variant = seed % 2 == 0 ? compress (toBlock (mutation::mutate (raw, donors, seed)))
                                           : toBlock (mutation::mutate (toString (blob), {}, seed));
        if (const auto program = decodeSpectralProgram (variant))
        {
            ASSERT_TRUE (qmx::isValidProgram (*program)) << "seed " << seed;
            // A decoded program survives re-encoding with its frame count intact.
            ASSERT_EQ (decodeSpectralProgram (encodeSpectralProgram (program))->frames.size(), program->frames.size());
        }
    }
}

TEST (ReaderMutation, SampleAudioBlocks)
{
    const auto block = sampleAudioBlock();
    const auto raw = toString (decompress (block));
    for (uint32_t seed = 0; seed < variants / 10; ++seed)
    {
        const auto variant = seed % 2 == 0 ? compress (toBlock (mutation::mutate (raw, {}, seed)))
                                           : toBlock (mutation::mutate (toString (block), {}, seed));
        SampleAudio out;
        // A sentinel that a refused decode must leave untouched.
        out.left = { 2.0f };
        if (decodeSampleAudio (variant, out))
            ASSERT_TRUE (out.left.size() == out.right.size() && out.mel.size() == sampleMelLength) << "seed " << seed;
        else
            ASSERT_EQ (out.left, std::vector<float> { 2.0f }) << "refused, yet changed: seed " << seed;
    }
}

TEST (ReaderMutation, PatchFileTexts)
{
    // Every field is set, so every section appears in the text to be mutated.
    PatchFileContent rich;
    for (size_t i = 0; i < rich.continuous.size(); ++i)
        rich.continuous[i] = 0.5f;
    for (size_t d = 0; d < rich.discrete.size(); ++d)
        rich.discrete[d] = 1;
    rich.midiNote = 60;
    rich.settings.fill (0.5f);
    rich.modulation.slots[2] = { 4, 11, 0.5f, true };
    rich.program = makeProgram (300);
    const auto valid = writePatchText (rich).toStdString();
    const std::vector<std::string> donors { valid };
    for (uint32_t seed = 0; seed < variants; ++seed)
    {
        const auto variant = mutation::mutate (valid, donors, seed);
        PatchFileContent content;
        content.midiNote = 99; // a sentinel: a refused file must leave it
        if (! readPatchText (juce::String::fromUTF8 (variant.data(), static_cast<int> (variant.size())), content))
        {
            ASSERT_EQ (content.midiNote, 99) << "refused, yet changed: seed " << seed;
            continue;
        }
        for (const auto& v : content.continuous)
            ASSERT_TRUE (! v.has_value() || inUnit (*v)) << "seed " << seed;
        for (size_t d = 0; d < content.discrete.size(); ++d)
            ASSERT_TRUE (! content.discrete[d].has_value() || (*content.discrete[d] >= 0 && *content.discrete[d] < qmx::discreteParams[d].count));
        for (const auto& v : content.settings)
            ASSERT_TRUE (! v.has_value() || inUnit (*v)) << "seed " << seed;
        for (const auto& slot : content.modulation.slots)
            ASSERT_TRUE (slot.source >= 0 && slot.source < qmx::numModSources && slot.dest >= -1 && slot.dest < qmx::numContinuous);
    }
}
