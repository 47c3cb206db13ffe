#pragma once

// The notice that credits the interface's typeface, from the licence file shipped beside the
// programs.

#include <juce_core/juce_core.h>

namespace sv::ui
{

inline constexpr const char* fontNoticeTitle = "FONT NOTICE";
inline constexpr const char* fontLicenceFileName = "SpaceGrotesk-OFL.txt";

// The licence file's copyright line (its first line that starts with "Copyright"), read from at most
// its first few kilobytes; a fixed credit of the typeface's authors when the file holds none.
juce::String fontCopyrightLine (const juce::File& licence);

// Five lines: the typeface, its authors' copyright, the licence, an empty line, where the licence is.
juce::String fontNoticeText (const juce::File& licence);

// The licence file beside the program or plug-in library that holds this code.
juce::File shippedFontLicence();

} // namespace sv::ui
