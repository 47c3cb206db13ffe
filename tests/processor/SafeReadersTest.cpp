/*
 * Checks the guards run on untrusted text before it reaches the framework's readers.
 * readBase64Block takes a "count.digits" block only when the count is at most maxBase64BlockBytes
 * and the digits cover exactly that many bytes, and leaves its output untouched otherwise.
 * isAcceptableXml and isAcceptableJson reject nesting past 32 levels, malformed UTF-8 and, for
 * XML, processing instructions, declarations and bad references. Each rule is a table of inputs
 * with the expected verdict.
 */
#include "processor/SafeBase64.h"
#include "processor/TextPrescan.h"

#include <string>
#include <gtest/gtest.h>

TEST (SafeBase64, OnlyPrefixesUpTo16MiBWithTheirDigitsAreRead)
{
    struct Case { const char* text; bool accepted; };
    const Case cases[] = {
        { "3.ABCD", true }, { "0.", true }, { "1.++", true },
        { "16777217.", false }, { "-1.", false }, { "2000000000.AAAA", false }, { "99999999999999999999.", false },
        { ".AAAA", false }, { " 3.AAAA", false }, { "3 .AAAA", false }, { "+3.AAAA", false }, { "3e2.AA", false },
        { "3", false }, { "", false }, { "0x10.AA", false },
        // The framework's reader zero-fills what the prefix promises beyond the digits, and reads
        // characters outside the alphabet as digits or skips them.
        { "4.ABCD", false }, { "16777216.", false }, { "3.ABCDE", false }, { "2.AB", false }, { "2.ABC", true }, { "0.A", false },
        { "3.AB D", false }, { "3.AB,D", false }, { "3.AB\xc3\xa9", false },
    };
    for (const auto& c : cases)
    {
        // Seeded with four bytes so that a refused input can be seen to leave the output as it
        // was.
        juce::MemoryBlock out ("keep", 4);
        EXPECT_EQ (readBase64Block (juce::String::fromUTF8 (c.text), out), c.accepted) << c.text;
        if (! c.accepted)
        {
            EXPECT_EQ (out, juce::MemoryBlock ("keep", 4)) << c.text;
        }
    }

    // Bytes from both halves of the byte range survive a round trip through the framework's own
    // encoder.
    juce::MemoryBlock data ("\x01\xfe\x80payload", 10);
    juce::MemoryBlock back;
    ASSERT_TRUE (readBase64Block (data.toBase64Encoding(), back));
    EXPECT_EQ (back, data);

    // A zero-filled block of exactly the limit. The last byte is set so that a reader stopping
    // short of the end would fail the comparison.
    juce::MemoryBlock largest (maxBase64BlockBytes, true);
    largest[maxBase64BlockBytes - 1] = 7;
    ASSERT_TRUE (readBase64Block (largest.toBase64Encoding(), back)) << "16 MiB are read";
    EXPECT_EQ (back, largest);
    // One byte past the limit. The prefix alone now refuses it.
    largest.append ("", 1);
    EXPECT_FALSE (readBase64Block (largest.toBase64Encoding(), back)) << "one byte more is not";
}

