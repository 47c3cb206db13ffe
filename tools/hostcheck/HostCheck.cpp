// A console host for the built VST3 bundle: what a host sees of the instrument, and how it sounds.
// Renders a fixed MIDI sequence at several rates and block sizes and writes the results as WAV files
// for listening, into hostcheck-renders/ of the current folder or the folder given as second argument.

#include "engine/patch/Patch.h"
#include "processor/SampleAudio.h"
#include "processor/SpectralBlob.h"
#include "tests/support/ByteMutator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{
// Running totals over every check, printed by main and deciding its exit code.
int passed = 0;
int failed = 0;

// Records one result; only failures print, each with its description, so a passing run stays quiet
// until the summary.
void check (bool ok, const juce::String& what)
{
    ++(ok ? passed : failed);
    if (! ok)
        std::cout << "FAILED: " << what << std::endl;
}

// One parameter as the host should list it: the string its host id is derived from, display name,
// normalised default and the text shown at that default.
struct ExpectedParameter
{
    juce::String id;
    juce::String name;
    float defaultNormalised;
    juce::String defaultText;
};

// Builds the expected list in host order: the continuous patch parameters, then the discrete ones,
// then the fixed rows below.
std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> list;
    // The default text is left empty here and filled for the first rows from continuousTexts
    // below.
    for (const auto& row : qmx::continuousParams)
        list.push_back ({ row.id, row.label, row.defaultValue, {} });
    // A discrete default is its class index spread over 0..1, so class 2 of 5 gives 2/4 = 0.5; a
    // parameter with one class gets 0 so nothing divides by zero.
    for (const auto& row : qmx::discreteParams)
        list.push_back ({ row.id, row.label, row.count > 1 ? static_cast<float> (row.defaultClass) / static_cast<float> (row.count - 1) : 0.0f,
                          row.valueLabels[static_cast<size_t> (row.defaultClass)] });

    // Parameters outside the qmx tables, with their normalised defaults and the texts at them.
    const ExpectedParameter instrument[] = {
        { "output", "Output", 36.0f / 48.0f, "0.0 dB" },
        { "play_mode", "Play Mode", 0.0f, "Poly" },
        { "glide", "Glide", 0.0f, "off" },
        { "bend_range", "Bend Range", 2.0f / 24.0f, "2 st" },
        { "lfo2_shape", "LFO 2 Shape", 0.0f, "Sine" },
        { "lfo2_rate", "LFO 2 Rate", 0.35f, "0.47 Hz" },
        { "lfo2_to_pitch", "LFO 2 to Pitch", 0.0f, "0.00 st" },
        { "lfo2_to_cutoff", "LFO 2 to Cutoff", 0.0f, "0.00 st" },
        { "lfo2_to_amp", "LFO 2 to Amp", 0.0f, "0 %" },
        { "lfo2_to_table", "LFO 2 to Position", 0.0f, "0 %" },
        { "macro1", "Macro 1", 0.0f, "0 %" },
        { "macro2", "Macro 2", 0.0f, "0 %" },
        { "macro3", "Macro 3", 0.0f, "0 %" },
        { "macro4", "Macro 4", 0.0f, "0 %" },
        { "fx_chorus_mix", "Chorus Mix", 0.0f, "0 %" },
        { "fx_chorus_rate", "Chorus Rate", 0.3f, "1.53 Hz" },
        { "fx_chorus_depth", "Chorus Depth", 0.35f, "35 %" },
        { "fx_delay_mix", "Delay Mix", 0.0f, "0 %" },
        { "fx_delay_time", "Delay Time", 0.35f, "363 ms" },
        { "fx_delay_fb", "Delay Feedback", 0.35f, "35 %" },
        { "fx_reverb_mix", "Reverb Mix", 0.0f, "0 %" },
        { "fx_reverb_size", "Reverb Size", 0.6f, "60 %" },
        { "fx_reverb_damp", "Reverb Damping", 0.4f, "40 %" },
        { "reconstruction", "Reconstruction", 0.0f, "Parametric" },
    };
    list.insert (list.end(), std::begin (instrument), std::end (instrument));

    // Texts of the patch parameters at their defaults.
    const char* continuousTexts[] = { "1.0 / 8", "100 %", "0.00 ct", "50 %", "1.0 / 8", "0 %", "0.00 ct", "0.00",
                                      "0 %", "0 %", "100 %", "20.00 kHz", "Q 0.50", "0.00 dB", "0 %", "0.5 ms",
                                      "25 ms", "100 %", "50 ms", "0.5 ms", "25 ms", "50 %", "34 ms", "0.00 st",
                                      "0.89 Hz", "0.00 st", "0.00 st", "0 %", "0 %", "0.00 st" };
    // Texts are matched by position: text i fills list row i, which is continuous parameter i.
    for (size_t i = 0; i < std::size (continuousTexts); ++i)
        list[i].defaultText = continuousTexts[i];
    return list;
}

