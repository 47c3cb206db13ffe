#pragma once
// Numbers read from text the same way in every process locale: typed parameter values and notes.

#include <cstddef>
#include <optional>
#include <string_view>

namespace qmx
{
struct LeadingNumber
{
    double value = 0.0; // possibly not finite: "inf", "nan", or out of the double range
    size_t length = 0;  // characters taken from the start of the text, leading white space included
};

// The number at the start of text, read like strtod but always with a point as the decimal
// separator; nothing when no number starts the text.
std::optional<LeadingNumber> readLeadingNumber (std::string_view text);
} // namespace qmx
