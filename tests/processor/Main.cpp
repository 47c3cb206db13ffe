#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor needs JUCE's message manager, as it has in a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
