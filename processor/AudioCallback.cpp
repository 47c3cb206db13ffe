// The audio callback: commands and exchanges first, then the patch and play settings, then the
// block rendered in segments between MIDI events, then the output gain.

#include "processor/TessarinProcessor.h"

#include "engine/patch/InstrumentParams.h"
#include "processor/AuditionGains.h"
#include "processor/RaiseRoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr float mutedBelowDb = static_cast<float> (qmx::instrumentParam (qmx::ip::output).low);
constexpr float patchChangeTolerance = 1.0e-6f;
constexpr float velocityScale = 1.0f / 127.0f;
constexpr float bendScale = 1.0f / 8192.0f; // the wheel's 14-bit value has its centre at 8192

bool isDataByte (juce::uint8 b)
{
    return b < 0x80;
}
} // namespace

void TessarinProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (buffer.getNumChannels() < 2)
    {
        buffer.clear();
        return;
    }
    const int n = buffer.getNumSamples();
    // An empty block changes nothing: no command is consumed and the gain ramp does not move.
    if (n <= 0)
        return;

    bypassed = false;
    if (voiceResetRequest.exchange (false))
        resetAudioState();

    acquireExchanges();
    applyPreviewRequest();

    juce::ScopedNoDenormals noDenormals;

    updatePatch();
    applyPlaySettings();

    keyboardState.processNextMidiBuffer (midi, 0, n, true);
    pushControllerState();

    if (releaseRequest.exchange (-1) == 0 && auditionNote >= 0)
        releaseAuditionNote();

    readEffectSettings();
    updateLevelTargets();
    blockOutput = { blockOutput.to, outputGain(), n };
    renderBetweenEvents (buffer, midi);

    activeVoices = voiceBank.activeVoiceCount();
    sourcePosition = blockPosition;
    applyOutputGain (buffer);
}

void TessarinProcessor::acquireExchanges()
{
    voiceBank.modTable = modExchange.acquire();

    const qmx::SpectralProgram* acquiredProgram = programExchange.acquire();
    blockSpectral = reconstructionParam->load() > 0.5f && acquiredProgram != nullptr;
    blockProgram = blockSpectral ? acquiredProgram : nullptr;
    voiceBank.setProgram (blockProgram);

    const OriginalData* source = originalExchange.acquire();
    if (source != currentOriginal)
    {
        currentOriginal = source;
        sourcePosition = -1;
        sourceStartPending = false;
        sourceMix.setTarget (0.0f);
    }

    // A record the reader holds stays alive, so a new one never has its address.
    const MeasuredLevel* level = rebuildPreview.levels.acquire();
    if (level != measuredLevel)
    {
        measuredLevel = level;
        raiseCeiling = std::numeric_limits<float>::infinity();
    }
}

void TessarinProcessor::applyPreviewRequest()
{
    const int32_t request = previewRequest.exchange (previewNone);
    if (request < 0)
        return;
    // What plays fades out first, and only then does the sound asked for start, whole and at its matched
    // level: a fade over its first milliseconds would take most of a short sound away, and what the
    // two loudness figures measured would no longer be what is heard.
    releaseAuditionNote();
    synthGain.setTarget (0.0f);
    sourceMix.setTarget (0.0f);
    if (lane.open)
        lane.gain.setTarget (0.0f);
    startDelay = std::max ({ synthGain.remaining, sourceMix.remaining, lane.open ? lane.gain.remaining : 0 });
    sourceStartPending = request == previewPlaySource && currentOriginal != nullptr && ! currentOriginal->samples.empty();
    auditionPending = request == previewAuditionRebuild;
}

// Called where the render stands once the fade-out of an audition command has run out. Nothing it faded
// is heard again, neither the keys' voices and effects nor the audition's lane; then the sound asked
// for starts, on a quiet bank and quiet effects, as the preview renders it.
void TessarinProcessor::completeCommand()
{
    startDelay = noCommand;
    resetAudioState();
    if (sourceStartPending)
        startSource();
    if (auditionPending.load (std::memory_order_relaxed) && auditionPending.exchange (false))
        startAudition();
}

