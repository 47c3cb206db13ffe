#pragma once
// Display texts of parameter values and the reading of typed values, shared by the host,
// the value boxes and the inline value editor.

#include "engine/patch/Patch.h"

#include <juce_core/juce_core.h>

// x rounded half to even (through the current rounding mode) as a whole number without a sign on zero;
// NaN gives "0", values beyond 1e15 in size are bounded there.
juce::String wholeNumberText (double x);

// Text of a continuous patch parameter at a normalised value; isShape shows the wavetable frame.
juce::String formatParameterValue (qmx::ContinuousParamInfo row, bool isShape, float normalised);

// Reads a number from the start of the text like strtod, but always with a point as the decimal
// separator, whatever the process locale. False when no number starts the text; else value holds
// the number (possibly not finite) and rest what follows it.
bool readLeadingNumber (const juce::String& text, double& value, juce::String& rest);
