#include "ui/trace/Trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using sv::ui::Grid;
using sv::ui::Trace;

namespace
{
const juce::Rectangle<float> field = Trace::field;

Grid flatGrid (float v) { return Grid ((size_t) qmx::melPictureSize, v); }

float& cell (Grid& g, int band, int frame) { return g[(size_t) (band * 192 + frame)]; }
} // namespace

TEST (TracePictures, MelAxisClampsToTheAudibleRangeAndRoundTrips)
{
    const float bottom = field.getBottom(), top = field.getY();
    const struct { float hz, y; } edges[] = { { 10.0f, bottom }, { 30.0f, bottom }, { 20000.0f, top }, { 25000.0f, top } };
    for (auto e : edges)
        EXPECT_NEAR (Trace::hzToY (e.hz, field), e.y, 1e-3f) << e.hz;

    for (float hz : { 30.0f, 100.0f, 440.0f, 1000.0f, 5000.0f, 19999.0f })
        EXPECT_NEAR (Trace::yToHz (Trace::hzToY (hz, field), field), hz, hz * 1e-4f) << hz;

    // Heights beyond the field clamp to the ends of the axis.
    EXPECT_NEAR (Trace::yToHz (top - 50.0f, field), 20000.0f, 1.0f);
    EXPECT_NEAR (Trace::yToHz (bottom + 50.0f, field), 30.0f, 0.01f);
}

TEST (TracePictures, CutoffLabels)
{
    const struct { float hz; const char* text; } rows[] = {
        { 30.0f, "30 Hz" }, { 440.9f, "440 Hz" }, { 999.99f, "999 Hz" },
        { 1000.0f, "1.00 kHz" }, { 2500.0f, "2.50 kHz" }, { 20000.0f, "20.00 kHz" },
    };
    for (auto r : rows)
        EXPECT_EQ (sv::ui::cutoffText (r.hz), juce::String (r.text)) << r.hz;
}

TEST (TracePictures, QuantileFromHistogram)
{
    EXPECT_EQ (sv::ui::gridQuantile ({}, 0.6), 1.0f);
    for (double q : { 0.0, 0.6, 0.995, 1.0 })
        EXPECT_EQ (sv::ui::gridQuantile (flatGrid (0.0f), q), 0.0f) << q;

    // Values fall into bins of 1/511, truncated; out-of-range values land in the end bins.
    const struct { float value; float expected; } bins[] = {
        { 0.5f, 255.0f / 511.0f }, { 1.0f / 511.0f, 1.0f / 511.0f }, { 0.999f, 510.0f / 511.0f },
        { 1.5f, 1.0f }, { -0.3f, 0.0f },
    };
    for (auto b : bins)
        EXPECT_FLOAT_EQ (sv::ui::gridQuantile (flatGrid (b.value), 0.5), b.expected) << b.value;

    // A ramp: the quantile lands within one bin of q.
    Grid ramp ((size_t) qmx::melPictureSize);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = (float) k / (float) (ramp.size() - 1);
    for (double q : { 0.1, 0.6, 0.995 })
        EXPECT_NEAR (sv::ui::gridQuantile (ramp, q), q, 1.0 / 511.0) << q;
}

TEST (TracePictures, LevelRangeOfAFlatGridKeepsASpan)
{
    const auto range = Trace::levelRange (flatGrid (0.3f));
    EXPECT_FLOAT_EQ (range.lo, 153.0f / 511.0f);
    EXPECT_FLOAT_EQ (range.hi, range.lo + 0.02f);
}

