#pragma once

#include "Art.h"

namespace skingen
{
// The dark chassis behind everything, in design coordinates of the whole surface.
void drawChassis (Graphics& g);
// The light faceplate of a page (0 SYNTH, 1 MOD, 2 FX) with everything on it at rest.
void drawPageArea (Graphics& g, int page);
// The whole background at rest: chassis, strips, trace glass, the SYNTH page, keyboard and footer.
void drawPlate (Graphics& g);
} // namespace skingen
