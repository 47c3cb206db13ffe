/*
 * Converts patch content to and from one JSON text. The writer starts from the engine's match
 * JSON, parses it back and adds the modulation array, the "plugin" settings object, the base64
 * spectral program and the spectral flag. The reader first screens the text with isAcceptableJson,
 * then reads each section leniently, turning odd values into numbers through the local helpers.
 * Files are written through a replacing write and read only up to a size limit.
 */
#include "processor/PatchFileFormat.h"

#include "engine/patch/MatchText.h"
#include "processor/PatchName.h"
#include "processor/SafeBase64.h"
#include "processor/SpectralBlob.h"
#include "processor/StoredValue.h"
#include "processor/TextPrescan.h"

#include <cstring>

#include <cmath>

const std::array<const char*, numPatchFileSettings> patchFileSettingIds {
    "macro1", "macro2", "macro3", "macro4", "fx_chorus_mix", "fx_chorus_rate", "fx_chorus_depth", "fx_delay_mix",
    "fx_delay_time", "fx_delay_fb", "fx_reverb_mix", "fx_reverb_size", "fx_reverb_damp", "lfo2_rate", "lfo2_shape",
    "lfo2_to_pitch", "lfo2_to_cutoff", "lfo2_to_amp", "lfo2_to_table", "output", "play_mode", "glide", "bend_range",
};

namespace
{
// Passed to juce::JSON::toString as the largest number of decimal places written for doubles.
constexpr int jsonDecimals = 15;

bool isNumber (const juce::var& v)
{
    // Booleans count as numbers, so true reads as 1 and false as 0.
    return v.isInt() || v.isInt64() || v.isDouble() || v.isBool();
}

// A number, 0 for anything else (a string where a number belongs reads as 0).
double numberOf (const juce::var& v)
{
    return isNumber (v) ? static_cast<double> (v) : 0.0;
}

int intOf (const juce::var& v)
{
    return truncatedInt (numberOf (v), 0);
}

bool boolOf (const juce::var& v)
{
    const double d = numberOf (v);
    // Written as two comparisons so that NaN and zero read as false; any other number, such as
    // -0.5, reads as true.
    return d < 0.0 || d > 0.0;
}

// Norms and settings: clamped to 0..1, NaN reads as 0.
float unitOf (const juce::var& v)
{
    const double d = numberOf (v);
    // 1.4 reads as 1, -0.2 as 0, and +infinity as 1.
    return std::isnan (d) ? 0.0f : static_cast<float> (std::clamp (d, 0.0, 1.0));
}

int continuousIndexOf (const juce::String& id)
{
    // A linear search; an unknown id gives -1, the same value a destination that is not a string
    // gets.
    for (int i = 0; i < qmx::numContinuous; ++i)
        if (id == qmx::continuousParams[static_cast<size_t> (i)].id)
            return i;
    return -1;
}
} // namespace

juce::String writePatchText (const PatchFileContent& content)
{
    qmx::Patch patch;
    // Absent values become 0 here, and an absent note becomes 60.
    for (size_t i = 0; i < patch.continuous.size(); ++i)
        patch.continuous[i] = content.continuous[i].value_or (0.0f);
    for (size_t d = 0; d < patch.discrete.size(); ++d)
        patch.discrete[d] = content.discrete[d].value_or (0);
    const auto core = juce::String::fromUTF8 (qmx::matchToJson (patch, content.midiNote.value_or (60)).c_str());

    // The match JSON is parsed back so that properties can be added to its root object; if the
    // root is not an object, the bare match text is returned.
    auto parsed = juce::JSON::parse (core);
    if (auto* root = parsed.getDynamicObject())
    {
        juce::Array<juce::var> modulation;
        for (size_t s = 0; s < content.modulation.slots.size(); ++s)
        {
            const auto& slot = content.modulation.slots[s];
            // Slots with source 0 are left out, and each entry keeps its slot index so a read puts
            // it back in the same place.
            if (slot.source == 0)
                continue;
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("slot", static_cast<int> (s));
            entry->setProperty ("source", qmx::modSourceName (slot.source));
            entry->setProperty ("source_index", slot.source);
            // An out-of-range destination is written as an empty string.
            entry->setProperty ("destination", slot.dest >= 0 && slot.dest < qmx::numContinuous
                                                   ? juce::String (qmx::continuousParams[static_cast<size_t> (slot.dest)].id)
                                                   : juce::String());
            entry->setProperty ("depth", static_cast<double> (slot.amount));
            entry->setProperty ("bipolar", slot.bipolar);
            modulation.add (juce::var (entry));
        }
        root->setProperty ("modulation", modulation);

        auto* settings = new juce::DynamicObject();
        for (size_t k = 0; k < patchFileSettingIds.size(); ++k)
            if (content.settings[k].has_value())
                settings->setProperty (patchFileSettingIds[k], static_cast<double> (*content.settings[k]));
        root->setProperty ("plugin", juce::var (settings));

        if (content.program != nullptr)
            root->setProperty ("spectral_score", encodeSpectralProgram (content.program).toBase64Encoding());
        root->setProperty ("spectral_enabled", content.spectralEnabled);
        // Written across several lines, not on one.
        return juce::JSON::toString (parsed, false, jsonDecimals);
    }
    return core;
}

