#pragma once
// The nine settings of the effects chain as normalised parameter values, shared by the chain and by
// the dressing that proposes them. Plain C++: the dressing is built without JUCE.

#include "engine/patch/InstrumentParams.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qmx
{
struct EffectsSettings
{
    float chorusMix = 0.0f;
    float chorusRate = 0.8f; // the chain's own start; the parameter's default is 0.3
    float chorusDepth = 0.35f;
    float delayMix = 0.0f;
    float delayTime = 0.35f;
    float delayFeedback = 0.35f;
    float reverbMix = 0.0f;
    float reverbSize = 0.6f;
    float reverbDamp = 0.4f;
};

// The settings in the order of the nine effect parameters, from ip::fx_chorus_mix on.
inline constexpr std::array<float EffectsSettings::*, numEffectParams> effectFields {
    &EffectsSettings::chorusMix, &EffectsSettings::chorusRate,    &EffectsSettings::chorusDepth,
    &EffectsSettings::delayMix,  &EffectsSettings::delayTime,     &EffectsSettings::delayFeedback,
    &EffectsSettings::reverbMix, &EffectsSettings::reverbSize,    &EffectsSettings::reverbDamp,
};

constexpr const InstrumentParamInfo& effectParam (size_t field)
{
    return instrumentParam (ip::fx_chorus_mix + static_cast<int> (field));
}

// The defaults of the nine effect parameters: what a new instance and a dressing without findings hold.
constexpr EffectsSettings effectParameterDefaults = []
{
    EffectsSettings d;
    for (size_t f = 0; f < effectFields.size(); ++f)
        d.*effectFields[f] = effectParam (f).defaultValue;
    return d;
}();

// What the chain makes of the settings: the chorus rate in Hz (the setting clamped to 0..1), the left
// delay in seconds (the right one is 0.75 of it) and the largest cross feedback.
inline float chorusRateHz (float chorusRate)
{
    return instrumentParam (ip::fx_chorus_rate).valueOf (std::clamp (chorusRate, 0.0f, 1.0f));
}

constexpr double delaySeconds (float delayTime)
{
    const auto& row = instrumentParam (ip::fx_delay_time); // in milliseconds
    return row.low / 1000.0 + row.span() / 1000.0 * static_cast<double> (delayTime);
}

constexpr double maxDelayFeedback = 0.92;

// How long the chain goes on sounding once its input has fallen silent: a short margin, the echoes
// until they have fallen by 100 dB, and the reverb's tail.
inline double effectsTailSeconds (const EffectsSettings& s)
{
    constexpr double margin = 0.1;
    constexpr double reverbTail = 25.0;
    constexpr double echoesFallBy = 1.0e-5; // -100 dB
    double tail = margin;
    if (s.delayMix > 0.0f)
    {
        const double feedback = std::clamp (static_cast<double> (s.delayFeedback), 0.001, maxDelayFeedback);
        const double repeats = std::ceil (std::log (echoesFallBy) / std::log (feedback));
        tail += (repeats + 1.0) * delaySeconds (std::clamp (s.delayTime, 0.0f, 1.0f));
    }
    if (s.reverbMix > 0.0f)
        tail += reverbTail;
    return tail;
}

// s with every non-finite setting replaced by its parameter's default, so that no stored or computed
// value can reach the delay lines or the mixes as NaN or infinity.
inline EffectsSettings finiteEffects (const EffectsSettings& s)
{
    EffectsSettings out = s;
    for (auto field : effectFields)
        if (! std::isfinite (out.*field))
            out.*field = effectParameterDefaults.*field;
    return out;
}
} // namespace qmx
