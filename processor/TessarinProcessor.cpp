#include "processor/TessarinProcessor.h"

#include "processor/ModelLookup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

TessarinProcessor::TessarinProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "OrvantaSylvern", createLayout())
{
    auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id); };

    for (size_t i = 0; i < continuousParams.size(); ++i)
        continuousParams[i] = raw (qmx::continuousParams[i].id);
    for (size_t d = 0; d < choiceParams.size(); ++d)
        choiceParams[d] = raw (qmx::discreteParams[d].id);
    outputParam = raw ("output");
    reconstructionParam = raw ("reconstruction");
    playModeParam = raw ("play_mode");
    glideParam = raw ("glide");
    bendRangeParam = raw ("bend_range");
    for (size_t m = 0; m < macroParams.size(); ++m)
        macroParams[m] = raw (("macro" + std::to_string (m + 1)).c_str());
    lfo2RateParam = raw ("lfo2_rate");
    lfo2ShapeParam = raw ("lfo2_shape");
    lfo2ToPitchParam = raw ("lfo2_to_pitch");
    lfo2ToCutoffParam = raw ("lfo2_to_cutoff");
    lfo2ToAmpParam = raw ("lfo2_to_amp");
    lfo2ToTableParam = raw ("lfo2_to_table");
    const char* fxIds[] = { "fx_chorus_mix", "fx_chorus_rate", "fx_chorus_depth", "fx_delay_mix", "fx_delay_time",
                            "fx_delay_fb", "fx_reverb_mix", "fx_reverb_size", "fx_reverb_damp" };
    for (size_t f = 0; f < fxParams.size(); ++f)
        fxParams[f] = raw (fxIds[f]);

    modelPath = findModelFile ("synth_matcher.onnx");
}

TessarinProcessor::~TessarinProcessor() = default;

namespace
{
constexpr float mixRampSeconds = 0.008f;   // source share and synth gain of the A/B mix
constexpr float levelRampSeconds = 0.02f;  // loudness matching of source and synth
constexpr float auditionVelocity = 0.9f;
constexpr double gateRateScale = 2.2675736961451248e-05; // 1 / 44100: the gate is counted at 44100 Hz
constexpr float silentLevel = 1.0e-6f;
constexpr float mutedBelowDb = -36.0f;
constexpr float patchChangeTolerance = 1.0e-6f;

int rampLength (double rate, float seconds)
{
    return static_cast<int> (std::floor (rate * static_cast<double> (seconds)));
}

bool isDataByte (juce::uint8 b)
{
    return b < 0x80;
}
} // namespace

void TessarinProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    clearNoteChannelMasks();
    sampleRate = newSampleRate;
    voiceBank.prepare (newSampleRate);

    sourceMix.set (0.0f);
    sourceMix.length = rampLength (newSampleRate, mixRampSeconds);
    synthGain.set (1.0f);
    synthGain.length = sourceMix.length;
    sourceLevel.set (1.0f);
    sourceLevel.length = rampLength (newSampleRate, levelRampSeconds);
    synthLevel.set (1.0f);
    synthLevel.length = sourceLevel.length;

    auditionNote = auditionCountdown = -1;
    auditionPending = false;
    previewRequest = previewNone;
    sourcePosition = -1;
    activeVoices = 0;
    bypassed = levelMatch = false;

    // The effects start from the current settings, so that a render after prepare does not depend
    // on what was played before it.
    readEffectSettings();
    effects.prepare (newSampleRate, maximumExpectedSamplesPerBlock);
    capturePatchSnapshot();
    voiceBank.setPatch (audioPatch);
    rebuildOriginalData(); // the source plays at the new rate
}

void TessarinProcessor::releaseResources()
{
    clearNoteChannelMasks();
}

void TessarinProcessor::clearNoteChannelMasks()
{
    for (auto& mask : noteChannelMask)
        mask = 0;
}

void TessarinProcessor::releaseAuditionNote()
{
    if (auditionNote >= 0)
        voiceBank.noteOff (auditionNote);
    auditionNote = auditionCountdown = -1;
}

void TessarinProcessor::resetAudioState()
{
    voiceBank.reset();
    effects.reset();
    auditionNote = auditionCountdown = -1;
    clearNoteChannelMasks();
}

void TessarinProcessor::readEffectSettings()
{
    auto& fx = effects.settings;
    fx.chorusMix = fxParams[0]->load();
    fx.chorusRate = fxParams[1]->load();
    fx.chorusDepth = fxParams[2]->load();
    fx.delayMix = fxParams[3]->load();
    fx.delayTime = fxParams[4]->load();
    fx.delayFeedback = fxParams[5]->load();
    fx.reverbMix = fxParams[6]->load();
    fx.reverbSize = fxParams[7]->load();
    fx.reverbDamp = fxParams[8]->load();
}

