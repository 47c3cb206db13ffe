#include "engine/dsp/Tanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Position of a float on the line of all floats, so that neighbours differ by 1.
int64_t ordinal (float f)
{
    int32_t i;
    std::memcpy (&i, &f, sizeof i);
    return i < 0 ? -static_cast<int64_t> (i & 0x7fffffff) : i;
}
} // namespace

// Every 61st float from 0 up to where tanh rounds to 1, both signs: within 1 ulp of tanh computed in
// double and rounded.
TEST (FastTanh, WithinOneUlpOfTheRoundedTanh)
{
    const uint32_t last = 0x41300000u; // 11.0
    for (uint32_t bits = 0; bits < last; bits += 61)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        for (float v : { x, -x })
        {
            const float exact = static_cast<float> (std::tanh (static_cast<double> (v)));
            ASSERT_LE (std::abs (ordinal (qmx::fastTanh (v)) - ordinal (exact)), 1) << v;
        }
    }
}

TEST (FastTanh, SpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float x, expected; };
    const Case cases[] = { { 0.0f, 0.0f }, { 1.0e-40f, 1.0e-40f }, { 10.0f, 1.0f }, { 1.0e30f, 1.0f },
                           { inf, 1.0f },  { -inf, -1.0f },       { -20.0f, -1.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (qmx::fastTanh (c.x), c.expected) << c.x;
    EXPECT_TRUE (std::signbit (qmx::fastTanh (-0.0f)));
    EXPECT_TRUE (std::isnan (qmx::fastTanh (std::nanf (""))));
}

// The four-lane form gives the bits of the scalar form, lane by lane.
TEST (FastTanh, FourLanesGiveTheScalarBits)
{
    const uint32_t last = 0x41400000u; // 12.0
    for (uint32_t bits = 0; bits < last; bits += 4 * 211)
    {
        qmx::simd::Float4 x;
        for (int lane = 0; lane < 4; ++lane)
        {
            const uint32_t b = (bits + (uint32_t) lane * 53) | (lane % 2 == 1 ? 0x80000000u : 0u);
            float v;
            std::memcpy (&v, &b, sizeof v);
            x[lane] = v;
        }
        const qmx::simd::Float4 y = qmx::fastTanh4 (x);
        for (int lane = 0; lane < 4; ++lane)
        {
            const float expected = qmx::fastTanh (x[lane]);
            ASSERT_EQ (std::memcmp (&y[lane], &expected, sizeof expected), 0) << x[lane];
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    const qmx::simd::Float4 special = { std::nanf (""), -inf, inf, -0.0f };
    const qmx::simd::Float4 y = qmx::fastTanh4 (special);
    for (int lane = 0; lane < 4; ++lane)
    {
        const float expected = qmx::fastTanh (special[lane]);
        EXPECT_EQ (std::memcmp (&y[lane], &expected, sizeof expected), 0) << special[lane];
    }
}
