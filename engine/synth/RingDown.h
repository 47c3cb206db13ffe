#pragma once
// What ended voices leave behind. A voice's amplitude envelope reaches 0 before its decimator and its
// DC blocker have emptied; cut there, a low note ends with a click. Their rest rings down here instead,
// fed silence, until it lies far below hearing. Those filters are linear and alike in every voice, so
// the rests of any number of voices add into one. Plain record, no allocation.

#include "engine/dsp/ExactlyEqual.h"
#include "engine/synth/VoiceBlocks.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qmx
{
struct RingDown
{
    // Below this (-160 dBFS) the rest is dropped: no gain a mix puts on a voice lifts it to hearing.
    static constexpr float silentLevel = 1.0e-8f;
    // Output samples until the decimator holds nothing but the silence it has been fed.
    static constexpr int32_t flushLength = decimatorTapCount / 2;

    std::array<Decimator, 2> decimator {};
    std::array<DcBlocker, 2> dcBlocker {};
    int32_t flushing = 0; // output samples the decimator still adds something
    bool sounding = false;

    // Adds the rest of a voice whose envelope has ended: its filters' states, left and right.
    void take (const std::array<Decimator, 2>& decimators, const std::array<DcBlocker, 2>& dcBlockers)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            // The j-th newest input of either ring meets the j-th newest of the other.
            auto& mine = decimator[c];
            const auto& theirs = decimators[c];
            for (int j = 0; j < decimatorTapCount; ++j)
                mine.history[newest (mine, j)] += theirs.history[newest (theirs, j)];
            dcBlocker[c].previousInput += dcBlockers[c].previousInput;
            dcBlocker[c].previousOutput += dcBlockers[c].previousOutput;
        }
        flushing = flushLength;
        sounding = true;
    }

    void renderAdd (float* left, float* right, int count)
    {
        if (! sounding)
            return;
        float* out[] = { left, right };
        for (size_t c = 0; c < 2; ++c)
        {
            for (int i = 0; i < count; ++i)
            {
                const float x = i < flushing ? decimator[c].process (0.0f, 0.0f) : 0.0f;
                out[c][i] += dcBlocker[c].process (x);
            }
        }
        flushing = count < flushing ? flushing - count : 0;
    }

    // Called by the owner at fixed points of its output, never where a host's block happens to end, so
    // that the rest ends on the same sample at any block size.
    void endIfSilent()
    {
        if (sounding && flushing == 0 && isSilent (dcBlocker[0]) && isSilent (dcBlocker[1]))
            clear();
    }

    void clear()
    {
        for (size_t c = 0; c < 2; ++c)
        {
            decimator[c].reset();
            dcBlocker[c].reset();
        }
        flushing = 0;
        sounding = false;
    }

private:
    static size_t newest (const Decimator& d, int j)
    {
        return static_cast<size_t> ((d.writeIndex - 1 - j + 2 * decimatorTapCount) % decimatorTapCount);
    }

    static bool isSilent (const DcBlocker& d)
    {
        return exactlyEqual (d.previousInput, 0.0f) && ! (std::abs (d.previousOutput) >= silentLevel);
    }
};
} // namespace qmx
