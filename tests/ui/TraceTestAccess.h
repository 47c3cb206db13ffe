/*
 * Gives tests reference access to the trace's private grids, flags, cache key and generation
 * counters so they can be set and read. Busy and dragging are read only, and takeAnalysisState is
 * forwarded with its last argument fixed to false.
 */
#pragma once

#include "ui/trace/Trace.h"

namespace sv::ui
{
// The trace's own state, as the tests set and read it.
struct TraceTestAccess
{
    // This is a reference, so an accessor must not outlive its trace.
    Trace& t;
    Grid& sampleGrid() { return t.sampleGrid; }
    Grid& rebuildGrid() { return t.rebuildGrid; }
    bool& contoursShown() { return t.contoursShown; }
    int64_t& cacheKey() { return t.cacheKey; }
    int& sampleGeneration() { return t.sampleGeneration; }
    int& rebuildGeneration() { return t.rebuildGeneration; }
    bool busy() const { return t.busy; }
    bool dragging() const { return t.dragging; }
    juce::Point<float> crest() const { return t.crestPoint(); }
    float cutoffY() const { return Trace::hzToY (t.cutoffHz(), Trace::field); }
    bool takeAnalysisState (int stage, float progress) { return t.takeAnalysisState (stage, progress, false); }
};
} // namespace sv::ui
