// The audition's own lane beside the keys, played through the audio callback as a user plays it: one
// table of event sequences, each checked against the same rules.
//
// - The keys play as in an unlevelled twin, and a key leaves what the audition leaves at the level it was
//   heard at: the levelled take is the keys of the unlevelled twin plus the lane at the audition's gain,
//   the lane taken from a twin without keys (its note released where the first key comes).
// - Nothing that an audition command faded out is heard again: once the fade has run out, the take is
//   that of a twin in which nothing played before the command (nor the command, if it was a stop: a key
//   after it plays whole, its attack too).
// - Every key held (down, or kept by the pedal) sounds while there are voices enough for it.
// - No sample passes full scale that the unlevelled twin leaves below it.
// - Where no key follows, the lane is never cut while it can be heard: the last second before the sound
//   stops for good is below -90 dBFS.
// - Once all is released and rung out, no voice sounds and the lane has ended.
// - Where no key plays, the pedal changes nothing: the take is that of a twin without the pedal.
// - Where a row names a seam, the sound passes it without a step.

#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "ParameterSetters.h"
#include "ProcessorProbe.h"
#include "Signals.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr float audible = 3.1622777e-5f; // -90 dBFS
const int commandFade = static_cast<int> (rate * 0.008);

int at (double seconds)
{
    return static_cast<int> (std::lround (seconds * rate));
}

// Audition commands, parameter changes and a new rate reach the callback at the start of a block.
int blockAt (double seconds)
{
    return at (seconds) / blockSize * blockSize;
}

enum class Act
{
    audition,
    stop,
    original,
    set,
    newRate,
    key,
    keyUp,
    pedal,
    soundOff,
    allNotesOff,
};

struct Step
{
    int at;
    Act act;
    int note = 0;
    float value = 0.0f; // a key's velocity, the pedal down (1) or up (0), a parameter's value
    const char* param = nullptr;
};

Step audition (double s) { return { blockAt (s), Act::audition }; }
Step stop (double s) { return { blockAt (s), Act::stop }; }
Step original (double s) { return { blockAt (s), Act::original }; }
Step set (double s, const char* param, float value) { return { blockAt (s), Act::set, 0, value, param }; }
Step newRate (double s) { return { blockAt (s), Act::newRate }; }
Step key (double s, int note, float velocity = 100.0f) { return { at (s), Act::key, note, velocity }; }
Step keyUp (double s, int note) { return { at (s), Act::keyUp, note }; }
Step pedal (double s, bool down) { return { at (s), Act::pedal, 0, down ? 1.0f : 0.0f }; }
Step soundOff (double s) { return { at (s), Act::soundOff }; }

bool isCommand (const Step& s)
{
    return s.act == Act::audition || s.act == Act::stop || s.act == Act::original;
}

// What keys may do to the lane in a row, and so how its level is compared.
enum class KeysAndLane
{
    leaveIt,        // the lane as heard is the lane alone at the audition's gain
    raiseMayGiveWay, // keys and a raised lane pass full scale together: the raise may come down, to 1 at least
    notCompared,    // a key takes the lane's voice, or the pedal keeps it longer than the twin's release
};

// A moment the sound must pass without a step: a step is the largest difference between neighbouring
// samples of either channel.
struct Seam
{
    enum class Against
    {
        auditionAlone, // within 10 ms of it, no step more than twice the audition's own there
        stepsAround,   // at its sample, no step larger than those within 10 ms of it
    };
    double at; // seconds
    Against against;
};

struct Row
{
    const char* what;
    float gain; // the level match's gain on the audition: 10 raised, 0.1 lowered, 1 as it is
    int playMode;
    std::vector<std::pair<const char*, float>> settings;
    std::vector<Step> steps;
    double seconds;
    KeysAndLane keys = KeysAndLane::leaveIt;
    bool endsAlone = false; // no key sounds after the audition, so the lane's end is the sound's end
    int gate = 22050;       // the audition note's length at 44100 Hz
    int block = blockSize;  // the host's block size; commands stand at the start of a block of 512
    std::vector<Seam> seams {};
};