void TessarinProcessor::startSource()
{
    sourceStartPending = false;
    blockPosition = 0;
    updateLevelTargets();
    sourceMix.set (1.0f);
    sourceLevel.set (sourceLevel.target);
    synthLevel.set (synthLevel.target);
}

// The audition note starts in a lane of its own, once the command's fade has silenced what played.
void TessarinProcessor::startAudition()
{
    auditionNote = note.load();
    playing.note = auditionNote;
    playing.releaseAt = matchGate.load();
    voiceBank.noteOnApart (auditionNote, RebuildPreview::auditionVelocity);
    lane.start (effectsTail);
    const int64_t length = blockProgram != nullptr ? static_cast<int64_t> (blockProgram->length) : playing.releaseAt;
    auditionCountdown = RebuildPreview::atRate (length, sampleRate.load());

    // A ceiling set by a louder moment of an earlier audition does not hold for this one.
    raiseCeiling = std::numeric_limits<float>::infinity();
    updateLevelTargets();
    synthGain.set (1.0f);
    synthLevel.set (synthLevel.target);
}

// The audition note as it plays now: the patch, the program, the routes and the settings the bank and
// the effects have, at the device rate.
void TessarinProcessor::capturePlayingSound()
{
    playing.patch = audioPatch;
    playing.program = blockProgram;
    auto& settings = playing.settings;
    settings.modulation = voiceBank.modTable;
    settings.macros = voiceBank.controllers.macro;
    settings.lfo2 = voiceBank.lfo2;
    settings.effects = effects.settings;
    settings.playbackRate = sampleRate.load();
}

// Both sides at the pair of gains the preview's level asks for, but the rebuild is raised above its own
// level only while it plays the sound that level was measured on, controllers at rest, and no higher
// than the ceiling the sound heard has set. The rebuild's gain reaches the audition's own lane, never a
// key, and holds for as long as the lane sounds: a key leaves what the audition leaves as it was heard.
void TessarinProcessor::updateLevelTargets()
{
    const float sourceRms = currentOriginal != nullptr ? currentOriginal->rms : 0.0f;
    const AuditionGains gains = measuredLevel != nullptr ? auditionGains (sourceRms, measuredLevel->rms, measuredLevel->peak)
                                                         : AuditionGains {};
    sourceLevel.setTarget (gains.source);

    float synth = 1.0f;
    if (lane.open)
    {
        synth = gains.synth;
        if (synth > 1.0f)
        {
            capturePlayingSound();
            if (! (measuredLevel->sound.sameAs (playing) && performanceAtRest (voiceBank)))
                synth = 1.0f;
        }
        synth = std::min (synth, raiseCeiling);
    }
    synthLevel.setTarget (synth);
}

// A raise never carries what is heard past full scale, measured after the output level: it was measured
// on one sound, and a louder one, keys beside it or a raised output may play before its own level lands.
// The segment's keys and lane are known whole before they are mixed, so where a sample would pass full
// scale the raise gives way over the samples before it, from where it stood (before), never in one step
// and never below the lane's own level, and stays there until the preview measures anew or the next
// audition starts. The keys are never lowered.
void TessarinProcessor::holdRaiseBelowFullScale (const float* keysLeft, const float* keysRight, int start, int count,
                                                 float before)
{
    const float* share = lane.synthShare.data();
    const float* laneLeft = lane.samples.getReadPointer (0);
    const float* laneRight = lane.samples.getReadPointer (1);
    float* level = lane.level.data();
    float* room = lane.room.data();
    for (int i = 0; i < count; ++i)
    {
        const float output = blockOutput.at (start + i);
        room[i] = std::min (raiseRoom (keysLeft[i], laneLeft[i] * share[i], level[i], output),
                            raiseRoom (keysRight[i], laneRight[i] * share[i], level[i], output));
    }
    const float deepest = giveWay (room, level, count, before);
    if (std::isfinite (deepest))
    {
        raiseCeiling = deepest;
        synthLevel.limit (raiseCeiling);
    }
}

