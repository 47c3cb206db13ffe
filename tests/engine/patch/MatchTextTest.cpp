/*
 * Checks that matchToJson turns a Patch and a MIDI note into fixed JSON text. The first test
 * compares the whole default patch with a stored string byte for byte, first in the current locale
 * and then in a comma-decimal locale. The other tests set one continuous norm or discrete class,
 * render the patch, and use lineOf to cut out that parameter's line for comparison. CommaLocale
 * switches LC_NUMERIC for one scope and puts back the previous setting when it is destroyed.
 */
#include "engine/patch/MatchText.h"

#include <clocale>
#include <limits>
#include <string>
#include <gtest/gtest.h>

namespace
{
// The default patch at note 60, the core of every patch file.
const char* const defaultPatchText = R"({
  "midi_note": 60,
  "continuous": {
    "oscA_shape": { "norm": 0.000000, "value": 0.000000, "unit": "" },
    "oscA_level": { "norm": 1.000000, "value": 1.000000, "unit": "" },
    "oscA_uni_detune": { "norm": 0.000000, "value": 0.000000, "unit": "ct" },
    "oscA_uni_spread": { "norm": 0.500000, "value": 50.000000, "unit": "%" },
    "oscB_shape": { "norm": 0.000000, "value": 0.000000, "unit": "" },
    "oscB_level": { "norm": 0.000000, "value": 0.000000, "unit": "" },
    "oscB_fine": { "norm": 0.500000, "value": 0.000000, "unit": "ct" },
    "fm_amount": { "norm": 0.000000, "value": 0.000000, "unit": "" },
    "sub_level": { "norm": 0.000000, "value": 0.000000, "unit": "" },
    "noise_level": { "norm": 0.000000, "value": 0.000000, "unit": "" },
    "noise_color": { "norm": 1.000000, "value": 1.000000, "unit": "" },
    "filter_cutoff": { "norm": 1.000000, "value": 20000.000000, "unit": "Hz" },
    "filter_reso": { "norm": 0.000000, "value": 0.500000, "unit": "Q" },
    "filter_drive": { "norm": 0.000000, "value": 0.000000, "unit": "dB" },
    "filter_keytrack": { "norm": 0.000000, "value": 0.000000, "unit": "%" },
    "amp_a": { "norm": 0.000000, "value": 0.000500, "unit": "s" },
    "amp_d": { "norm": 0.400000, "value": 0.024595, "unit": "s" },
    "amp_s": { "norm": 1.000000, "value": 1.000000, "unit": "" },
    "amp_r": { "norm": 0.500000, "value": 0.050000, "unit": "s" },
    "feg_a": { "norm": 0.000000, "value": 0.000500, "unit": "s" },
    "feg_d": { "norm": 0.400000, "value": 0.024595, "unit": "s" },
    "feg_s": { "norm": 0.500000, "value": 0.500000, "unit": "" },
    "feg_r": { "norm": 0.450000, "value": 0.033812, "unit": "s" },
    "feg_depth": { "norm": 0.500000, "value": 0.000000, "unit": "st" },
    "lfo_rate": { "norm": 0.450000, "value": 0.889484, "unit": "Hz" },
    "lfo_to_pitch": { "norm": 0.000000, "value": 0.000000, "unit": "st" },
    "lfo_to_cutoff": { "norm": 0.000000, "value": 0.000000, "unit": "st" },
    "lfo_to_amp": { "norm": 0.000000, "value": 0.000000, "unit": "%" },
    "lfo_to_table": { "norm": 0.000000, "value": 0.000000, "unit": "%" },
    "pitch_env_depth": { "norm": 0.500000, "value": 0.000000, "unit": "st" }
  },
  "discrete": {
    "oscA_uni_voices": { "class": 0, "value": 1.000000 },
    "oscB_semi": { "class": 4, "value": 0.000000 },
    "sub_shape": { "class": 0, "value": 0.000000 },
    "sub_octave": { "class": 0, "value": -1.000000 },
    "filter_type": { "class": 0, "value": 0.000000 },
    "lfo_shape": { "class": 0, "value": 0.000000 },
    "oscA_table": { "class": 0, "value": 0.000000 },
    "oscB_table": { "class": 0, "value": 0.000000 },
    "hard_sync": { "class": 0, "value": 0.000000 }
  }
}
)";

// Searches for the id with its quotes and the following colon, so an id can't match inside a
// longer id that contains it. Returns the text from there up to the next newline, without the
// newline, or an empty string if the id is absent. If no newline follows, find gives npos and
// substr takes the rest of the text.
std::string lineOf (const std::string& text, const std::string& id)
{
    const auto at = text.find ("\"" + id + "\":");
    return at == std::string::npos ? std::string() : text.substr (at, text.find ('\n', at) - at);
}

// Restores the numeric locale when a test ends, also on failure.
struct CommaLocale
{
    // Members are initialised in declaration order, so the old locale name is saved before the
    // next member changes it. The name is copied into a std::string because a later setlocale call
    // may overwrite the buffer it returned.
    std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    bool active = std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // Runs even when the switch failed; in that case it sets the same locale that is already
    // current.
    ~CommaLocale() { std::setlocale (LC_NUMERIC, previous.c_str()); }
};
} // namespace