struct Take
{
    std::vector<float> left, right;
    std::string unheldKey; // the first block at which a held key had no voice
    int voicesAtEnd = 0;
    bool laneAtEnd = false;
};

// The keys a player holds: down, or let go while the pedal is down; a reset of the sounds forgets them.
struct HeldKeys
{
    std::vector<int> order; // oldest first
    std::vector<int> down;
    bool pedalDown = false;

    static void erase (std::vector<int>& v, int n) { v.erase (std::remove (v.begin(), v.end(), n), v.end()); }
    void press (int n)
    {
        erase (order, n);
        order.push_back (n);
        down.push_back (n);
    }
    void release (int n)
    {
        erase (down, n);
        if (! pedalDown)
            erase (order, n);
    }
    void setPedal (bool isDown)
    {
        pedalDown = isDown;
        if (! isDown)
            order.erase (std::remove_if (order.begin(), order.end(), [this] (int n)
                                         { return std::find (down.begin(), down.end(), n) == down.end(); }),
                         order.end());
    }
    void forget()
    {
        order.clear();
        down.clear();
    }
};

bool keySounds (const qmx::VoiceBank& bank, int note)
{
    for (size_t v = 0; v < bank.voices.size(); ++v)
        if (bank.voices[v].active && bank.voices[v].note == note && bank.keyHeld[v] && ! bank.apart[v] && ! bank.voices[v].released)
            return true;
    return false;
}

// Plays the steps; levelled, the audition plays at the row's gain against a sample, else at its own level.
Take play (const Row& row, std::vector<Step> steps, bool levelled)
{
    std::stable_sort (steps.begin(), steps.end(), [] (const Step& a, const Step& b) { return a.at < b.at; });
    const int block = row.block;
    auto p = std::make_unique<TessarinProcessor>();
    p->setRateAndBufferSizeDetails (rate, block);
    p->prepareToPlay (rate, block);
    testsupport::setValue (*p, "play_mode", static_cast<float> (row.playMode));
    for (const auto& [id, value] : row.settings)
        testsupport::setValue (*p, id, value);
    auto pr = probe (*p);
    pr.matchGate = row.gate;

    // The loudness of the sample and of the rebuild (with its peak) that give the gain.
    const bool raised = row.gain > 1.0f;
    if (levelled && ! juce::exactlyEqual (row.gain, 1.0f))
    {
        auto source = std::make_shared<TessarinProcessor::OriginalData>();
        source->samples.assign (static_cast<size_t> (block), 0.0f);
        source->sampleRate = rate;
        source->rms = raised ? 0.3f : 0.03f;
        pr.originalExchange.publish (source);
    }
    pr.publishLevel (raised ? 0.003f : 0.3f, raised ? 0.05f : 0.9f);

    Take take;
    HeldKeys held;
    const int length = at (row.seconds);
    juce::AudioBuffer<float> buffer (2, block);
    size_t next = 0;
    for (int start = 0; start < length; start += block)
    {
        juce::MidiBuffer midi;
        for (; next < steps.size() && steps[next].at < start + block; ++next)
        {
            const Step& s = steps[next];
            const int offset = s.at - start;
            switch (s.act)
            {
                case Act::audition: pr.previewRequest = TessarinProcessor::previewAuditionRebuild; break;
                case Act::stop: p->stopPreview(); break;
                case Act::original: pr.previewRequest = TessarinProcessor::previewPlaySource; break;
                case Act::set: testsupport::setValue (*p, s.param, s.value); break;
                case Act::newRate: p->prepareToPlay (rate, block); break;
                case Act::key: midi.addEvent (juce::MidiMessage::noteOn (1, s.note, static_cast<juce::uint8> (s.value)), offset); break;
                case Act::keyUp: midi.addEvent (juce::MidiMessage::noteOff (1, s.note), offset); break;
                case Act::pedal: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, s.value > 0.0f ? 127 : 0), offset); break;
                case Act::soundOff: midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), offset); break;
                case Act::allNotesOff: midi.addEvent (juce::MidiMessage::allNotesOff (1), offset); break;
            }
            if (isCommand (s) || s.act == Act::soundOff || s.act == Act::newRate)
                held.forget();
            else if (s.act == Act::key)
                held.press (s.note);
            else if (s.act == Act::keyUp)
                held.release (s.note);
            else if (s.act == Act::pedal)
                held.setPedal (s.value > 0.0f);
        }
        p->processBlock (buffer, midi);
        take.left.insert (take.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        take.right.insert (take.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);

        // Poly sounds every key held while the voices go round (the audition's own one while it is held);
        // Mono and Legato the newest.
        const size_t auditioning = pr.auditionNote >= 0 ? 1 : 0;
        std::vector<int> sounding;
        if (row.playMode != 0 && ! held.order.empty())
            sounding.push_back (held.order.back());
        else if (held.order.size() + auditioning <= static_cast<size_t> (qmx::VoiceBank::numVoices))
            sounding = held.order;
        for (const int n : sounding)
            if (! keySounds (pr.voiceBank, n) && take.unheldKey.empty())
                take.unheldKey = "key " + std::to_string (n) + " at sample " + std::to_string (start);
    }
    take.voicesAtEnd = pr.voiceBank.activeVoiceCount();
    take.laneAtEnd = pr.lane.open;
    return take;
}

