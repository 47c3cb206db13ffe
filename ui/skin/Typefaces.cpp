/*
 * Builds the three embedded typefaces once, in a function-local static on first call, and makes
 * fonts from them by weight index.
 */
#include "ui/skin/Skin.h"

#include "BinaryData.h"

namespace sv::ui::skin
{
const std::array<juce::Typeface::Ptr, 3>& typefaces()
{
    static const std::array<juce::Typeface::Ptr, 3> faces {
        juce::Typeface::createSystemTypefaceFor (BinaryData::SpaceGroteskRegular_ttf, (size_t) BinaryData::SpaceGroteskRegular_ttfSize),
        juce::Typeface::createSystemTypefaceFor (BinaryData::SpaceGroteskMedium_ttf, (size_t) BinaryData::SpaceGroteskMedium_ttfSize),
        juce::Typeface::createSystemTypefaceFor (BinaryData::SpaceGroteskBold_ttf, (size_t) BinaryData::SpaceGroteskBold_ttfSize),
    };
    return faces;
}

juce::Font font (int face, float height)
{
    // An out-of-range face is clamped rather than rejected, so 5 gives bold and -1 gives regular.
    return juce::Font (juce::FontOptions().withTypeface (typefaces()[(size_t) juce::jlimit (0, 2, face)]).withHeight (height));
}

juce::Font withKerning (const juce::Font& f, float extraKerning) { return f.withExtraKerningFactor (extraKerning); }
} // namespace sv::ui::skin
