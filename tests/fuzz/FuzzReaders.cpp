// libFuzzer entry for the readers of saved data; READER_* picks the reader at build time.

#include "processor/PatchFileFormat.h"
#include "processor/SampleAudio.h"
#include "processor/SpectralBlob.h"
#include "processor/StateBlock.h"
#include "tests/processor/PersistenceHelpers.h"

#include <cstddef>
#include <cstdint>

// Results are thrown away: the fuzzer counts only crashes, hangs and sanitizer reports, so each
// branch just feeds the bytes to one reader and returns 0.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Inputs over 1 << 26 bytes (64 MiB) are skipped, which also keeps the size inside int range
    // for the casts below.
    if (size > (size_t { 1 } << 26))
        return 0;
#if defined(READER_STATE)
    // The state reader passes any embedded spectral score and sample audio on to their own
    // decoders, so one input can reach all three.
    const auto tree = readStateBlock (data, static_cast<int> (size), "OrvantaSylvern", persistence_test::isContinuousParamId);
    if (const auto* blob = tree["spectralScore"].getBinaryData())
        decodeSpectralProgram (*blob);
    // The audio is looked up on a SAMPLE child, the layout the state seed in MakeSeeds builds.
    if (const auto* audio = tree.getChildWithName ("SAMPLE")["audio"].getBinaryData())
    {
        SampleAudio out;
        decodeSampleAudio (*audio, out);
    }
#elif defined(READER_BLOB)
    decodeSpectralProgram (juce::MemoryBlock (data, size));
#elif defined(READER_SAMPLE)
    SampleAudio out;
    decodeSampleAudio (juce::MemoryBlock (data, size), out);
#elif defined(READER_PATCH)
    PatchFileContent content;
    readPatchText (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size)), content);
#endif
    return 0;
}
