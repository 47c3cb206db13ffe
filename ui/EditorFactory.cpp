#include "processor/TessarinProcessor.h"

// The processor's editor lives with the interface so the processor needs no interface headers.
juce::AudioProcessorEditor* TessarinProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
