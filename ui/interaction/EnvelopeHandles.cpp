#include "ui/interaction/EnvelopeHandles.h"

namespace sv::ui
{
namespace
{
    // Shares of the frame's width that attack, decay and release take at full value; the
    // sustain stretch between decay and release is what remains.
    constexpr float attackShare = 0.16f;
    constexpr float decayShare = 0.34f;
    constexpr float releaseShare = 0.26f;
    constexpr float inset = 8.0f, topInset = 12.0f;
}

EnvelopeFrame envelopeFrame (juce::Rectangle<float> b)
{
    const float x0 = b.getX() + inset, x1 = b.getRight() - inset;
    return { x0, x1, x1 - x0, b.getY() + topInset, b.getBottom() - inset };
}

std::array<juce::Point<float>, 3> envelopeHandlePoints (juce::Rectangle<float> bounds, float a, float d, float s, float r)
{
    const auto f = envelopeFrame (bounds);
    const juce::Point<float> peak { f.x0 + attackShare * f.width * a, f.top };
    const juce::Point<float> corner { peak.x + decayShare * f.width * d, f.bottom - (f.bottom - f.top) * s };
    const juce::Point<float> release { f.x1 - releaseShare * f.width * r, corner.y };
    return { peak, corner, release };
}

int envelopeHandleAt (const std::array<juce::Point<float>, 3>& handles, juce::Point<float> pointer)
{
    for (int i = 0; i < 3; ++i)
        if (handles[(size_t) i].getDistanceFrom (pointer) < handleGrabRadius)
            return i;
    return -1;
}

HandleValues draggedHandleValues (int handle, const EnvelopeFrame& f, HandleValues start, int dx, int dy)
{
    // One decay width of horizontal travel is one unit; the other handles scale by their share.
    const float u = (float) dx / (decayShare * f.width);
    const float v = (float) dy / (f.top - f.bottom); // upward positive, one full height = 1
    switch (handle)
    {
        case 0: return { start.horizontal + decayShare / attackShare * u, start.vertical + v };
        case 1: return { start.horizontal + u, start.vertical + v };
        case 2: return { start.horizontal - decayShare / releaseShare * u, start.vertical }; // leftward lengthens
        default: return start;
    }
}

} // namespace sv::ui
