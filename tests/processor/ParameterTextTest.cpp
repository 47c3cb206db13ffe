/*
 * Tests the text side of the processor's parameters: their host order, the texts they show,
 * bounded whole-number formatting, reading typed text through parseParameterText and
 * getValueForText, locale independence, tail length and bus layout. ProcessorFixture owns one
 * TessarinProcessor and looks parameters up by id. normalisedOf maps a plain value to 0..1 through
 * the matching row of qmx::continuousParams, so expected values follow the same curves as the code
 * under test. One test types each shown text of every non-choice instrument parameter back in and
 * requires the same text to come out.
 */
#include "engine/patch/InstrumentParams.h"
#include "processor/ParameterText.h"
#include "processor/TessarinProcessor.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace
{
struct ProcessorFixture : testing::Test
{
    TessarinProcessor processor;

    // Throws instead of returning null, so a misspelt id fails the test rather than dereferencing
    // nothing.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.findParameter (id);
        if (p == nullptr)
            throw std::runtime_error (id);
        return *p;
    }

    // 1024 is the maximum text length, long enough that no text checked here is cut.
    juce::String textAt (const char* id, float normalised) { return parameter (id).getText (normalised, 1024); }

    void setNormalised (const char* id, float normalised) { parameter (id).setValueNotifyingHost (normalised); }
};

// An id that no continuous row matches gives -1, a value no parameter reaches in 0..1, so a wrong
// id makes its expectation fail.
float normalisedOf (const char* id, float value)
{
    for (auto& row : qmx::continuousParams)
        if (juce::String (row.id) == id)
            return row.toNormalised (value);
    return -1.0f;
}
} // namespace

TEST_F (ProcessorFixture, LayoutHasSixtyThreeParametersInHostOrder)
{
    const auto& all = processor.getParameters();
    // In host order the continuous table comes first, then the discrete table from index 30, then
    // output at 39, with reconstruction last at 62.
    ASSERT_EQ (all.size(), 63);
    for (int i = 0; i < qmx::numContinuous; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (all[i])->getParameterID(), qmx::continuousParams[(size_t) i].id);
    for (int d = 0; d < qmx::numDiscrete; ++d)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (all[30 + d])->getParameterID(), qmx::discreteParams[(size_t) d].id);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (all[39])->getParameterID(), "output");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (all[62])->getParameterID(), "reconstruction");
    // Checks two defaults through the parameters' own ranges: oscB_semi is 4 and bend_range is 2.
    EXPECT_FLOAT_EQ (parameter ("oscB_semi").convertFrom0to1 (parameter ("oscB_semi").getDefaultValue()), 4.0f);
    EXPECT_FLOAT_EQ (parameter ("bend_range").convertFrom0to1 (parameter ("bend_range").getDefaultValue()), 2.0f);
}