TEST (TracePictures, SmoothingSpreadsAnImpulseAndKeepsItsWeight)
{
    const auto expectImpulse = [] (int band, int frame) {
        Grid g = flatGrid (0.0f);
        cell (g, band, frame) = 1.0f;
        const Grid s = sv::ui::smoothGrid (g);
        ASSERT_EQ (s.size(), g.size());

        // Each output band divides by the weights of the bands it could reach.
        const auto weightsAround = [] (int b) {
            float sum = 0.0f;
            for (int j = -4; j <= 4; ++j)
                if (b + j >= 0 && b + j <= 127)
                    sum += std::exp (-(float) (j * j) / 8.0f);
            return sum;
        };
        const int framesUsed = 5;

        for (int b = 0; b < 128; ++b)
            for (int i = 0; i < 192; ++i)
            {
                const int j = b - band, k = i - frame;
                const float expected = std::abs (j) <= 4 && std::abs (k) <= 2
                                           ? std::exp (-(float) (j * j) / 8.0f) / weightsAround (b) / (float) framesUsed
                                           : 0.0f;
                ASSERT_NEAR (s[(size_t) (b * 192 + i)], expected, 1e-6f) << "band " << b << " frame " << i;
            }
    };
    expectImpulse (60, 100); // inside
    expectImpulse (0, 50);   // on the bottom band: the weights used are renormalised

    // At the first frame the mean runs over the three frames that exist.
    Grid g = flatGrid (0.0f);
    cell (g, 64, 0) = 1.0f;
    EXPECT_NEAR (sv::ui::smoothGrid (g)[(size_t) (64 * 192)], 1.0f / 3.0f / (1.0f + 2.0f * (std::exp (-0.125f) + std::exp (-0.5f) + std::exp (-1.125f) + std::exp (-2.0f))), 1e-6f);
}

TEST (TracePictures, ContourCasesOfOneCell)
{
    // One cell (band 10..11, frame 20..21) with its corners at 0 or 1 and the level at 0.5: every
    // crossing sits mid-edge. Corner numbers: 1 (band 10, frame 20), 2 (10, 21), 4 (11, 21), 8 (11, 20).
    const int b = 10, i = 20;
    const auto x = [] (float frame) { return sv::ui::frameX (frame, field); };
    const auto y = [] (float band) { return sv::ui::bandY (band, field); };
    const std::map<char, juce::Point<float>> edge {
        { 'A', { x (i + 0.5f), y ((float) b) } },        { 'B', { x (i + 1.0f), y (b + 0.5f) } },
        { 'C', { x (i + 0.5f), y (b + 1.0f) } },         { 'D', { x ((float) i), y (b + 0.5f) } },
    };
    const char* expected[16] = { "", "DA", "AB", "DB", "BC", "DC AB", "AC", "DC",
                                 "DC", "AC", "DA BC", "BC", "DB", "AB", "DA", "" };

    const auto box = juce::Rectangle<float>::leftTopRightBottom (x ((float) i), y (b + 1.0f), x (i + 1.0f), y ((float) b)).expanded (1e-3f);
    const auto name = [&] (juce::Point<float> p) {
        for (auto& [letter, q] : edge)
            if (p.getDistanceFrom (q) < 1e-3f)
                return std::string (1, letter);
        return std::string ("?");
    };

    for (int kind = 0; kind < 16; ++kind)
    {
        Grid g = flatGrid (0.0f);
        cell (g, b, i) = (kind & 1) ? 1.0f : 0.0f;
        cell (g, b, i + 1) = (kind & 2) ? 1.0f : 0.0f;
        cell (g, b + 1, i + 1) = (kind & 4) ? 1.0f : 0.0f;
        cell (g, b + 1, i) = (kind & 8) ? 1.0f : 0.0f;

        // Segments of this cell only: both ends on its box (the neighbours' segments leave it).
        std::string found;
        const juce::Path contours = sv::ui::traceContours (g, 0.5f, field);
        juce::Path::Iterator it (contours);
        juce::Point<float> start;
        while (it.next())
        {
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                start = { it.x1, it.y1 };
            else if (it.elementType == juce::Path::Iterator::lineTo)
            {
                const juce::Point<float> end (it.x1, it.y1);
                if (! box.contains (start) || ! box.contains (end))
                    continue;
                if (! found.empty())
                    found += ' ';
                found += name (start) + name (end);
            }
        }
        EXPECT_EQ (found, expected[kind]) << "case " << kind;
    }

    // Crossings are placed by linear interpolation along the edge: a quarter of the way at level 0.25.
    Grid g = flatGrid (0.0f);
    cell (g, b, i) = 1.0f;
    const juce::Path quarter = sv::ui::traceContours (g, 0.75f, field);
    juce::Path::Iterator it (quarter);
    bool seen = false;
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo && std::abs (it.y1 - y ((float) b)) < 1e-3f && it.x1 > x ((float) i) && it.x1 < x (i + 1.0f))
        {
            EXPECT_NEAR (it.x1, x (i + 0.25f), 1e-3f);
            seen = true;
        }
    EXPECT_TRUE (seen);

    EXPECT_TRUE (sv::ui::traceContours ({}, 0.5f, field).isEmpty());
    EXPECT_TRUE (sv::ui::traceContours (flatGrid (0.7f), 0.5f, field).isEmpty());
}

