// The 63 parameters the host sees, their value texts and the reading of typed values.

#include "processor/ParameterText.h"
#include "processor/TessarinProcessor.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using ToText = std::function<juce::String (float, int)>;

ToText percent()
{
    return [] (float v, int) { return wholeNumberText (100.0 * v) + " %"; };
}

ToText percentOfSquare()
{
    return [] (float v, int) { return wholeNumberText (100.0 * v * v) + " %"; };
}

ToText semitonesOfSquare (float scale)
{
    return [scale] (float v, int) { return juce::String (scale * v * v, 2) + " st"; };
}

struct FloatParameter
{
    const char* id;
    const char* name;
    juce::NormalisableRange<float> range;
    float defaultValue;
    ToText toText;
};

const std::vector<juce::String> playModes { "Poly", "Mono", "Legato" };
const std::vector<juce::String> lfoShapes { "Sine", "Triangle", "Saw Down", "Square", "S&H" };
const std::vector<juce::String> reconstructionModes { "Parametric", "Spectral" };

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
    if (unitText == "s")
    {
        if (suffix == "ms") value = v * 0.001;
        else if (suffix == "s") value = v;
        else return false;
    }
    else if (unitText == "Hz")
    {
        if (suffix == "khz") value = v * 1000.0;
        else if (suffix == "hz") value = v;
        else return false;
    }
    else if (id.endsWith ("_level") || id == "amp_s" || id == "feg_s" || id == "noise_color")
    {
        if (suffix != "%")
            return false;
        value = v * 0.01;
    }
    else
    {
        if (suffix != unitText.toLowerCase())
            return false;
        value = v;
    }
    if (! inRange (value, row.min, row.max))
        return false;
    result = row.toNormalised (static_cast<float> (value));
    return true;
}

