#pragma once

#include "Art.h"

namespace skingen
{
juce::Image drawKitPanel();              // 800 x 640
juce::Image drawKitButton (bool down);   // 480 x 112
} // namespace skingen