TEST (MatchText, DefaultPatchTextIsExactInAnyLocale)
{
    // The first comparison runs in the locale the test starts in, normally "C".
    EXPECT_EQ (qmx::matchToJson (qmx::Patch(), 60), defaultPatchText);

    CommaLocale comma;
    // ASSERT ends the test early when the locale is not installed; the destructor of comma still
    // restores the old setting.
    ASSERT_TRUE (comma.active) << "the comma locale is missing (tools/setup.sh makes it)";
    // Under de_DE the decimal separator is a comma, so locale-aware formatting would write
    // 0,500000; the expected text still uses points.
    EXPECT_EQ (qmx::matchToJson (qmx::Patch(), 60), defaultPatchText);
}

TEST (MatchText, ValuesAreMappedAndClampedButNormsAreNot)
{
    // Each case sets one parameter. norm is used only when id is a continuous parameter and cls
    // only when it is a discrete one.
    struct Case
    {
        const char* id;
        float norm;
        int cls;
        const char* expectedLine;
    };
    // filter_cutoff at norm 0.5 gives 632.455505 Hz, which is sqrt(20 × 20000), the geometric mean
    // of its end values. At 1.5 the value clamps to 20000 but the norm is still written as 1.5.
    // pitch_env_depth at -0.25 clamps to -48 st; its line has no comma because it is the last
    // continuous entry. oscB_semi with class 12 and with class -1 both give -24, whereas its
    // default class 4 gives 0.
    const Case cases[] = {
        { "filter_cutoff", 0.5f, 0, R"("filter_cutoff": { "norm": 0.500000, "value": 632.455505, "unit": "Hz" },)" },
        { "filter_cutoff", 1.5f, 0, R"("filter_cutoff": { "norm": 1.500000, "value": 20000.000000, "unit": "Hz" },)" },
        { "oscB_fine", 0.0f, 0, R"("oscB_fine": { "norm": 0.000000, "value": -50.000000, "unit": "ct" },)" },
        { "pitch_env_depth", -0.25f, 0, R"("pitch_env_depth": { "norm": -0.250000, "value": -48.000000, "unit": "st" })" },
        { "oscB_semi", 0.0f, 12, R"("oscB_semi": { "class": 12, "value": -24.000000 },)" },
        { "oscB_semi", 0.0f, -1, R"("oscB_semi": { "class": -1, "value": -24.000000 },)" },
        { "hard_sync", 0.0f, 1, R"("hard_sync": { "class": 1, "value": 1.000000 })" },
    };
    // Each case starts from a fresh default Patch, so settings from earlier cases can't leak in.
    // found catches an id that matches neither table.
    for (const auto& c : cases)
    {
        qmx::Patch patch;
        bool found = false;
        for (size_t i = 0; i < qmx::continuousParams.size(); ++i)
            if (std::string (qmx::continuousParams[i].id) == c.id)
                patch.continuous[i] = c.norm, found = true;
        for (size_t d = 0; d < qmx::discreteParams.size(); ++d)
            if (std::string (qmx::discreteParams[d].id) == c.id)
                patch.discrete[d] = c.cls, found = true;
        ASSERT_TRUE (found) << c.id;
        // Note 61 is used here, so the compared lines must not depend on the note.
        EXPECT_EQ (lineOf (qmx::matchToJson (patch, 61), c.id), c.expectedLine) << c.id;
    }
    // The note is written into midi_note as given; 127 is the top MIDI note.
    EXPECT_NE (qmx::matchToJson (qmx::Patch(), 127).find ("\"midi_note\": 127,\n"), std::string::npos);
}

// JSON has no NaN or infinity: such a norm is written as the norm its value was mapped from.
TEST (MatchText, NonFiniteNormsAreWrittenAsNumbers)
{
    struct Case
    {
        float norm;
        const char* expectedLine;
    };
    // NaN and -infinity both come out as norm 0 with filter_cutoff at its 20 Hz floor. +infinity
    // comes out as norm 1 with 20000 Hz.
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), R"("filter_cutoff": { "norm": 0.000000, "value": 20.000000, "unit": "Hz" },)" },
        { std::numeric_limits<float>::infinity(), R"("filter_cutoff": { "norm": 1.000000, "value": 20000.000000, "unit": "Hz" },)" },
        { -std::numeric_limits<float>::infinity(), R"("filter_cutoff": { "norm": 0.000000, "value": 20.000000, "unit": "Hz" },)" },
    };
    for (const auto& c : cases)
    {
        qmx::Patch patch;
        // Every continuous norm gets the non-finite value, so any parameter that printed it would
        // put "nan" or "inf" into the text.
        for (auto& v : patch.continuous)
            v = c.norm;
        const auto text = qmx::matchToJson (patch, 60);
        EXPECT_EQ (lineOf (text, "filter_cutoff"), c.expectedLine) << c.norm;
        for (const char* word : { "nan", "inf" })
            EXPECT_EQ (text.find (word), std::string::npos) << c.norm << " writes " << word;
    }
}