// Linear search by display name, read with up to 1024 characters; returns the first match, or null
// when no parameter has that name.
juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (1024) == name)
            return p;
    return nullptr;
}

void checkParameters (juce::AudioPluginInstance& plugin)
{
    const auto expected = expectedParameters();
    // Only automatable parameters other than the host's Bypass count as the instrument's visible
    // set.
    std::vector<juce::AudioProcessorParameter*> visible;
    for (auto* p : plugin.getParameters())
        if (p->isAutomatable() && p->getName (1024) != "Bypass")
            visible.push_back (p);

    // The count is checked on its own, so the loop can still compare the common prefix when the
    // sizes differ.
    check (visible.size() == 63, "63 parameters, host sees " + juce::String ((int) visible.size()));
    for (size_t i = 0; i < std::min (visible.size(), expected.size()); ++i)
    {
        auto* p = visible[i];
        const auto& e = expected[i];
        const auto where = "#" + juce::String ((int) i + 1) + " " + e.id;
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        // The host-side id is the number the VST3 client extensions derive from the string id,
        // written as a decimal string.
        const auto vstId = juce::String ((juce::int64) juce::VST3ClientExtensions::convertJuceParameterId (e.id, true));
        // A parameter that is not a HostedAudioProcessorParameter fails here, with '?' shown as
        // its id.
        check (hosted != nullptr && hosted->getParameterID() == vstId, where + ": id " + (hosted ? hosted->getParameterID() : "?") + " expected " + vstId);
        check (p->getName (1024) == e.name, where + ": name '" + p->getName (1024) + "'");
        check (std::abs (p->getDefaultValue() - e.defaultNormalised) < 1e-5f, where + ": default " + juce::String (p->getDefaultValue()));
        // Asks the plug-in for the text of its own default, so this checks the formatting as well
        // as the value.
        check (p->getText (p->getDefaultValue(), 1024) == e.defaultText,
               where + ": text '" + p->getText (p->getDefaultValue(), 1024) + "' expected '" + e.defaultText + "'");
    }

    // Texts at chosen normalised positions, checking each mapping from value to text away from its
    // default.
    struct TextCase { const char* name; float normalised; const char* text; };
    const TextCase texts[] = {
        { "Cutoff", 0.5f, "632 Hz" },
        { "Osc B Fine", 0.75f, "+25.0 ct" },
        { "Pitch Env Depth", 0.75f, "24.0 st" },
        { "Osc A Position", 0.5f, "4.5 / 8" },
        { "Delay Time", 1.0f, "1000 ms" },
        { "Glide", 1.0f, "1.00 s" },
    };
    // A missing name counts as a failure rather than being skipped.
    for (const auto& t : texts)
        if (auto* p = findByName (plugin, t.name))
            check (p->getText (t.normalised, 1024) == t.text, juce::String (t.name) + " text '" + p->getText (t.normalised, 1024) + "'");
        else
            check (false, juce::String ("no parameter named ") + t.name);

    // Typed entries parsed back to normalised values: a comma as decimal separator, a lower-case
    // unit, seconds typed for a millisecond parameter, and a bare number.
    struct TypedCase { const char* name; const char* text; float expected; };
    // The delay row places 0.5 s on a linear 20 to 1000 ms range: (500 - 20) / 980, about 0.49.
    const TypedCase typed[] = {
        { "Cutoff", "1,5 khz", qmx::continuousParams[qmx::cp::filter_cutoff].toNormalised (1500.0f) },
        { "Resonance", "Q 2.5", qmx::continuousParams[qmx::cp::filter_reso].toNormalised (2.5f) },
        { "Bend Range", "12 st", 0.5f },
        { "Delay Time", "0.5 s", (500.0f - 20.0f) / 980.0f },
        { "LFO 2 to Cutoff", "12", 0.5f },
    };
    // Unlike the text cases, a missing parameter here is passed over without a failure.
    for (const auto& t : typed)
        if (auto* p = findByName (plugin, t.name))
            check (std::abs (p->getValueForText (t.text) - t.expected) < 1e-4f,
                   juce::String (t.name) + " typed '" + t.text + "' gave " + juce::String (p->getValueForText (t.text)));
}

