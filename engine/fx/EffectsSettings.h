#pragma once
// The nine settings of the effects chain as normalised parameter values, shared by the chain and by
// the dressing that proposes them. Plain C++: the dressing is built without JUCE.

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

// The defaults of the nine effect parameters: what a new instance and a dressing without findings hold.
constexpr EffectsSettings effectParameterDefaults { .chorusRate = 0.3f };

// s with every non-finite setting replaced by its parameter's default, so that no stored or computed
// value can reach the delay lines or the mixes as NaN or infinity.
inline EffectsSettings finiteEffects (const EffectsSettings& s)
{
    EffectsSettings out = s;
    const EffectsSettings& d = effectParameterDefaults;
    float EffectsSettings::* const fields[] = { &EffectsSettings::chorusMix,   &EffectsSettings::chorusRate,
                                                &EffectsSettings::chorusDepth, &EffectsSettings::delayMix,
                                                &EffectsSettings::delayTime,   &EffectsSettings::delayFeedback,
                                                &EffectsSettings::reverbMix,   &EffectsSettings::reverbSize,
                                                &EffectsSettings::reverbDamp };
    for (auto field : fields)
        if (! std::isfinite (out.*field))
            out.*field = d.*field;
    return out;
}
} // namespace qmx
