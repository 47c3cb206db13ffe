#include "processor/StateBlock.h"

#include "processor/SafeBase64.h"
#include "processor/TextPrescan.h"

#include <cstring>

namespace
{
constexpr juce::uint32 wrapperMagic = 0x21324356; // "VC2!"
constexpr int headerBytes = 8;
} // namespace

juce::ValueTree readStateBlock (const void* data, int sizeInBytes, const juce::Identifier& type)
{
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != wrapperMagic)
        return {};
    const auto declared = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4));
    if (declared <= 0)
        return {};
    // At most the bytes present are read, as the framework's reader does.
    const auto length = std::min (static_cast<size_t> (sizeInBytes - headerBytes), static_cast<size_t> (declared));
    if (length > maxStateXmlBytes)
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + headerBytes, static_cast<int> (length));
    if (! isAcceptableXml (text.toRawUTF8(), std::strlen (text.toRawUTF8())))
        return {};
    auto xml = juce::parseXML (text);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type.toString()))
        return {};
    dropUnsafeBase64Attributes (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);
    if (tree.getType() == type)
        return tree;
    // A tag in other letter case is taken under the proper type, so the next save writes that.
    juce::ValueTree renamed (type);
    renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
    return renamed;
}
