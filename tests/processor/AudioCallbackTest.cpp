/*
 * Drives TessarinProcessor's audio callback block by block, checking what comes out and what its
 * state becomes, through probe. makeProcessor and process set up a prepared processor and run one
 * block of MIDI events on it. Tests write commands (previewRequest, voiceResetRequest,
 * releaseRequest) and published programs, sources and levels into probe fields before a block, and
 * each later block shows the effect. Many tests feed two processors the same input and compare
 * their outputs bit for bit, so that any difference comes from the one change under test. The last
 * test runs blocks on a thread of its own while the main thread changes state, and counts heap
 * allocations.
 */
#include "AllocationCounter.h"
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>
#include "ParameterSetters.h"
#include "ProcessorProbe.h"
#include "Signals.h"

namespace
{
constexpr double deviceRate = 48000.0;
constexpr int blockSize = 512;

struct Event
{
    int position;
    juce::MidiMessage message;
};

// Calls setRateAndBufferSizeDetails before prepareToPlay so that both report the same rate and
// block size before any block runs.
std::unique_ptr<TessarinProcessor> makeProcessor (double rate = deviceRate, int block = blockSize)
{
    auto p = std::make_unique<TessarinProcessor>();
    p->setRateAndBufferSizeDetails (rate, block);
    p->prepareToPlay (rate, block);
    return p;
}

using testsupport::setValue;

// Runs one block of n samples and returns its left channel.
std::vector<float> process (TessarinProcessor& p, int n, const std::vector<Event>& events = {})
{
    // The storage has at least one sample, so a block of n = 0 still rests on a real allocation.
    // The second buffer views the same channels at exactly n samples, so processBlock sees a block
    // of length n.
    juce::AudioBuffer<float> buffer (2, std::max (n, 1));
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
    juce::MidiBuffer midi;
    for (const auto& e : events)
        midi.addEvent (e.message, e.position);
    p.processBlock (block, midi);
    // Reads through the outer buffer, whose channel 0 is the same memory the n-sample view wrote.
    return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
}

// Voices playing the note with its key still held (not yet released by the bank).
int heldVoices (TessarinProcessor& p, int note)
{
    const auto& bank = probe (p).voiceBank;
    int held = 0;
    for (size_t v = 0; v < bank.voices.size(); ++v)
        held += bank.voices[v].active && bank.voices[v].note == note && bank.keyHeld[v] ? 1 : 0;
    return held;
}

std::shared_ptr<const qmx::SpectralProgram> makeProgram (int32_t length)
{
    auto program = std::make_shared<qmx::SpectralProgram>();
    program->rootNote = 60;
    program->length = length;
    // The frame count comes from frameCountFor, so frames always matches the length given.
    program->frames.resize (static_cast<size_t> (qmx::SpectralProgram::frameCountFor (length)));
    for (auto& frame : program->frames)
    {
        // Each frame has one partial with equal left and right amplitude, so the program makes
        // sound on both channels at every frame.
        frame.partials[0].freqHz = 261.63f;
        frame.partials[0].ampL = frame.partials[0].ampR = 0.2f;
    }
    return program;
}

float energy (const std::vector<float>& x)
{
    float sum = 0.0f;
    for (float v : x)
        sum += v * v;
    return sum;
}
} // namespace

TEST (AudioCallback, NoteHeldOnTwoChannelsSoundsUntilBothRelease)
{
    auto p = makeProcessor();
    process (*p, blockSize, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                              { 10, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) } });
    EXPECT_EQ (probe (*p).noteChannelMask[60].load(), 0b11);
    EXPECT_EQ (heldVoices (*p, 60), 1);

    process (*p, blockSize, { { 0, juce::MidiMessage::noteOff (1, 60) } });
    // Releasing channel 1 clears only its bit. The key counts as held while any bit remains.
    EXPECT_EQ (probe (*p).noteChannelMask[60].load(), 0b10);
    EXPECT_EQ (heldVoices (*p, 60), 1);

    process (*p, blockSize, { { 0, juce::MidiMessage::noteOff (2, 60) } });
    EXPECT_EQ (probe (*p).noteChannelMask[60].load(), 0);
    EXPECT_EQ (heldVoices (*p, 60), 0);
    // Once both bits are gone, the voice is no longer held (heldVoices is 0) but is still counted
    // as active.
    EXPECT_EQ (p->getActiveVoiceCount(), 1); // still sounding its release
}

