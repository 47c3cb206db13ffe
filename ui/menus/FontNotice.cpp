#include "ui/menus/FontNotice.h"
#include "platform/Platform.h"

namespace sv::ui
{
namespace
{
    // The copyright line sits at the top; a damaged or foreign file is never read whole.
    constexpr int licenceHeadBytes = 4096;
    constexpr const char* fallbackCredit = "Copyright The Space Grotesk Project Authors";
}

juce::String fontCopyrightLine (const juce::File& licence)
{
    // A file that cannot be opened gives the fixed credit straight away, without reading anything.
    juce::FileInputStream in (licence);
    if (! in.openedOk())
        return fallbackCredit;
    juce::MemoryBlock head;
    // Reads at most licenceHeadBytes, so a huge file costs no more than 4096 bytes; a shorter file
    // gives a shorter block.
    in.readIntoMemoryBlock (head, licenceHeadBytes);
    juce::StringArray lines;
    lines.addLines (juce::String::createStringFromData (head.getData(), (int) head.getSize()));
    for (const auto& line : lines)
        if (line.trim().startsWithIgnoreCase ("Copyright"))
            return line.trim();
    return fallbackCredit;
}

juce::String fontNoticeText (const juce::File& licence)
{
    return juce::StringArray { "Space Grotesk",
                               fontCopyrightLine (licence),
                               "SIL Open Font License 1.1",
                               "",
                               juce::String ("The full licence is in ") + fontLicenceFileName + ", delivered with the program." }
        .joinIntoString ("\n");
}

juce::File shippedFontLicence()
{
    const juce::String module (platform::currentModulePath());
    if (! juce::File::isAbsolutePath (module))
        return {};
    return juce::File (module).getSiblingFile (fontLicenceFileName);
}

} // namespace sv::ui