void TessarinProcessor::capturePatchSnapshot()
{
    for (size_t i = 0; i < continuousParams.size(); ++i)
        audioPatch.continuous[i] = continuousParams[i]->load();
    for (size_t d = 0; d < choiceParams.size(); ++d)
        audioPatch.discrete[d] = static_cast<int32_t> (choiceParams[d]->load());
    audioPatch.sanitise();
}

void TessarinProcessor::pushControllerState()
{
    voiceBank.setPitchBend (pitchBend.load() * bendRangeParam->load());
    auto& c = voiceBank.controllers;
    c.modWheel = modWheel.load();
    c.pitchBend = pitchBend.load();
    c.aftertouch = aftertouch.load();
    for (size_t m = 0; m < macroParams.size(); ++m)
        c.macro[m] = macroParams[m]->load();
}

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

    voiceBank.modTable = modExchange.acquire();

    const qmx::SpectralProgram* acquiredProgram = programExchange.acquire();
    blockSpectral = reconstructionParam->load() > 0.5f && acquiredProgram != nullptr;
    const qmx::SpectralProgram* program = blockSpectral ? acquiredProgram : nullptr;
    voiceBank.setProgram (program);

    const OriginalData* source = originalExchange.acquire();
    if (source != currentOriginal)
    {
        currentOriginal = source;
        sourcePosition = -1;
        sourceMix.setTarget (0.0f);
    }

    const int32_t request = previewRequest.exchange (previewNone);
    // The audition note plays at velocity 0.9, a gain of 0.9^1.4 on the preview's full-velocity level.
    const float previewLevel = std::pow (auditionVelocity, 1.4f) * previewRms.load();
    const float sourceRms = currentOriginal != nullptr ? currentOriginal->rms : 0.0f;
    const float matchedLevel = std::min (sourceRms, previewLevel);
    if (matchedLevel > silentLevel)
    {
        sourceLevel.setTarget (matchedLevel / sourceRms);
        synthLevel.setTarget (matchedLevel / previewLevel);
    }
    else
    {
        sourceLevel.setTarget (1.0f);
        synthLevel.setTarget (1.0f);
    }

    if (request >= 0)
    {
        synthGain.setTarget (request == previewAuditionRebuild ? 1.0f : 0.0f);
        levelMatch = request == previewAuditionRebuild;
        releaseAuditionNote();
        const bool playSource = request == previewPlaySource && currentOriginal != nullptr
                                && ! currentOriginal->samples.empty();
        sourceMix.setTarget (playSource ? 1.0f : 0.0f);
        if (playSource)
            sourcePosition = 0;
        if (request == previewAuditionRebuild)
            auditionPending = true;
    }

    juce::ScopedNoDenormals noDenormals;

    const qmx::Patch previousPatch = audioPatch;
    capturePatchSnapshot();
    bool patchChanged = audioPatch.discrete != previousPatch.discrete;
    for (size_t i = 0; i < audioPatch.continuous.size() && ! patchChanged; ++i)
        patchChanged = std::abs (audioPatch.continuous[i] - previousPatch.continuous[i]) > patchChangeTolerance;
    if (patchChanged)
        voiceBank.setPatch (audioPatch);

    voiceBank.setPlayMode (juce::jlimit (0, 2, static_cast<int> (playModeParam->load())));
    voiceBank.setGlide (glideParam->load());

    auto squared = [] (std::atomic<float>* p) { const float x = p->load(); return x * x; };
    qmx::Lfo2Settings lfo2;
    lfo2.rateHz = std::pow (600.0f, lfo2RateParam->load()) * 0.05f;
    lfo2.shape = juce::jlimit (0, 4, static_cast<int> (lfo2ShapeParam->load()));
    lfo2.toPitch = 12.0f * squared (lfo2ToPitchParam);
    lfo2.toCutoff = 48.0f * squared (lfo2ToCutoffParam);
    lfo2.toAmp = 100.0f * squared (lfo2ToAmpParam) * 0.01f;
    lfo2.toPosition = 100.0f * squared (lfo2ToTableParam) * 0.01f;
    voiceBank.setLfo2 (lfo2);

    keyboardState.processNextMidiBuffer (midi, 0, n, true);
    pushControllerState();

    if (auditionPending.exchange (false))
    {
        releaseAuditionNote();
        auditionNote = note.load();
        voiceBank.noteOn (auditionNote, auditionVelocity);
        const int64_t length = program != nullptr ? static_cast<int64_t> (program->length) : matchGate.load();
        auditionCountdown = length < 0 ? -1
                                        : static_cast<int32_t> (std::llround (static_cast<double> (length) * sampleRate.load()
                                                                              * gateRateScale));
    }

    if (releaseRequest.exchange (-1) == 0 && auditionNote >= 0)
        releaseAuditionNote();

    readEffectSettings();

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
    }
    renderSegment (start, n - start);
    blockBuffer = nullptr;

    activeVoices = voiceBank.activeVoiceCount();
    sourcePosition = blockPosition;

    float gain = 0.0f;
    if (! muted.load())
    {
        const float outputDb = outputParam->load();
        gain = outputDb > mutedBelowDb ? std::pow (10.0f, 0.05f * outputDb) : 0.0f;
    }
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] *= lastGain + static_cast<float> (i) * (gain - lastGain) / static_cast<float> (n);
    }
    lastGain = gain;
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
        releaseAuditionNote();
        mask.fetch_or (static_cast<uint16_t> (channelBit));
        synthGain.setTarget (1.0f);
        levelMatch = false;
        sourceMix.setTarget (0.0f);
        voiceBank.noteOn (d1, static_cast<float> (d2) * 0.007874016f);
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
        pitchBend = static_cast<float> ((d2 * 128 + d1) - 8192) * 0.0001220703125f;
    }
    else if (kind == 0xA0)
    {
        voiceBank.setPolyAftertouch (d1, static_cast<float> (d2) / 127.0f);
    }
    else if (kind == 0xB0)
    {
        switch (d1)
        {
            case 1:
                modWheel = static_cast<float> (d2) / 127.0f;
                break;
            case 64:
                voiceBank.setSustain (d2 >= 64);
                break;
            case 120: // all sound off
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
}

void TessarinProcessor::renderSegment (int start, int count)
{
    auto& buffer = *blockBuffer;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    while (count > 0)
    {
        // The audition note ends exactly at its length.
        if (auditionCountdown == 0 && auditionNote >= 0)
            releaseAuditionNote();

        const int k = auditionCountdown > 0 && auditionCountdown < count ? auditionCountdown : count;
        voiceBank.render (left + start, right + start, k);

        if (! blockSpectral)
        {
            const int piece = effects.getMaxBlock();
            for (int done = 0; done < k; done += piece)
            {
                float* channels[] = { left + start + done, right + start + done };
                juce::AudioBuffer<float> part (channels, 2, std::min (piece, k - done));
                effects.process (part);
            }
        }

        const OriginalData* source = currentOriginal;
        const int sourceLength = source != nullptr ? static_cast<int> (source->samples.size()) : 0;
        for (int i = start; i < start + k; ++i)
        {
            float src = 0.0f;
            if (source != nullptr && blockPosition >= 0 && blockPosition < sourceLength)
            {
                src = source->samples[static_cast<size_t> (blockPosition)];
                if (++blockPosition >= sourceLength)
                {
                    blockPosition = -1;
                    sourceMix.setTarget (0.0f);
                }
            }
            const float h = sourceMix.next();
            const float g = synthGain.next();
            const float f = sourceLevel.next();
            const float e = synthLevel.next();
            if (juce::exactlyEqual (h, 0.0f) && juce::exactlyEqual (sourceMix.target, 0.0f))
                blockPosition = -1; // the source stops once faded out

            const float synthScale = (1.0f - h) * (levelMatch ? e : 1.0f);
            left[i] = g * left[i] * synthScale + f * src * h;
            right[i] = g * right[i] * synthScale + f * src * h;
        }

        if (auditionCountdown > 0)
            auditionCountdown -= k;
        start += k;
        count -= k;
    }
}

void TessarinProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! bypassed)
    {
        voiceBank.reset();
        effects.reset();
    }
    synthGain.set (1.0f);
    bypassed = true;
    levelMatch = false;

    auditionPending = false;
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

double TessarinProcessor::getTailLengthSeconds() const
{
    const auto* release = continuousParams[qmx::cp::amp_r];
    if (release == nullptr || fxParams[8] == nullptr)
        return 3.0;

    const float releaseSeconds = qmx::continuousParams[qmx::cp::amp_r].toValue (release->load());
    double tail = std::max (releaseSeconds, 0.05f) + 0.1;

    const float delayMix = fxParams[3]->load();
    if (delayMix > 0.0f)
    {
        // Echoes until the repeats have fallen by 100 dB.
        const double feedback = juce::jlimit (0.001, 0.92, static_cast<double> (fxParams[5]->load()));
        const double repeats = std::ceil (-11.512925464970229 / std::log (feedback));
        const double delaySeconds = 0.02 + 0.98 * juce::jlimit (0.0, 1.0, static_cast<double> (fxParams[4]->load()));
        tail += (repeats + 1.0) * delaySeconds;
    }
    if (fxParams[6]->load() > 0.0f)
        tail += 25.0;
    return tail;
}

bool TessarinProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TessarinProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TessarinProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessarinProcessor();
}
