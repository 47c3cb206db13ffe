#pragma once
// Floating-point values compared exactly, on purpose: a cache keyed on the exact argument, a setting that
// is exactly zero or one, a whole number. Spelled out so that every other == or != between floats stands
// out as a warning (-Wfloat-equal). The usual conversions apply as for a == b, with the same result.

namespace qmx
{
template <typename A, typename B>
[[gnu::always_inline]] constexpr bool exactlyEqual (A a, B b) noexcept
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
    return a == b;
#pragma GCC diagnostic pop
}
} // namespace qmx