// A typed value of one of the instrument's own parameters around the patch; false when refused.
bool instrumentFromText (const juce::AudioParameterFloat& parameter, const juce::String& id, double v,
                         const juce::String& suffix, double& result)
{
    auto convertTo0to1 = [&parameter] (double x) { return parameter.convertTo0to1 (static_cast<float> (x)); };
    if (id == "output")
    {
        if (suffix != "db" || ! inRange (v, -36.0, 12.0))
            return false;
        result = convertTo0to1 (v);
    }
    else if (id == "bend_range")
    {
        if (suffix != "st" || ! inRange (v, 0.0, 24.0) || v != std::floor (v))
            return false;
        result = convertTo0to1 (v);
    }
    else if (id == "glide")
    {
        double seconds = 0.0;
        if (suffix == "ms" || suffix.isEmpty()) seconds = v * 0.001;
        else if (suffix == "s") seconds = v;
        else return false;
        if (! inRange (seconds, 0.0, 1.0))
            return false;
        result = convertTo0to1 (seconds);
    }
    else if (id == "lfo2_rate")
    {
        if (suffix != "hz" || v < 0.0499999 || v > 30.0 + 1e-7)
            return false;
        result = std::log (20.0 * v) * 0.15632499556792623;
    }
    else if (id.startsWith ("lfo2_to_"))
    {
        const bool pitch = id.contains ("pitch");
        const bool cutoff = id.contains ("cutoff");
        const double scale = pitch ? 12.0 : (cutoff ? 48.0 : 100.0);
        if (suffix != ((pitch || cutoff) ? "st" : "%") || ! inRange (v, 0.0, scale))
            return false;
        result = std::sqrt (v / scale);
    }
    else if (id == "fx_chorus_rate")
    {
        if (suffix != "hz" || v < 0.0499999 || v > 5.0000001)
            return false;
        result = (v - 0.05) * 0.20202020202020202;
    }
    else if (id == "fx_delay_time")
    {
        double ms = 0.0;
        if (suffix == "s") ms = v * 1000.0;
        else if (suffix == "ms") ms = v;
        else return false;
        if (ms < 19.9999999 || ms > 1000.0000001)
            return false;
        result = (ms - 20.0) * 0.0010204081632653062;
    }
    else if (id.startsWith ("macro") || id.startsWith ("fx_"))
    {
        if (suffix != "%" || ! inRange (v, 0.0, 100.0))
            return false;
        result = v * 0.01;
    }
    else
    {
        return false;
    }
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

    addFloat ({ "output", "Output", { -36.0f, 12.0f, 0.1f, 1.0f }, 0.0f,
                [] (float v, int) { return juce::String (v, 1) + " dB"; } });
    addChoice ("play_mode", "Play Mode", juce::StringArray (playModes.data(), (int) playModes.size()), 0);
    addFloat ({ "glide", "Glide", { 0.0f, 1.0f, 0.0f, 0.4f }, 0.0f,
                [] (float v, int) -> juce::String
                {
                    if (v < 0.002f)
                        return "off";
                    if (v >= 1.0f)
                        return juce::String (v, 2) + " s";
                    return wholeNumberText (1000.0 * v) + " ms";
                } });
    addFloat ({ "bend_range", "Bend Range", { 0.0f, 24.0f, 1.0f, 1.0f }, 2.0f,
                [] (float v, int) { return wholeNumberText (v) + " st"; } });
    addChoice ("lfo2_shape", "LFO 2 Shape", juce::StringArray (lfoShapes.data(), (int) lfoShapes.size()), 0);
    addFloat ({ "lfo2_rate", "LFO 2 Rate", unit, 0.35f,
                [] (float v, int)
                {
                    const float f = 0.05f * std::pow (600.0f, v);
                    return juce::String (f, f >= 10.0f ? 1 : 2) + " Hz";
                } });
    addFloat ({ "lfo2_to_pitch", "LFO 2 to Pitch", unit, 0.0f, semitonesOfSquare (12.0f) });
    addFloat ({ "lfo2_to_cutoff", "LFO 2 to Cutoff", unit, 0.0f, semitonesOfSquare (48.0f) });
    addFloat ({ "lfo2_to_amp", "LFO 2 to Amp", unit, 0.0f, percentOfSquare() });
    addFloat ({ "lfo2_to_table", "LFO 2 to Position", unit, 0.0f, percentOfSquare() });
    addFloat ({ "macro1", "Macro 1", unit, 0.0f, percent() });
    addFloat ({ "macro2", "Macro 2", unit, 0.0f, percent() });
    addFloat ({ "macro3", "Macro 3", unit, 0.0f, percent() });
    addFloat ({ "macro4", "Macro 4", unit, 0.0f, percent() });
    addFloat ({ "fx_chorus_mix", "Chorus Mix", unit, 0.0f, percent() });
    addFloat ({ "fx_chorus_rate", "Chorus Rate", unit, 0.3f,
                [] (float v, int) { return juce::String (0.05f + 4.95f * v, 2) + " Hz"; } });
    addFloat ({ "fx_chorus_depth", "Chorus Depth", unit, 0.35f, percent() });
    addFloat ({ "fx_delay_mix", "Delay Mix", unit, 0.0f, percent() });
    addFloat ({ "fx_delay_time", "Delay Time", unit, 0.35f,
                [] (float v, int) { return wholeNumberText (20.0f + 980.0f * v) + " ms"; } });
    addFloat ({ "fx_delay_fb", "Delay Feedback", unit, 0.35f, percent() });
    addFloat ({ "fx_reverb_mix", "Reverb Mix", unit, 0.0f, percent() });
    addFloat ({ "fx_reverb_size", "Reverb Size", unit, 0.6f, percent() });
    addFloat ({ "fx_reverb_damp", "Reverb Damping", unit, 0.4f, percent() });
    addChoice ("reconstruction", "Reconstruction", juce::StringArray (reconstructionModes.data(), (int) reconstructionModes.size()), 0);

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
    return instrumentFromText (*floatParameter, id, v, suffix, result) && storeNormalised (result, normalised);
}
