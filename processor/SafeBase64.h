#pragma once
// The memory block's own base-64 text ("<size>.<digits>"), read only after its size prefix has
// been checked: the framework's reader takes any decimal prefix, so "-1." or "2000000000." would
// crash or allocate gigabytes before anything else is looked at.

#include <cstddef>
#include <juce_core/juce_core.h>

// The largest binary value a state attribute or a patch file may carry.
constexpr size_t maxBase64BlockBytes = 16u * 1024u * 1024u;

// True when the text before the first "." is one to eight decimal digits naming at most maxBytes.
bool hasSafeBase64Prefix (juce::StringRef text, size_t maxBytes = maxBase64BlockBytes);

// Decodes into out when the prefix is safe; false (out untouched) otherwise.
bool readBase64Block (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes = maxBase64BlockBytes);

// Removes, in this element and all below it, every "base64:" attribute whose prefix is unsafe, so
// that a tree built from the element reads those values as missing.
void dropUnsafeBase64Attributes (juce::XmlElement& element, size_t maxBytes = maxBase64BlockBytes);
