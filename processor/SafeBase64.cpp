#include "processor/SafeBase64.h"

#include <algorithm>
#include <string_view>

namespace
{
constexpr int maxPrefixDigits = 8; // 16 MiB has eight digits; more could overflow the framework's int
constexpr size_t bitsPerDigit = 6;

bool isBase64Digit (char c)
{
    return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// True when the prefix names at most maxBytes and exactly the digits of that many bytes follow it.
bool isConsistentBase64 (std::string_view text, size_t maxBytes)
{
    size_t bytes = 0;
    size_t at = 0;
    for (; at < text.size() && text[at] != '.'; ++at)
    {
        const char c = text[at];
        if (c < '0' || c > '9' || at >= maxPrefixDigits)
            return false;
        bytes = bytes * 10 + static_cast<size_t> (c - '0');
    }
    if (at == 0 || at == text.size() || bytes > maxBytes)
        return false; // no digits, or no dot
    const auto digits = text.substr (at + 1);
    return digits.size() == (bytes * 8 + bitsPerDigit - 1) / bitsPerDigit
           && std::all_of (digits.begin(), digits.end(), isBase64Digit);
}
} // namespace

bool readBase64Block (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
{
    const auto* utf8 = text.toRawUTF8();
    if (! isConsistentBase64 (std::string_view (utf8, text.getNumBytesAsUTF8()), maxBytes))
        return false;
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text))
        return false;
    out = std::move (block);
    return true;
}