void checkBusesAndRender (juce::AudioPluginInstance& plugin)
{
    check (plugin.getTotalNumInputChannels() == 0, "no audio input, has " + juce::String (plugin.getTotalNumInputChannels()));
    check (plugin.getTotalNumOutputChannels() == 2, "stereo output, has " + juce::String (plugin.getTotalNumOutputChannels()));
    check (plugin.acceptsMidi(), "accepts MIDI");

    // The rate and block size are set before prepareToPlay, as a host does before playing.
    plugin.setRateAndBufferSizeDetails (44100.0, 512);
    plugin.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    bool finite = true;
    // Eight silent blocks with no MIDI; the output need only stay finite.
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));
    }
    check (finite, "rendered blocks are finite");
    plugin.releaseResources();
}

void checkStateRoundTrip (juce::AudioPluginInstance& plugin)
{
    auto* cutoff = findByName (plugin, "Cutoff");
    auto* mode = findByName (plugin, "Play Mode");
    // Returns early, counting one failure, when either parameter is missing.
    if (cutoff == nullptr || mode == nullptr)
        return check (false, "state round trip: parameters missing");

    // Both values are moved off their defaults before saving, so the restore below has something
    // to bring back.
    cutoff->setValueNotifyingHost (0.25f);
    mode->setValueNotifyingHost (1.0f);
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    check (state.getSize() > 0, "state block is not empty");

    // Moved again after saving, so a restore that did nothing would be seen.
    cutoff->setValueNotifyingHost (0.9f);
    mode->setValueNotifyingHost (0.0f);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    check (std::abs (cutoff->getValue() - 0.25f) < 1e-6f, "cutoff restored, is " + juce::String (cutoff->getValue()));
    // Play mode is discrete, so its restored value is compared exactly.
    check (juce::exactlyEqual (mode->getValue(), 1.0f), "play mode restored, is " + juce::String (mode->getValue()));
}

// The sound check: a fixed performance rendered as a host would, block by block.
struct Performance
{
    // An event at a time in seconds; render turns it into a sample position for each rate.
    struct Timed
    {
        double seconds;
        juce::MidiMessage message;
    };
    std::vector<Timed> events;
    // checkRenders adds the tail to this time to find where silence must start.
    double lastNoteOff = 0.0; // seconds
};

Performance performance()
{
    using M = juce::MidiMessage;
    // Events are listed in time order, which render relies on when it walks them with one cursor.
    Performance p;
    auto at = [&p] (double seconds, const M& m) { p.events.push_back ({ seconds, m }); };

    // A chord held over by the sustain pedal.
    at (0.00, M::noteOn (1, 60, (juce::uint8) 100));
    at (0.00, M::noteOn (1, 64, (juce::uint8) 90));
    at (0.01, M::noteOn (1, 67, (juce::uint8) 80));
    // Sustain pedal down, controller 64 at 127, before the note-offs, so the chord keeps sounding
    // until the pedal comes up at 1.00 s.
    at (0.30, M::controllerEvent (1, 64, 127));
    at (0.40, M::noteOff (1, 60));
    at (0.40, M::noteOff (1, 64));
    at (0.41, M::noteOff (1, 67));
    // One note held on two channels: it sounds until both release it.
    at (0.50, M::noteOn (1, 69, (juce::uint8) 110));
    at (0.55, M::noteOn (2, 69, (juce::uint8) 110));
    // A bend up and back, in steps.
    for (int i = 1; i <= 8; ++i)
        at (0.70 + 0.025 * i, M::pitchWheel (1, 8192 + 512 * i));
    // Released on channel 1 while the pedal is still down.
    at (0.90, M::noteOff (1, 69));
    at (1.00, M::controllerEvent (1, 64, 0));
    // The wheel returns to its centre, 8192, after the bend reached 8192 + 8 × 512 = 12288.
    at (1.10, M::pitchWheel (1, 8192));
    at (1.20, M::noteOff (2, 69));
    // A low note with the mod wheel up.
    at (1.30, M::noteOn (1, 36, (juce::uint8) 127));
    // Controller 1 is the mod wheel; 64 is half way.
    at (1.35, M::controllerEvent (1, 1, 64));
    at (1.60, M::noteOn (2, 48, (juce::uint8) 60));
    at (1.80, M::noteOff (1, 36));
    at (1.80, M::noteOff (2, 48));
    at (1.85, M::controllerEvent (1, 1, 0));
    // Must equal the latest note-off above, 1.80 s; the sound and silence checks are timed from
    // it.
    p.lastNoteOff = 1.80;
    return p;
}

