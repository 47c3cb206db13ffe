/*
 * Decides whether two audition sounds are the same, and whether the live performance leaves notes
 * as a preview renders them. Settings compare bit for bit, while sameAs adds a tolerance on the
 * patch's continuous values only. performanceAtRest checks the bank's live routes against its
 * controllers and voices.
 */
#include "processor/PreviewedSound.h"

#include "engine/dsp/ExactlyEqual.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr float patchTolerance = 1.0e-5f; // smaller moves of a value do not render a new preview

bool reads (const qmx::ModTable& table, qmx::ModSource source)
{
    return std::any_of (table.slots.begin(), table.slots.end(), [source] (const qmx::ModSlot& slot)
                        { return qmx::isLiveSlot (slot) && slot.source == static_cast<int32_t> (source); });
}

bool atRest (float x)
{
    return qmx::exactlyEqual (x, 0.0f);
}
} // namespace

bool AuditionSettings::operator== (const AuditionSettings& other) const
{
    // These values move only when a parameter or a route is set, so any other bit is a change.
    auto bits = [] (const auto& x) { return std::bit_cast<std::array<uint32_t, sizeof (x) / sizeof (uint32_t)>> (x); };
    return modulation == other.modulation && bits (macros) == bits (other.macros) && bits (lfo2) == bits (other.lfo2)
           && bits (effects) == bits (other.effects) && qmx::exactlyEqual (playbackRate, other.playbackRate);
}

bool PreviewedSound::sameAs (const PreviewedSound& other) const
{
    if (note != other.note || program != other.program || patch.discrete != other.patch.discrete || ! (settings == other.settings))
        return false;
    // A program plays to its own length, whatever the gate.
    if (program == nullptr && releaseAt != other.releaseAt)
        return false;
    for (size_t i = 0; i < patch.continuous.size(); ++i)
        if (! (std::abs (patch.continuous[i] - other.patch.continuous[i]) < patchTolerance))
            return false;
    return true;
}

bool performanceAtRest (const qmx::VoiceBank& bank)
{
    const auto& table = bank.modTable;
    const auto& c = bank.controllers;
    // Any live route from the random source rules out rest, whatever the controllers hold.
    if (reads (table, qmx::ModSource::random))
        return false;
    if ((reads (table, qmx::ModSource::modWheel) && ! atRest (c.modWheel))
        || (reads (table, qmx::ModSource::pitchWheel) && ! atRest (c.pitchBend)))
        return false;
    const bool readsPressure = reads (table, qmx::ModSource::aftertouch);
    if (readsPressure && ! atRest (c.aftertouch))
        return false;
    // A bend breaks rest on any active voice; poly pressure breaks it only where a route reads
    // aftertouch.
    for (const auto& v : bank.voices)
        if (v.active && (! atRest (v.bendSemitones) || (readsPressure && v.polyAftertouch > 0.0f)))
            return false;
    return true;
}
