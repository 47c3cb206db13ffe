#pragma once
// What the trace draws, computed from two mel pictures and the filter settings: the mel axis, the
// sample's coloured image, the rebuild's contour lines, the band profiles and the filter envelope's
// cutoff curve. Pure functions; the trace calls them only when it renders its cached picture.

#include "engine/analysis/MelAnalyser.h"
#include "engine/analysis/SourceAnalysis.h"

#include <cmath>
#include <vector>
#include <juce_graphics/juce_graphics.h>

namespace sv::ui
{
// A mel picture as the analysis keeps it: band b (low to high), frame i at b * 192 + i, values 0..1.
// Any other size, the empty vector above all, means no picture.
using Grid = std::vector<float>;

constexpr int gridBands = qmx::melBands;
constexpr int gridFrames = qmx::melFrames;

inline bool holdsPicture (const Grid& g) { return g.size() == (size_t) qmx::melPictureSize; }

// The picture's frequency axis runs linear in mel from 30 Hz to 20000 Hz.
constexpr float axisLowHz = 30.0f;
constexpr float axisHighHz = 20000.0f;
constexpr float axisLowMel = 47.293438f;  // hzToMel (30)
constexpr float axisMelSpan = 3769.62f;   // hzToMel (20000) - hzToMel (30)

inline float hzToMel (float hertz) { return 2595.0f * std::log10 (1.0f + hertz / 700.0f); }
inline float melToHz (float mel) { return 700.0f * (std::pow (10.0f, mel / 2595.0f) - 1.0f); }

// Renders release their note one second into the analysis window: the trace and the panel's
// specimen mark the note-off at this share of their width.
constexpr float noteOffShare = (float) qmx::defaultReleaseAt / (float) qmx::sourceWindowSamples;

// Where band b and frame i sit on the field f (band 0 on the bottom edge, frame 0 on the left edge).
float bandY (float band, juce::Rectangle<float> f);
float frameX (float frame, juce::Rectangle<float> f);

struct LevelRange
{
    float lo = 0.0f;
    float hi = 0.0f;
};

// Gaussian over +-4 bands, then a 5-frame running mean; same size out.
Grid smoothGrid (const Grid& g);

// The q-quantile from a 512-bin histogram, in steps of 1/511; 1.0 for an empty grid.
float gridQuantile (const Grid& g, double q);

// 192 x 128 image of the picture, frame i at x = i, band b at y = 127 - b: colour from dark over mid
// to light and alpha both rising with the level between lo and hi.
juce::Image makeSampleImage (const Grid& g, LevelRange range, juce::Colour dark, juce::Colour mid, juce::Colour light);

// Marching squares over the picture at one level, one sub-path per segment, placed on the field f.
juce::Path traceContours (const Grid& g, float level, juce::Rectangle<float> f);

// Mean level of each of the 128 bands over all frames; zeros without a picture.
std::vector<float> bandProfile (const Grid& g);

// Running mean over +-2 bands; an empty profile stays empty.
std::vector<float> smoothProfile (const std::vector<float>& v);

// The filter settings that shape the cutoff curve, in their units.
struct FilterEnvelope
{
    float cutoffHz = 1000.0f;
    float depthSemitones = 0.0f;
    float attack = 0.0f;  // seconds
    float decay = 0.0f;   // seconds
    float sustain = 0.0f; // normalised level 0..1
    float release = 0.0f; // seconds
};

// Cutoff in hertz at the centre of analysis frame i for a note held for one second, 30..20000.
float envelopeCutoffHz (const FilterEnvelope& env, int frame);

// The cutoff as the trace labels it: "440 Hz" below 1 kHz (truncated), "2.50 kHz" from 1 kHz.
juce::String cutoffText (float hertz);

// Which handle a point picks: 2 the crest (within 16 px), else 1 the cutoff line (within 10 px
// vertically), else 0; 0 outside the field grown by 14 px.
int handleAt (juce::Point<float> p, juce::Rectangle<float> field, juce::Point<float> crest, float cutoffY);
} // namespace sv::ui
