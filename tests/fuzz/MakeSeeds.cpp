// Writes one valid input per reader into the folder given: the fuzzers start from these.

#include "processor/PatchFileFormat.h"
#include "processor/SampleAudio.h"
#include "processor/SpectralBlob.h"
#include "PersistenceHelpers.h"

#include <juce_data_structures/juce_data_structures.h>

int main (int argc, char** argv)
{
    // Without an output folder argument it writes nothing and exits with status 2.
    if (argc < 2)
        return 2;
    using namespace persistence_test;
    // A relative argument is resolved against the current working directory.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Each reader gets a subfolder named after its kind holding a single file called seed;
    // replaceWithData overwrites the seed of an earlier run.
    const auto put = [&] (const char* kind, const juce::MemoryBlock& data)
    {
        const auto folder = root.getChildFile (kind);
        folder.createDirectory();
        folder.getChildFile ("seed").replaceWithData (data.getData(), data.getSize());
    };

    // The same encoded blob is both the blob seed and, embedded as a property, part of the state
    // seed.
    const auto blob = encodeSpectralProgram (makeProgram (300));
    const std::vector<float> channel (500, 0.25f), window (sampleWindowLength, 0.1f), mel (sampleMelLength, -2.0f);
    // Both channels get the same 500 samples; the window and mel arrays take the lengths the
    // sample format defines.
    const auto audio = encodeSampleAudio (channel, channel, window, mel);
    put ("blob", blob);
    put ("sample", audio);

    // The state tree carries what the state reader looks for: a spectralScore property and a
    // SAMPLE child with an audio property.
    juce::ValueTree state ("OrvantaSylvern");
    state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "filter_cutoff", nullptr).setProperty ("value", 0.5, nullptr), nullptr);
    juce::ValueTree modulation ("MODULATION");
    modulation.appendChild (juce::ValueTree ("SLOT").setProperty ("i", 2, nullptr), nullptr);
    state.appendChild (modulation, nullptr);
    state.setProperty ("patchName", "Seed", nullptr).setProperty ("spectralScore", juce::var (blob), nullptr);
    state.appendChild (juce::ValueTree ("SAMPLE").setProperty ("version", 1, nullptr).setProperty ("audio", juce::var (audio), nullptr), nullptr);
    // The tree goes out as single-line XML, wrapped by wrapXml before it is saved.
    put ("state", wrapXml (state.createXml()->toString (juce::XmlElement::TextFormat().singleLine())));

    PatchFileContent content;
    content.continuous.fill (0.5f);
    content.discrete.fill (1);
    content.midiNote = 60;
    content.modulation.slots[1] = { 2, 3, 0.5f, true };
    content.program = makeProgram (300);
    const auto text = writePatchText (content);
    // The seed holds the string's UTF-8 bytes without a terminator, which is what the patch reader
    // decodes with fromUTF8.
    put ("patch", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    return 0;
}