// How loud the lane is heard against the keys at the sample last mixed, never more than its level: a key
// that takes the audition's voice carries on what that voice sounds at this level.
float TessarinProcessor::laneAgainstKeys() const
{
    if (! lane.open)
        return 1.0f;
    const float keys = synthGain.current;
    const float fade = keys > lane.gain.current ? lane.gain.current / keys : 1.0f;
    return fade * synthLevel.current;
}

// A key, all sound off or bypass ends an audition command before its sound has started; what the lane
// had of it still fades out.
void TessarinProcessor::cancelPendingSounds()
{
    startDelay = noCommand;
    sourceStartPending = false;
    auditionPending = false;
}

void TessarinProcessor::updatePatch()
{
    const qmx::Patch previousPatch = audioPatch;
    capturePatchSnapshot();
    bool patchChanged = audioPatch.discrete != previousPatch.discrete;
    for (size_t i = 0; i < audioPatch.continuous.size() && ! patchChanged; ++i)
        patchChanged = std::abs (audioPatch.continuous[i] - previousPatch.continuous[i]) > patchChangeTolerance;
    if (patchChanged)
        voiceBank.setPatch (audioPatch);
}

void TessarinProcessor::applyPlaySettings()
{
    constexpr int lastPlayMode = qmx::instrumentParam (qmx::ip::play_mode).choiceCount() - 1;
    voiceBank.setPlayMode (juce::jlimit (0, lastPlayMode, static_cast<int> (playModeParam->load())));
    voiceBank.setGlide (glideParam->load());

    voiceBank.setLfo2 (lfo2Settings());
}

void TessarinProcessor::renderBetweenEvents (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    blockBuffer = &buffer;
    blockPosition = sourcePosition.load();
    buffer.clear();

    int start = 0;
    for (const auto event : midi)
    {
        const int end = event.samplePosition < start ? start : std::min (event.samplePosition, n);
        renderSegment (start, end - start);
        start = end;
        handleMidiEvent (event.data, event.numBytes);
        pushControllerState();
        updateLevelTargets();
    }
    renderSegment (start, n - start);
    blockBuffer = nullptr;
}

float TessarinProcessor::outputGain() const
{
    if (muted.load())
        return 0.0f;
    const float outputDb = outputParam->load();
    return outputDb > mutedBelowDb ? std::pow (10.0f, 0.05f * outputDb) : 0.0f;
}

void TessarinProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] *= blockOutput.at (i);
    }
}