bool readPatchText (const juce::String& text, PatchFileContent& content)
{
    // The parser recurses once per level without a limit of its own.
    if (! isAcceptableJson (text.toRawUTF8(), std::strlen (text.toRawUTF8())))
        return false;
    const auto parsed = juce::JSON::parse (text);
    const auto* root = parsed.getDynamicObject();
    if (root == nullptr)
        return false;

    // A successful read replaces all of content, so fields the file lacks are cleared as well, not
    // only the entries present.
    PatchFileContent result;
    if (root->hasProperty ("spectral_score"))
    {
        const auto& score = root->getProperty ("spectral_score");
        juce::MemoryBlock blob;
        // A score of the wrong type counts as undecodable too.
        if (! score.isString() || ! readBase64Block (score.toString(), blob))
            return false;
        result.program = decodeSpectralProgram (blob);
        if (result.program == nullptr)
            return false;
    }

    const auto* continuous = root->getProperty ("continuous").getDynamicObject();
    const auto* discrete = root->getProperty ("discrete").getDynamicObject();
    if (continuous == nullptr && discrete == nullptr)
        return false;

    // Entries are looked up by parameter id, so their order in the file does not matter and
    // unknown ids are ignored.
    if (continuous != nullptr)
        for (size_t i = 0; i < result.continuous.size(); ++i)
            if (const auto* entry = continuous->getProperty (qmx::continuousParams[i].id).getDynamicObject())
                result.continuous[i] = unitOf (entry->getProperty ("norm"));

    // A class of 9 on a 4-class row becomes 3; a fractional class goes through intOf first.
    if (discrete != nullptr)
        for (size_t d = 0; d < result.discrete.size(); ++d)
            if (const auto* entry = discrete->getProperty (qmx::discreteParams[d].id).getDynamicObject())
                result.discrete[d] = std::clamp (intOf (entry->getProperty ("class")), 0, qmx::discreteParams[d].count - 1);

    const int note = intOf (root->getProperty ("midi_note"));
    // Notes outside 1..127 leave midiNote empty, so the processor keeps its own note.
    if (note >= 1 && note <= 127)
        result.midiNote = note;

    // A setting that is present but not a number reads as 0 instead of being skipped.
    if (const auto* settings = root->getProperty ("plugin").getDynamicObject())
        for (size_t k = 0; k < patchFileSettingIds.size(); ++k)
            if (settings->hasProperty (patchFileSettingIds[k]))
                result.settings[k] = unitOf (settings->getProperty (patchFileSettingIds[k]));

    if (const auto* modulation = root->getProperty ("modulation").getArray())
        for (const auto& element : *modulation)
        {
            const auto* entry = element.getDynamicObject();
            if (entry == nullptr)
                continue;
            // Entries whose slot lies outside the table are dropped; a later entry for the same
            // slot overwrites an earlier one.
            const int s = intOf (entry->getProperty ("slot"));
            if (s < 0 || s >= qmx::numModSlots)
                continue;
            const auto& destination = entry->getProperty ("destination");
            qmx::ModSlot slot;
            slot.source = std::clamp (intOf (entry->getProperty ("source_index")), 0, qmx::numModSources - 1);
            slot.dest = destination.isString() ? continuousIndexOf (destination.toString()) : -1;
            slot.amount = static_cast<float> (numberOf (entry->getProperty ("depth")));
            slot.bipolar = boolOf (entry->getProperty ("bipolar"));
            result.modulation.slots[static_cast<size_t> (s)] = slot;
        }
    // Counted before clamping; setModTable counts again after its clamp.
    result.modulation.activeCount = qmx::liveSlotCount (result.modulation);

    result.spectralEnabled = boolOf (root->getProperty ("spectral_enabled"));
    content = std::move (result);
    return true;
}

bool writePatchFile (const juce::File& file, const PatchFileContent& content)
{
    // Written to a hidden file beside the target, which then replaces it: a failed write leaves
    // the old file as it was.
    return file.replaceWithText (writePatchText (content), false, false, "\r\n");
}

bool readPatchFile (const juce::File& file, PatchFileContent& content)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || in.getTotalLength() > maxPatchFileBytes)
        return false;
    // Read no more than the limit even if the file grows meanwhile.
    juce::MemoryBlock bytes;
    // Asking for one byte over the limit lets a file that has grown past it be caught by its size.
    in.readIntoMemoryBlock (bytes, maxPatchFileBytes + 1);
    if (bytes.getSize() == 0 || static_cast<juce::int64> (bytes.getSize()) > maxPatchFileBytes)
        return false;
    juce::MemoryInputStream text (bytes, false);
    return readPatchText (text.readEntireStreamAsString(), content);
}

juce::String patchNameForFile (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    // "a.b.sylvern" gives "a.b", while ".sylvern" stays whole.
    return boundedPatchName (dot > 0 ? name.substring (0, dot) : name);
}
