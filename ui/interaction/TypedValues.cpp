/*
 * Reads a value box's text into either a note number or a normalised bipolar amount. Both parsers
 * pass their cleaned text to wholeNumber, which accepts it only when the whole of it is one finite
 * number.
 */
#include "ui/interaction/TypedValues.h"
#include "ui/interaction/MidiNotes.h"
#include "engine/patch/NumberText.h"

#include <cmath>

namespace sv::ui
{
namespace
{
    // The whole of text as one finite number.
    std::optional<double> wholeNumber (const juce::String& text)
    {
        const auto s = text.toStdString();
        const auto number = qmx::readLeadingNumber (s);
        // A read length shorter than the text means stray characters follow the number, as in
        // "60abc", so the text is rejected.
        if (! number || number->length != s.size() || ! std::isfinite (number->value))
            return std::nullopt;
        return number->value;
    }
}

std::optional<int> parseNoteText (const juce::String& text)
{
    const auto t = text.trim();
    // Names are tried first, and only across the accepted range, so a name for a note outside it
    // is never matched.
    for (int n = lowestMatchNote; n <= highestMatchNote; ++n)
        if (noteName (n).equalsIgnoreCase (t))
            return n;

    // Lowering the case first lets "MIDI 60" and "midi60" both reduce to "60".
    const auto number = wholeNumber (t.toLowerCase().replace ("midi", "").trim());
    // The floor test rejects fractions such as 60.5, since floor(60.5) = 60 is below the value.
    if (! number || std::floor (*number) < *number || *number < lowestMatchNote || *number > highestMatchNote)
        return std::nullopt;
    return (int) *number;
}

std::optional<float> parseBipolarPercentText (const juce::String& text)
{
    const auto t = text.trim().trimCharactersAtEnd ("% \t").replaceCharacter (',', '.');
    const auto number = wholeNumber (t);
    if (! number || *number < -100.0 || *number > 100.0)
        return std::nullopt;
    // Maps -100..100 onto 0..1: -35 becomes -35 x 0.005 + 0.5 = 0.325.
    return (float) (*number * 0.005 + 0.5);
}

} // namespace sv::ui