TEST_F (ProcessorFixture, ValueTexts)
{
    struct Case { const char* id; float normalised; const char* text; };
    // Some rows trace the ranges. output at 0.75 shows 0.0 dB and "+6" reads as 42/48, so it spans
    // 48 dB from -36 to +12. fx_delay_time at 0.35 shows 20 + 0.35 × 980 = 363 ms. bend_range at
    // 2/24 shows 2 st. macro3 at 0.125 is 12.5 %, which rounds half to even to 12.
    const Case cases[] = {
        { "filter_cutoff", 1.0f, "20.00 kHz" },
        { "filter_cutoff", 0.5f, "632 Hz" },
        { "amp_a", 0.0f, "0.5 ms" },
        { "amp_r", normalisedOf ("amp_r", 1.2f), "1.20 s" },
        { "amp_r", normalisedOf ("amp_r", 0.25f), "250 ms" },
        { "amp_d", 0.4f, "25 ms" },
        { "oscB_fine", 0.75f, "+25.0 ct" },
        { "oscB_fine", 0.5f, "0.00 ct" },
        { "oscB_fine", 0.25f, "-25.0 ct" },
        { "pitch_env_depth", 0.75f, "24.0 st" },
        { "feg_depth", 0.75f, "+36.0 st" },
        { "oscA_shape", 0.5f, "4.5 / 8" },
        { "oscA_level", 1.0f, "100 %" },
        { "oscA_uni_spread", 0.5f, "50 %" },
        { "filter_reso", 0.0f, "Q 0.50" },
        { "filter_reso", 1.0f, "Q 18.0" },
        { "fm_amount", 0.5f, "0.25" },
        { "lfo_rate", 0.45f, "0.89 Hz" },
        { "output", 0.75f, "0.0 dB" },
        { "glide", 0.0f, "off" },
        { "glide", 1.0f, "1.00 s" },
        { "bend_range", 2.0f / 24.0f, "2 st" },
        { "lfo2_rate", 0.0f, "0.05 Hz" },
        { "lfo2_rate", 1.0f, "30.0 Hz" },
        { "lfo2_to_cutoff", 0.5f, "12.00 st" },
        { "lfo2_to_amp", 0.5f, "25 %" },
        { "macro3", 0.125f, "12 %" }, // half to even
        { "fx_chorus_rate", 0.3f, "1.53 Hz" },
        { "fx_delay_time", 0.35f, "363 ms" },
        { "fx_reverb_damp", 0.4f, "40 %" },
        { "play_mode", 1.0f, "Legato" },
        { "filter_type", 0.0f, "LP 24" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textAt (c.id, c.normalised), c.text) << c.id << " at " << c.normalised;

    // 0.001 s of glide is below what the knob can show.
    auto& glide = parameter ("glide");
    // 0.001 s becomes "off", the same text as 0.
    EXPECT_EQ (glide.getText (glide.convertTo0to1 (0.001f), 1024), "off");
}

// Asking for the text of NaN or of a value far outside the range gives a bounded whole number, never
// a conversion of NaN or of an out-of-range value to an integer.
TEST_F (ProcessorFixture, WholeNumberTextsAreBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* id; float normalised; const char* text; };
    const Case cases[] = {
        { "glide", nan, "0 ms" },
        { "bend_range", nan, "0 st" },
        { "macro1", nan, "0 %" },
        { "lfo2_to_amp", nan, "0 %" },
        { "fx_delay_time", nan, "0 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textAt (c.id, c.normalised), c.text) << c.id;
    // wholeNumberText caps at ±1e15 and rounds half to even: 2.5 gives "2", and -0.4 gives "0"
    // with no minus sign.
    EXPECT_EQ (wholeNumberText (1.0e300), "1000000000000000");
    EXPECT_EQ (wholeNumberText (-INFINITY), "-1000000000000000");
    EXPECT_EQ (wholeNumberText (-0.4), "0");
    EXPECT_EQ (wholeNumberText (2.5), "2");
}

TEST_F (ProcessorFixture, TypedTexts)
{
    struct Case { const char* id; float start; const char* text; bool accepted; float expected; };
    // A refused text must leave the caller's float as it was, which this value shows.
    const float untouched = 0.123f;
    // "1,5 khz" reads a comma as the decimal point and a unit in any case. A bare "1.5" is read as
    // hertz, which is below the cutoff's range. A unit of another quantity, such as "500 ms" on
    // cutoff or "50 db" on a percentage, refuses the text. "-40 db" lies below output's -36 dB
    // floor.
    const Case cases[] = {
        { "filter_cutoff", 0.5f, "1,5 khz", true, normalisedOf ("filter_cutoff", 1500.0f) },
        { "filter_cutoff", 0.5f, "1.5", false, untouched }, // read as 1.5 Hz, below the range
        { "filter_cutoff", 0.5f, "440", true, normalisedOf ("filter_cutoff", 440.0f) },
        { "filter_cutoff", 0.5f, "  2E3 Hz ", true, normalisedOf ("filter_cutoff", 2000.0f) },
        { "filter_cutoff", 0.5f, "abc", false, untouched },
        { "filter_cutoff", 0.5f, "inf hz", false, untouched },
        { "filter_cutoff", 0.5f, "nan", false, untouched },
        { "filter_cutoff", 0.5f, "500 ms", false, untouched },
        { "oscA_shape", 0.5f, "8", true, 1.0f },
        { "oscA_shape", 0.5f, "4.5 / 8", true, 0.5f },
        { "oscA_shape", 0.5f, "0.5", false, untouched },
        { "glide", 0.0f, "OFF", true, 0.0f },
        { "glide", 0.0f, "250", true, -1.0f }, // 250 ms, through the skewed range
        { "bend_range", 0.1f, "12 st", true, 0.5f },
        { "bend_range", 0.1f, "12.5", false, untouched },
        { "lfo2_to_cutoff", 0.0f, "12", true, 0.5f },
        { "fx_delay_time", 0.35f, "0.5 s", true, (500.0f - 20.0f) / 980.0f },
        { "fx_delay_time", 0.35f, "10 ms", false, untouched },
        { "output", 0.75f, "-40 db", false, untouched },
        { "output", 0.75f, "+6", true, 42.0f / 48.0f },
        { "output", 0.75f, "+-6", false, untouched },
        { "filter_reso", 0.0f, "Q 2.5", true, normalisedOf ("filter_reso", 2.5f) },
        { "filter_reso", 0.0f, "q2.5", true, normalisedOf ("filter_reso", 2.5f) },
        { "filter_reso", 0.0f, "2.5", true, normalisedOf ("filter_reso", 2.5f) },
        { "oscA_level", 1.0f, "50", true, 0.5f },
        { "oscA_level", 1.0f, "50 db", false, untouched },
        { "oscB_fine", 0.5f, "-12.5 ct", true, 0.375f },
        { "fm_amount", 0.0f, "0.25", true, 0.5f },
        { "lfo2_rate", 0.0f, "0.05 hz", true, 0.0f },
        { "lfo2_rate", 0.0f, "31 hz", false, untouched },
        { "fx_chorus_rate", 0.0f, "5 hz", true, 1.0f },
        { "lfo2_rate", 0.0f, "0.01 khz", false, untouched }, // the instrument's rates take hertz alone
        { "fx_chorus_rate", 0.0f, "0.002 khz", false, untouched },
        { "macro1", 0.0f, "25", true, 0.25f },
        { "play_mode", 0.0f, "Mono", false, untouched },
        { "no_such_id", 0.0f, "1", false, untouched },
    };

    for (const auto& c : cases)
    {
        // Sets each field's starting value first. The unknown id has no parameter and skips this.
        if (auto* p = processor.findParameter (c.id))
            p->setValueNotifyingHost (c.start);
        float normalised = untouched;
        EXPECT_EQ (processor.parseParameterText (c.id, c.text, normalised), c.accepted) << c.id << " '" << c.text << "'";
        // The glide "250" row is checked in seconds: its result, converted back, must be 0.25, so
        // a bare number there counts as milliseconds.
        if (std::string (c.text) == "250")
            EXPECT_NEAR (parameter ("glide").convertFrom0to1 (normalised), 0.25f, 1e-6f);
        else
            EXPECT_NEAR (normalised, c.expected, 1e-6f) << c.id << " '" << c.text << "'";
    }
}

// What a field of the instrument's own parameters shows, typed back into it, is read as the value that
// shows the same text: the value texts and the reading of typed text agree on every range, curve and unit.
TEST_F (ProcessorFixture, ShownTextsTypedBackShowTheSameText)
{
    for (const auto& row : qmx::instrumentParams)
    {
        if (row.scale == qmx::InstrumentScale::choice)
            continue;
        auto& field = parameter (row.id);
        // Takes 41 evenly spaced positions per field. The text is read at getValue(), so any
        // snapping the parameter does is included. It is parsed back, and the parsed value must
        // show exactly the same text.
        for (int k = 0; k <= 40; ++k)
        {
            const float x = static_cast<float> (k) / 40.0f;
            field.setValueNotifyingHost (x);
            const juce::String shown = field.getText (field.getValue(), 1024);
            float typed = -1.0f;
            ASSERT_TRUE (processor.parseParameterText (row.id, shown, typed)) << row.id << " '" << shown << "'";
            EXPECT_EQ (field.getText (typed, 1024), shown) << row.id << " at " << x;
        }
    }
}

TEST_F (ProcessorFixture, TypedNumbersIgnoreACommaLocale)
{
    // Keeps the current numeric locale for restoring. Under de_DE the C library's decimal
    // separator is a comma, yet "1.5" and "2,5" must both read.
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    ASSERT_NE (std::setlocale (LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the comma locale is missing (tools/setup.sh makes it)";

    float normalised = 0.0f;
    EXPECT_TRUE (processor.parseParameterText ("filter_cutoff", "1.5 khz", normalised));
    EXPECT_NEAR (normalised, normalisedOf ("filter_cutoff", 1500.0f), 1e-6f);
    EXPECT_TRUE (processor.parseParameterText ("filter_reso", "2,5", normalised));
    EXPECT_NEAR (normalised, normalisedOf ("filter_reso", 2.5f), 1e-6f);

    // Puts the previous numeric locale back so later tests format and parse under it.
    std::setlocale (LC_NUMERIC, previous.c_str());
}

TEST_F (ProcessorFixture, HostTextCallsRefusedTextKeepsValue)
{
    auto& cutoff = parameter ("filter_cutoff");
    setNormalised ("filter_cutoff", 0.5f);
    // getValueForText accepts what parseParameterText accepts. For refused text it returns the
    // current value, 0.5.
    EXPECT_FLOAT_EQ (cutoff.getValueForText ("1,5 khz"), normalisedOf ("filter_cutoff", 1500.0f));
    EXPECT_FLOAT_EQ (cutoff.getValueForText ("nonsense"), 0.5f);

    auto& output = parameter ("output");
    EXPECT_FLOAT_EQ (output.getValueForText ("-6.04"), output.convertTo0to1 (-6.0f)); // snapped to 0.1 dB
}

TEST_F (ProcessorFixture, TailLength)
{
    // With delay and reverb silent the tail is 0.15 s. A delay mix of 0.5 at the 363 ms time it
    // has here adds 12 delay lengths. Feedback 0 counts as 0.001 and leaves 3. A reverb mix of
    // even 0.01 makes the tail 25.15 s.
    EXPECT_NEAR (processor.getTailLengthSeconds(), 0.15, 1e-6);

    setNormalised ("fx_delay_mix", 0.5f);
    EXPECT_NEAR (processor.getTailLengthSeconds(), 0.15 + 12 * 0.363, 1e-5);
    setNormalised ("fx_delay_fb", 0.0f); // counts as 0.001: two echoes
    EXPECT_NEAR (processor.getTailLengthSeconds(), 0.15 + 3 * 0.363, 1e-5);
    setNormalised ("fx_delay_mix", 0.0f);
    setNormalised ("fx_reverb_mix", 0.01f);
    EXPECT_NEAR (processor.getTailLengthSeconds(), 25.15, 1e-5);
}

TEST_F (ProcessorFixture, OnlyAStereoOutputIsSupported)
{
    // Only a stereo output bus is accepted, and the processor has no input channels.
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}
