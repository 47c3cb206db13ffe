#pragma once
// The readable text of a patch: every continuous value with its unit, every discrete class with
// its value. Patch files are built on it, so its keys and number form do not change.

#include "engine/patch/Patch.h"

#include <string>

namespace qmx
{
// Numbers are written with a point and six decimals whatever the process locale, and are always
// numbers: a norm that is NaN or infinite is written as the norm its value was mapped from.
std::string matchToJson (const Patch& patch, int midiNote);
} // namespace qmx