// The row without its keys: the audition note is released where the first key after it comes.
std::vector<Step> withoutKeys (const std::vector<Step>& steps)
{
    std::vector<Step> out;
    bool auditionHeld = false;
    for (const Step& s : steps)
    {
        if (s.act == Act::audition)
            auditionHeld = true;
        if (s.act == Act::key && auditionHeld)
        {
            out.push_back ({ s.at, Act::allNotesOff });
            auditionHeld = false;
        }
        if (s.act != Act::key && s.act != Act::keyUp)
            out.push_back (s);
    }
    return out;
}

// The row from the command on, as if nothing had played before it: the settings and the pedal as they
// stand at the command. A stop has nothing to stop there, so the twin leaves it out: what follows it
// plays as on an instrument that nothing was asked of.
std::vector<Step> fromCommandOn (const std::vector<Step>& steps, size_t command)
{
    std::vector<Step> out;
    bool pedalDown = false;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step& s = steps[i];
        if (i > command || (i == command && s.act != Act::stop))
            out.push_back (s);
        else if (s.act == Act::set)
            out.push_back ({ 0, Act::set, 0, s.value, s.param });
        else if (s.act == Act::pedal)
            pedalDown = s.value > 0.0f;
    }
    if (pedalDown)
        out.push_back (pedal (0.0, true));
    return out;
}

std::vector<Step> withoutPedal (const std::vector<Step>& steps)
{
    std::vector<Step> out;
    std::copy_if (steps.begin(), steps.end(), std::back_inserter (out),
                  [] (const Step& s) { return s.act != Act::pedal; });
    return out;
}

bool any (const std::vector<Step>& steps, Act act)
{
    return std::any_of (steps.begin(), steps.end(), [act] (const Step& s) { return s.act == act; });
}

// The largest step between neighbouring samples of either channel, over samples [from, to).
float largestStep (const Take& t, int from, int to)
{
    float step = 0.0f;
    for (int i = std::max (from, 1); i < std::min (to, static_cast<int> (t.left.size())); ++i)
    {
        const auto at = static_cast<size_t> (i);
        step = std::max ({ step, std::abs (t.left[at] - t.left[at - 1]), std::abs (t.right[at] - t.right[at - 1]) });
    }
    return step;
}

// The first sample, from `from` on, at which a and b differ by more than the tolerance; -1 if none.
template <typename Expected, typename Tolerance>
int firstMismatch (const Take& take, int from, Expected expected, Tolerance tolerance)
{
    for (int i = from; i < static_cast<int> (take.left.size()); ++i)
    {
        const auto at = static_cast<size_t> (i);
        if (std::abs (take.left[at] - expected (0, at)) > tolerance (0, at) || std::abs (take.right[at] - expected (1, at)) > tolerance (1, at))
            return i;
    }
    return -1;
}

const std::vector<float>& channel (const Take& t, int c)
{
    return c == 0 ? t.left : t.right;
}

