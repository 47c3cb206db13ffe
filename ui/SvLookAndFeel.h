#pragma once

// The instrument's look-and-feel: the kit's, in the instrument's accent.

#include "kit/LookAndFeel.h"

namespace sv::ui
{

class SvLookAndFeel : public orvanta::context::LookAndFeel
{
public:
    using orvanta::context::LookAndFeel::LookAndFeel;
};

} // namespace sv::ui
