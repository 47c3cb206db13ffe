/*
 * Finds a processor's ranged parameter by id with a linear scan over getParameters, then sets or
 * reads it as a host would. Setting goes through setValueNotifyingHost with a normalised value,
 * and reading uses getValue.
 */
#include "ParameterSetters.h"

#include <gtest/gtest.h>

#include <limits>

namespace testsupport
{
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
}

void setValue (juce::AudioProcessor& processor, const char* id, float value)
{
    auto* parameter = findParameter (processor, id);
    // In a void function, ASSERT_NE returns on failure, so a null parameter is never dereferenced.
    ASSERT_NE (parameter, nullptr) << id;
    // convertTo0to1 maps the value in the parameter's own units to the normalised range the host
    // call takes.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void setNormalised (juce::AudioProcessor& processor, const char* id, float normalised)
{
    auto* parameter = findParameter (processor, id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (normalised);
}

float normalised (juce::AudioProcessor& processor, const char* id)
{
    auto* parameter = findParameter (processor, id);
    // EXPECT_NE is used here, not ASSERT_NE, because ASSERT can only return from a void function;
    // the null case instead returns NaN.
    EXPECT_NE (parameter, nullptr) << id;
    return parameter != nullptr ? parameter->getValue() : std::numeric_limits<float>::quiet_NaN();
}
} // namespace testsupport