void TessarinProcessor::handleMidiEvent (const juce::uint8* data, int numBytes)
{
    if (numBytes < 1)
        return;
    const int status = data[0];
    const int kind = status & 0xF0;
    const int channelBit = 1 << (status & 0x0F);

    // Channel pressure carries one data byte; the other channel messages used here carry two. A short
    // message or a data byte with the top bit set is malformed and ignored, so no note or controller
    // number outside 0..127 ever reaches the masks or the voices.
    if (kind == 0xD0)
    {
        if (numBytes >= 2 && isDataByte (data[1]))
            aftertouch = static_cast<float> (data[1]) / 127.0f;
        return;
    }
    if (kind < 0x80 || kind == 0xC0 || kind == 0xF0 || numBytes < 3 || ! isDataByte (data[1]) || ! isDataByte (data[2]))
        return;

    const int d1 = data[1];
    const int d2 = data[2];
    auto& mask = noteChannelMask[static_cast<size_t> (d1)];

    if (kind == 0x90 && d2 > 0)
    {
        // A command whose fade has run out silences what it faded, even where a key comes first; the
        // synth faded out to the end holds nothing more, and the key plays on it whole, its attack too.
        if (startDelay == 0)
            resetAudioState();
        const bool synthSilent = synthGain.remaining == 0 && juce::exactlyEqual (synthGain.current, 0.0f);
        cancelPendingSounds();
        releaseAuditionNote();
        mask.fetch_or (static_cast<uint16_t> (channelBit));
        // The key's note plays apart from the audition, at its own level from its first sample; what the
        // audition leaves rings on in its lane as it was heard.
        if (synthSilent)
            synthGain.set (1.0f);
        else
            synthGain.setTarget (1.0f);
        sourceMix.setTarget (0.0f);
        voiceBank.apartHeardGain = laneAgainstKeys();
        voiceBank.noteOn (d1, static_cast<float> (d2) * velocityScale);
    }
    else if (kind == 0x80 || kind == 0x90)
    {
        // A note held on several channels sounds until the last of them releases it.
        const uint16_t before = mask.fetch_and (static_cast<uint16_t> (~channelBit));
        if ((before & ~channelBit) == 0)
            voiceBank.noteOff (d1);
    }
    else if (kind == 0xE0)
    {
        pitchBend = static_cast<float> ((d2 * 128 + d1) - 8192) * bendScale;
    }
    else if (kind == 0xA0)
    {
        voiceBank.setPolyAftertouch (d1, static_cast<float> (d2) / 127.0f);
    }
    else if (kind == 0xB0)
    {
        handleControlChange (d1, d2);
    }
}

void TessarinProcessor::handleControlChange (int controller, int value)
{
    switch (controller)
    {
        case 1:
            modWheel = static_cast<float> (value) / 127.0f;
            break;
        case 64:
            voiceBank.setSustain (value >= 64);
            break;
        case 120: // all sound off
            cancelPendingSounds();
            resetAudioState();
            blockPosition = -1;
            sourceMix.set (0.0f);
            break;
        case 121: // reset all controllers
            voiceBank.setSustain (false);
            voiceBank.clearPolyAftertouch();
            pitchBend = 0.0f;
            modWheel = 0.0f;
            aftertouch = 0.0f;
            break;
        case 123: // all notes off
            voiceBank.allNotesOff();
            clearNoteChannelMasks();
            break;
        default:
            break;
    }
}

void TessarinProcessor::processEffects (qmx::EffectsChain& chain, float* left, float* right, int count)
{
    const int piece = chain.getMaxBlock();
    for (int done = 0; done < count; done += piece)
    {
        float* channels[] = { left + done, right + done };
        juce::AudioBuffer<float> part (channels, 2, std::min (piece, count - done));
        chain.process (part);
    }
}

// The next sample of the source for the mix, 0 when none plays; the source stops at its end.
float TessarinProcessor::nextSourceSample (const OriginalData* source, int sourceLength)
{
    if (source == nullptr || blockPosition < 0 || blockPosition >= sourceLength)
        return 0.0f;
    const float src = source->samples[static_cast<size_t> (blockPosition)];
    if (++blockPosition >= sourceLength)
    {
        blockPosition = -1;
        sourceMix.setTarget (0.0f);
    }
    return src;
}

void TessarinProcessor::renderSegment (int start, int count)
{
    auto& buffer = *blockBuffer;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    float* laneLeft = lane.samples.getWritePointer (0);
    float* laneRight = lane.samples.getWritePointer (1);

    while (count > 0)
    {
        if (startDelay == 0)
            completeCommand();
        // The audition note ends exactly at its length.
        if (auditionCountdown == 0 && auditionNote >= 0)
            releaseAuditionNote();

        const bool laneOpen = lane.open;
        int k = auditionCountdown > 0 && auditionCountdown < count ? auditionCountdown : count;
        if (startDelay > 0)
            k = std::min (k, startDelay);
        if (laneOpen)
        {
            k = std::min (k, AuditionLane::maxSegment);
            voiceBank.render (left + start, right + start, k, laneLeft, laneRight);
        }
        else
        {
            voiceBank.render (left + start, right + start, k);
        }
        if (! blockSpectral)
        {
            processEffects (effects, left + start, right + start, k);
            if (laneOpen)
                processEffects (lane.effects, laneLeft, laneRight, k);
        }

        if (laneOpen)
        {
            const float heard = mixWithLane (left + start, right + start, start, k);
            if (lane.fadedOut() || lane.rungOut (k, voiceBank.anyApart(), heard, effectsTail))
                endLane();
        }
        else
        {
            mixKeys (left + start, right + start, k);
        }

        if (auditionCountdown > 0)
            auditionCountdown -= k;
        if (startDelay > 0)
            startDelay -= k;
        start += k;
        count -= k;
    }
}

