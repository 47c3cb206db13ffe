#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

// The one main of the test programs built on JUCE: the processor, the interface and the kit's
// widgets need JUCE's message manager (and, on a virtual display, a connection to it), as they have
// in the instrument.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Run as a program of our own rather than as a plug-in: JUCE then sets up Xlib for threads
    // and answers X errors itself (a bare server without a window manager lacks some atoms).
    juce::JUCEApplicationBase::createInstance = &noApplication;

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
