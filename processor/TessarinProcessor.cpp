/*
 * Builds the instrument's processor around the parameter tree. The constructor binds each
 * parameter's raw value pointer once and routes the analysis engine's results into the handlers;
 * the destructor shuts the engine down and unhooks those handlers. prepareToPlay resets the
 * audio-thread state and the ramps for the new rate. It then reads the effect settings, prepares
 * both effect paths and snapshots the patch into the voice bank before the source is rebuilt. The
 * settings helpers read the same parameter atomics, so the audio callback and the preview see one
 * set of values.
 */
#include "processor/TessarinProcessor.h"

#include "engine/dsp/ExactlyEqual.h"
#include "engine/patch/InstrumentParams.h"
#include "processor/ModelLookup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

TessarinProcessor::TessarinProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "OrvantaSylvern", createLayout())
{
    auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id); };

    // Each pointer sits at the index of its entry in qmx::continuousParams and
    // qmx::discreteParams, and capturePatchSnapshot depends on that pairing.
    for (size_t i = 0; i < continuousParams.size(); ++i)
        continuousParams[i] = raw (qmx::continuousParams[i].id);
    for (size_t d = 0; d < choiceParams.size(); ++d)
        choiceParams[d] = raw (qmx::discreteParams[d].id);
    auto instrument = [&raw] (int index) { return raw (qmx::instrumentParam (index).id); };
    outputParam = instrument (qmx::ip::output);
    reconstructionParam = instrument (qmx::ip::reconstruction);
    playModeParam = instrument (qmx::ip::play_mode);
    glideParam = instrument (qmx::ip::glide);
    bendRangeParam = instrument (qmx::ip::bend_range);
    // Macro m is bound to the instrument parameter at macro1 + m, so the four macro indices must
    // follow one another.
    for (size_t m = 0; m < macroParams.size(); ++m)
        macroParams[m] = instrument (qmx::ip::macro1 + static_cast<int> (m));
    lfo2RateParam = instrument (qmx::ip::lfo2_rate);
    lfo2ShapeParam = instrument (qmx::ip::lfo2_shape);
    lfo2ToPitchParam = instrument (qmx::ip::lfo2_to_pitch);
    lfo2ToCutoffParam = instrument (qmx::ip::lfo2_to_cutoff);
    lfo2ToAmpParam = instrument (qmx::ip::lfo2_to_amp);
    lfo2ToTableParam = instrument (qmx::ip::lfo2_to_table);
    for (size_t f = 0; f < fxParams.size(); ++f)
        fxParams[f] = raw (qmx::effectParam (f).id);

    // These lambdas capture this, which is why the destructor clears them after shutdown.
    analysisEngine.onPatch = [this] (const qmx::Patch& patch, int n, bool final) { handleMatchedPatch (patch, n, final); };
    analysisEngine.onDressing = [this] (const qmx::Dressing& dressing) { handleDressing (dressing); };
    analysisEngine.onSpectral = [this] (std::shared_ptr<const qmx::SpectralProgram> program, bool useSpectral)
    { handleSpectralProgram (std::move (program), useSpectral); };

    // Without the model the engine still matches, only without the network's first estimate.
    analysisEngine.loadModel (findModelFile ("synth_matcher.onnx"));
}

TessarinProcessor::~TessarinProcessor()
{
    // No queued result may reach a processor that is going away; the preview thread is joined with
    // the members.
    analysisEngine.shutdown();
    analysisEngine.onPatch = nullptr;
    analysisEngine.onDressing = nullptr;
    analysisEngine.onSpectral = nullptr;
    analysisEngine.onStatusChanged = nullptr;
}

