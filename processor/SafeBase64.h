#pragma once
// The memory block's own base-64 text ("<size>.<digits>"), read only after it has been checked: the
// framework's reader takes any decimal prefix, so "-1." or "2000000000." would crash or allocate
// gigabytes before anything else is looked at, and it zero-fills whatever a prefix promises beyond
// the digits that follow it.

#include <cstddef>
#include <juce_core/juce_core.h>

// The largest binary value a state attribute or a patch file may carry.
constexpr size_t maxBase64BlockBytes = 16u * 1024u * 1024u;

// Decodes into out when the text before the first "." is one to eight decimal digits naming at most
// maxBytes and the text after it is exactly the base-64 digits of that many bytes; false (out
// untouched) otherwise.
bool readBase64Block (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes = maxBase64BlockBytes);
