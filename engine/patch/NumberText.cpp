#include "engine/patch/NumberText.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace qmx
{
std::optional<LeadingNumber> readLeadingNumber (std::string_view s)
{
    size_t start = 0;
    while (start < s.size() && std::isspace (static_cast<unsigned char> (s[start])))
        ++start;

    // from_chars takes no plus sign; strtod does, so "+6" must read as 6.
    size_t digits = start;
    if (digits < s.size() && s[digits] == '+')
        ++digits;
    if (digits < s.size() && digits > start && (s[digits] == '-' || s[digits] == '+'))
        return std::nullopt;

    LeadingNumber number;
    const auto result = std::from_chars (s.data() + digits, s.data() + s.size(), number.value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range)
        number.value = std::numeric_limits<double>::infinity(); // refused by the callers as not finite
    number.length = static_cast<size_t> (result.ptr - s.data());
    return number;
}
} // namespace qmx