TEST (TracePictures, EnvelopeCutoffCurve)
{
    const auto frameAt = [] (double seconds) { return (int) std::ceil ((seconds - 1024.0 / 44100.0) * 44100.0 / 512.0); };

    // Depth 0 draws the resting cutoff, whatever the envelope does.
    sv::ui::FilterEnvelope flat { 800.0f, 0.0f, 0.2f, 0.3f, 0.4f, 0.5f };
    for (int frame : { 0, 10, 85, 86, 191 })
        EXPECT_FLOAT_EQ (sv::ui::envelopeCutoffHz (flat, frame), 800.0f) << frame;

    // An attack longer than the held second releases from t / A reached at note-off (an octave over
    // a 2 s attack reaches half an octave), not from the decay formula.
    sv::ui::FilterEnvelope slow { 1000.0f, 12.0f, 2.0f, 0.1f, 0.0f, 1.0e6f };
    const int afterNoteOff = frameAt (1.0);
    EXPECT_NEAR (sv::ui::envelopeCutoffHz (slow, afterNoteOff), 1000.0f * std::sqrt (2.0f), 0.5f);
    const double t0 = 1024.0 / 44100.0;
    EXPECT_NEAR (sv::ui::envelopeCutoffHz (slow, 0), 1000.0 * std::exp2 (t0 / 2.0), 0.01);

    // A short envelope: full lift at the end of the attack, sustain before note-off, falling after it.
    sv::ui::FilterEnvelope shortEnv { 500.0f, 24.0f, 0.0005f, 0.01f, 0.5f, 0.05f };
    EXPECT_NEAR (sv::ui::envelopeCutoffHz (shortEnv, frameAt (0.9)), 1000.0f, 0.5f);
    EXPECT_NEAR (sv::ui::envelopeCutoffHz (shortEnv, 191), 500.0f, 0.5f);

    // The result stays on the axis.
    EXPECT_EQ (sv::ui::envelopeCutoffHz ({ 15000.0f, 72.0f, 0.0005f, 1.0f, 1.0f, 1.0f }, 50), 20000.0f);
    EXPECT_EQ (sv::ui::envelopeCutoffHz ({ 40.0f, -72.0f, 0.0005f, 1.0f, 1.0f, 1.0f }, 50), 30.0f);
}

