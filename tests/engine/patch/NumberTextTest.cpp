/*
 * Checks that readLeadingNumber parses a number at the start of text using a point as the decimal
 * separator whatever LC_NUMERIC is set to. It returns the value and the count of characters
 * consumed, or nothing when no number starts the text. The test switches to a comma locale and
 * restores the previous one at the end.
 */
#include "engine/patch/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace qmx;

TEST (NumberText, ReadsTheLeadingNumberWithAPointInEveryLocale)
{
    // A comma locale, where strtod would stop at the point, if the machine has one.
    const char* const previous = std::setlocale (LC_NUMERIC, nullptr);
    // The name is copied before setlocale is called again, because that call may overwrite the
    // returned buffer.
    const std::string restore = previous != nullptr ? previous : "C";
    std::setlocale (LC_NUMERIC, "de_DE.UTF-8");

    constexpr double inf = std::numeric_limits<double>::infinity();
    // Leading spaces count toward length: "  2.5 %" consumes 5 characters. "-35,0" stops at the
    // comma after 3 characters. "1e999" overflows a double to infinity.
    const struct { const char* text; double value; size_t length; } rows[] {
        { "2.5", 2.5, 3 },        { "  2.5 %", 2.5, 5 }, { "+6", 6.0, 2 },     { "-35,0", -35.0, 3 },
        { "1e3 Hz", 1000.0, 3 },  { "1e999", inf, 5 },   { "inf", inf, 3 },    { "60.", 60.0, 3 },
    };
    for (const auto& r : rows)
    {
        const auto n = readLeadingNumber (r.text);
        ASSERT_TRUE (n.has_value()) << r.text;
        EXPECT_EQ (n->value, r.value) << r.text;
        EXPECT_EQ (n->length, r.length) << r.text;
    }
    EXPECT_TRUE (std::isnan (readLeadingNumber ("nan")->value));
    // A lone sign, a doubled sign, a non-number first character, or a bare point all give no
    // value.
    for (const char* text : { "", "   ", "abc", "+-6", "++6", "% 5", "." })
        EXPECT_FALSE (readLeadingNumber (text).has_value()) << text;

    std::setlocale (LC_NUMERIC, restore.c_str());
}
