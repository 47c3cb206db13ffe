/*
 * Chooses one status line from an analysis snapshot by a fixed priority: a running stage's own
 * text first, then the spectral notice, then warnings about the sample (several notes, a faded
 * tail, held material), then what a finished analysis found around the dry sound, then the
 * finished run's figures, and the idle prompt last.
 */
#include "ui/panel/StatusLine.h"

namespace sv::ui
{
namespace
{
    // Reads the escaped bytes as UTF-8 rather than as plain chars, so the separators below reach
    // juce::String intact.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
}


juce::String composeStatusText (const AnalysisStatus& s, bool spectralActive)
{
    // Stages other than these two count as running.
    constexpr int idle = 0, done = 4;
    // Only a running stage that has text of its own wins over every flag below; with empty text it
    // falls through.
    if (s.stage != idle && s.stage != done && s.text.isNotEmpty())
        return s.text.toUpperCase();
    if (spectralActive)
        return spectralStatusText;
    if (s.polyphonic)
        return "MORE THAN ONE NOTE IN THIS SAMPLE - the engine rebuilds a single voice. Trim it to one note and sylvern.";
    if (s.trimmed)
        return "REVERB TAIL FOUND AND FADED OUT - the match rebuilds the DRY sound. Add the room back on the FX page.";
    if (s.sustained)
        return "HELD MATERIAL - a loop, a pad, a long note. The match reads it as one sustained note, not as a decay.";
    // With room and width found and rt60 1.24, the findings read "ROOM 1.2 s" and "WIDTH", in that
    // order.
    if (s.stage == done && (s.room || s.delay || s.width))
    {
        juce::StringArray findings;
        if (s.room)
            findings.add ("ROOM " + juce::String (s.rt60, 1) + " s");
        if (s.delay)
            findings.add ("REPEATS");
        if (s.width)
            findings.add ("WIDTH");
        return "DRESSED FROM THE SAMPLE: " + findings.joinIntoString (utf8 (" \xc2\xb7 "))
               + utf8 ("  \xe2\x80\x94  the match rebuilds the DRY sound; this is what it could not explain.");
    }
    if (s.stage == done)
        return juce::String (s.usedModel ? "NET + REFINE" : "REFINE ONLY")
               + utf8 ("  \xc2\xb7  ") + juce::String (s.evaluations) + " EVALUATIONS"
               + utf8 ("  \xc2\xb7  ") + juce::String (s.seconds, 1) + " s"
               + utf8 ("  \xe2\x80\x94  LOSS ") + juce::String (s.initialLoss, 2)
               + utf8 (" \xe2\x80\xba ") + juce::String (s.loss, 2);
    if (s.stage != idle)
        return s.text;
    return idleStatusText;
}

} // namespace sv::ui
