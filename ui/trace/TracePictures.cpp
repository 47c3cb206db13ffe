/*
 * Computes what the trace draws from mel grids: positions of bands, frames and hertz on a field
 * rectangle, a smoothed grid, level quantiles, a coloured image, contour segments, band profiles
 * and the filter envelope's cutoff at a frame. Grids are read through at() in band-major order, so
 * band b and frame i sit at b * gridFrames + i. Functions that need a whole picture check
 * holdsPicture first and otherwise return the input, a blank image, an empty path or zeros.
 * levelRange's quantile pair feeds makeSampleImage, and bandY and frameX place the contour points.
 */
#include "ui/trace/TracePictures.h"
#include "ui/trace/Trace.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sv::ui
{
namespace
{
constexpr int lastBand = gridBands - 1;   // 127
constexpr int lastFrame = gridFrames - 1; // 191

float at (const Grid& g, int band, int frame) { return g[(size_t) (band * gridFrames + frame)]; }

// 0..1 with anything not above 0 (NaN included) as 0.
float clamp01 (float v) { return v > 0.0f ? std::min (v, 1.0f) : 0.0f; }
} // namespace

// Band 0 lands on the bottom edge and lastBand on the top; fractional bands are allowed so contour
// points can fall between rows, e.g. band 63.5 sits at mid-height.
float bandY (float band, juce::Rectangle<float> f) { return f.getY() + (1.0f - band / (float) lastBand) * f.getHeight(); }

float frameX (float frame, juce::Rectangle<float> f) { return f.getX() + frame * f.getWidth() / (float) lastFrame; }

float Trace::hzToY (float hertz, juce::Rectangle<float> f)
{
    // Clamping keeps the result inside f: 10 Hz draws on the bottom edge, like 30 Hz.
    const float h = std::clamp (hertz, axisLowHz, axisHighHz);
    return f.getY() + (1.0f - (hzToMel (h) - axisLowMel) / axisMelSpan) * f.getHeight();
}

float Trace::yToHz (float y, juce::Rectangle<float> f)
{
    // The inverse of hzToY; a y above the field clamps t to 1 and gives the top of the axis, a y
    // below gives the bottom.
    const float t = clamp01 (1.0f - (y - f.getY()) / f.getHeight());
    return melToHz (axisMelSpan * t + axisLowMel);
}

Grid smoothGrid (const Grid& g)
{
    if (! holdsPicture (g))
        return g;

    // Weights exp(-j²/8) are a Gaussian with a sigma of 2 bands; at j = ±4 the weight is exp(-2),
    // about 0.135.
    constexpr int reach = 4;
    std::array<float, 2 * reach + 1> weights {};
    for (int j = -reach; j <= reach; ++j)
        weights[(size_t) (j + reach)] = std::exp (-(float) (j * j) / 8.0f);

    Grid across (g.size());
    for (int b = 0; b < gridBands; ++b)
    {
        // The kernel is cut off at the grid's edges and renormalised over the weights that remain,
        // so band 0 uses j = 0..4 and keeps its level instead of fading.
        const int j0 = std::max (-reach, -b), j1 = std::min (reach, lastBand - b);
        float weightSum = 0.0f;
        for (int j = j0; j <= j1; ++j)
            weightSum += weights[(size_t) (j + reach)];
        // The j = 0 weight is 1 and always lies in range, so weightSum is at least 1.
        const float norm = 1.0f / std::max (weightSum, 1e-6f);
        for (int i = 0; i < gridFrames; ++i)
        {
            float sum = 0.0f;
            for (int j = j0; j <= j1; ++j)
                sum += weights[(size_t) (j + reach)] * at (g, b + j, i);
            across[(size_t) (b * gridFrames + i)] = sum * norm;
        }
    }

    Grid out (g.size());
    for (int b = 0; b < gridBands; ++b)
        for (int i = 0; i < gridFrames; ++i)
        {
            // The 5-frame window shrinks at the ends: frame 0 averages frames 0..2 and divides by
            // 3.
            const int i0 = std::max (i - 2, 0), i1 = std::min (i + 2, lastFrame);
            float sum = 0.0f;
            for (int k = i0; k <= i1; ++k)
                sum += at (across, b, k);
            out[(size_t) (b * gridFrames + i)] = sum / (float) (i1 - i0 + 1);
        }
    return out;
}

float gridQuantile (const Grid& g, double q)
{
    if (g.empty())
        return 1.0f;

    // Values at or below 0, NaN included, fall into bin 0, and values at or above 1 fall into bin
    // 511.
    constexpr int lastBin = 511;
    std::array<int, lastBin + 1> histogram {};
    for (float v : g)
    {
        const float scaled = v * (float) lastBin;
        const int bin = scaled >= (float) lastBin ? lastBin : (scaled > 0.0f ? (int) scaled : 0);
        ++histogram[(size_t) bin];
    }

    // The target is truncated: for 24576 values and q = 0.6 it is 14745, and the first bin whose
    // running count reaches it gives bin / 511.
    const auto target = (long long) ((double) g.size() * q);
    long long count = 0;
    for (int bin = 0; bin <= lastBin; ++bin)
    {
        count += histogram[(size_t) bin];
        if (count >= target)
            return (float) bin / (float) lastBin;
    }
    // Reached only when the target exceeds the grid's size, which needs q above 1.
    return 1.0f;
}

LevelRange Trace::levelRange (const Grid& g)
{
    constexpr float minimumSpan = 0.02f; // keeps the image's level scale finite on a flat picture
    // Levels at or below lo map to m = 0 in makeSampleImage, so the 60% of cells below this
    // quantile draw fully transparent.
    const float lo = gridQuantile (g, 0.6);
    return { lo, std::max (gridQuantile (g, 0.995), lo + minimumSpan) };
}

juce::Image makeSampleImage (const Grid& g, LevelRange range, juce::Colour dark, juce::Colour mid, juce::Colour light)
{
    juce::Image image (juce::Image::ARGB, gridFrames, gridBands, true);
    if (! holdsPicture (g))
        return image;

    constexpr float midPoint = 0.55f;
    // Callers must keep hi above lo; levelRange guarantees a gap of at least minimumSpan.
    const float scale = 1.0f / (range.hi - range.lo);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int b = 0; b < gridBands; ++b)
        for (int i = 0; i < gridFrames; ++i)
        {
            const float m = clamp01 ((at (g, b, i) - range.lo) * scale);
            // The 0.65 power lifts low levels before the two-stage blend: m = 0.4 gives c ≈ 0.551,
            // just past midPoint, so it blends from mid toward light.
            const float c = std::pow (m, 0.65f);
            const juce::Colour colour = c >= midPoint ? mid.interpolatedWith (light, (c - midPoint) / (1.0f - midPoint))
                                                      : dark.interpolatedWith (mid, c / midPoint);
            // Alpha follows its own curve: m = 0 is fully transparent and m = 1 is opaque.
            const auto alpha = (juce::uint8) juce::roundToInt (std::pow (m, 0.7f) * 255.0f);
            // Rows are flipped so that band 0 is the bottom row (y = 127), matching bandY.
            pixels.setPixelColour (i, lastBand - b, colour.withAlpha (alpha));
        }
    return image;
}