TEST (TracePictures, SampleImageColoursAndAlpha)
{
    const juce::Colour dark (0xff5a1130), mid (0xffe8467f), light (0xffffb6ce);
    const sv::ui::LevelRange range { 0.2f, 0.8f };
    const float atMid = 0.2f + 0.6f * std::pow (0.55f, 1.0f / 0.65f); // colour position 0.55: exactly mid

    Grid g = flatGrid (0.0f);
    cell (g, 0, 0) = 0.8f;     // m = 1: light, opaque; band 0 on the bottom row
    cell (g, 127, 191) = 0.2f; // m = 0: transparent
    cell (g, 64, 7) = 0.95f;   // above hi: as m = 1
    cell (g, 30, 30) = atMid;

    const juce::Image image = sv::ui::makeSampleImage (g, range, dark, mid, light);
    ASSERT_EQ (image.getWidth(), 192);
    ASSERT_EQ (image.getHeight(), 128);
    EXPECT_EQ (image.getPixelAt (0, 127).getARGB(), light.getARGB());
    EXPECT_EQ (image.getPixelAt (7, 63).getARGB(), light.getARGB());
    EXPECT_EQ (image.getPixelAt (191, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 100).getAlpha(), 0); // below lo
    const juce::Colour c = image.getPixelAt (30, 97);
    EXPECT_EQ (c.getAlpha(), juce::roundToInt (std::pow (std::pow (0.55f, 1.0f / 0.65f), 0.7f) * 255.0f));
    EXPECT_NEAR (c.getRed(), mid.getRed(), 2);
    EXPECT_NEAR (c.getGreen(), mid.getGreen(), 2);
    EXPECT_NEAR (c.getBlue(), mid.getBlue(), 2);

    // No picture: a cleared image of the same size.
    const juce::Image none = sv::ui::makeSampleImage ({}, range, dark, mid, light);
    EXPECT_EQ (none.getWidth(), 192);
    EXPECT_EQ (none.getPixelAt (0, 127).getAlpha(), 0);
}

TEST (TracePictures, HandleHitTest)
{
    const juce::Point<float> crest (field.getX() + field.getWidth() * 4.0f / 191.0f, 120.0f);
    const float cutoffY = 200.0f;
    const struct { juce::Point<float> p; int part; } rows[] = {
        { crest.translated (9.0f, 12.0f), 2 },                       // 15 px from the crest
        { { 400.0f, cutoffY - 5.0f }, 1 },
        { { 400.0f, cutoffY + 9.9f }, 1 },
        { { 400.0f, cutoffY + 10.0f }, 0 },
        { crest.translated (16.0f, 0.0f), 0 },
        { { field.getX() - 14.0f, cutoffY }, 1 },                    // the grown field includes its left edge
        { { field.getX() - 14.5f, cutoffY }, 0 },
        { { field.getRight() + 14.0f, cutoffY }, 0 },                // ... but not its right edge
    };
    for (auto r : rows)
        EXPECT_EQ (sv::ui::handleAt (r.p, field, crest, cutoffY), r.part) << r.p.toString();

    // Crest and line in reach at once: the crest wins.
    const float nearLine = crest.y + 10.0f;
    EXPECT_EQ (sv::ui::handleAt ({ crest.x + std::sqrt (15.0f * 15.0f - 10.0f * 10.0f), crest.y + 10.0f }, field, crest, nearLine - 5.0f), 2);
}

TEST (TracePictures, BandProfiles)
{
    Grid g = flatGrid (0.0f);
    for (int i = 0; i < 192; ++i)
        cell (g, 5, i) = i < 96 ? 1.0f : 0.0f;
    const auto profile = sv::ui::bandProfile (g);
    ASSERT_EQ (profile.size(), 128u);
    EXPECT_FLOAT_EQ (profile[5], 0.5f);
    EXPECT_FLOAT_EQ (profile[6], 0.0f);

    const auto smooth = sv::ui::smoothProfile (profile);
    EXPECT_FLOAT_EQ (smooth[3], 0.1f);  // bands 1..5
    EXPECT_FLOAT_EQ (smooth[8], 0.0f);  // bands 6..10
    EXPECT_FLOAT_EQ (smooth[127], 0.0f);

    std::vector<float> edge (128, 0.0f);
    edge[0] = 0.9f;
    EXPECT_FLOAT_EQ (sv::ui::smoothProfile (edge)[0], 0.3f); // bands 0..2 only

    EXPECT_EQ (sv::ui::bandProfile ({}), std::vector<float> (128, 0.0f));
    EXPECT_TRUE (sv::ui::smoothProfile ({}).empty());
}