using Render = std::array<std::vector<float>, 2>;

// Renders length samples at rate in blocks of blockSize, handing each event to the block that
// holds its sample position, at its offset inside that block.
Render render (juce::AudioPluginInstance& plugin, const Performance& perf, double rate, int blockSize, int length)
{
    plugin.setRateAndBufferSizeDetails (rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);

    // Times round to the nearest sample: 0.01 s at 44.1 kHz is sample 441.
    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (const auto& e : perf.events)
        events.emplace_back (static_cast<int> (std::lround (e.seconds * rate)), e.message);

    // Output is sized up front; the last block may be shorter than blockSize.
    Render out { std::vector<float> (static_cast<size_t> (length)), std::vector<float> (static_cast<size_t> (length)) };
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < length; start += blockSize)
    {
        // For a length of 1000 and blocks of 512, the second block has 488 samples.
        const int n = std::min (blockSize, length - start);
        midi.clear();
        // An event goes into this block when its position is before start + n; the cursor never
        // moves back.
        for (; next < events.size() && events[next].first < start + n; ++next)
            midi.addEvent (events[next].second, events[next].first - start);

        // Refers to the first n samples of the buffer's channels without copying, so a short last
        // block is processed at its own length.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        // Cleared each time, since the buffer still holds the previous block's output.
        block.clear();
        plugin.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            std::copy (block.getReadPointer (c), block.getReadPointer (c) + n, out[(size_t) c].begin() + start);
    }
    plugin.releaseResources();
    return out;
}

// Largest absolute sample over both channels in [from, to), with to cut to the channel's length;
// an empty range gives 0.
float peak (const Render& r, size_t from, size_t to)
{
    float m = 0.0f;
    for (const auto& channel : r)
        for (size_t i = from; i < std::min (to, channel.size()); ++i)
            m = std::max (m, std::abs (channel[i]));
    return m;
}

bool allFinite (const Render& r)
{
    for (const auto& channel : r)
        for (float x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}

// Where two renders first differ, or -1.
int64_t firstDifference (const Render& a, const Render& b)
{
    // Compares bit patterns with memcmp, so NaN matches itself while 0.0 and -0.0 differ; where b
    // is shorter, its end counts as a difference.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            if (i >= b[c].size() || std::memcmp (&a[c][i], &b[c][i], sizeof (float)) != 0)
                return static_cast<int64_t> (i);
    return -1;
}

// A stereo 32-bit float WAV file (format 3, with its fact chunk), written directly: the host check
// links no audio format module.
void writeWav (const juce::File& file, const Render& r, double rate)
{
    // Deleted first, since FileOutputStream writes at the end of a file that already exists.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return check (false, "cannot write " + file.getFullPathName());

    const auto frames = static_cast<juce::uint32> (r[0].size());
    // Two channels of four bytes per frame, so one second at 48 kHz is 384000 bytes.
    const juce::uint32 dataBytes = frames * 2 * sizeof (float);
    const auto sampleRate = static_cast<juce::uint32> (std::lround (rate));
    out.write ("RIFF", 4);
    // The RIFF size counts what follows its own field: 4 for WAVE, 26 for the fmt chunk with its
    // header, 12 for the fact chunk, 8 for the data header, plus the samples.
    out.writeInt (static_cast<int> (4 + 26 + 12 + 8 + dataBytes));
    out.write ("WAVEfmt ", 8);
    // An 18-byte fmt body: the 16 standard bytes and a zero extension size, carried by non-PCM
    // formats.
    out.writeInt (18);
    out.writeShort (3); // IEEE float
    out.writeShort (2);
    out.writeInt (static_cast<int> (sampleRate));
    // Byte rate and block align for two 32-bit channels: 8 bytes per frame.
    out.writeInt (static_cast<int> (sampleRate * 2 * sizeof (float)));
    out.writeShort (static_cast<short> (2 * sizeof (float)));
    out.writeShort (32);
    out.writeShort (0);
    // The fact chunk gives the frame count, which non-PCM WAV files include.
    out.write ("fact", 4);
    out.writeInt (4);
    out.writeInt (static_cast<int> (frames));
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataBytes));
    // Samples interleaved left then right in each frame.
    for (juce::uint32 i = 0; i < frames; ++i)
    {
        out.writeFloat (r[0][i]);
        out.writeFloat (r[1][i]);
    }
    out.flush();
    check (out.getStatus().wasOk(), "WAV written: " + file.getFullPathName());
}

