#pragma once
// The dressing of a matched patch: renders the patch, compares the render with the sample, and proposes
// the effect settings (echo, room, stereo widening) that explain what the sample has and the dry patch
// lacks, plus a default set of modulation routes. Runs once per match on the analysis thread; allocates.

#include "engine/fx/EffectsSettings.h"
#include "engine/patch/Patch.h"

#include <vector>

namespace qmx
{
struct SourceAnalysis;
struct MatchResult;

// The proposed normalised values of the nine effect parameters start at the parameters' defaults:
// the chorus rate here (0.3) is not the chain's own start (0.8).
struct Dressing : EffectsSettings
{
    Dressing() : EffectsSettings (effectParameterDefaults) {}

    ModTable modulation {}; // proposed routes; empty when the stage gave up early

    float rt60 = 0.0f; // decay time in seconds found by the room rule, 0 when none
    bool room = false;
    bool delay = false;
    bool width = false;
};

// Dressing for the sample of analysis and the patch of result, rendered at note. A short or silent source
// gives the default dressing (no effects, no routes, no findings).
Dressing buildDressing (const SourceAnalysis& analysis, const MatchResult& result, int note);

// RMS of the mid signal (l + r) / 2 per whole block of 256 samples over the common length; the tail is dropped.
std::vector<float> blockRmsEnvelope (const std::vector<float>& left, const std::vector<float>& right);

// Time in seconds for the envelope to fall 60 dB, from a straight-line fit of its dB values from firstBlock
// on (points within 70 dB of the largest); 0 when there is no clear decay. quality is the fit's R^2, 0 when
// no fit was made.
float fitDecay (const std::vector<float>& envelope, int firstBlock, float& quality);

// 1 - normalisedCorrelation of the channels over every window of `window` samples ending at start + window,
// start + window + step, ... up to and including end.
std::vector<float> decorrelationCurve (const std::vector<float>& left,
                                       const std::vector<float>& right,
                                       int start,
                                       int end,
                                       int window,
                                       int step);

// Strength (autocorrelation prominence) of the clearest period of a curve sampled at `rate` points per
// second, for periods between 1/8 s and 1.25 s; 0 when none. rateFound gets the period's rate in Hz (0 when
// none).
float findModulationPeriod (const std::vector<float>& curve, float rate, float& rateFound);
} // namespace qmx
