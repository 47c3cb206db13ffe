#include "processor/StateBlock.h"

#include "processor/SafeBase64.h"
#include "processor/TextPrescan.h"

#include "engine/patch/Patch.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace
{
constexpr juce::uint32 wrapperMagic = 0x21324356; // "VC2!"
constexpr int headerBytes = 8;
const juce::String binaryKeyStart { "base64:" }; // the framework's mark of a binary property
const juce::String paramTag { "PARAM" };
const juce::String idKey { "id" };

// What the state's reader takes from one element: the keys it reads, the binary ones among them,
// and the elements below it that it reads. A key added to a writer has to be added here.
struct ElementForm
{
    juce::Identifier type;
    std::vector<juce::Identifier> keys;
    std::vector<juce::Identifier> binaryKeys;
    std::vector<ElementForm> children;
};

ElementForm sampleForm()
{
    ElementForm form { "SAMPLE",
                       { "version", "path", "name", "note", "hz", "sustained", "finished", "loss", "parametricLoss",
                         "spectralLoss", "initialLoss", "usedModel", "evaluations", "seconds", "polyphonic", "trimmed",
                         "room", "delay", "width", "rt60" },
                       { "audio" },
                       {} };
    for (int d = 0; d < qmx::numDiscrete; ++d)
        form.keys.emplace_back ("confidence" + juce::String (d));
    return form;
}

// The root's type is the caller's; "uiScale" is the editor's window size, which it keeps in the state.
const ElementForm& stateForm()
{
    static const ElementForm form {
        {},
        { "patchName", "presetIndex", "locks", "searchDepth", "muted", "note", "noteManual", "matchGate", "uiScale" },
        { "spectralScore" },
        { { paramTag, { idKey, "value" }, {}, {} },
          { "MODULATION", {}, {}, { { "SLOT", { "i", "src", "dst", "amt", "bi" }, {}, {} } } },
          sampleForm() }
    };
    return form;
}

bool contains (const std::vector<juce::Identifier>& keys, const juce::Identifier& key)
{
    return std::find (keys.begin(), keys.end(), key) != keys.end();
}

void keepIfKnown (juce::ValueTree& tree, const ElementForm& form, const juce::Identifier& name, const juce::String& value)
{
    if (contains (form.keys, name))
    {
        if (! tree.hasProperty (name))
            tree.setProperty (name, value, nullptr);
        return;
    }
    if (form.binaryKeys.empty() || ! name.toString().startsWith (binaryKeyStart))
        return;
    // Compared as text: an unknown name is not added to the framework's pool of names.
    const auto rest = name.toString().substring (binaryKeyStart.length());
    const auto key = std::find_if (form.binaryKeys.begin(), form.binaryKeys.end(),
                                   [&rest] (const juce::Identifier& k) { return k.toString() == rest; });
    juce::MemoryBlock block;
    if (key != form.binaryKeys.end() && ! tree.hasProperty (*key) && readBase64Block (value, block))
        tree.setProperty (*key, juce::var (std::move (block)), nullptr);
}

using ParamsById = std::unordered_map<juce::String, const juce::XmlElement*>;

// The "PARAM" element of each parameter the instrument has that the framework binds: the last of
// its id. Any other would stay in the framework's tree and be written into every later save.
ParamsById boundParams (const juce::XmlElement& root, const IsParameterId& isParameterId)
{
    ParamsById bound;
    for (const auto* child : root.getChildIterator())
        if (child->getTagName() == paramTag)
            if (const auto id = child->getStringAttribute (idKey); isParameterId (id))
                bound[id] = child;
    return bound;
}

bool isBound (const juce::XmlElement& param, const ParamsById& bound)
{
    const auto it = bound.find (param.getStringAttribute (idKey));
    return it != bound.end() && it->second == &param;
}

// The element as a tree of its form, taking the element apart: an element reaches its i-th
// attribute in i steps, but its first in one, so the attributes are taken off the front one by one
// and each list is walked once.
juce::ValueTree treeOf (juce::XmlElement& xml, const ElementForm& form, const juce::Identifier& type, const ParamsById& bound)
{
    juce::ValueTree tree (type);
    for (;;)
    {
        const auto& first = xml.getAttributeName (0);
        if (first.isEmpty())
            break;
        const juce::Identifier name (first);
        keepIfKnown (tree, form, name, xml.getAttributeValue (0));
        xml.removeAttribute (name);
    }
    for (auto* child : xml.getChildIterator())
    {
        const auto known = std::find_if (form.children.begin(), form.children.end(),
                                         [child] (const ElementForm& f) { return child->getTagName() == f.type.toString(); });
        if (known == form.children.end() || (known->type.toString() == paramTag && ! isBound (*child, bound)))
            continue;
        tree.appendChild (treeOf (*child, *known, known->type, bound), nullptr);
    }
    return tree;
}
} // namespace

juce::ValueTree readStateBlock (const void* data, int sizeInBytes, const juce::Identifier& type, const IsParameterId& isParameterId)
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

    // The bytes are checked before any text is made of them: the framework asserts on malformed UTF-8.
    const auto* raw = static_cast<const char*> (data) + headerBytes;
    if (! juce::CharPointer_UTF8::isValidString (raw, static_cast<int> (length)) || ! isAcceptableXml (raw, length))
        return {};
    auto xml = juce::parseXML (juce::String::fromUTF8 (raw, static_cast<int> (length)));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type.toString()))
        return {};
    // A tag in other letter case is read under the proper type, so the next save writes that.
    return treeOf (*xml, stateForm(), type, boundParams (*xml, isParameterId));
}
