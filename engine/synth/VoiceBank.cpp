/*
 * Turns note events into voice assignments and mixes the eight voices. noteOn picks a voice
 * through findVoice in Poly, or follows the held-note stack on monoVoice in Mono and Legato.
 * noteOff releases a voice, or under the pedal records the note in pendingOff, which setSustain
 * replays when the pedal lifts. Notes started by noteOnApart are flagged in `apart` and render to
 * their own output pair. render sums the voices in pieces cut at idleGrid points, and at each
 * point endFinished hands a finished voice's filter state to keysRest or apartRest.
 */
#include "engine/synth/VoiceBank.h"

#include "engine/dsp/Clamp.h"

#include <algorithm>
#include <cmath>

namespace qmx
{
namespace
{
    // Play modes as stored in playMode; Mono is the 1 between them.
    constexpr int polyMode = 0;
    constexpr int legatoMode = 2;
    // Gain is velocity raised to this power, so velocity 0.5 gives about 0.379.
    constexpr float velocityCurve = 1.4f;
    // The meter decays geometrically across render calls, so after two silent blocks a level of 1
    // reads 0.86, then 0.7396.
    constexpr float meterFall = 0.86f; // per render block

    bool validNote (int n) { return n >= 0 && n < VoiceBank::numNotes; }
} // namespace

// Copies the bank's current glide and LFO2 values into the voice and points it at the bank's
// modulation table and controllers, so the voice sees later changes to those two but not to the
// copied values.
void VoiceBank::link (SynthVoice& v)
{
    v.glideSeconds = glideSeconds;
    v.modTable = &modTable;
    v.controllers = &controllers;
    v.lfo2Settings = lfo2;
}

void VoiceBank::prepare (double rate)
{
    sampleRate = rate;
    stamps.fill (0);
    sustain = false;
    // prepare clears the pedal itself because reset deliberately leaves it alone.
    reset();
}

void VoiceBank::reset()
{
    gridPosition = 0;
    pendingOff.fill (false);
    for (auto& v : voices)
    {
        v.prepare (sampleRate);
        link (v);
    }
    stackSize = 0;
    keyHeld.fill (false);
    apart.fill (false);
    keysRest.clear();
    apartRest.clear();
    monoVoice = 0;
    meterLevel = 0.0f;
}

void VoiceBank::setProgram (const SpectralProgram* newProgram)
{
    // Setting the same program again returns early, so sounding notes are not cut.
    if (newProgram == program)
        return;
    reset();
    program = newProgram;
    for (auto& v : voices)
    {
        v.program = newProgram;
        // Both players restart with no program, so nothing from the old program keeps playing.
        v.player.start (nullptr, v.sampleRate, 60);
        v.fadingPlayer.start (nullptr, v.sampleRate, 60);
        v.active = false;
    }
}

void VoiceBank::setVelocity (SynthVoice& v, float velocity)
{
    const float vel = clamp01 (velocity);
    const float gain = std::pow (vel, velocityCurve);
    v.velGainTarget = gain;
    if (! v.active)
        v.velGain = gain; // a sounding voice glides to the new gain instead
    v.velocity = vel;
}

void VoiceBank::removeFromStack (int n)
{
    // Compacts in place and keeps the remaining notes oldest first; a note that is not on the
    // stack leaves it unchanged.
    size_t out = 0;
    for (size_t i = 0; i < stackSize; ++i)
        if (noteStack[i] != n)
            noteStack[out++] = noteStack[i];
    stackSize = out;
}

int VoiceBank::findVoice (int n) const
{
    // A key never retriggers a note set apart, nor takes its voice while the note is held; once
    // released it only rings out and is stolen as any such voice is. Only when every voice is set
    // apart may a key take one regardless.
    const bool allApart = std::all_of (apart.begin(), apart.end(), [] (bool a) { return a; });
    // `keys` limits which voices a key may retrigger or take while idle; `stealable` additionally
    // admits apart voices that are no longer held.
    auto keys = [this, allApart] (size_t i) { return allApart || ! apart[i]; };
    auto stealable = [this, allApart] (size_t i) { return allApart || ! apart[i] || ! keyHeld[i]; };
    // Picks the stealable voice matching `which` with the smallest start stamp. For example, if
    // released voices have stamps 5 and 3, it picks the one with stamp 3.
    auto earliest = [this, &stealable] (auto&& which)
    {
        int found = -1;
        for (size_t i = 0; i < voices.size(); ++i)
            if (stealable (i) && which (voices[i]) && (found < 0 || stamps[i] < stamps[static_cast<size_t> (found)]))
                found = static_cast<int> (i);
        return found;
    };

    // The search order is: the same note still sounding (retrigger), then an idle voice, then the
    // oldest released voice, then the oldest voice. Unless every voice is apart, some voice is not
    // apart and so is stealable, which means the last step always finds an index.
    for (size_t i = 0; i < voices.size(); ++i)
        if (keys (i) && voices[i].active && voices[i].note == n)
            return static_cast<int> (i);
    for (size_t i = 0; i < voices.size(); ++i)
        if (keys (i) && ! voices[i].active)
            return static_cast<int> (i);
    if (const int oldestReleased = earliest ([] (const SynthVoice& v) { return v.released; }); oldestReleased >= 0)
        return oldestReleased;
    return earliest ([] (const SynthVoice&) { return true; });
}

void VoiceBank::startVoice (size_t index, int n, float velocity, bool glide)
{
    SynthVoice& v = voices[index];
    setVelocity (v, velocity);
    if (glide)
        v.glideTo (patch, n);
    else
        v.noteOn (patch, n);
    // The counter only grows, so a later note always has the larger stamp.
    stamps[index] = ++stampCounter;
    keyHeld[index] = true;
}

void VoiceBank::noteOn (int n, float velocity)
{
    if (! validNote (n))
        return;
    // A new press cancels that note's deferred release, so lifting the pedal does not cut it.
    pendingOff[static_cast<size_t> (n)] = false;

    size_t index = 0;
    bool glide = false;
    if (playMode == polyMode)
    {
        index = static_cast<size_t> (findVoice (n));
    }
    else
    {
        // Legato glides only if some key was already held and the voice is still sounding;
        // otherwise the note retriggers.
        const size_t wasHeld = stackSize;
        removeFromStack (n);
        noteStack[stackSize++] = n; // each note once, so at most 128 entries
        // If the keys' voice was taken for a note set apart, the keys move to a new voice.
        if (apart[static_cast<size_t> (monoVoice)])
            monoVoice = findVoice (n);
        index = static_cast<size_t> (monoVoice);
        glide = playMode == legatoMode && wasHeld != 0 && voices[index].active;
    }
    // What the voice still sounds of a note set apart goes on as it was heard, and moves to the new note
    // as a stolen key's voice does.
    if (apart[index] && voices[index].active)
        voices[index].scaleOutput (apartHeardGain);
    apart[index] = false;
    startVoice (index, n, velocity, glide);
}

void VoiceBank::noteOnApart (int n, float velocity)
{
    if (! validNote (n))
        return;
    const auto index = static_cast<size_t> (findVoice (-1)); // a quiet voice first: no key's note is -1
    apart[index] = true;
    startVoice (index, n, velocity);
}

void VoiceBank::releaseApart()
{
    for (size_t i = 0; i < voices.size(); ++i)
    {
        // Only held apart notes are released; ones already ringing out are left alone.
        if (apart[i] && keyHeld[i])
        {
            voices[i].noteOff();
            keyHeld[i] = false;
        }
    }
}

void VoiceBank::silenceApart()
{
    for (size_t i = 0; i < voices.size(); ++i)
    {
        if (! apart[i])
            continue;
        // Re-preparing drops the voice's sound at once, and relinking reattaches it to the shared
        // state as reset does.
        voices[i].prepare (sampleRate);
        link (voices[i]);
        apart[i] = false;
        keyHeld[i] = false;
    }
    apartRest.clear();
}

void VoiceBank::noteOff (int n)
{
    if (! validNote (n))
        return;
    // Only key releases are deferred; releaseApart ignores the pedal.
    if (sustain)
    {
        pendingOff[static_cast<size_t> (n)] = true;
        return;
    }
    // Keys release only their own voices: Poly every voice holding the note, Mono and Legato their one
    // voice, which follows the note stack.
    if (playMode == polyMode)
    {
        for (size_t i = 0; i < voices.size(); ++i)
        {
            if (! apart[i] && voices[i].active && keyHeld[i] && voices[i].note == n)
            {
                voices[i].noteOff();
                keyHeld[i] = false;
            }
        }
        return;
    }

    // The stack is updated even when the voice is apart, so later presses still see the right held
    // notes.
    const auto index = static_cast<size_t> (monoVoice);
    removeFromStack (n);
    if (apart[index])
        return; // the keys' voice had ended and now plays a note set apart
    // Falling back to the previous held note glides to it in Mono too. For example, hold 60 then
    // 64 and release 64: the voice glides back to 60.
    if (stackSize > 0)
        voices[index].glideTo (patch, noteStack[stackSize - 1]);
    else
    {
        voices[index].noteOff();
        keyHeld[index] = false;
    }
}

void VoiceBank::releaseEverything()
{
    // Dropping the pedal and the deferred releases means a later pedal lift replays nothing. Apart
    // voices are released here as well, but keep their flag.
    sustain = false;
    stackSize = 0;
    pendingOff.fill (false);
    for (size_t i = 0; i < voices.size(); ++i)
    {
        if (voices[i].active)
        {
            voices[i].noteOff();
            keyHeld[i] = false;
        }
    }
}

void VoiceBank::allNotesOff() { releaseEverything(); }

void VoiceBank::setSustain (bool on)
{
    if (on == sustain)
        return;
    sustain = on;
    if (on)
        return;
    // sustain is already false, so each replayed noteOff acts at once, in ascending note order.
    for (int n = 0; n < numNotes; ++n)
    {
        if (pendingOff[static_cast<size_t> (n)])
        {
            pendingOff[static_cast<size_t> (n)] = false;
            noteOff (n);
        }
    }
}

void VoiceBank::setPlayMode (int mode)
{
    // Out-of-range modes clamp, so 5 becomes Legato and -1 becomes Poly.
    mode = std::clamp (mode, 0, legatoMode);
    if (mode == playMode)
        return;
    // The stack and monoVoice mean different things across modes, so every voice is released
    // before switching.
    releaseEverything();
    playMode = mode;
}

void VoiceBank::setPatch (const Patch& p)
{
    patch = p;
    for (auto& v : voices)
        if (v.active)
            v.setPatch (patch);
}

void VoiceBank::setGlide (float seconds)
{
    glideSeconds = seconds > 0.0f ? seconds : 0.0f; // NaN and negatives mean no glide
    for (auto& v : voices)
        v.glideSeconds = glideSeconds;
}

void VoiceBank::setLfo2 (const Lfo2Settings& settings)
{
    lfo2 = finiteLfo2 (settings);
    for (auto& v : voices)
        v.lfo2Settings = lfo2;
}

void VoiceBank::setPitchBend (float semitones)
{
    // NaN becomes no bend; infinite values pass through unchanged.
    const float bend = std::isnan (semitones) ? 0.0f : semitones;
    for (auto& v : voices)
        v.bendSemitones = bend;
}

void VoiceBank::setPolyAftertouch (int n, float value)
{
    const float v = clamp01 (value);
    for (auto& voice : voices)
        if (voice.active && voice.note == n)
            voice.polyAftertouch = v;
}

void VoiceBank::clearPolyAftertouch()
{
    for (auto& v : voices)
        v.polyAftertouch = -1.0f;
}

float VoiceBank::render (float* left, float* right, int count, float* apartLeft, float* apartRight)
{
    // A negative count renders nothing.
    count = std::max (count, 0);
    const bool split = apartLeft != nullptr && apartRight != nullptr;
    std::fill (left, left + count, 0.0f);
    std::fill (right, right + count, 0.0f);
    if (split)
    {
        std::fill (apartLeft, apartLeft + count, 0.0f);
        std::fill (apartRight, apartRight + count, 0.0f);
    }
    for (int done = 0; done < count;)
    {
        // Pieces end at grid points. For example, with gridPosition 40 and count 100, the pieces
        // are 24 (then endFinished), 64 (then endFinished), and 12, leaving gridPosition at 12.
        const int piece = std::min (count - done, idleGrid - gridPosition);
        // Without a second pair, apart voices and apartRest add into the main buffers.
        float* apartL = (split ? apartLeft : left) + done;
        float* apartR = (split ? apartRight : right) + done;
        for (size_t i = 0; i < voices.size(); ++i)
        {
            const bool own = apart[i];
            voices[i].renderAdd (own ? apartL : left + done, own ? apartR : right + done, piece);
        }
        keysRest.renderAdd (left + done, right + done, piece);
        apartRest.renderAdd (apartL, apartR, piece);
        done += piece;
        gridPosition += piece;
        if (gridPosition == idleGrid)
        {
            gridPosition = 0;
            endFinished();
        }
    }
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max ({ peak, std::fabs (left[i]), std::fabs (right[i]) });
    if (split)
        for (int i = 0; i < count; ++i)
            peak = std::max ({ peak, std::fabs (apartLeft[i]), std::fabs (apartRight[i]) });
    // The meter jumps up to a new peak at once and only falls by the decay factor.
    meterLevel = std::max (meterLevel * meterFall, peak);
    return meterLevel;
}

// A voice whose note has finished falls idle, and what its filters still hold rings down on its path; a
// rest that has rung down ends.
void VoiceBank::endFinished()
{
    // The rests are checked before the voices that end at this grid point hand over their filter
    // state.
    keysRest.endIfSilent();
    apartRest.endIfSilent();
    for (size_t i = 0; i < voices.size(); ++i)
    {
        SynthVoice& v = voices[i];
        if (! v.active)
            continue;
        v.endIfFinished();
        if (v.active)
            continue;
        // Only a voice with no program hands its decimator and DC blocker to the rest on its own
        // path.
        if (v.program == nullptr)
            (apart[i] ? apartRest : keysRest).take (v.decimator, v.dcBlocker);
        // An ended voice returns to the keys' pool, so findVoice treats it like any idle voice.
        apart[i] = false;
    }
}

bool VoiceBank::anyApart() const
{
    // An apart note counts as sounding until its voice has ended and its rest has rung down.
    return apartRest.sounding || std::any_of (apart.begin(), apart.end(), [] (bool a) { return a; });
}

int VoiceBank::activeVoiceCount() const
{
    int n = 0;
    for (const auto& v : voices)
        if (v.active)
            ++n;
    return n;
}

} // namespace qmx