const std::vector<std::pair<const char*, float>> echoes { { "fx_delay_mix", 0.3f }, { "fx_delay_time", 0.05f } };

std::vector<std::pair<const char*, float>> with (std::vector<std::pair<const char*, float>> a,
                                                 const std::vector<std::pair<const char*, float>>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// A quiet patch that rings on after its release: raised tenfold it stays below full scale.
const auto quietRinging = with ({ { "oscA_level", 0.02f }, { "amp_r", 0.85f } }, echoes);
const auto ringing = with ({ { "amp_r", 0.85f } }, echoes);
const float delay100ms = 80.0f / 980.0f;
// A sine, the sub oscillator alone, so that any step stands out.
const auto sine = with ({ { "oscA_level", 0.0f }, { "sub_level", 1.0f }, { "amp_r", 0.3f } }, echoes);

std::vector<Row> rows()
{
    using K = KeysAndLane;
    std::vector<Row> r;
    // What an audition command fades out does not come back.
    r.push_back ({ "stopped, a key 0.1 s later", 10.0f, 0, quietRinging,
                   { audition (0.0), stop (0.6), key (0.7, 67), keyUp (1.0, 67) }, 3.0 });
    r.push_back ({ "a key in it, then stopped, a key just as the fade runs out", 10.0f, 0, quietRinging,
                   { audition (0.0), key (0.3, 64), keyUp (0.5, 64), stop (0.6), { blockAt (0.6) + commandFade, Act::key, 67, 100.0f },
                     keyUp (1.0, 67) },
                   3.0 });
    r.push_back ({ "lowered and stopped, a key 0.5 s later", 0.1f, 0, ringing,
                   { audition (0.0), stop (0.6), key (1.1, 67), keyUp (1.4, 67) }, 3.5 });
    r.push_back ({ "keys, then the sample, then a key", 10.0f, 0, ringing,
                   { key (0.0, 60), key (0.05, 64), keyUp (0.4, 60), keyUp (0.4, 64), original (0.5), key (0.7, 67), keyUp (1.0, 67) },
                   3.0 });
    r.push_back ({ "a new audition while one rings", 10.0f, 0, quietRinging, { audition (0.0), audition (0.7) }, 3.0 });
    // A key leaves what the audition leaves as it was heard.
    for (const int mode : { 0, 1, 2 })
        r.push_back ({ "lowered, a key while it plays", 0.1f, mode, ringing, { audition (0.0), key (0.3, 67), keyUp (0.8, 67) }, 3.0 });
    r.push_back ({ "raised, a key while it plays", 10.0f, 0, quietRinging, { audition (0.0), key (0.3, 67), keyUp (0.8, 67) }, 3.0 });
    r.push_back ({ "raised, a key on its own note", 10.0f, 0, quietRinging, { audition (0.0), key (0.3, 60), keyUp (0.8, 60) }, 3.0 });
    r.push_back ({ "a key held into it on its note, let go while it plays", 10.0f, 0, quietRinging,
                   { key (0.0, 60), audition (0.2), keyUp (0.6, 60) }, 3.0 });
    r.push_back ({ "raised, a key after it has rung out", 10.0f, 1, quietRinging, { audition (0.0), key (2.5, 67), keyUp (2.8, 67) }, 4.5 });
    // Its tail is never cut while it can be heard, whatever the settings do, and still ends.
    const std::vector<std::pair<const char*, float>> shortNote { { "amp_r", 0.5f }, { "fx_delay_mix", 0.3f }, { "fx_delay_time", delay100ms } };
    r.push_back ({ "delay feedback raised in the tail", 1.0f, 0, shortNote, { audition (0.0), set (0.8, "fx_delay_fb", 0.8f) }, 7.5,
                   K::leaveIt, true });
    r.push_back ({ "delay time lengthened in the tail", 1.0f, 0, with (shortNote, { { "fx_delay_fb", 0.2f } }),
                   { audition (0.0), set (0.8, "fx_delay_time", 1.0f) }, 11.0, K::leaveIt, true });
    r.push_back ({ "reverb mixed in during the tail", 1.0f, 0, shortNote, { audition (0.0), set (0.7, "fx_reverb_mix", 0.5f) }, 27.0,
                   K::leaveIt, true });
    r.push_back ({ "a new rate while it rings", 1.0f, 0, with (ringing, { { "fx_reverb_mix", 0.3f } }), { audition (0.0), newRate (0.8) }, 1.5 });
    // Keys and a raised audition together stay below full scale.
    r.push_back ({ "two loud keys beside a raised audition", 10.0f, 0, with ({ { "oscA_level", 0.09f }, { "amp_r", 0.85f } }, echoes),
                   { audition (0.0), key (0.3, 64, 127), key (0.3, 67, 127), keyUp (0.6, 64), keyUp (0.6, 67) }, 3.0,
                   K::raiseMayGiveWay });
    // The audition's voice, once it only rings out, is taken before a key's.
    std::vector<Step> tenThenEight;
    for (int i = 0; i < 10; ++i)
        tenThenEight.push_back (key (0.001 * i, 40 + i));
    tenThenEight.push_back (audition (0.2));
    for (int i = 0; i < 8; ++i)
        tenThenEight.push_back (key (0.5 + 0.01 * i, 60 + 2 * i));
    for (int i = 0; i < 8; ++i)
        tenThenEight.push_back (keyUp (1.0, 60 + 2 * i));
    for (int i = 0; i < 10; ++i)
        tenThenEight.push_back (keyUp (1.2, 40 + i));
    const auto longRelease = with ({ { "amp_r", 0.9f } }, echoes);
    r.push_back ({ "ten keys, an audition, eight keys in its release", 1.0f, 0, longRelease, tenThenEight, 4.0, K::notCompared });
    auto pedalled = tenThenEight;
    pedalled.push_back (pedal (0.4, true));
    pedalled.push_back (pedal (1.0, false));
    r.push_back ({ "ten keys, an audition, eight keys while the pedal holds it", 1.0f, 0, longRelease, pedalled, 4.0, K::notCompared });
    // A reset of the sounds keeps the pedal as the player holds it.
    for (const int mode : { 0, 1, 2 })
        r.push_back ({ "the pedal held across an audition", 1.0f, mode, ringing,
                       { pedal (0.0, true), audition (0.1), key (0.6, 67), keyUp (0.7, 67), pedal (1.2, false) }, 3.0, K::notCompared });
    r.push_back ({ "the pedal held across all sound off", 1.0f, 0, ringing,
                   { pedal (0.0, true), key (0.1, 60), soundOff (0.3), key (0.5, 67), keyUp (0.6, 67), pedal (1.0, false), keyUp (1.2, 60) },
                   3.0, K::notCompared });
    // The audition plays as the preview renders it whatever the pedal does: to its length, at its level.
    r.push_back ({ "raised, the pedal down before it", 10.0f, 0, quietRinging, { pedal (0.0, true), audition (0.1) }, 3.0 });
    r.push_back ({ "raised, the pedal pressed during it", 10.0f, 0, quietRinging, { audition (0.0), pedal (0.2, true) }, 3.0 });
    r.push_back ({ "raised, the pedal held throughout", 10.0f, 0, quietRinging,
                   { pedal (0.0, true), audition (0.1), pedal (2.5, false) }, 3.0 });
    // A key into a raised audition: the raise gives way to it without a step, at any block size.
    struct KeyInto
    {
        int block;
        int note;
        float velocity;
    };
    for (const auto& [block, note, velocity] : { KeyInto { 1, 67, 127.0f }, KeyInto { 7, 67, 127.0f }, KeyInto { 64, 67, 127.0f },
                                                 KeyInto { 512, 67, 127.0f }, KeyInto { 4096, 67, 127.0f }, KeyInto { 512, 72, 100.0f } })
        r.push_back ({ .what = velocity > 100.0f ? "a loud key into a raised sine" : "a key into a raised sine",
                       .gain = 10.0f,
                       .playMode = 0,
                       .settings = sine,
                       .steps = { audition (0.0), key (0.3, note, velocity), keyUp (0.4, note) },
                       .seconds = 1.5,
                       .keys = K::raiseMayGiveWay,
                       .block = block,
                       .seams = { { 0.3, Seam::Against::auditionAlone } } });
    // A key that takes the audition's voice carries on what it still sounds at the level it was heard.
    const auto keyTime = [] (int i) { return 0.5 + 0.005 * i; }; // the eighth finds every other voice taken
    std::vector<Step> eightKeys { audition (0.0) };
    for (int i = 0; i < 8; ++i)
        eightKeys.push_back (key (keyTime (i), 62 + 2 * i, 64.0f));
    for (int i = 0; i < 8; ++i)
        eightKeys.push_back (keyUp (0.8, 62 + 2 * i));
    for (const float gain : { 10.0f, 0.1f })
        r.push_back ({ .what = "eight keys, the last taking the audition's voice",
                       .gain = gain,
                       .playMode = 0,
                       .settings = with (sine, { { "sub_level", 0.25f }, { "amp_r", 2.0f } }),
                       .steps = eightKeys,
                       .seconds = 3.5,
                       .keys = K::notCompared,
                       .gate = 8820,
                       .seams = { { keyTime (7), Seam::Against::stepsAround } } });
    // A raised output: the raise still never carries what is heard past full scale.
    for (const float output : { 6.0f, 12.0f })
        r.push_back ({ "raised, with the output raised", 10.0f, 0, with (sine, { { "sub_level", 0.25f }, { "output", output } }),
                       { audition (0.0) }, 2.0, K::raiseMayGiveWay });
    return r;
}

class AuditionLaneRules : public ::testing::TestWithParam<Row>
{
};
} // namespace

