#pragma once
// One note of a patch turned into stereo audio. Without a spectral program the voice is a
// two-oscillator wavetable synthesizer running at twice the output rate and decimated back; with a
// program attached it plays the program re-pitched to the note. No allocation after construction,
// no locks, not thread-safe: one thread renders a given voice at a time.

#include "engine/synth/ControllerState.h"
#include "engine/patch/Patch.h"
#include "engine/synth/SpectralPlayer.h"
#include "engine/synth/VoiceBlocks.h"

#include <array>
#include <cstdint>

namespace qmx
{
struct SpectralProgram;

struct SynthVoice
{
    static constexpr int maxUnison = 7;

    const SpectralProgram* program = nullptr; // non-null selects spectral mode; not owned
    SpectralPlayer player;
    SpectralPlayer fadingPlayer; // the previous note, fading out after a retrigger
    float fadeGain = 0.0f;

    std::array<WavetableOscillator, maxUnison> unisonOsc {};
    WavetableOscillator oscB {};
    WavetableOscillator subOsc {};
    NoiseGenerator noise {};
    Lfo lfo1 {};
    Lfo lfo2 {};
    Envelope ampEnv {};
    Envelope filterEnv {}; // also drives the pitch envelope
    std::array<LadderFilter, 2> ladder {};
    std::array<StateVariableFilter, 2> svf {};
    std::array<Decimator, 2> decimator {};
    std::array<DcBlocker, 2> dcBlocker {};

    Patch patch; // as handed to the voice, never modulated in place
    double oversampledRate = 88200.0;
    double sampleRate = 44100.0;

    int32_t unisonCount = 1; // 0 only as a marker that forces new start phases
    float baseHz = 440.0f;
    // The gains and unisonHz (below) hold a spare entry past the voices in use, always 0, so that
    // the unison lanes read them as whole vectors.
    std::array<float, maxUnison> unisonRatio {};
    std::array<float, OscillatorLanes::width> unisonGainL {};
    std::array<float, OscillatorLanes::width> unisonGainR {};
    float oscBHz = 440.0f;
    float subHz = 220.0f;
    int32_t subShape = 0;
    float oscALevel = 1.0f;
    float oscBLevel = 0.0f;
    float subLevel = 0.0f;
    float noiseLevel = 0.0f;
    int32_t oscATable = 0;
    int32_t oscBTable = 0;
    float oscAPosition = 0.66f;
    float oscBPosition = 0.66f;
    float fmDepth = 0.0f;
    bool hardSync = false;
    float noiseColour = 1.0f;
    FilterType filterType = FilterType::lowPass24;
    float cutoffHz = 20000.0f;
    float ladderK = 0.0f;
    float resonanceQ = 0.707f;
    float driveGain = 1.0f;
    float driveMakeup = 1.0f;
    float filterEnvDepth = 0.0f; // semitones
    float pitchEnvDepth = 0.0f;  // semitones
    float lfoRate = 1.0f;
    LfoShape lfoShape = LfoShape::sine;
    float lfoToPitch = 0.0f;  // semitones
    float lfoToCutoff = 0.0f; // semitones
    float lfoToAmp = 0.0f;      // fraction 0..1
    float lfoToPosition = 0.0f; // fraction 0..1
    Lfo2Settings lfo2Settings {};
    int32_t filterCounter = 0; // filter coefficients are recomputed when 0
    int32_t modCounter = 0;    // countdown to the next modulation pass
    const ModTable* modTable = nullptr;          // the bank's table; null offline
    const ControllerState* controllers = nullptr; // the bank's controller values; null offline
    float velocity = 1.0f;
    float randomValue = 0.0f;
    float polyAftertouch = -1.0f; // -1 = none
    float lfo1Value = 0.0f;
    float lfo2Value = 0.0f;
    float glideSeconds = 0.0f;
    float glideFactor = 1.0f; // glides toward 1
    float bendSemitones = 0.0f;
    float bendRatio = 1.0f;
    bool active = false;
    bool released = false;
    int32_t note = -1;
    float velGain = 1.0f;
    float velGainTarget = 1.0f;
    float velGainCoef = 1.0f;

