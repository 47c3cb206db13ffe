#pragma once

// The status line: one text composed from the analysis snapshot and the sound in play.

#include "processor/AnalysisEngine.h"

namespace sv::ui
{

inline constexpr const char* idleStatusText =
    "DROP A SAMPLE  -  one note, no chord: this engine has two oscillators, a sub, noise and one filter.";
inline constexpr const char* spectralStatusText = "SPECTRAL SYNTHESIS - editing synth controls selects the parametric sound.";
inline constexpr const char* parametricStatusText = "PARAMETRIC SYNTHESIS - oscillator, filter and modulation controls are active.";

juce::String composeStatusText (const AnalysisStatus& s, bool spectralActive);

} // namespace sv::ui