TEST_P (AuditionLaneRules, KeepsItsRules)
{
    const Row& row = GetParam();
    const Take heard = play (row, row.steps, true);
    const bool levelled = ! juce::exactlyEqual (row.gain, 1.0f);
    const Take plain = levelled ? play (row, row.steps, false) : heard;

    EXPECT_EQ (heard.unheldKey, "") << "a held key fell silent";

    for (int c = 0; c < 2; ++c)
    {
        const auto& h = channel (heard, c);
        const auto& u = channel (plain, c);
        for (size_t i = 0; i < h.size(); ++i)
        {
            if (std::abs (h[i]) > std::max (1.0f, std::abs (u[i])))
            {
                ADD_FAILURE() << "sample " << i << " at " << h[i] << " passes full scale; the unlevelled twin has " << u[i];
                break;
            }
        }
    }

    if (row.keys != KeysAndLane::notCompared)
    {
        const Take lane = levelled ? play (row, withoutKeys (row.steps), false) : heard;
        const auto keys = [&] (int c, size_t i) { return channel (plain, c)[i] - channel (lane, c)[i]; };
        const float g = row.gain;
        const int mismatch = row.keys == KeysAndLane::leaveIt
            ? firstMismatch (heard, 0, [&] (int c, size_t i) { return keys (c, i) + g * channel (lane, c)[i]; },
                             [&] (int c, size_t i) { return 1.0e-3f * (std::abs (keys (c, i)) + std::max (g, 1.0f) * std::abs (channel (lane, c)[i])) + 1.0e-6f; })
            // The lane heard lies between the lane at its own level and at the full raise.
            : firstMismatch (heard, 0, [&] (int c, size_t i) { return keys (c, i) + 0.5f * (1.0f + g) * channel (lane, c)[i]; },
                             [&] (int c, size_t i) { return 0.5f * (g - 1.0f) * std::abs (channel (lane, c)[i]) + 1.0e-3f * (std::abs (keys (c, i)) + g * std::abs (channel (lane, c)[i])) + 1.0e-6f; });
        if (mismatch >= 0)
        {
            const auto i = static_cast<size_t> (mismatch);
            ADD_FAILURE() << "at sample " << i << " the take is " << heard.left[i] << ": keys " << keys (0, i) << ", lane alone " << lane.left[i]
                          << " at gain " << g;
        }
    }

    for (size_t s = 0; s < row.steps.size(); ++s)
    {
        const Step& command = row.steps[s];
        const bool somethingBefore = std::any_of (row.steps.begin(), row.steps.begin() + static_cast<long> (s), [] (const Step& b)
                                                  { return b.act == Act::key || b.act == Act::audition; });
        if (! isCommand (command) || ! somethingBefore)
            continue;
        const Take fresh = play (row, fromCommandOn (row.steps, s), true);
        const int from = command.at + commandFade;
        const int mismatch = firstMismatch (heard, from, [&] (int c, size_t i) { return channel (fresh, c)[i]; },
                                            [&] (int c, size_t i) { return 1.0e-6f * std::abs (channel (fresh, c)[i]) + 1.0e-7f; });
        if (mismatch >= 0)
            ADD_FAILURE() << "once the command at sample " << command.at << " has faded out, the take differs from a twin in which "
                          << "nothing played before it, at sample " << mismatch << ": "
                          << heard.left[static_cast<size_t> (mismatch)] << " against " << fresh.left[static_cast<size_t> (mismatch)];
    }

    if (any (row.steps, Act::pedal) && ! any (row.steps, Act::key))
    {
        const Take unpedalled = play (row, withoutPedal (row.steps), true);
        const int mismatch = firstMismatch (heard, 0, [&] (int c, size_t i) { return channel (unpedalled, c)[i]; },
                                            [&] (int c, size_t i) { return 1.0e-6f * std::abs (channel (unpedalled, c)[i]) + 1.0e-7f; });
        if (mismatch >= 0)
            ADD_FAILURE() << "the pedal changed the audition at sample " << mismatch << ": " << heard.left[static_cast<size_t> (mismatch)]
                          << " against " << unpedalled.left[static_cast<size_t> (mismatch)] << " without it";
    }

    for (const Seam& seam : row.seams)
    {
        const int where = at (seam.at);
        const int tenMs = at (0.01);
        float step = 0.0f;
        float allowed = 0.0f;
        if (seam.against == Seam::Against::auditionAlone)
        {
            const Take alone = play (row, withoutKeys (row.steps), true);
            step = largestStep (heard, where - tenMs, where + tenMs);
            allowed = 2.0f * largestStep (alone, where - tenMs, where + tenMs);
        }
        else
        {
            step = largestStep (heard, where, where + 2);
            allowed = std::max (largestStep (heard, where - tenMs, where), largestStep (heard, where + 2, where + tenMs));
        }
        EXPECT_LE (step, allowed) << "a step at the seam at " << seam.at << " s";
    }

    if (row.endsAlone)
    {
        int last = -1;
        for (int i = static_cast<int> (heard.left.size()) - 1; i >= 0 && last < 0; --i)
            if (! juce::exactlyEqual (heard.left[static_cast<size_t> (i)], 0.0f) || ! juce::exactlyEqual (heard.right[static_cast<size_t> (i)], 0.0f))
                last = i;
        const auto end = static_cast<size_t> (last + 1);
        const auto before = static_cast<size_t> (std::max (0, last + 1 - at (1.1))); // longer than the longest echo
        EXPECT_LT (end, heard.left.size()) << "the lane never ended";
        EXPECT_LT (testsupport::peakOf (heard.left, before, end), audible) << "the lane was cut while it could be heard, at sample " << end;
        EXPECT_LT (testsupport::peakOf (heard.right, before, end), audible) << "the lane was cut while it could be heard, at sample " << end;
    }

    EXPECT_EQ (heard.voicesAtEnd, 0);
    EXPECT_FALSE (heard.laneAtEnd) << "the lane still runs once everything has rung out";
}

namespace
{
std::string rowName (const ::testing::TestParamInfo<Row>& row)
{
    std::string name = std::to_string (row.index) + "_" + row.param.what + "_mode" + std::to_string (row.param.playMode);
    if (row.param.block != blockSize)
        name += "_block" + std::to_string (row.param.block);
    std::replace_if (name.begin(), name.end(), [] (char ch) { return ! std::isalnum (static_cast<unsigned char> (ch)); }, '_');
    return name;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (EventSequences, AuditionLaneRules, ::testing::ValuesIn (rows()), rowName);
