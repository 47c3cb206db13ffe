#pragma once
// Small vectors of floats for code that runs several independent lanes side by side. Each lane is
// computed and rounded exactly as a lone float, so vectorised code keeps the bits of the scalar code.

#include <cstdint>
#include <cstring>

namespace qmx::simd
{
typedef float Float4 __attribute__ ((vector_size (16)));
typedef int32_t Int4 __attribute__ ((vector_size (16)));
// One instruction where the processor has 256-bit vectors, two otherwise.
typedef float Float8 __attribute__ ((vector_size (32)));

inline Float4 load4 (const float* p)
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store4 (float* p, Float4 v)
{
    std::memcpy (p, &v, sizeof v);
}
} // namespace qmx::simd