juce::Path traceContours (const Grid& g, float level, juce::Rectangle<float> f)
{
    juce::Path path;
    if (! holdsPicture (g))
        return path;

    // The fraction along an edge where linear interpolation meets the level, e.g. a = 0.2, b =
    // 0.6, level 0.3 gives 0.25; equal corners give the midpoint instead of dividing by zero.
    const auto cut = [level] (float a, float b) {
        const float d = b - a;
        return std::abs (d) < 1e-9f ? 0.5f : (level - a) / d;
    };
    const auto segment = [&path] (juce::Point<float> p, juce::Point<float> q) {
        path.startNewSubPath (p);
        path.lineTo (q);
    };

    // The loops stop one short of the last band and frame because each cell reads its +1
    // neighbours.
    for (int b = 0; b < lastBand; ++b)
        for (int i = 0; i < lastFrame; ++i)
        {
            // Corners are named by their bit: c1 (b, i), c2 (b, i+1), c4 (b+1, i+1), c8 (b+1, i).
            const float c1 = at (g, b, i), c2 = at (g, b, i + 1), c4 = at (g, b + 1, i + 1), c8 = at (g, b + 1, i);
            const int kind = (c1 > level ? 1 : 0) | (c2 > level ? 2 : 0) | (c4 > level ? 4 : 0) | (c8 > level ? 8 : 0);
            if (kind == 0 || kind == 15)
                continue;

            const float fi = (float) i, fb = (float) b;
            // A lies on the band-b edge, B on the i+1 edge, C on the band-b+1 edge and D on the i
            // edge; as lambdas, only the points a case uses are computed.
            const auto A = [&] { return juce::Point<float> (frameX (fi + cut (c1, c2), f), bandY (fb, f)); };
            const auto B = [&] { return juce::Point<float> (frameX (fi + 1.0f, f), bandY (fb + cut (c2, c4), f)); };
            const auto C = [&] { return juce::Point<float> (frameX (fi + cut (c8, c4), f), bandY (fb + 1.0f, f)); };
            const auto D = [&] { return juce::Point<float> (frameX (fi, f), bandY (fb + cut (c1, c8), f)); };

            // Complementary kinds share one segment; the saddles 5 and 10 always get the same
            // fixed pair of segments, without sampling the cell's centre.
            switch (kind)
            {
                case 1: case 14: segment (D(), A()); break;
                case 2: case 13: segment (A(), B()); break;
                case 3: case 12: segment (D(), B()); break;
                case 4: case 11: segment (B(), C()); break;
                case 5: segment (D(), C()); segment (A(), B()); break;
                case 6: case 9: segment (A(), C()); break;
                case 7: case 8: segment (D(), C()); break;
                case 10: segment (D(), A()); segment (B(), C()); break;
                default: break;
            }
        }
    return path;
}