// A patch that uses most of the voice, with chorus and a short delay; its tail stays short.
void loadRenderPatch (juce::AudioPluginInstance& plugin)
{
    // Normalised 0..1 positions as a host sets them, not values in the parameters' units.
    const std::pair<const char*, float> settings[] = {
        { "Unison Voices", 2.0f / 3.0f }, { "Unison Detune", 0.4f }, { "Osc B Level", 0.5f }, { "Osc B Coarse", 7.0f / 9.0f },
        { "Sub Level", 0.4f }, { "Noise Level", 0.2f }, { "Cutoff", 0.6f }, { "Resonance", 0.3f }, { "Drive", 0.3f },
        { "Filter Env Depth", 0.7f }, { "LFO to Pitch", 0.2f }, { "Amp Release", 0.55f }, { "Chorus Mix", 0.5f },
        { "Delay Mix", 0.3f }, { "Delay Time", 0.1f }, { "Delay Feedback", 0.2f }, { "Bend Range", 2.0f / 24.0f },
    };
    for (const auto& [name, value] : settings)
        if (auto* p = findByName (plugin, name))
            p->setValueNotifyingHost (value);
        else
            check (false, juce::String ("render patch: no parameter named ") + name);
}

void checkRenders (juce::AudioPluginInstance& plugin, const juce::File& folder)
{
    loadRenderPatch (plugin);
    const auto perf = performance();
    // Read after the patch is loaded, since the silence check below is timed from it.
    const double tail = plugin.getTailLengthSeconds();
    check (tail > 0.0 && tail < 3.0, "tail of the render patch is short: " + juce::String (tail) + " s");

    folder.createDirectory();
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    // 512 comes first and renders the reference; every other size, down to single-sample blocks,
    // must match it bit for bit.
    const int blockSizes[] = { 512, 1, 64, 4096 };
    for (double rate : rates)
    {
        // Silence must start at the last note-off plus the tail, rounded up to a sample: with a 1
        // s tail at 44.1 kHz, 2.8 × 44100 = 123480.
        const auto silentFrom = static_cast<size_t> (std::ceil ((perf.lastNoteOff + tail) * rate));
        // Renders a quarter second past that point, so the silence check has samples to cover.
        const int length = static_cast<int> (silentFrom + static_cast<size_t> (0.25 * rate));
        const auto name = juce::String (juce::roundToInt (rate)) + " Hz";

        Render reference;
        for (int blockSize : blockSizes)
        {
            const auto r = render (plugin, perf, rate, blockSize, length);
            const auto what = name + ", blocks of " + juce::String (blockSize);
            const auto file = folder.getChildFile ("render-" + juce::String (juce::roundToInt (rate)) + "-" + juce::String (blockSize) + ".wav");
            // Only the reference is checked for sound and silence and always written; the other
            // sizes are only compared with it.
            if (blockSize == blockSizes[0])
            {
                reference = r;
                check (allFinite (r), what + ": finite");
                // Every stretch of 50 ms while notes sound carries sound.
                const auto step = static_cast<size_t> (0.05 * rate);
                for (size_t from = 0; from + step <= static_cast<size_t> (perf.lastNoteOff * rate); from += step)
                    check (peak (r, from, from + step) > 1e-3f,
                           what + ": sound at " + juce::String (static_cast<double> (from) / rate, 2) + " s, peak " + juce::String (peak (r, from, from + step)));
                check (peak (r, silentFrom, r[0].size()) < 1e-4f,
                       what + ": silent after the tail, peak " + juce::String (peak (r, silentFrom, r[0].size())));
                writeWav (file, r, rate);
                continue;
            }
            const auto differs = firstDifference (reference, r);
            check (differs < 0, what + ": same bits as blocks of " + juce::String (blockSizes[0]) + ", first difference at sample "
                                    + juce::String (differs));
            // A render that differs is written out beside the reference, so the two can be
            // compared by ear.
            if (differs >= 0)
                writeWav (file, r, rate);
        }
    }

    // The state round trip restores a sound that renders to the same bits.
    const double rate = 48000.0;
    // 2.5 s covers the performance, whose last event is at 1.85 s.
    const int length = static_cast<int> (2.5 * rate);
    const auto before = render (plugin, perf, rate, 512, length);
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    // Moving these off their saved values must change the render; otherwise the bit comparison
    // after the restore would prove nothing.
    for (const char* name : { "Cutoff", "Chorus Mix", "Unison Voices", "Delay Time" })
        if (auto* p = findByName (plugin, name))
            p->setValueNotifyingHost (0.9f);
    const auto changed = render (plugin, perf, rate, 512, length);
    check (firstDifference (before, changed) >= 0, "changed parameters change the render");
    // Restoring the saved state must bring back the exact first render.
    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const auto after = render (plugin, perf, rate, 512, length);
    check (firstDifference (before, after) < 0, "state round trip renders the same bits, first difference at sample "
                                                  + juce::String (firstDifference (before, after)));
}
// The bytes the plug-in's component itself saves and restores, under the hosting layer's wrapper.
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    // Reads the host's whole state as the XML the hosting layer writes and decodes the base64 text
    // of its IComponent child; any missing part gives an empty block.
    juce::MemoryBlock hostBlock;
    plugin.getStateInformation (hostBlock);
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), static_cast<int> (hostBlock.getSize())))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
{
    // Wraps component bytes the way componentState unwraps them, so the two calls pass the
    // component's own data through unchanged.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostBlock;
    juce::AudioProcessor::copyXmlToBinary (state, hostBlock);
    plugin.setStateInformation (hostBlock.getData(), static_cast<int> (hostBlock.getSize()));
}

