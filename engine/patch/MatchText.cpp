#include "engine/patch/MatchText.h"

#include <charconv>
#include <cmath>

namespace qmx
{
namespace
{
    constexpr int decimals = 6;

    // std::to_chars never looks at the locale, so a comma locale cannot break the JSON.
    void appendFixed (std::string& out, float value)
    {
        char buffer[64];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), static_cast<double> (value),
                                           std::chars_format::fixed, decimals);
        out.append (buffer, result.ptr);
    }

    // JSON has no NaN or infinity. A non-finite norm is written as the norm its value was mapped
    // from (NaN and -inf as 0, +inf as 1), so the line stays a number and its two numbers agree.
    float writableNorm (float norm)
    {
        if (std::isfinite (norm))
            return norm;
        return norm > 0.0f ? 1.0f : 0.0f;
    }

    void appendInt (std::string& out, int value)
    {
        char buffer[16];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
        out.append (buffer, result.ptr);
    }
} // namespace

std::string matchToJson (const Patch& patch, int midiNote)
{
    std::string out;
    out.reserve (4096);
    out += "{\n  \"midi_note\": ";
    appendInt (out, midiNote);
    out += ",\n  \"continuous\": {\n";
    for (int i = 0; i < numContinuous; ++i)
    {
        const auto& row = continuousParams[static_cast<size_t> (i)];
        const float norm = patch.continuous[static_cast<size_t> (i)];
        out += "    \"";
        out += row.id;
        out += "\": { \"norm\": ";
        appendFixed (out, writableNorm (norm));
        out += ", \"value\": ";
        appendFixed (out, row.toValue (norm));
        out += ", \"unit\": \"";
        out += row.unit;
        out += i + 1 < numContinuous ? "\" },\n" : "\" }\n";
    }
    out += "  },\n  \"discrete\": {\n";
    for (int d = 0; d < numDiscrete; ++d)
    {
        const auto& row = discreteParams[static_cast<size_t> (d)];
        const int32_t cls = patch.discrete[static_cast<size_t> (d)];
        const bool inRange = cls >= 0 && cls < row.count;
        out += "    \"";
        out += row.id;
        out += "\": { \"class\": ";
        appendInt (out, cls);
        out += ", \"value\": ";
        appendFixed (out, row.values[inRange ? static_cast<size_t> (cls) : 0u]);
        out += d + 1 < numDiscrete ? " },\n" : " }\n";
    }
    out += "  }\n}\n";
    return out;
}
} // namespace qmx
