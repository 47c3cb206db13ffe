/*
 * Formats continuous patch parameters for display, choosing unit and precision from the row's unit
 * and id, and wraps the engine's number reader for juce strings. wholeNumberText limits its input
 * before the integer conversion. Rows matched by id take priority over the generic unit rules
 * below them.
 */
#include "processor/ParameterText.h"
#include "engine/patch/NumberText.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::String fixed (double x, int decimals)
{
    return juce::String (x, decimals);
}
} // namespace

juce::String wholeNumberText (double x)
{
    // Bounded before the conversion: NaN shows as 0, and nothing outside the 64-bit range is converted.
    constexpr double largest = 1.0e15;
    const double bounded = std::isnan (x) ? 0.0 : std::clamp (x, -largest, largest);
    return juce::String (static_cast<juce::int64> (std::nearbyint (bounded)));
}

juce::String formatParameterValue (qmx::ContinuousParamInfo row, bool isShape, float normalised)
{
    // Normalised 0..1 maps onto frames 1..8: 0.5 shows as "4.5 / 8".
    if (isShape)
        return fixed (juce::jlimit (0.0f, 1.0f, normalised) * 7.0f + 1.0f, 1) + " / 8";

    const float v = row.toValue (normalised);
    const juce::String id (row.id);
    const juce::String unit (row.unit);

    if (unit == "%")
        return wholeNumberText (v) + " %";
    // These rows hold a 0..1 value shown as a percentage: 0.25 shows as 25 %.
    if (id.endsWith ("_level") || id == "amp_s" || id == "feg_s" || id == "noise_color")
        return wholeNumberText (100.0f * v) + " %";
    // From 1000 Hz up, kHz with two decimals: 2500 shows as 2.50 kHz.
    if (id == "filter_cutoff")
        return v >= 1000.0f ? fixed (v * 0.001f, 2) + " kHz" : wholeNumberText (v) + " Hz";
    if (id == "filter_reso")
        return "Q " + fixed (v, v < 10.0f ? 2 : 1);
    if (unit == "s")
    {
        if (v >= 1.0f)
            return fixed (v, 2) + " s";
        // Between 10 ms and 1 s whole milliseconds; below that one decimal, so 0.0045 shows as 4.5
        // ms.
        if (v >= 0.01f)
            return wholeNumberText (1000.0f * v) + " ms";
        return fixed (1000.0f * v, 1) + " ms";
    }

    juce::String text = fixed (v, std::abs (v) < 10.0f ? 2 : 1);
    if ((id == "oscB_fine" || id == "feg_depth") && v > 0.0f)
        text = "+" + text;
    if (unit.isNotEmpty())
        text << " " << unit;
    return text;
}

bool readLeadingNumber (const juce::String& text, double& value, juce::String& rest)
{
    const std::string s = text.toStdString();
    const auto number = qmx::readLeadingNumber (s);
    if (! number)
        return false;
    value = number->value;
    // The rest is cut at the parsed length, so it starts right after the number.
    rest = juce::String (s.substr (number->length));
    return true;
}
