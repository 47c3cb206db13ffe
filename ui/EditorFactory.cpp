#include "processor/TessarinProcessor.h"
#include "ui/TessarinEditor.h"

// The processor's editor lives with the interface so the processor needs no interface headers.
juce::AudioProcessorEditor* TessarinProcessor::createEditor()
{
    return new TessarinEditor (*this);
}
