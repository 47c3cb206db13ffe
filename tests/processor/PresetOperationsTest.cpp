/*
 * Tests the processor's factory-preset operations: loading each preset, clamping and wrapping the
 * index, resetting to the init patch, and applying a whole patch with clamping. A HostRecorder
 * attached to the processor records which parameter ids the host hears about and in what form.
 * That lets the tests tell preset loads, which move the patch parameters in whole gestures, from
 * applyPatch, which makes one notified write per parameter. setSurroundings moves the settings a
 * preset must leave alone away from their defaults, so the tests can check them afterwards.
 */
#include "HostRecorder.h"
#include "TestProgram.h"
#include "engine/patch/FactoryPresets.h"
#include "processor/TessarinProcessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include "ParameterSetters.h"
#include "ProcessorProbe.h"

namespace
{
using testsupport::setValue;

// The raw atomic value in parameter units, not the normalised one, so it compares directly with
// what setValue wrote.
float valueOf (TessarinProcessor& p, const char* id)
{
    return probe (p).parameters.getRawParameterValue (id)->load();
}

// Every continuous and discrete patch id, which is the set a preset load is expected to move.
std::set<std::string> patchIds()
{
    std::set<std::string> ids;
    for (const auto& row : qmx::continuousParams)
        ids.insert (row.id);
    for (const auto& row : qmx::discreteParams)
        ids.insert (row.id);
    return ids;
}

// Everything a preset leaves alone, set away from its default.
void setSurroundings (TessarinProcessor& p)
{
    setValue (p, "fx_reverb_mix", 0.4f);
    setValue (p, "macro2", 0.7f);
    p.setModSlot (3, { 1, 11, 0.5f, true });
    // A program is present so that the preset ending spectral playback shows up as programPresent
    // going false.
    p.setSpectralProgram (steadyProgram (60, 261.63f), true);
}
} // namespace

TEST (PresetOperations, EachPresetWritesExactlyThePatchAsGestures)
{
    const auto& presets = qmx::factoryPresets();
    // The loop bound and the modulo below rely on exactly twelve presets.
    ASSERT_EQ (presets.size(), 12u);
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (presets[static_cast<size_t> (i)].name);
        TessarinProcessor p;
        // (i + 5) % 12 is always a different preset, e.g. i = 9 loads 2 first.
        p.loadFactoryPreset ((i + 5) % 12); // some other sound first: loading must not depend on it
        setSurroundings (p);
        // Taken after setSurroundings, so the preset must leave the slot set there in place.
        const auto table = p.getModTable();

        // Attached after the setup, so only the preset load itself is recorded.
        HostRecorder host (p);
        p.loadFactoryPreset (i);

        // Starting from a default Patch and overlaying only the listed rows means unlisted rows
        // must come back to their defaults, not keep the earlier preset's values.
        qmx::Patch expected;
        for (const auto& [row, value] : presets[static_cast<size_t> (i)].continuous)
            expected.continuous[static_cast<size_t> (row)] = value;
        for (const auto& [param, cls] : presets[static_cast<size_t> (i)].discrete)
            expected.discrete[static_cast<size_t> (param)] = cls;
        EXPECT_EQ (p.getPatch(), expected);
        EXPECT_EQ (p.getPatchName(), presets[static_cast<size_t> (i)].name);
        EXPECT_EQ (p.getPresetIndex(), i);

        // The 39 patch parameters change in whole gestures; of the rest only the reconstruction
        // switch moves, back to parametric, because a preset ends spectral playback.
        EXPECT_TRUE (host.onlyGestures());
        auto touched = patchIds();
        touched.insert ("reconstruction");
        std::set<std::string> recorded;
        for (const auto& [id, e] : host.events)
            recorded.insert (id);
        // Set equality: every patch id was touched, plus reconstruction, and nothing else.
        EXPECT_EQ (recorded, touched);
        EXPECT_FALSE (probe (p).programPresent.load());
        EXPECT_EQ (valueOf (p, "reconstruction"), 0.0f);

        EXPECT_EQ (p.getModTable(), table);
        EXPECT_FLOAT_EQ (valueOf (p, "fx_reverb_mix"), 0.4f);
        EXPECT_FLOAT_EQ (valueOf (p, "macro2"), 0.7f);
    }
}