    // Values derived once and reused on every tick while their inputs stay the same.
    std::array<float, OscillatorLanes::width> unisonHz {}; // unisonRatio[i] * baseHz
    float cachedGlideSeconds = -1.0f;
    double cachedGlideRate = 0.0;
    float glideCoef = 0.0f;
    float cachedBendSemitones = 0.0f;
    float bendTarget = 1.0f;
    float cachedCutoff = -1.0f; // filter frequency of the last coefficient update, and its tan term
    double cachedCutoffRate = 0.0;
    float cachedG = 0.0f;
    // The per-tick powers of two of pitch and cutoff modulation.
    blocks::Exp2Memo pitchEnvPower, lfoPitchPower, lfo2PitchPower;
    blocks::Exp2Memo cutoffEnvPower, lfoCutoffPower, lfo2CutoffPower;

    SynthVoice();

    void prepare (double rate);
    void loadPatch (const Patch& p, int n, bool reset);
    void applyPatch (const Patch& p, int n, bool reset);
    void setPatch (const Patch& p);
    void noteOn (const Patch& p, int n);
    void noteOff();
    void glideTo (const Patch& p, int n);

    // Adds count samples of this voice; the owner decides when a finished voice falls idle.
    void renderAdd (float* left, float* right, int count);
    // Falls idle when the amplitude envelope (synthesis) or both players (spectral) have finished.
    void endIfFinished();
    // Everything the voice sounds from here on, what its filters already hold included, comes out
    // factor times as loud, without a step: for a voice moved onto a path heard at another gain.
    void scaleOutput (float factor);
    void render (const Patch& p, int n, float* left, float* right, int count, int noteOffAt, double rate);

    struct Frame
    {
        float left;
        float right;
    };
    Frame tick();
    void applyModulation();

private:
    // Silences the filters, the decimators, the DC blockers and both envelopes, and restarts the
    // filter's coefficient count: what a fresh rate and a fresh note both need.
    void resetSignalPath();

    // While a render runs with two or more unison voices, their phases live in these lanes.
    OscillatorLanes unisonLanes {};
    bool lanesActive = false;
    bool lfo1Read = true; // whether anything reads the LFO's value; set at the start of a render
    bool lfo2Read = true;

    // One tick in three parts: everything before the drive's saturation (sources, the filter
    // coefficients due at this tick, the gain), the saturation, then the filter and the gain. A
    // render runs each part over a stretch of ticks, different stretches side by side; tick runs
    // the three at once. Either way every part sees its ticks in order: the results are the same bits.
    struct PreFilter
    {
        float left;   // the driven signal, saturated by saturate()
        float right;
        float makeup; // the drive's make-up gain at this tick
        float gain;
        float g;        // coefficient tan (pi fc / fs), when newCoefficients
        float feedback; // ladder feedback or state-variable Q, when newCoefficients
        bool newCoefficients;
    };
    [[gnu::always_inline]] void synthesise (PreFilter& out);
    // The steps of synthesise, in their order.
    [[gnu::always_inline]] void stepModulation (float l1, float l2);
    [[gnu::always_inline]] float pitchFactor (float f, float l1, float l2);
    [[gnu::always_inline]] void oscillatorA (float pitch, float position, float offset, float& left, float& right);
    [[gnu::always_inline]] float monoSources (float pitch, float b);
    [[gnu::always_inline]] void filterCoefficients (float f, float l1, float l2, PreFilter& out);
    [[gnu::always_inline]] static void saturate (PreFilter& x);
    [[gnu::always_inline]] static void saturateStretch (PreFilter* pre, int ticks, bool centred);
    template <bool mono>
    [[gnu::always_inline]] Frame filterAndScale (const PreFilter& x);
    void updateLfoReads();
    void skipUnreadLfos (int ticks);
    void renderSynthesis (float* left, float* right, int count, bool add);
    void renderSynthesisAvx2 (float* left, float* right, int count, bool add);
    void renderSynthesisPlain (float* left, float* right, int count, bool add);
    void renderSynthesisBody (float* left, float* right, int count, bool add);
    // The steps of renderSynthesis (SynthVoice.cpp).
    struct Pipeline;
    bool filtersAlike() const;
    void copyLeftFilter();
    template <bool mono>
    [[gnu::always_inline]] bool advancePipeline (Pipeline& pipe);
    [[gnu::always_inline]] void finishStretch (Pipeline& pipe, float* left, float* right, bool add, bool centred);
    void renderSpectral (float* left, float* right, int count);
};

} // namespace qmx
