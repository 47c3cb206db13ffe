#include "processor/TextPrescan.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace
{
bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The parsers step over a multi-byte character by its lead byte alone, so a lead byte before a
// zero or an ASCII byte makes them read past the text's end: only well-formed UTF-8 is let through.
bool isWellFormedUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        if (lead < 0x80)
            continue;
        const size_t extra = lead >= 0xc2 && lead <= 0xdf ? 1 : lead >= 0xe0 && lead <= 0xef ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : 0;
        if (extra == 0 || i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char> (text[i + k]) & 0xc0) != 0x80)
                return false;
        i += extra;
    }
    return true;
}

// Every "&" starts a reference the parser reads in one step: one of the five predefined entities,
// or "&#" digits ";" / "&#x" hex digits ";" naming a character. Without a document type any other
// name is parsed again as markup, recursively (a hang), a "&#x" that ends the text carries the
// parser past its end, and a reference beyond Unicode becomes bytes the next restore cannot read.
bool hasOnlyKnownReferences (std::string_view text)
{
    constexpr size_t maxDigits = 8;
    static constexpr std::string_view predefined[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };
    for (size_t at = text.find ('&'); at != std::string_view::npos; at = text.find ('&', at + 1))
    {
        const auto rest = text.substr (at + 1);
        const bool named = std::any_of (std::begin (predefined), std::end (predefined), [&rest] (std::string_view name)
        {
            return rest.size() >= name.size()
                   && std::equal (name.begin(), name.end(), rest.begin(), [] (char a, char b) { return a == std::tolower (static_cast<unsigned char> (b)); });
        });
        if (named)
            continue;
        if (! rest.starts_with ('#'))
            return false;

        size_t i = at + 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;
        const size_t first = i;
        uint32_t code = 0;
        while (i < text.size() && i - first < maxDigits && (hex ? std::isxdigit (static_cast<unsigned char> (text[i])) : std::isdigit (static_cast<unsigned char> (text[i]))))
        {
            const auto c = static_cast<unsigned char> (text[i++]);
            code = code * (hex ? 16u : 10u) + static_cast<uint32_t> (std::isdigit (c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        // A character the text could hold: not zero, not a surrogate, not beyond Unicode.
        if (i == first || i >= text.size() || text[i] != ';' || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }
    return true;
}

// Position just after `what`, searching from `from`; npos when absent.
size_t after (std::string_view text, size_t from, std::string_view what)
{
    const auto at = text.find (what, from);
    return at == std::string_view::npos ? at : at + what.size();
}
} // namespace

bool isAcceptableXml (const char* data, size_t size, int maxDepth)
{
    if (data == nullptr)
        return false;
    const std::string_view text (data, strnlen (data, size));
    constexpr auto npos = std::string_view::npos;
    if (! isWellFormedUtf8 (text) || ! hasOnlyKnownReferences (text))
        return false;

    size_t i = 0;
    while (i < text.size() && isSpace (text[i]))
        ++i;
    if (text.substr (i, 5) == "<?xml")
        if ((i = after (text, i, "?>")) == npos)
            return false;

    int depth = 0;
    while ((i = text.find ('<', i)) != npos)
    {
        const auto rest = text.substr (i);
        if (rest.starts_with ("<!--"))
            i = after (text, i + 4, "-->");
        else if (rest.starts_with ("<![CDATA["))
            i = after (text, i + 9, "]]>");
        else if (rest.starts_with ("<?") || rest.starts_with ("<!"))
            return false;
        else if (rest.starts_with ("</"))
        {
            // Closing past the outer element ends the parse, so depth never drops below 0.
            depth = depth > 0 ? depth - 1 : 0;
            i = after (text, i, ">");
        }
        else
        {
            // An opening tag. Our writer escapes "<" and ">" in attribute values, so a "<" before
            // the tag's end is refused; a quote opens a value only after "=", as in the parser.
            char quote = 0;
            char lastSignificant = 0;
            size_t j = i + 1;
            for (; j < text.size(); ++j)
            {
                const char c = text[j];
                if (c == '<')
                    return false;
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if ((c == '"' || c == '\'') && lastSignificant == '=')
                    quote = c;
                else if (c == '>')
                    break;
                if (! isSpace (c))
                    lastSignificant = c;
            }
            if (j >= text.size())
                return false;
            if (text[j - 1] != '/' && ++depth > maxDepth)
                return false;
            i = j + 1;
        }
        if (i == npos)
            return false; // an unterminated comment, section or closing tag
    }
    return true;
}

bool isAcceptableJson (const char* data, size_t size, int maxDepth)
{
    if (data == nullptr || ! isWellFormedUtf8 (std::string_view (data, strnlen (data, size))))
        return false;
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < size && data[i] != 0; ++i)
    {
        const char c = data[i];
        if (quote != 0)
        {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if ((c == '}' || c == ']') && depth > 0)
            --depth; // a stray closing bracket ends the parse, it never makes room for more

    }
    return true;
}