std::vector<float> bandProfile (const Grid& g)
{
    std::vector<float> profile ((size_t) gridBands, 0.0f);
    if (! holdsPicture (g))
        return profile;
    for (int b = 0; b < gridBands; ++b)
    {
        float sum = 0.0f;
        for (int i = 0; i < gridFrames; ++i)
            sum += at (g, b, i);
        profile[(size_t) b] = sum / (float) gridFrames;
    }
    return profile;
}

std::vector<float> smoothProfile (const std::vector<float>& v)
{
    if (v.empty())
        return v;
    const int last = (int) v.size() - 1;
    std::vector<float> out (v.size());
    for (int k = 0; k <= last; ++k)
    {
        const int k0 = std::max (k - 2, 0), k1 = std::min (k + 2, last);
        float sum = 0.0f;
        for (int j = k0; j <= k1; ++j)
            sum += v[(size_t) j];
        out[(size_t) k] = sum / (float) (k1 - k0 + 1);
    }
    return out;
}

float envelopeCutoffHz (const FilterEnvelope& env, int frame)
{
    // The centre of analysis frame i: hop 512, half of the 2048-point window, at 44100 Hz.
    constexpr double frameStep = 512.0 / 44100.0, frameCentre = 1024.0 / 44100.0;
    // The note-off time in seconds.
    constexpr double noteOff = qmx::defaultReleaseAt / qmx::analysisRate; // seconds the traced note is held
    // Frame 0 is centred at 1024/44100, about 0.0232 s.
    const double t = frame * frameStep + frameCentre;
    const double attack = env.attack, sustain = env.sustain;
    // The floor keeps the attack ramp's division finite when attack is zero.
    const double longestAttack = std::max (attack, 1e-5);
    const auto decayed = [&] (double time) {
        // Falls exponentially from 1 toward sustain after the attack, with a time constant of 0.45
        // * decay + 0.1 ms; decay 1 s closes the gap by a factor of e in about 0.45 s.
        return sustain + (1.0 - sustain) * std::exp ((time - attack) / (-1e-4 - 0.45 * env.decay));
    };

    // The note-off ends the attack too: an attack longer than the held second releases from the
    // level it reached at note-off.
    double level;
    if (t >= noteOff)
    {
        const double atNoteOff = attack > noteOff ? noteOff / longestAttack : decayed (noteOff);
        // The release decays from the note-off level in the same way, with the release time.
        level = atNoteOff * std::exp ((t - noteOff) / (-1e-4 - 0.45 * env.release));
    }
    else if (t < attack)
        level = t / longestAttack;
    else
        level = decayed (t);

    // The level scales the depth in semitones: cutoff 1000 Hz, depth 12 and level 0.5 give about
    // 1414 Hz.
    const double hz = env.cutoffHz * std::exp2 (env.depthSemitones / 12.0 * level);
    return (float) std::clamp (hz, (double) axisLowHz, (double) axisHighHz);
}

juce::String cutoffText (float hertz)
{
    if (hertz < 1000.0f)
        return juce::String ((int) hertz) + " Hz";
    return juce::String (hertz / 1000.0f, 2) + " kHz";
}

int handleAt (juce::Point<float> p, juce::Rectangle<float> field, juce::Point<float> crest, float cutoffY)
{
    constexpr float reach = 14.0f, crestRadius = 16.0f, lineReach = 10.0f;
    if (! field.expanded (reach).contains (p))
        return 0;
    // The crest is tested before the line, so a point near both picks the crest.
    if (p.getDistanceFrom (crest) < crestRadius)
        return 2;
    if (std::abs (p.y - cutoffY) < lineReach)
        return 1;
    return 0;
}
} // namespace sv::ui