// The wrapper's trailer behind the instrument's block: 8 zero bytes, its private data, the size of
// that data as 64 bits and "JUCEPrivateData".
constexpr size_t trailerMagicBytes = 15;

// One short note: finite output is all that is asked.
bool noteRendersFinite (juce::AudioPluginInstance& plugin)
{
    plugin.setRateAndBufferSizeDetails (44100.0, 256);
    plugin.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    bool finite = true;
    for (int block = 0; block < 4; ++block)
    {
        midi.clear();
        // Note on at the start of the first block and off at the start of the last, with
        // 256-sample blocks.
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (block == 3)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));
    }
    plugin.releaseResources();
    return finite;
}

// Whatever was restored saves, restores and saves again to the same bytes.
bool roundTripIsStable (juce::AudioPluginInstance& plugin)
{
    // Compares the saves before and after one restore, so the damaged input itself is never
    // compared, only what the plug-in made of it.
    const auto first = componentState (plugin);
    setComponentState (plugin, first);
    return componentState (plugin) == first;
}

// A state with everything the instrument keeps beside its parameters: modulation slots, a spectral
// program, an analysed sample and its own properties, written into the instrument's block.
juce::MemoryBlock richComponentState (const juce::MemoryBlock& plain)
{
    // Parses the component's block as the binary XML that copyXmlToBinary writes; when that fails
    // the plain block comes back unchanged.
    auto xml = juce::AudioProcessor::getXmlFromBinary (plain.getData(), static_cast<int> (plain.getSize()));
    if (xml == nullptr)
        return plain;
    auto tree = juce::ValueTree::fromXml (*xml);
    juce::ValueTree modulation ("MODULATION");
    // Three slots, at 0, 3 and 15, with sources i mod 14 + 1, giving 1, 4 and 2, and destinations
    // 2i.
    for (int i : { 0, 3, 15 })
        modulation.appendChild (juce::ValueTree ("SLOT").setProperty ("i", i, nullptr).setProperty ("src", i % 14 + 1, nullptr)
                                    .setProperty ("dst", 2 * i, nullptr).setProperty ("amt", 0.5, nullptr).setProperty ("bi", false, nullptr), nullptr);
    // Any MODULATION child already there is dropped first, so only one remains.
    tree.removeChild (tree.getChildWithName ("MODULATION"), nullptr);
    tree.appendChild (modulation, nullptr);
    tree.setProperty ("patchName", "Host check", nullptr).setProperty ("locks", 5, nullptr).setProperty ("note", 57, nullptr)
        .setProperty ("noteManual", true, nullptr).setProperty ("matchGate", 22050, nullptr);

    auto program = std::make_shared<qmx::SpectralProgram>();
    program->rootNote = 57;
    program->length = 4000;
    // The frame count follows the length through frameCountFor.
    program->frames.resize (static_cast<size_t> (qmx::SpectralProgram::frameCountFor (program->length)));
    for (auto& frame : program->frames)
        frame.partials[0] = { 220.0f, 0.2f, 0.2f, 0.0f, 0.0f };
    tree.setProperty ("spectralScore", juce::var (encodeSpectralProgram (program)), nullptr);

    // source and window carry the same 0.3-amplitude sine; mel is a constant -5.
    std::vector<float> source (6000), window (sampleWindowLength, 0.0f), mel (sampleMelLength, -5.0f);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = window[i] = 0.3f * std::sin (static_cast<float> (i) * 0.0314f);
    juce::ValueTree sample ("SAMPLE");
    sample.setProperty ("version", 1, nullptr).setProperty ("name", "tone.wav", nullptr).setProperty ("note", 57, nullptr)
        .setProperty ("hz", 220.0, nullptr).setProperty ("finished", true, nullptr)
        .setProperty ("audio", juce::var (encodeSampleAudio (source, source, window, mel)), nullptr);
    tree.appendChild (sample, nullptr);

    juce::MemoryBlock rich;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), rich);
    const auto text = static_cast<const char*> (plain.getData());
    // The binary XML block is an 8-byte header, whose second 4 bytes give the text length, then
    // the text and a terminating zero: 9 plus that length in all. What follows is the wrapper's
    // trailer.
    const size_t blockBytes = 9 + juce::ByteOrder::littleEndianInt (text + 4);
    if (blockBytes < plain.getSize())
        rich.append (text + blockBytes, plain.getSize() - blockBytes); // the wrapper's trailer
    return rich;
}

