#pragma once
// The audition as a user hears it: "ORIGINAL" and the rebuild pressed in some order, each sound played
// through the audio callback and measured over the analysed window's length.

#include "ProcessorProbe.h"
#include "processor/TessarinProcessor.h"

#include <cmath>
#include <memory>
#include <vector>
#include "MessagePump.h"
#include "PreviewSettled.h"
#include "Signals.h"

namespace audition_test
{
constexpr int blockSize = 512;

struct Played
{
    std::vector<float> left, right;
    bool finite = true;

    double rms (size_t from, size_t to) const { return testsupport::stereoRms (left, right, from, to); }
};

// Runs the audio callback for at least the given number of samples, without MIDI.
inline Played play (TessarinProcessor& p, int samples)
{
    Played out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += blockSize)
    {
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const float l = buffer.getSample (0, i);
            const float r = buffer.getSample (1, i);
            out.finite = out.finite && std::isfinite (l) && std::isfinite (r);
            out.left.push_back (l);
            out.right.push_back (r);
        }
    }
    return out;
}

// Waits until the preview has published the render of its newest request.
inline bool previewSettled (TessarinProcessor& p)
{
    return testsupport::previewSettled (probe (p).rebuildPreview);
}

enum class Press
{
    original,
    rebuild,
};

struct Heard
{
    Press press;
    double level; // RMS over the analysed window's length
};

struct Audition
{
    std::vector<Heard> heard;
    bool finite = true;
    bool sourceStopped = true; // after every "ORIGINAL" the source ended by itself and fell silent
};

// Presses each key in turn and lets its sound play for the analysed window's length and a little more.
// A sound starts once what played before has faded out, so each is measured from its press over the
// window's length plus that fade: all of the new sound and at most a fade of the old one.
inline Audition audition (TessarinProcessor& p, const std::vector<Press>& presses)
{
    Audition result;
    const auto source = probe (p).originalExchange.latestCopy();
    if (source == nullptr)
        return result;
    const auto length = source->samples.size();
    const auto fade = static_cast<size_t> (std::floor (probe (p).sampleRate.load() * 0.008));
    const int played = static_cast<int> (length + fade) + 8 * blockSize;

    for (const Press press : presses)
    {
        if (press == Press::original)
            p.playOriginal();
        else
            p.playRebuild();
        const auto out = play (p, played);
        const double energy = std::pow (out.rms (0, length + fade), 2.0) * static_cast<double> (length + fade);
        result.heard.push_back ({ press, std::sqrt (energy / static_cast<double> (length)) });
        result.finite = result.finite && out.finite;
        if (press == Press::original)
            result.sourceStopped = result.sourceStopped && probe (p).sourcePosition.load() == -1
                                   && out.rms (length + fade + 2 * blockSize, out.left.size()) < 1e-6;
    }
    p.stopPreview();
    play (p, static_cast<int> (length)); // the audition's release dies away
    return result;
}

// The largest difference in dB between any sound heard and the first "ORIGINAL" heard.
inline double largestDifferenceDb (const Audition& a)
{
    double reference = 0.0;
    for (const auto& h : a.heard)
        if (h.press == Press::original)
        {
            reference = h.level;
            break;
        }
    double worst = 0.0;
    for (const auto& h : a.heard)
        worst = std::max (worst, std::abs (20.0 * std::log10 (h.level / reference)));
    return worst;
}

// The three orders a user may press the keys in.
struct Order
{
    const char* name;
    std::vector<Press> presses;
};

inline const std::vector<Order>& orders()
{
    static const std::vector<Order> all {
        { "original first", { Press::original, Press::rebuild } },
        { "rebuild first", { Press::rebuild, Press::original } },
        { "rebuild twice", { Press::rebuild, Press::rebuild, Press::original } },
    };
    return all;
}
} // namespace audition_test
