#pragma once
// The host state's outer form: the framework's binary XML wrapper ("VC2!", the text length, the
// XML text on one line, a zero byte) around one value tree. The reader checks the bytes before
// any parser sees them, and keeps only what the state's reader knows.

#include <functional>
#include <juce_data_structures/juce_data_structures.h>

// The largest XML text a state may hold: two 16 MiB binary values in base-64 and the rest.
constexpr size_t maxStateXmlBytes = 64u * 1024u * 1024u;

// Whether the instrument has a parameter of this id.
using IsParameterId = std::function<bool (const juce::String& id)>;

// The tree of a block, or an invalid tree when the block is refused: not a wrapped XML block, a
// text over maxStateXmlBytes, text that is not well-formed UTF-8, nesting, instructions or
// declarations the pre-scan refuses, unparsable XML, or a root tag other than `type` (compared
// without regard to case).
//
// Of the rest only what the state's reader knows is kept, in the order of the text: the root's
// properties and those of the "PARAM", "MODULATION" ("SLOT" below it) and "SAMPLE" elements.
// Other attributes and elements are left out, so a restore and the save after it stay linear in
// the state's size and a parameter is bound only from a "PARAM" element. Of the "PARAM" elements
// only one per parameter the instrument has is kept: the last of its id, the one the framework
// binds. A key written twice reads as its first value; a binary value whose base-64 text fails
// readBase64Block reads as missing.
juce::ValueTree readStateBlock (const void* data, int sizeInBytes, const juce::Identifier& type,
                                const IsParameterId& isParameterId);
