#include "processor/SafeBase64.h"

namespace
{
constexpr int maxPrefixDigits = 8; // 16 MiB has eight digits; more could overflow the framework's int
const juce::String base64AttributeStart { "base64:" };
} // namespace

bool hasSafeBase64Prefix (juce::StringRef text, size_t maxBytes)
{
    size_t value = 0;
    int digits = 0;
    for (auto p = text.text; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '.')
            return digits > 0 && value <= maxBytes;
        if (c < '0' || c > '9' || ++digits > maxPrefixDigits)
            return false;
        value = value * 10 + static_cast<size_t> (c - '0');
    }
    return false; // no dot
}

bool readBase64Block (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
{
    if (! hasSafeBase64Prefix (text, maxBytes))
        return false;
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text))
        return false;
    out = std::move (block);
    return true;
}

void dropUnsafeBase64Attributes (juce::XmlElement& element, size_t maxBytes)
{
    for (int i = element.getNumAttributes(); --i >= 0;)
    {
        const auto& name = element.getAttributeName (i);
        if (name.startsWith (base64AttributeStart) && ! hasSafeBase64Prefix (element.getAttributeValue (i), maxBytes))
            element.removeAttribute (name);
    }
    for (auto* child : element.getChildIterator())
        dropUnsafeBase64Attributes (*child, maxBytes);
}
