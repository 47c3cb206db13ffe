#pragma once
// Checks run over saved text before the framework's parsers see it. Both parsers recurse once
// per nesting level and have no limit of their own, and the XML parser loops forever on a
// processing instruction inside an element and recurses without end on a self-referring entity.
// Our own formats are a few levels deep, so a generous fixed bound refuses only hostile input.
// Both refuse text that is not well-formed UTF-8: the parsers step over a character by its lead
// byte alone and would run past the end of the text.

#include <cstddef>

constexpr int maxSavedNesting = 32;

// XML: an optional "<?xml ... ?>" declaration first; after it no processing instruction and no
// declaration ("<!DOCTYPE" and the like; comments and CDATA are allowed), every "&" one of the
// five predefined entities or a complete character reference, every tag closed and
// elements nested at most maxDepth deep. The scan ends at the first zero byte, as the parser does.
bool isAcceptableXml (const char* text, size_t size, int maxDepth = maxSavedNesting);

// JSON: objects and arrays nested at most maxDepth deep, outside strings in either quote.
bool isAcceptableJson (const char* text, size_t size, int maxDepth = maxSavedNesting);
