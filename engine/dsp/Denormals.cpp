#include "engine/dsp/Denormals.h"

#include <xmmintrin.h>

namespace qmx
{
namespace
{
    constexpr unsigned int flushToZero = 0x8000u;   // results below the normal range become 0
    constexpr unsigned int denormalsAreZero = 0x0040u; // such inputs are read as 0
} // namespace

ScopedFlushDenormals::ScopedFlushDenormals() : saved (_mm_getcsr())
{
    _mm_setcsr (saved | flushToZero | denormalsAreZero);
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
    _mm_setcsr (saved);
}
} // namespace qmx
