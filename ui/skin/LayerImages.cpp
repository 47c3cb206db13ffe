#include "ui/skin/Skin.h"

#include "BinaryData.h"

namespace sv::ui::skin
{
namespace
{
std::array<juce::Image, layout::layerCount>& layerImages()
{
    static std::array<juce::Image, layout::layerCount> images;
    return images;
}
} // namespace

juce::Image& detail::fillSlot (juce::Image& slot, const char* resourceName, ResourceLookup lookup)
{
    if (slot.isValid())
        return slot;
    int size = 0;
    const char* data = lookup (resourceName, size);
    // JUCE's image cache keys the decoded image by the data's address, so every user of a resource
    // shares one decoded copy.
    slot = data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
    return slot;
}

juce::Image& layerImage (layout::Layer layer)
{
    static juce::Image none;
    if (layer < 0 || layer >= layout::layerCount)
        return none = juce::Image();
    return detail::fillSlot (layerImages()[(size_t) layer], layout::layerNames[(size_t) layer], &BinaryData::getNamedResource);
}

void releaseImages()
{
    for (auto& image : layerImages())
        image = juce::Image();
    juce::ImageCache::releaseUnusedImages();
}
} // namespace sv::ui::skin
