#pragma once
// The host state's outer form: the framework's binary XML wrapper ("VC2!", the text length, the
// XML text on one line, a zero byte) around one value tree. The reader checks the bytes before
// any parser sees them.

#include <juce_data_structures/juce_data_structures.h>

// The largest XML text a state may hold: two 16 MiB binary values in base-64 and the rest.
constexpr size_t maxStateXmlBytes = 64u * 1024u * 1024u;

// The tree of a block, or an invalid tree when the block is refused: not a wrapped XML block, a
// text over maxStateXmlBytes, nesting, instructions or declarations the pre-scan refuses,
// unparsable XML, or a root tag other than `type` (compared without regard to case). Binary
// attributes with an unsafe size prefix are left out, so they read as missing.
juce::ValueTree readStateBlock (const void* data, int sizeInBytes, const juce::Identifier& type);
