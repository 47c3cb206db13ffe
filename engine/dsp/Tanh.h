#pragma once
// tanh of a float without a library call: the drive's saturation runs it for every oversampled
// sample of every voice. Plain arithmetic on doubles (expm1 by range reduction and a short series),
// so it inlines into the voice's loops and never depends on the C library's version. Over every
// float at most 1 ulp from the exactly rounded tanh and 2 ulp from the C library's tanhf (bench_tanh
// measures both); NaN stays NaN, +-infinity gives +-1, -0 stays -0.

#include "engine/dsp/FloatLanes.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace qmx
{
// expm1 (r) for |r| <= ln2 / 2: the Taylor series of expm1 (r) / r to 1 / 10! in Horner form, times r.
// T is a double or a vector of doubles; every lane takes the same steps, so the bits are the same.
template <typename T>
[[gnu::always_inline]] inline T expm1Reduced (T r)
{
    T p = T {} + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 1.0 / 2.0;
    p = p * r + 1.0;
    return p * r;
}

[[gnu::always_inline]] inline float fastTanh (float x)
{
    constexpr float saturated = 10.0f; // tanh (10) rounds to 1 in float, and so does every larger value
    constexpr double invLn2 = std::numbers::log2e;
    constexpr double ln2 = std::numbers::ln2;
    constexpr double shifter = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer

    const float a = std::fabs (x);
    const double y = 2.0 * static_cast<double> (a > saturated ? saturated : a); // NaN passes through

    // expm1 (y) = 2^k (expm1 (r) + 1) - 1 with y = k ln2 + r, |r| <= ln2 / 2.
    const double shifted = y * invLn2 + shifter;
    const double k = shifted - shifter;
    const double r = y - k * ln2;
    const double em = expm1Reduced (r);
    const int64_t ki = std::bit_cast<int64_t> (shifted) - std::bit_cast<int64_t> (shifter);
    const double scale = std::bit_cast<double> ((ki + 1023) << 52); // 2^k, k in 0 .. 29
    const double e = scale * em + (scale - 1.0);

    // tanh (a) = expm1 (2a) / (expm1 (2a) + 2), exact in its relative error for small a.
    const float t = static_cast<float> (e / (e + 2.0));
    return std::copysign (t, x);
}

// fastTanh of four values side by side: each lane takes exactly the steps of fastTanh, so the bits
// are the same.
[[gnu::always_inline]] inline simd::Float4 fastTanh4 (simd::Float4 x)
{
    using simd::Float4;
    using simd::Int4;
    typedef double Double4 __attribute__ ((vector_size (32)));
    typedef int64_t Long4 __attribute__ ((vector_size (32)));
    // Inlined even without optimisation: the voice's avx2 build calls this, and an out-of-line copy,
    // compiled without avx, would look for the 256-bit lanes on the stack, not in the caller's registers.
    auto as = [] <typename To, typename From> (From v) __attribute__ ((always_inline))
    {
        To out;
        std::memcpy (&out, &v, sizeof out);
        return out;
    };

    constexpr float saturated = 10.0f;
    constexpr double invLn2 = std::numbers::log2e;
    constexpr double ln2 = std::numbers::ln2;
    constexpr double shifter = 6755399441055744.0;
    const Int4 signBit = { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };

    const Int4 bits = as.template operator()<Int4> (x);
    const Float4 a = as.template operator()<Float4> (bits & ~signBit);
    const Float4 limit = { saturated, saturated, saturated, saturated };
    const Float4 c = a > limit ? limit : a;
    const Double4 y = 2.0 * __builtin_convertvector (c, Double4);

    const Double4 shifted = y * invLn2 + shifter;
    const Double4 k = shifted - shifter;
    const Double4 r = y - k * ln2;
    const Double4 em = expm1Reduced (r);
    const Long4 ki = as.template operator()<Long4> (shifted) - std::bit_cast<int64_t> (shifter);
    const Double4 scale = as.template operator()<Double4> ((ki + 1023) << 52);
    const Double4 e = scale * em + (scale - 1.0);

    const Float4 t = __builtin_convertvector (e / (e + 2.0), Float4);
    return as.template operator()<Float4> ((as.template operator()<Int4> (t) & ~signBit) | (bits & signBit));
}
} // namespace qmx