void checkCorruptedTrailer (juce::AudioPluginInstance& plugin)
{
    const auto valid = componentState (plugin);
    // A block of at least 32 bytes that ends in the magic text is taken to carry the trailer.
    const bool hasTrailer = valid.getSize() > trailerMagicBytes + 16
                            && std::memcmp (static_cast<const char*> (valid.getData()) + valid.getSize() - trailerMagicBytes, "JUCEPrivateData", trailerMagicBytes) == 0;
    check (hasTrailer, "the component's state ends with the wrapper's private-data trailer");
    if (! hasTrailer)
        return;

    // The 64-bit size field sits right before the magic: in a 200-byte block it fills offsets 177
    // to 184.
    const size_t sizeField = valid.getSize() - trailerMagicBytes - 8;
    juce::uint64 actual = 0;
    // Read as a raw 64-bit value in the machine's byte order, so the arithmetic cases below change
    // it as it is stored.
    std::memcpy (&actual, static_cast<const char*> (valid.getData()) + sizeField, 8);
    // Two large fixed values, the block's own size, the true size with one high bit flipped, one
    // off either way, and zero.
    for (const juce::uint64 size : { juce::uint64 { 0xfffffffffffffff0ull }, juce::uint64 { 0x7fffffffull }, juce::uint64 { valid.getSize() },
                                     actual ^ (juce::uint64 { 1 } << 40), actual + 1, actual - 1, juce::uint64 { 0 } })
    {
        auto corrupted = valid;
        std::memcpy (static_cast<char*> (corrupted.getData()) + sizeField, &size, 8);
        // Each corrupted block is restored as a host would; then a note must render finite and the
        // state must save stably.
        setComponentState (plugin, corrupted);
        const auto what = "trailer size " + juce::String::toHexString ((juce::int64) size);
        check (noteRendersFinite (plugin), what + ": a note renders finite");
        check (roundTripIsStable (plugin), what + ": get, set and get again give the same bytes");
    }
    // Puts the valid state back for the checks that follow.
    setComponentState (plugin, valid);
}