// The keys' voices and the source at the mix's gains, over k samples. With the lane open, the synth's
// share of each sample is kept for it in synthShares; else its level e moves on all the same.
void TessarinProcessor::mixKeys (float* left, float* right, int k, float* synthShares)
{
    const OriginalData* source = currentOriginal;
    const int sourceLength = source != nullptr ? static_cast<int> (source->samples.size()) : 0;
    for (int i = 0; i < k; ++i)
    {
        const float src = nextSourceSample (source, sourceLength);
        const float h = sourceMix.next();
        const float g = synthGain.next();
        const float f = sourceLevel.next();
        if (juce::exactlyEqual (h, 0.0f) && juce::exactlyEqual (sourceMix.target, 0.0f))
            blockPosition = -1; // the source stops once faded out

        const float synthShare = 1.0f - h;
        left[i] = g * left[i] * synthShare;
        right[i] = g * right[i] * synthShare;
        left[i] += f * src * h;
        right[i] += f * src * h;
        if (synthShares != nullptr)
            synthShares[i] = synthShare;
        else
            synthLevel.next();
    }
}

// The keys and the source as mixKeys has them, then the audition's lane at its own gain and its level e,
// which a raise may lower only once it knows what the keys add in these samples. start is where they
// stand in the block. Returns the lane's largest sample as heard.
float TessarinProcessor::mixWithLane (float* left, float* right, int start, int k)
{
    float* laneLeft = lane.samples.getWritePointer (0);
    float* laneRight = lane.samples.getWritePointer (1);
    float* level = lane.level.data();
    mixKeys (left, right, k, lane.synthShare.data());
    const bool raised = synthLevel.current > 1.0f || synthLevel.target > 1.0f;
    const float before = synthLevel.current;
    for (int i = 0; i < k; ++i)
    {
        const float laneGain = lane.gain.next();
        laneLeft[i] *= laneGain;
        laneRight[i] *= laneGain;
        level[i] = synthLevel.next();
    }

    if (raised)
        holdRaiseBelowFullScale (left, right, start, k, before);

    float heard = 0.0f;
    for (int i = 0; i < k; ++i)
    {
        const float laneScale = lane.synthShare[static_cast<size_t> (i)] * level[i];
        const float l = laneLeft[i] * laneScale;
        const float r = laneRight[i] * laneScale;
        left[i] += l;
        right[i] += r;
        heard = std::max ({ heard, std::abs (l), std::abs (r) });
    }
    return heard;
}

void TessarinProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! bypassed)
    {
        voiceBank.reset();
        effects.reset();
        lane.effects.reset();
    }
    voiceBank.setSustain (false); // bypass resets the controllers as well as the sounds
    endLane();
    synthGain.set (1.0f);
    synthLevel.set (1.0f);
    bypassed = true;

    cancelPendingSounds();
    releaseRequest = -1;
    auditionNote = auditionCountdown = -1;
    previewRequest = previewNone;
    sourcePosition = -1;
    sourceMix.set (0.0f);

    keyboardState.reset();
    clearNoteChannelMasks();
    pitchBend = 0.0f;
    modWheel = 0.0f;
    aftertouch = 0.0f;
    activeVoices = 0;

    buffer.clear();
    midi.clear();
}