TEST (TextPrescan, XmlIsRefusedForDepthInstructionsAndDeclarations)
{
    // Builds `depth` copies of `open` followed by as many closing tags. The default gives plain
    // `<a>` nesting of that depth.
    const auto nested = [] (int depth, const std::string& open = "<a>")
    {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        for (int i = 0; i < depth; ++i)
            s += "</a>";
        return s;
    };
    struct Case { std::string text; bool accepted; };
    // Thirty-two levels are allowed and thirty-three are not. Comments and CDATA may hold tags
    // that do not count. Numeric references must be complete, non-zero, in range and not
    // surrogates. Named references are read case-insensitively among the five built-in ones, and a
    // bare "&" is refused.
    const Case cases[] = {
        { R"(<?xml version="1.0" encoding="UTF-8"?> <S a="1"><M><SLOT i="0"/></M><P id="x" value="0.5"/></S>)", true },
        { "<S/>", true },
        { "<S><!-- <a><a> --><![CDATA[<a><a>]]></S>", true },
        { nested (32), true },
        { nested (33), false },
        { nested (50000), false },
        { "<S><?x?>t</S>", false },
        { "<?xml version=\"1.0\"?><?x?><S/>", false },
        { "<!DOCTYPE S [<!ENTITY a \"&a;\">]><S>&a;</S>", false },
        { "<S><!ENTITY x></S>", false },
        { "<S a=\"1\"", false },
        { "<S a=\"&#x41;&#65;\">&#x1F3B9;&#10;&amp;</S>", true },
        { "<S>&#x", false },
        { "<S>&#x41</S>", false },
        { "<S a=\"&#;\"/>", false },
        { "<S>&#123456789012;</S>", false },
        { "<S>&#x110000;</S>", false },
        { "<S>&#0;</S>", false },
        { "<S>&#xD800;</S>", false },
        { "<S a=\"&LT;&Amp;&apos;&quot;&gt;\"/>", true },
        { "<S>&<a><a>;</S>", false },
        { "<S>&unknown;</S>", false },
        { "<S>a & b</S>", false },
        { "<S><!-- open", false },
        // A quoted value must not hide nesting: a quote only opens a value after "=".
        { nested (40, "<a x=\"/>\">"), false },
        { "<S " + nested (40, "\"<a>") + ">", false },
        { "<S>" + std::string (40, ' ') + nested (2) + "</S></S>" + nested (40), false },
    };
    // Only the first 80 characters go into a failure message, because some inputs run to tens of
    // thousands of bytes.
    for (const auto& c : cases)
        EXPECT_EQ (isAcceptableXml (c.text.data(), c.text.size()), c.accepted) << c.text.substr (0, 80);

    // A lead byte promising more than follows would carry the parser past the end of the text.
    for (const std::string& bad : { std::string ("<S>\xc3</S>"), std::string ("<S a=\"\xe2\x82\">"), std::string ("<S/>\xf8\x80"),
                                   std::string ("<S>\xc3") + '\0' })
        EXPECT_FALSE (isAcceptableXml (bad.data(), bad.size())) << "malformed UTF-8";
    // The length 18 counts the 6 bytes before the value, the 9 bytes of three multi-byte
    // characters and the 3 closing bytes.
    EXPECT_TRUE (isAcceptableXml ("<S a=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\"/>", 18));

    // The 100 levels after the zero byte would be refused if they were read.
    const std::string withZero = std::string ("<S/>") + '\0' + nested (100);
    EXPECT_TRUE (isAcceptableXml (withZero.data(), withZero.size())) << "the parser stops at the first zero byte";
}

TEST (TextPrescan, JsonNestingIsCountedOutsideStrings)
{
    // `n` opening brackets then `n` closing ones, so the depth reached is exactly `n`.
    const auto deep = [] (int n) { return std::string (static_cast<size_t> (n), '[') + std::string (static_cast<size_t> (n), ']'); };
    struct Case { std::string text; bool accepted; };
    // Brackets inside a string, single- or double-quoted and with escaped quotes, are not counted.
    // A double quote inside a single-quoted string opens nothing, so the 40 levels after it are
    // counted. Leading closers do not earn credit against later depth.
    const Case cases[] = {
        { R"({ "a": [ { "b": 1 } ], "s": "[[[[" })", true },
        { deep (32), true },
        { deep (33), false },
        { deep (100000), false },
        { "{\"x\": \"" + std::string (40, '{') + "\"}", true },
        { "{'x': '\\'" + std::string (40, '{') + "'}", true },
        { "{\"x\": '\"', \"y\": " + deep (40) + "}", false },
        { "]]]]]]]]]]" + deep (40), false },
        { "{\"a\": \"\xc3\"}", false },
        { "{\"a\": \"\xc3\xa9\"}", true },
    };
    // The depth limit matches the XML one: 32 levels pass and 33 fail.
    for (const auto& c : cases)
        EXPECT_EQ (isAcceptableJson (c.text.data(), c.text.size()), c.accepted) << c.text.substr (0, 80);
}