// Seeded damage to saved states handed to the plug-in as a host would; each followed by a note.
void checkStateMutations (juce::AudioPluginInstance& plugin, uint32_t count)
{
    // Two bases, the plain state and the rich one; each seed damages one of them, with both also
    // handed to the mutator.
    const auto plain = componentState (plugin);
    const auto rich = richComponentState (plain);
    const std::vector<std::string> bases { std::string (static_cast<const char*> (plain.getData()), plain.getSize()),
                                           std::string (static_cast<const char*> (rich.getData()), rich.getSize()) };
    const auto start = std::chrono::steady_clock::now();
    int unstable = 0, nonFinite = 0;
    double slowest = 0.0;
    for (uint32_t seed = 0; seed < count; ++seed)
    {
        // Even seeds damage the plain state and odd seeds the rich one.
        const auto variant = mutation::mutate (bases[seed % 2], bases, seed);
        const auto t0 = std::chrono::steady_clock::now();
        setComponentState (plugin, juce::MemoryBlock (variant.data(), variant.size()));
        // Only the restore is timed; the note and round trip after it are not.
        slowest = std::max (slowest, std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        // Every failure is counted, but only the first five seeds of each kind are printed.
        if (! noteRendersFinite (plugin) && nonFinite++ < 5)
            std::cout << "  non-finite output after seed " << seed << std::endl;
        if (! roundTripIsStable (plugin) && unstable++ < 5)
            std::cout << "  unstable round trip after seed " << seed << std::endl;
    }
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::cout << "state mutations: " << count << " variants in " << juce::String (seconds, 1) << " s, slowest restore "
              << juce::String (slowest * 1000.0, 1) << " ms" << std::endl;
    check (nonFinite == 0, juce::String (nonFinite) + " mutated states gave non-finite output");
    check (unstable == 0, juce::String (unstable) + " mutated states did not round-trip to the same bytes");
    // Leaves the plug-in in its plain state after the damaged ones.
    setComponentState (plugin, plain);
}
} // namespace

int main (int argc, char** argv)
{
    // Without a bundle path the program prints its usage and exits with 2.
    if (argc < 2)
    {
        std::cout << "usage: SylvernHostCheck <path to Sylvern.vst3> [folder for the renders]" << std::endl;
        return 2;
    }

    // Sets up the JUCE message and GUI support that loading a plug-in needs, for the whole of
    // main.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, argv[1]);
    // The bundle must hold exactly one plug-in class; with none the run stops here and prints its
    // tally.
    check (types.size() == 1, "one plug-in class in the bundle, found " + juce::String (types.size()));
    if (types.isEmpty())
    {
        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return 1;
    }

    const auto& description = *types[0];
    // Identity as the bundle's description reports it: name, vendor, version, instrument flag and
    // category.
    check (description.name == "Sylvern", "name '" + description.name + "'");
    check (description.manufacturerName == "Orvanta Audio", "vendor '" + description.manufacturerName + "'");
    check (description.version == "1.3.5", "version '" + description.version + "'");
    check (description.isInstrument, "is an instrument");
    check (description.category.contains ("Instrument") && description.category.contains ("Synth"), "category '" + description.category + "'");

    juce::String error;
    // Created at 44.1 kHz with 512-sample blocks; error holds the reason if creation fails.
    auto plugin = format.createInstanceFromDescription (description, 44100.0, 512, error);
    check (plugin != nullptr, "instance created: " + error);
    if (plugin != nullptr)
    {
        // The parameter checks read defaults, so they run before checkStateRoundTrip and the
        // render patch change values.
        checkBusesAndRender (*plugin);
        checkParameters (*plugin);
        checkStateRoundTrip (*plugin);
        // The render folder is taken relative to the current folder, with hostcheck-renders when
        // no second argument is given.
        const auto renders = argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])
                                      : juce::File::getCurrentWorkingDirectory().getChildFile ("hostcheck-renders");
        checkRenders (*plugin, renders);
        checkCorruptedTrailer (*plugin);
        // 3000 seeds, alternating between the plain and rich bases.
        checkStateMutations (*plugin, 3000);
        // The instance is released before the JUCE initialiser goes out of scope.
        plugin.reset();
    }

    std::cout << "host check: " << passed << " passed, " << failed << " failed" << std::endl;
    // Exits with 1 on any failed check and 0 when all passed.
    return failed == 0 ? 0 : 1;
}