namespace
{
// In double: 0.02 as a float is a little below 0.02, which would cost the level ramps a sample.
constexpr double mixRampSeconds = 0.008;  // source share and synth gain of the A/B mix
constexpr double levelRampSeconds = 0.02; // loudness matching of source and synth

int rampLength (double rate, double seconds)
{
    // Floored to whole samples: at 44100 Hz the mix ramp is 352.8, so 352 samples; at 48000 Hz the
    // level ramp is 960.
    return static_cast<int> (std::floor (rate * seconds));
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
    // Source share and synth gain move over the same number of samples, so both halves of the A/B
    // mix turn together.
    synthGain.length = sourceMix.length;
    sourceLevel.set (1.0f);
    sourceLevel.length = rampLength (newSampleRate, levelRampSeconds);
    synthLevel.set (1.0f);
    synthLevel.length = sourceLevel.length;

    // -1 marks both as unused: no audition note and no release countdown.
    auditionNote = auditionCountdown = -1;
    cancelPendingSounds();
    previewRequest = previewNone;
    sourcePosition = -1;
    activeVoices = 0;
    bypassed = false;
    // No ceiling on the raise until the preview measures a level.
    raiseCeiling = std::numeric_limits<float>::infinity();

    // The effects start from the current settings, so that a render after prepare does not depend
    // on what was played before it; a new rate starts with no audition lane.
    readEffectSettings();
    effects.prepare (newSampleRate, maximumExpectedSamplesPerBlock);
    // The lane takes synthGain's length, so it must come after that length is set above.
    lane.prepare (newSampleRate, maximumExpectedSamplesPerBlock, synthGain.length);
    // The snapshot must precede setPatch, or the voice bank would get the patch as it was before
    // prepare.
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
    // Only a sounding audition note is released; the reset below runs either way.
    if (auditionNote >= 0)
        voiceBank.releaseApart();
    auditionNote = auditionCountdown = -1;
}

// Silences every sound of the synth path, the keys' and the audition's lane; the pedal stays as the
// player holds it.
void TessarinProcessor::resetAudioState()
{
    voiceBank.reset();
    effects.reset();
    lane.effects.reset();
    endLane();
    clearNoteChannelMasks();
}

// The audition's lane ends, with whatever of its note still sounds: it has been faded out or has rung
// out below hearing.
void TessarinProcessor::endLane()
{
    voiceBank.silenceApart();
    lane.end();
    auditionNote = auditionCountdown = -1;
}

void TessarinProcessor::readEffectSettings()
{
    const qmx::EffectsSettings settings = effectSettings();
    // The comparison reads the chain's old settings, so it must run before they are overwritten on
    // the next line.
    const bool changed = std::any_of (qmx::effectFields.begin(), qmx::effectFields.end(), [&] (auto field)
                                      { return ! qmx::exactlyEqual (settings.*field, effects.settings.*field); });
    effects.settings = settings;
    lane.effects.settings = settings;
    // Rounded up so no tail sample is cut: 1.5 s at 48000 Hz gives 72000 samples.
    effectsTail = static_cast<int32_t> (std::ceil (qmx::effectsTailSeconds (settings) * sampleRate.load()));
    // The lane only hears of a change when some field really differs, compared exactly.
    if (changed)
        lane.settingsChanged (effectsTail);
}

qmx::EffectsSettings TessarinProcessor::effectSettings() const
{
    qmx::EffectsSettings fx;
    // fxParams[f] feeds effectFields[f]; the two arrays are in the same order.
    for (size_t f = 0; f < fxParams.size(); ++f)
        fx.*qmx::effectFields[f] = fxParams[f]->load();
    return fx;
}

qmx::Lfo2Settings TessarinProcessor::lfo2Settings() const
{
    constexpr float perCent = 0.01f; // the amount depths are shown in per cent
    auto value = [] (int index, std::atomic<float>* p) { return qmx::instrumentParam (index).valueOf (p->load()); };
    // The stored shape is truncated and clamped to the choices, so a value of 2.7 selects class 2
    // and a value past the end selects the last.
    constexpr int lastShape = qmx::instrumentParam (qmx::ip::lfo2_shape).choiceCount() - 1;
    qmx::Lfo2Settings lfo2;
    lfo2.rateHz = value (qmx::ip::lfo2_rate, lfo2RateParam);
    lfo2.shape = qmx::lfoShapeOfClass (juce::jlimit (0, lastShape, static_cast<int> (lfo2ShapeParam->load())));
    lfo2.toPitch = value (qmx::ip::lfo2_to_pitch, lfo2ToPitchParam);
    lfo2.toCutoff = value (qmx::ip::lfo2_to_cutoff, lfo2ToCutoffParam);
    // A depth shown as 50 per cent becomes 0.5 here.
    lfo2.toAmp = value (qmx::ip::lfo2_to_amp, lfo2ToAmpParam) * perCent;
    lfo2.toPosition = value (qmx::ip::lfo2_to_table, lfo2ToTableParam) * perCent;
    return lfo2;
}

AuditionSettings TessarinProcessor::auditionSettings() const
{
    AuditionSettings settings;
    settings.modulation = getModTable();
    for (size_t m = 0; m < macroParams.size(); ++m)
        settings.macros[m] = macroParams[m]->load();
    settings.lfo2 = lfo2Settings();
    settings.effects = effectSettings();
    settings.playbackRate = sampleRate.load();
    return settings;
}

PreviewedSound TessarinProcessor::previewedSound (const qmx::SpectralProgram* program) const
{
    return { getPatch(), note.load(), matchGate.load(), program, auditionSettings() };
}

void TessarinProcessor::capturePatchSnapshot()
{
    for (size_t i = 0; i < continuousParams.size(); ++i)
        audioPatch.continuous[i] = continuousParams[i]->load();
    for (size_t d = 0; d < choiceParams.size(); ++d)
        audioPatch.discrete[d] = static_cast<int32_t> (choiceParams[d]->load());
    // The discrete values were truncated from floats above; sanitise runs on the whole snapshot
    // before any use.
    audioPatch.sanitise();
}

void TessarinProcessor::pushControllerState()
{
    // The voice bank gets the bend scaled by the range: a half bend with a range of 2 gives 1.
    voiceBank.setPitchBend (pitchBend.load() * bendRangeParam->load());
    auto& c = voiceBank.controllers;
    c.modWheel = modWheel.load();
    c.pitchBend = pitchBend.load();
    c.aftertouch = aftertouch.load();
    for (size_t m = 0; m < macroParams.size(); ++m)
        c.macro[m] = macroParams[m]->load();
}

double TessarinProcessor::getTailLengthSeconds() const
{
    const auto* release = continuousParams[qmx::cp::amp_r];
    // When either pointer is unset, a fixed 3 s is reported instead of reading through a null
    // pointer.
    if (release == nullptr || fxParams[8] == nullptr)
        return 3.0;

    const float releaseSeconds = qmx::continuousParams[qmx::cp::amp_r].toValue (release->load());
    // A release below 0.05 s counts as 0.05 s; the effects' tail is added to it.
    return std::max (releaseSeconds, 0.05f) + qmx::effectsTailSeconds (effectSettings());
}

bool TessarinProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only a stereo main output is accepted; every other layout is refused.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host's entry point; the caller takes ownership of the new processor.
    return new TessarinProcessor();
}