TEST (AudioCallback, MalformedMidiIsIgnored)
{
    // Each message sits between a valid note-on and a controller at sample 100, whose time stamp
    // (0x64) is what a reader past the message's end would take for its missing data byte.
    struct Case
    {
        const char* what;
        std::vector<juce::uint8> bytes;
    };
    const Case cases[] = {
        { "note on, number 200", { 0x90, 0xC8, 0x64 } },
        { "note off, number 200", { 0x80, 0xC8, 0x00 } },
        { "poly pressure, number 200", { 0xA0, 0xC8, 0x40 } },
        { "controller number 248", { 0xB0, 0xF8, 0x00 } },
        { "two-byte note on", { 0x91, 62 } },
        { "two-byte all sound off", { 0xB0, 120 } },
        { "two-byte pitch wheel", { 0xE0, 0x7F } },
        { "one-byte channel pressure", { 0xD0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a new processor, so state left by one malformed message cannot hide
        // another.
        auto p = makeProcessor();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        // The raw bytes go in at sample 5, after the note-on at 0 and before the controller at
        // 100.
        midi.addEvent (c.bytes.data(), static_cast<int> (c.bytes.size()), 5);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 100);
        p->processBlock (buffer, midi);

        EXPECT_EQ (heldVoices (*p, 60), 1);
        EXPECT_EQ (p->getActiveVoiceCount(), 1);
        // Only note 60 may carry a bit, and only channel 1's (value 1). A note number read from an
        // out-of-range byte would show up here as a stray bit.
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ (probe (*p).noteChannelMask[(size_t) n].load(), n == 60 ? 1 : 0) << n;
        EXPECT_EQ (probe (*p).pitchBend.load(), 0.0f);
        EXPECT_EQ (probe (*p).aftertouch.load(), 0.0f);
    }
}

TEST (AudioCallback, ControllersReachTheirValues)
{
    using M = juce::MidiMessage;
    struct Case
    {
        M message;
        // A captureless lambda converts to this function pointer, so each case picks which atomic
        // of the probe it checks.
        std::atomic<float>& (*value) (ProcessorProbe&);
        float expected;
    };
    const auto bend = [] (ProcessorProbe& q) -> std::atomic<float>& { return q.pitchBend; };
    const auto wheel = [] (ProcessorProbe& q) -> std::atomic<float>& { return q.modWheel; };
    const auto pressure = [] (ProcessorProbe& q) -> std::atomic<float>& { return q.aftertouch; };
    const Case cases[] = {
        { M::pitchWheel (1, 0x2000), bend, 0.0f },
        { M::pitchWheel (1, 0x3FFF), bend, 8191.0f / 8192.0f },
        { M::pitchWheel (3, 0), bend, -1.0f },
        { M::controllerEvent (1, 1, 127), wheel, 1.0f },
        { M::channelPressureChange (1, 64), pressure, 64.0f / 127.0f },
    };
    auto p = makeProcessor();
    for (const auto& c : cases)
    {
        process (*p, 64, { { 3, c.message } });
        auto view = probe (*p);
        EXPECT_FLOAT_EQ (c.value (view).load(), c.expected) << c.message.getDescription();
    }

    // Reset all controllers clears them again.
    process (*p, 64, { { 0, M::controllerEvent (1, 121, 0) } });
    EXPECT_EQ (probe (*p).pitchBend.load(), 0.0f);
    EXPECT_EQ (probe (*p).modWheel.load(), 0.0f);
    EXPECT_EQ (probe (*p).aftertouch.load(), 0.0f);
}

TEST (AudioCallback, OutputGainRampsOverOneBlock)
{
    struct Case
    {
        const char* what;
        void (*change) (TessarinProcessor&);
        float gain;
    };
    const Case cases[] = {
        { "output -6 dB", [] (TessarinProcessor& p) { setValue (p, "output", -6.0f); }, std::pow (10.0f, -0.3f) },
        { "mute", [] (TessarinProcessor& p) { p.setMuted (true); }, 0.0f },
        { "output -36 dB is silent", [] (TessarinProcessor& p) { setValue (p, "output", -36.0f); }, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto reference = makeProcessor();
        auto changed = makeProcessor();
        const std::vector<Event> chord { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                         { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } };
        process (*reference, blockSize, chord);
        process (*changed, blockSize, chord);
        // Three identical blocks first show that the twins match sample for sample, so any later
        // difference comes from the change alone.
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ (process (*reference, blockSize), process (*changed, blockSize));

        c.change (*changed);
        const auto expectedBase = process (*reference, blockSize);
        const auto ramped = process (*changed, blockSize);
        ASSERT_GT (energy (expectedBase), 1e-3f);
        for (int i = 0; i < blockSize; ++i)
        {
            // The gain moves in a straight line from 1 at sample 0 and reaches the target one
            // sample after the block ends. With mute and a block of 512, sample 256 gets g = 1 +
            // 256 x (0 - 1) / 512 = 0.5.
            const float g = 1.0f + static_cast<float> (i) * (c.gain - 1.0f) / static_cast<float> (blockSize);
            // The tolerance is 1e-6 absolute plus 1e-5 relative, so the multiply's rounding on
            // loud samples does not fail the check.
            ASSERT_NEAR (ramped[(size_t) i], expectedBase[(size_t) i] * g, 1e-6f + 1e-5f * std::abs (expectedBase[(size_t) i])) << i;
        }
        // The block after the ramp must hold the target gain flat on every sample.
        const auto base = process (*reference, blockSize);
        const auto after = process (*changed, blockSize);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (after[(size_t) i], base[(size_t) i] * c.gain, 1e-6f + 1e-5f * std::abs (base[(size_t) i])) << i;
    }
}

TEST (AudioCallback, AuditionLengthAtDeviceRate)
{
    struct Case
    {
        const char* what;
        int32_t gate;
        int32_t programLength; // 0: no program
        int64_t heldSamples;   // -1: held until stopped
    };
    const Case cases[] = {
        { "gate of one second at 44.1 kHz", 44100, 0, 48000 },
        { "spectral program of 4410 samples", 44100, 4410, 4800 },
        { "sustained source", -1, 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        // The gate is written before the audition request, so the note takes this length.
        probe (*p).matchGate = c.gate;
        if (c.programLength > 0)
        {
            auto program = makeProgram (c.programLength);
            ASSERT_TRUE (qmx::isValidProgram (*program));
            probe (*p).programExchange.publish (program);
            setValue (*p, "reconstruction", 1.0f);
        }
        // From a quiet synth path the note starts with the block.
        probe (*p).previewRequest = TessarinProcessor::previewStop;
        process (*p, blockSize);
        probe (*p).previewRequest = TessarinProcessor::previewAuditionRebuild;

        // A sustained source has no end, so it is checked to stay held for 96000 samples (2 s)
        // instead.
        const int64_t until = c.heldSamples >= 0 ? c.heldSamples : 96000;
        for (int64_t done = 0; done < until;)
        {
            // The last chunk is cut short so that exactly `until` samples run: 48000 is 93 full
            // blocks plus one of 384.
            const int n = static_cast<int> (std::min<int64_t> (blockSize, until - done));
            process (*p, n);
            done += n;
            ASSERT_EQ (heldVoices (*p, 60), 1) << "after " << done << " samples";
        }
        // One more sample must end the note when it has a length. A sustained note must still be
        // held.
        process (*p, 1);
        EXPECT_EQ (heldVoices (*p, 60), c.heldSamples >= 0 ? 0 : 1);

        // Stopping ends a held audition.
        probe (*p).previewRequest = TessarinProcessor::previewStop;
        probe (*p).releaseRequest = 0;
        process (*p, 1);
        EXPECT_EQ (heldVoices (*p, 60), 0);
    }
}

// An audition command fades out what plays and starts its sound once that fade has run out, on a quiet
// bank; a key or another command given in the meantime ends it before it starts.
TEST (AudioCallback, AnAuditionStartsOnceWhatPlayedHasFadedOut)
{
    // The command's fade at 48 kHz is floor(48000 x 0.008) = 384 samples.
    const int fade = static_cast<int> (deviceRate * 0.008);
    auto p = makeProcessor();
    process (*p, blockSize, { { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } });
    ASSERT_EQ (heldVoices (*p, 64), 1);

    probe (*p).previewRequest = TessarinProcessor::previewAuditionRebuild;
    // Exactly `fade` samples run the fade to its end, and note 60 has not started yet.
    process (*p, fade);
    EXPECT_EQ (heldVoices (*p, 60), 0);
    EXPECT_EQ (heldVoices (*p, 64), 1); // still fading out
    // The single next sample is where the audition's note begins.
    process (*p, 1);
    EXPECT_EQ (heldVoices (*p, 60), 1);
    EXPECT_EQ (p->getActiveVoiceCount(), 1); // the key's note was faded out and cleared

    struct Case
    {
        const char* what;
        std::vector<Event> events;
        int32_t request;
    };
    const Case interruptions[] = {
        { "a key", { { 0, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) } }, TessarinProcessor::previewNone },
        { "stop", {}, TessarinProcessor::previewStop },
        { "the sample", {}, TessarinProcessor::previewPlaySource },
    };
    for (const auto& c : interruptions)
    {
        SCOPED_TRACE (c.what);
        // Each interruption comes at half a fade, while the audition is still waiting for its
        // start.
        probe (*p).previewRequest = TessarinProcessor::previewAuditionRebuild;
        process (*p, fade / 2);
        probe (*p).previewRequest = c.request;
        // Four fades is far past where the audition would have started had it not been cancelled.
        process (*p, 4 * fade, c.events);
        EXPECT_EQ (heldVoices (*p, 60), 0);
        EXPECT_FALSE (probe (*p).auditionPending.load());
        // All notes off clears key 67, left held by the first case, so the next case starts from
        // the same bank.
        process (*p, 1, { { 0, juce::MidiMessage::allNotesOff (1) } });
    }
}

TEST (AudioCallback, SourcePlaysToItsEndThenStops)
{
    auto p = makeProcessor();
    auto source = std::make_shared<TessarinProcessor::OriginalData>();
    // 1000 samples at 0.5 make every source sample easy to check exactly against the output.
    source->samples.assign (1000, 0.5f);
    source->sampleRate = deviceRate;
    source->rms = 0.5f;
    probe (*p).originalExchange.publish (source);
    probe (*p).previewRequest = TessarinProcessor::previewPlaySource;

    // One 2048-sample block holds the 384-sample fade, the whole source and silence after it.
    const auto out = process (*p, 2048);
    // The synth path, open after prepare, fades out first; then the source plays whole, from its first
    // sample at its full level.
    const int fade = static_cast<int> (deviceRate * 0.008); // 384 samples
    for (int i = 0; i < fade; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ (out[(size_t) (fade + i)], 0.5f) << i;
    // The last sample already starts the fade; after it the source is silent at once.
    EXPECT_NEAR (out[(size_t) (fade + 999)], 0.5f * (1.0f - 1.0f / static_cast<float> (fade)), 1e-5f);
    for (int i = fade + 1000; i < 2048; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;
    // A position of -1 shows that the source has stopped, not that it is waiting at its end.
    EXPECT_EQ (probe (*p).sourcePosition.load(), -1);
}

// An audition command fades out what plays over floor(rate x 8 ms) and starts its sound after that; a
// new loudness reaches a playing sound over floor(rate x 20 ms).
TEST (AudioCallback, MixAndLevelRampsLastTheirLengthAtEveryRate)
{
    struct Case
    {
        double rate;
        int mixRamp;
        int levelRamp;
    };
    // Each length is floor(rate x time): 44100 x 0.008 = 352.8 gives 352, and 44100 x 0.02 gives
    // 882. At 96 kHz the lengths are 768 and 1920.
    const Case cases[] = { { 44100.0, 352, 882 }, { 48000.0, 384, 960 }, { 96000.0, 768, 1920 } };
    // A block of 4096 holds the longest ramp, 1920 samples, inside one block.
    constexpr int block = 4096;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto p = makeProcessor (c.rate, block);
        auto source = std::make_shared<TessarinProcessor::OriginalData>();
        // Four blocks of source outlast the three blocks rendered, so the source never ends during
        // the test.
        source->samples.assign (4 * block, 0.5f);
        source->sampleRate = c.rate;
        source->rms = 0.5f;
        probe (*p).originalExchange.publish (source);
        probe (*p).publishLevel (0.0f, 0.0f); // no rebuild level yet: the source plays as it is
        probe (*p).previewRequest = TessarinProcessor::previewPlaySource;

        // Each ramp arrives exactly at its last sample and stays there.
        auto arrives = [] (const std::vector<float>& out, int length)
        {
            // The ramp must still be moving at sample length-2 and already at its final value at
            // length-1. A ramp that ended one sample early or late fails.
            const float last = out.back();
            return ! juce::exactlyEqual (out[static_cast<size_t> (length - 2)], last)
                   && juce::exactlyEqual (out[static_cast<size_t> (length - 1)], last);
        };
        const auto started = process (*p, block);
        // Before the mix fade runs out the output is silent, and the source's first sample lands
        // exactly at index mixRamp.
        EXPECT_EQ (started[static_cast<size_t> (c.mixRamp - 1)], 0.0f);
        EXPECT_EQ (started[static_cast<size_t> (c.mixRamp)], 0.5f);
        EXPECT_EQ (started.back(), 0.5f);

        // A quieter rebuild brings the playing source down to its level.
        probe (*p).publishLevel (0.25f, 0.5f);
        const auto levelled = process (*p, block);
        EXPECT_LT (levelled.back(), 0.5f);
        EXPECT_TRUE (arrives (levelled, c.levelRamp));

        // Stopping fades the source out.
        probe (*p).previewRequest = TessarinProcessor::previewStop;
        const auto stopped = process (*p, block);
        EXPECT_EQ (stopped.back(), 0.0f);
        EXPECT_TRUE (arrives (stopped, c.mixRamp));
    }
}

// A sample or a rebuild that starts to play does so at the matched level from its first sample, whatever
// level was matched before: the first block after prepareToPlay plays as one after silent blocks does.
TEST (AudioCallback, PlaybackStartsAtTheMatchedLevel)
{
    struct Case
    {
        const char* what;
        int32_t request;
        float sourceRms;
        float previewRms;
    };
    const Case cases[] = {
        { "sample above the rebuild", TessarinProcessor::previewPlaySource, 0.5f, 0.1f },
        { "rebuild above the sample", TessarinProcessor::previewAuditionRebuild, 0.05f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each call builds a new processor and runs silentBlocks empty blocks before the command,
        // so start(0) and start(4) differ only in what ran before.
        auto start = [&c] (int silentBlocks)
        {
            auto p = makeProcessor();
            auto source = std::make_shared<TessarinProcessor::OriginalData>();
            // The source is a constant at sourceRms, so its measured loudness and the rms it
            // declares agree.
            source->samples.assign (8 * blockSize, c.sourceRms);
            source->sampleRate = deviceRate;
            source->rms = c.sourceRms;
            probe (*p).originalExchange.publish (source);
            probe (*p).publishLevel (c.previewRms, 0.0f);
            for (int b = 0; b < silentBlocks; ++b)
                process (*p, blockSize);
            probe (*p).previewRequest = c.request;
            std::vector<float> out;
            for (int b = 0; b < 4; ++b)
            {
                const auto block = process (*p, blockSize);
                out.insert (out.end(), block.begin(), block.end());
            }
            return out;
        };
        const auto first = start (0);
        EXPECT_GT (energy (first), 0.0f);
        // Equality is checked bit for bit over four blocks. Any memory of a level matched earlier
        // would show as a difference.
        EXPECT_EQ (first, start (4));
    }
}

// Splitting a performance into other blocks leaves every bit of the output as it was: events land
// on the same samples, and the ramps, the effects and the voices run sample by sample. The release
// is long, so no voice ends inside the render (where a voice ends is a matter of the voice bank).
TEST (AudioCallback, BlockSplittingDoesNotChangeTheSound)
{
    using M = juce::MidiMessage;
    const std::vector<Event> performance {
        { 0, M::noteOn (1, 60, (juce::uint8) 100) },   { 0, M::noteOn (1, 64, (juce::uint8) 90) },
        { 700, M::noteOn (2, 67, (juce::uint8) 80) },  { 5000, M::controllerEvent (1, 64, 127) },
        { 6000, M::noteOff (1, 60) },                   { 9000, M::pitchWheel (1, 12000) },
        { 9001, M::controllerEvent (1, 1, 90) },        { 12000, M::noteOn (1, 67, (juce::uint8) 110) },
        { 15000, M::noteOff (2, 67) },                  { 20000, M::controllerEvent (1, 64, 0) },
        { 24000, M::pitchWheel (1, 8192) },             { 30000, M::noteOff (1, 64) },
        { 30000, M::channelPressureChange (1, 70) },    { 36000, M::noteOff (1, 67) },
    };
    constexpr int length = 48000;

    auto renderIn = [&] (int block)
    {
        // Every render is prepared for 512 samples whatever size its blocks have, so only the
        // splitting differs between runs.
        auto p = makeProcessor (deviceRate, blockSize);
        setValue (*p, "amp_r", 1.0f);
        setValue (*p, "fx_chorus_mix", 0.5f);
        setValue (*p, "fx_delay_mix", 0.3f);
        setValue (*p, "fx_reverb_mix", 0.3f);
        setValue (*p, "oscA_uni_voices", 2.0f);
        std::vector<float> out;
        size_t next = 0;
        for (int start = 0; start < length; start += block)
        {
            const int n = std::min (block, length - start);
            std::vector<Event> events;
            // Events are taken in order and shifted to offsets within the block. This relies on
            // the performance being sorted by position.
            for (; next < performance.size() && performance[next].position < start + n; ++next)
                events.push_back ({ performance[next].position - start, performance[next].message });
            const auto part = process (*p, n, events);
            out.insert (out.end(), part.begin(), part.end());
        }
        return out;
    };

    const auto reference = renderIn (blockSize);
    // Checking for real energy first keeps a render that is silent everywhere from passing the
    // comparison.
    ASSERT_GT (energy (reference), 1.0f);
    for (int block : { 1, 37, 4096 }) // 4096: more than prepared for, so the effects run in pieces
        EXPECT_EQ (renderIn (block), reference) << "blocks of " << block;
}

TEST (AudioCallback, MonoOutputIsRefusedAndSilent)
{
    auto p = makeProcessor();
    TessarinProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (p->isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (p->isBusesLayoutSupported (layout));

    // A one-channel buffer is cleared and changes no state: the command stays pending, no note starts.
    probe (*p).previewRequest = TessarinProcessor::previewPlaySource;
    juce::AudioBuffer<float> mono (1, blockSize);
    mono.applyGain (0.0f);
    mono.setSample (0, 7, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p->processBlock (mono, midi);
    EXPECT_EQ (mono.getSample (0, 7), 0.0f);
    // The command stays pending because a one-channel block does not act on it. The note-on is
    // dropped too.
    EXPECT_EQ (probe (*p).previewRequest.load(), TessarinProcessor::previewPlaySource);
    EXPECT_EQ (probe (*p).voiceBank.activeVoiceCount(), 0);
}

TEST (AudioCallback, BypassSilencesAndDropsPendingCommands)
{
    auto p = makeProcessor();
    process (*p, blockSize, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    ASSERT_EQ (p->getActiveVoiceCount(), 1);
    probe (*p).previewRequest = TessarinProcessor::previewAuditionRebuild;
    // A pending audition is set directly, so the test can see bypass clear it as well as the
    // request.
    probe (*p).auditionPending = true;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
    p->processBlockBypassed (buffer, midi);
    // Bypass empties the incoming MIDI, so the note-on for 62 never reaches the bank.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (probe (*p).noteChannelMask[60].load(), 0);
    EXPECT_EQ (probe (*p).previewRequest.load(), TessarinProcessor::previewNone);
    EXPECT_FALSE (probe (*p).auditionPending.load());

    // The next normal block starts from silence.
    const auto after = process (*p, blockSize);
    // The voice on 60 is gone as well, not just silenced for the one block: the next normal block
    // is exactly zero.
    EXPECT_EQ (energy (after), 0.0f);
    EXPECT_EQ (p->getActiveVoiceCount(), 0);
}

TEST (AudioCallback, EmptyBlockChangesNothing)
{
    auto reference = makeProcessor();
    auto tested = makeProcessor();
    const std::vector<Event> note { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } };
    process (*reference, blockSize, note);
    process (*tested, blockSize, note);

    // The same changes reach both; only one of them also sees empty blocks, with commands pending.
    for (auto* p : { reference.get(), tested.get() })
    {
        setValue (*p, "output", -12.0f);
        probe (*p).previewRequest = TessarinProcessor::previewAuditionRebuild;
        probe (*p).voiceResetRequest = true;
    }
    process (*tested, 0, note);
    process (*tested, 0);
    EXPECT_EQ (probe (*tested).previewRequest.load(), TessarinProcessor::previewAuditionRebuild);
    EXPECT_TRUE (probe (*tested).voiceResetRequest.load());

    // Identical output after that shows the empty blocks also moved no ramp and started no voice.
    for (int b = 0; b < 4; ++b)
        ASSERT_EQ (process (*reference, blockSize), process (*tested, blockSize)) << "block " << b;
}

// The audio thread takes none of our locks (the exchanges' reader steps are lock-free by design) and
// neither allocates nor frees while the message thread swaps programs, sources and modulation
// tables, moves parameters, presses on-screen keys and sends audition commands, and while the
// audition's lane rings on through its own effects beside keys.
TEST (AudioCallback, AudioThreadNeverAllocatesOrFrees)
{
    // When allocations cannot be counted here, the test is skipped rather than passing on counts
    // that mean nothing.
    if (! testsupport::allocationCountingWorks())
        GTEST_SKIP() << "operator new is intercepted";

    auto p = makeProcessor (deviceRate, 256);
    setValue (*p, "fx_chorus_mix", 0.5f);
    setValue (*p, "fx_delay_mix", 0.3f);
    setValue (*p, "fx_reverb_mix", 0.3f);

    const std::vector<juce::MidiMessage> pattern {
        juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90), juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90),
        juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90), juce::MidiMessage::controllerEvent (1, 64, 127),
        juce::MidiMessage::pitchWheel (1, 12000),            juce::MidiMessage::noteOff (1, 48),
        juce::MidiMessage::noteOn (1, 67, (juce::uint8) 70), juce::MidiMessage::controllerEvent (1, 1, 90),
        juce::MidiMessage::controllerEvent (1, 64, 0),       juce::MidiMessage::noteOff (1, 55),
        juce::MidiMessage::noteOff (2, 60),                  juce::MidiMessage::channelPressureChange (1, 50),
        juce::MidiMessage::aftertouchChange (1, 67, 30),     juce::MidiMessage::noteOff (1, 67),
        juce::MidiMessage::controllerEvent (1, 123, 0),      juce::MidiMessage::controllerEvent (1, 120, 0),
    };

    std::atomic<bool> messageThreadDone { false };
    int64_t allocations = -1, deallocations = -1;
    int maxActive = 0;
    bool sawProgram = false;
    int laneBesideKeys = 0; // blocks in which the audition's lane and a key's voice both sounded
    int countedBlocks = 0;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Reserving space up front lets addEvent on this thread add its single event without
        // growing the buffer.
        midi.ensureSize (8192);
        auto runBlock = [&] (int b)
        {
            // An audition of its own every 64 blocks, which the pattern's keys then play beside.
            if (b % 64 == 0)
                probe (*p).previewRequest = TessarinProcessor::previewAuditionRebuild;
            midi.clear();
            // The offset steps by 37 each block, which moves events across the block, and the
            // pattern index cycles through all 16 messages.
            midi.addEvent (pattern[(size_t) b % pattern.size()], (b * 37) % 256);
            p->processBlock (buffer, midi);
            maxActive = std::max (maxActive, p->getActiveVoiceCount());
            sawProgram = sawProgram || probe (*p).voiceBank.program != nullptr;
            const auto& bank = probe (*p).voiceBank;
            bool keySounds = false;
            for (size_t v = 0; v < bank.voices.size(); ++v)
                keySounds = keySounds || (bank.voices[v].active && ! bank.apart[v]);
            laneBesideKeys += probe (*p).lane.open && keySounds ? 1 : 0;
        };
        // The first 64 blocks run uncounted so first-use paths stay out of the count.
        for (int b = 0; b < 64; ++b) // first-use paths before counting
            runBlock (b);

        laneBesideKeys = 0;
        const AllocationCounter counter;
        // The loop stops once the message thread has finished and at least 200 blocks have run, or
        // after 20000 blocks at most.
        for (int b = 0; b < 20000 && ! (messageThreadDone && b > 200); ++b)
        {
            runBlock (b);
            countedBlocks = b + 1;
        }
        allocations = counter.allocations();
        deallocations = counter.deallocations();
    });

    qmx::ModTable table;
    table.slots[0] = { 1, 11, 0.5f, true };
    table.activeCount = 1;
    // 400 steps with a 500 µs sleep each keep the message thread busy for at least 200 ms. Each of
    // the eight cases below comes up every eighth step.
    for (int step = 0; step < 400; ++step)
    {
        switch (step % 8)
        {
            // Each program has its own length, so every publish hands over a different object.
            case 0: probe (*p).programExchange.publish (makeProgram (4410 + step)); break;
            // Reconstruction switches between 0 and 1 every eight steps.
            case 1: setValue (*p, "reconstruction", static_cast<float> ((step / 8) % 2)); break;
            case 2:
                table.slots[0].amount = static_cast<float> (step % 10) * 0.1f;
                probe (*p).modExchange.publish (table);
                break;
            case 3: setValue (*p, "filter_cutoff", static_cast<float> (step % 10) * 0.1f); break;
            case 4:
            {
                auto source = std::make_shared<TessarinProcessor::OriginalData>();
                // A new 2000-sample source on each pass, with a play request for it right after.
                source->samples.assign (2000, 0.1f);
                source->rms = 0.1f;
                probe (*p).originalExchange.publish (source);
                probe (*p).previewRequest = TessarinProcessor::previewPlaySource;
                break;
            }
            case 5: probe (*p).previewRequest = TessarinProcessor::previewAuditionRebuild; break;
            case 6:
                // The key goes through the keyboard state, like an on-screen key, not through the
                // block's MIDI.
                p->getKeyboardState().noteOn (1, 72, 0.8f);
                probe (*p).releaseRequest = 0;
                probe (*p).previewRequest = TessarinProcessor::previewStop;
                break;
            default:
                p->getKeyboardState().noteOff (1, 72, 0.0f);
                // A voice reset is requested when step % 32 is 7, so on every fourth pass through
                // this case.
                probe (*p).voiceResetRequest = (step % 32) == 7;
                // Publishing null takes the program away, so the audio thread also runs blocks
                // without one.
                probe (*p).programExchange.publish (nullptr);
                break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    messageThreadDone = true;
    // Joining the thread makes the counts and maxActive written by the audio thread visible here
    // before they are checked.
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (deallocations, 0);
    // These checks show that the blocks really played voices, a program and the lane beside keys,
    // so the zero counts were measured with those paths in use.
    EXPECT_GT (maxActive, 0);
    EXPECT_TRUE (sawProgram);
    EXPECT_GT (laneBesideKeys, 0) << "of " << countedBlocks << " blocks";
}
