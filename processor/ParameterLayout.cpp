// The 63 parameters the host sees, their value texts and the reading of typed values.

#include "engine/patch/InstrumentParams.h"
#include "processor/ParameterText.h"
#include "processor/TessarinProcessor.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using ToText = std::function<juce::String (float, int)>;
using Scale = qmx::InstrumentScale;

constexpr float glideOffBelow = 0.002f; // seconds; shorter glides show as "off"

struct FloatParameter
{
    const char* id;
    const char* name;
    juce::NormalisableRange<float> range;
    float defaultValue;
    ToText toText;
};

juce::String glideText (float seconds)
{
    if (seconds < glideOffBelow)
        return "off";
    if (seconds >= 1.0f)
        return juce::String (seconds, 2) + " s";
    return wholeNumberText (1000.0 * seconds) + " ms";
}

// The text of one of the instrument's own parameters at raw value x, chosen by its scale and unit.
juce::String instrumentText (const qmx::InstrumentParamInfo& row, float x)
{
    const juce::String unit (row.unit);
    const juce::String suffix = " " + unit;
    if (row.scale == Scale::raw)
    {
        if (unit == "s")
            return glideText (x);
        return (row.step >= 1.0f ? wholeNumberText (x) : juce::String (x, 1)) + suffix;
    }
    if (unit == "%") // in double precision
    {
        const double v = x;
        return wholeNumberText (row.scale == Scale::squared ? row.high * v * v : row.low + row.span() * v) + suffix;
    }
    if (unit == "Hz")
    {
        const float f = row.valueOf (x);
        return juce::String (f, f >= 10.0f ? 1 : 2) + suffix;
    }
    if (unit == "ms")
        return wholeNumberText (row.valueOf (x)) + suffix;
    return juce::String (static_cast<float> (row.high) * x * x, 2) + suffix; // the depths in semitones
}

juce::NormalisableRange<float> hostRange (const qmx::InstrumentParamInfo& row)
{
    if (row.scale == Scale::raw)
        return { static_cast<float> (row.low), static_cast<float> (row.high), row.step, row.skew };
    return { 0.0f, 1.0f };
}

juce::StringArray choiceLabels (const qmx::InstrumentParamInfo& row)
{
    juce::StringArray labels;
    for (int c = 0; c < row.choiceCount(); ++c)
        labels.add (row.choices[static_cast<size_t> (c)]);
    return labels;
}

bool inRange (double v, double low, double high)
{
    return v >= low - 1e-7 && v <= high + 1e-7;
}

bool storeNormalised (double result, float& normalised)
{
    if (! std::isfinite (result))
        return false;
    normalised = static_cast<float> (juce::jlimit (0.0, 1.0, result));
    return true;
}

// The unit typed after the number; a bare number keeps the unit the field shows.
juce::String typedUnit (const juce::String& rest, const juce::RangedAudioParameter& parameter)
{
    const juce::String suffix = rest.trim();
    if (suffix.isNotEmpty())
        return suffix;
    const juce::String shown = parameter.getText (parameter.getValue(), 1024).toLowerCase();
    for (const char* candidate : { "khz", "hz", "ms", "db", "ct", "st", "%", "s" })
        if (shown.endsWith (candidate))
            return candidate;
    return suffix;
}

// The typed number v with the (lower-case) suffix typed after it, in the display unit `unit`; false
// for a suffix the unit does not take. Times and frequencies take their larger or smaller unit too.
bool inDisplayUnit (const juce::String& unit, const juce::String& suffix, double v, double& value)
{
    struct Spelling
    {
        const char* unit;
        const char* suffix;
        double factor;
    };
    static constexpr Spelling spellings[] = {
        { "s", "s", 1.0 },     { "s", "ms", 0.001 },  { "ms", "ms", 1.0 },
        { "ms", "s", 1000.0 }, { "Hz", "hz", 1.0 },   { "Hz", "khz", 1000.0 },
    };
    bool scaled = false;
    for (const auto& spelling : spellings)
    {
        if (unit != spelling.unit)
            continue;
        scaled = true;
        if (suffix == spelling.suffix)
        {
            value = v * spelling.factor;
            return true;
        }
    }
    if (scaled || suffix != unit.toLowerCase())
        return false;
    value = v;
    return true;
}