TEST (PresetOperations, IndexIsClampedAndSteppingWrapsBothWays)
{
    struct Case
    {
        int startIndex; // presetIndex before the call, as a restored state may hold it
        bool step;      // step by the argument, else load it
        int argument;
        int expected;
    };
    // Expected values follow exact arithmetic modulo 12: load 99 clamps to 11, step -13 from 0
    // gives -1 and so 11, step 25 from 3 gives 28 and so 4, and INT_MIN leaves remainder -8 and so
    // 4. A stored index out of range is clamped first: INT_MAX - 1 gives 10, and 1000 + 0 gives
    // 11.
    const Case cases[] = {
        { 0, false, 99, 11 },      { 0, false, -5, 0 },         { 0, true, -1, 11 },
        { 11, true, 1, 0 },        { 0, true, -13, 11 },        { 3, true, 25, 4 },
        { 0, true, INT_MIN, 4 },   { INT_MAX, true, -1, 10 },   { INT_MIN, true, 1, 1 },
        { 1000, true, 0, 11 },
    };
    for (const auto& c : cases)
    {
        TessarinProcessor p;
        // Written through the probe to imitate an out-of-range index restored from saved state.
        probe (p).presetIndex = c.startIndex;
        if (c.step)
            p.stepFactoryPreset (c.argument);
        else
            p.loadFactoryPreset (c.argument);
        EXPECT_EQ (p.getPresetIndex(), c.expected) << "from " << c.startIndex << (c.step ? " step " : " load ") << c.argument;
        EXPECT_EQ (p.getPatchName(), qmx::factoryPresets()[static_cast<size_t> (c.expected)].name);
    }
}

TEST (PresetOperations, InitPatchResetsTheSoundAndForgetsTheSample)
{
    TessarinProcessor p;
    // The source set below must register as present before the reset is tested.
    p.prepareToPlay (48000.0, 512);
    p.loadFactoryPreset (3);
    setSurroundings (p);
    p.setLockGroup (4, true);
    p.setMidiNote (48);
    p.setSourceAudio (std::vector<float> (4410, 0.25f));
    ASSERT_TRUE (probe (p).sourcePresent.load());
    const auto table = p.getModTable();

    p.resetToInitPatch();

    EXPECT_EQ (p.getPatch(), qmx::Patch());
    EXPECT_EQ (p.getPatchName(), "INIT PATCH");
    EXPECT_EQ (p.getMidiNote(), 60);
    EXPECT_FALSE (p.isNoteManual());
    // -1 here means no pending analysis request remains.
    EXPECT_EQ (p.getAnalysisEngine().pendingRequest.note.load(), -1);
    EXPECT_FALSE (probe (p).sourcePresent.load());
    EXPECT_EQ (probe (p).originalExchange.latestCopy(), nullptr);
    EXPECT_FALSE (probe (p).programPresent.load());
    // Stopping the preview and resetting voices are requests left for the audio side to act on.
    EXPECT_EQ (probe (p).previewRequest.load(), TessarinProcessor::previewStop);
    EXPECT_TRUE (probe (p).voiceResetRequest.load());

    // What the init patch keeps.
    EXPECT_EQ (p.getModTable(), table);
    EXPECT_FLOAT_EQ (valueOf (p, "fx_reverb_mix"), 0.4f);
    EXPECT_TRUE (p.isLockGroupOn (4));
    // The init patch does not change which preset the stepping starts from.
    EXPECT_EQ (p.getPresetIndex(), 3);
}

TEST (PresetOperations, ApplyPatchClampsWhatItIsGiven)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int row;
        float value;
        float stored;
    };
    // Finite values are clamped into the unit range (1.5 to 1, -2 to 0), while NaN and both
    // infinities are stored as 0, not clamped to an end.
    const Case continuous[] = { { qmx::cp::oscA_shape, 0.25f, 0.25f }, { qmx::cp::oscA_level, 1.5f, 1.0f },
                                { qmx::cp::filter_cutoff, -2.0f, 0.0f }, { qmx::cp::amp_s, std::nanf (""), 0.0f },
                                { qmx::cp::amp_r, inf, 0.0f },           { qmx::cp::feg_depth, -inf, 0.0f } };
    struct ClassCase
    {
        qmx::DParam param;
        int cls;
        int stored;
    };
    // Classes are clamped to the parameter's range: 99 becomes 11 for oscA_table and -3 becomes 0.
    const ClassCase discrete[] = { { qmx::DParam::oscB_semi, 7, 7 }, { qmx::DParam::oscA_table, 99, 11 },
                                   { qmx::DParam::filter_type, -3, 0 } };

    TessarinProcessor p;
    HostRecorder host (p);
    qmx::Patch patch;
    for (const auto& c : continuous)
        patch.continuous[static_cast<size_t> (c.row)] = c.value;
    for (const auto& c : discrete)
        patch[c.param] = c.cls;
    p.applyPatch (patch);

    for (const auto& c : continuous)
        EXPECT_EQ (valueOf (p, qmx::continuousParams[static_cast<size_t> (c.row)].id), c.stored) << c.row;
    for (const auto& c : discrete)
        EXPECT_EQ (p.getPatch()[c.param], c.stored) << static_cast<int> (c.param);

    // Written with notification but without gestures: the host hears one change per parameter.
    EXPECT_EQ (host.events.size(), static_cast<size_t> (qmx::numContinuous + qmx::numDiscrete));
    for (const auto& [id, e] : host.events)
        EXPECT_EQ (e, "=") << id;
}
