/*
 * Counts the holders of each parameter so that the host gets one begin and one end per parameter,
 * however many holders overlap. The destructor closes whatever is still held.
 */
#include "ui/interaction/HostGestures.h"

#include <utility>

namespace sv::ui
{

HostGestures::~HostGestures()
{
    endAll();
}

void HostGestures::begin (juce::AudioProcessorParameter* p)
{
    // The post-increment makes only the step from 0 to 1 holder send a begin.
    if (p != nullptr && holders[p]++ == 0)
        p->beginChangeGesture();
}

void HostGestures::end (juce::AudioProcessorParameter* p)
{
    const auto held = holders.find (p);
    if (held == holders.end())
        return;
    if (--held->second == 0)
    {
        holders.erase (held);
        p->endChangeGesture();
    }
}

void HostGestures::endAll()
{
    // The map is emptied before any end goes out, so an end() or begin() reached during these
    // calls sees no old counts.
    const auto open = std::exchange (holders, {});
    for (const auto& held : open)
        held.first->endChangeGesture();
}

} // namespace sv::ui