// A typed value of a patch parameter in its display unit; false when refused.
bool continuousFromText (const qmx::ContinuousParamInfo& row, double v, juce::String suffix, double& result)
{
    const juce::String id (row.id);
    if (id.endsWith ("_shape"))
    {
        if (! (suffix.isEmpty() || suffix == "/ 8" || suffix == "/8") || ! inRange (v, 1.0, 8.0))
            return false;
        result = (v - 1.0) / 7.0;
        return true;
    }

    const juce::String unitText = juce::String (row.unit);
    if (id == "filter_reso" && suffix.isEmpty())
        suffix = "q";

    double value = 0.0;
    if (id.endsWith ("_level") || id == "amp_s" || id == "feg_s" || id == "noise_color")
    {
        if (suffix != "%")
            return false;
        value = v * 0.01;
    }
    else if (! inDisplayUnit (unitText, suffix, v, value))
    {
        return false;
    }
    if (! inRange (value, row.min, row.max))
        return false;
    result = row.toNormalised (static_cast<float> (value));
    return true;
}

// A typed number in the unit of an instrument row's shown value; false for a unit the row does not take.
bool typedInstrumentValue (const qmx::InstrumentParamInfo& row, double v, const juce::String& suffix, double& value)
{
    const juce::String unit (row.unit);
    // The instrument's rates stay far below a kilohertz and are typed in hertz alone.
    if (unit == "Hz" && suffix != "hz")
        return false;
    // A bare number of seconds is read in milliseconds: the field may show "off", without a unit.
    const bool bareSeconds = unit == "s" && suffix.isEmpty();
    return inDisplayUnit (unit, bareSeconds ? juce::String ("ms") : suffix, v, value);
}

// A typed value of one of the instrument's own parameters around the patch; false when refused.
bool instrumentFromText (const juce::AudioParameterFloat& parameter, const qmx::InstrumentParamInfo& row, double v,
                         const juce::String& suffix, double& result)
{
    double value = 0.0;
    if (! typedInstrumentValue (row, v, suffix, value) || ! inRange (value, row.low, row.high))
        return false;
    if (row.scale != Scale::raw)
    {
        result = row.rawOf (value);
        return true;
    }
    if (row.step >= 1.0f && std::floor (value) < value)
        return false; // whole steps only
    result = parameter.convertTo0to1 (static_cast<float> (value));
    return true;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TessarinProcessor::createLayout()
{
    Layout layout;

    // Every float parameter reads typed text the same way; refused text keeps the current value.
    auto fromText = [this] (juce::String id, juce::NormalisableRange<float> range)
    {
        return [this, id, range] (const juce::String& text)
        {
            auto* parameter = parameters.getParameter (id);
            float normalised = parameter != nullptr ? parameter->getValue() : 0.0f;
            parseParameterText (id, text, normalised);
            return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
        };
    };

    auto addFloat = [&] (const FloatParameter& row)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { row.id, 1 }, row.name, row.range, row.defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (row.toText).withValueFromStringFunction (fromText (row.id, row.range))));
    };

    auto addChoice = [&] (const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
    };

    const juce::NormalisableRange<float> unit (0.0f, 1.0f);

    for (const auto& row : qmx::continuousParams)
    {
        const bool isShape = juce::String (row.id).endsWith ("_shape");
        addFloat ({ row.id, row.label, unit, row.defaultValue,
                    [row, isShape] (float v, int) { return formatParameterValue (row, isShape, v); } });
    }

    for (const auto& row : qmx::discreteParams)
    {
        juce::StringArray labels;
        for (int c = 0; c < row.count; ++c)
            labels.add (row.valueLabels[static_cast<size_t> (c)]);
        addChoice (row.id, row.label, labels, row.defaultClass);
    }

    for (const auto& row : qmx::instrumentParams)
    {
        if (row.scale == Scale::choice)
            addChoice (row.id, row.label, choiceLabels (row), static_cast<int> (row.defaultValue));
        else
            addFloat ({ row.id, row.label, hostRange (row), row.defaultValue,
                        [row] (float v, int) { return instrumentText (row, v); } });
    }

    return layout;
}

bool TessarinProcessor::parseParameterText (const juce::String& id, const juce::String& text, float& normalised) const
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return false;

    juce::String cleaned = text.trim().toLowerCase().replaceCharacter (',', '.');
    if (id == "glide" && cleaned == "off")
    {
        normalised = 0.0f;
        return true;
    }
    if (id == "filter_reso" && cleaned.startsWithChar ('q'))
        cleaned = cleaned.substring (1).trimStart();

    double v = 0.0;
    juce::String rest;
    if (! readLeadingNumber (cleaned, v, rest) || ! std::isfinite (v))
        return false;
    const juce::String suffix = typedUnit (rest, *parameter);

    double result = 0.0;
    for (const auto& row : qmx::continuousParams)
        if (id == row.id)
            return continuousFromText (row, v, suffix, result) && storeNormalised (result, normalised);

    const auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (parameter);
    if (floatParameter == nullptr)
        return false; // the choice parameters take no typed text
    for (const auto& row : qmx::instrumentParams)
        if (id == row.id)
            return instrumentFromText (*floatParameter, row, v, suffix, result) && storeNormalised (result, normalised);
    return false;
}
