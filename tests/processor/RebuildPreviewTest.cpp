#include "AnalysisTestSupport.h"
#include "processor/RebuildPreview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>
#include <vector>
#include "Signals.h"

namespace
{
// Waits for the preview thread to publish its picture number `generation`.
bool waitForGeneration (const RebuildPreview& preview, int generation)
{
    return testsupport::waitUntil ([&] { return preview.melGeneration.load() >= generation; });
}

// Destroys the preview on a thread of its own; false when the destructor has not returned within the
// bound. A destructor that hangs is left behind, so the test fails instead of stalling the suite.
bool destroyedWithin (std::unique_ptr<RebuildPreview> preview, double seconds)
{
    auto returned = std::make_shared<std::promise<void>>();
    auto destroyed = returned->get_future();
    std::thread ([returned, preview = std::move (preview)]() mutable
                 {
                     preview.reset();
                     returned->set_value();
                 })
        .detach();
    return destroyed.wait_for (std::chrono::duration<double> (seconds)) == std::future_status::ready;
}

// The newest level published, 0 before the first.
float levelOf (const RebuildPreview& preview)
{
    const auto level = preview.latestLevel();
    return level != nullptr ? level->rms : 0.0f;
}

struct Render
{
    std::vector<float> mel;
    float rms = 0.0f;
};

// One request on a fresh preview, rendered and published.
Render renderOnce (const qmx::Patch& patch, int note, std::shared_ptr<const qmx::SpectralProgram> program = nullptr,
                   int noteOffAt = 44100, const AuditionSettings& settings = {})
{
    RebuildPreview preview;
    preview.noteOffAt = noteOffAt;
    preview.request (patch, note, std::move (program), settings);
    EXPECT_TRUE (waitForGeneration (preview, 1));
    Render r;
    EXPECT_TRUE (preview.copyMel (r.mel));
    r.rms = levelOf (preview);
    return r;
}

std::shared_ptr<const qmx::SpectralProgram> sineProgram()
{
    auto program = std::make_shared<qmx::SpectralProgram>();
    program->rootNote = 57;
    program->length = 44100;
    program->frames.resize (static_cast<size_t> (qmx::SpectralProgram::frameCountFor (program->length)));
    for (auto& frame : program->frames)
    {
        frame.partials[0].freqHz = 220.0f;
        frame.partials[0].ampL = frame.partials[0].ampR = 0.3f;
    }
    return program;
}

qmx::Patch otherPatch()
{
    qmx::Patch p = analysis_test::knownPatch();
    p.continuous[qmx::cp::filter_cutoff] = 0.9f;
    p.discrete[static_cast<size_t> (qmx::DParam::oscA_table)] = 3;
    return p;
}
} // namespace

TEST (RebuildPreview, NoPictureBeforeTheFirstRender)
{
    RebuildPreview preview;
    std::vector<float> out { 1.0f, 2.0f };
    EXPECT_FALSE (preview.copyMel (out));
    EXPECT_EQ (out, (std::vector<float> { 1.0f, 2.0f }));
    EXPECT_EQ (preview.melGeneration.load(), 0);
    EXPECT_EQ (levelOf (preview), 0.0f);
}

// Plain, and through a route and every effect: nothing of one render carries over into the next.
TEST (RebuildPreview, TheSameRequestTwiceGivesTheSamePictureAndLevel)
{
    AuditionSettings dressed;
    dressed.modulation.slots[0] = { static_cast<int32_t> (qmx::ModSource::velocity), qmx::cp::feg_depth, 0.18f, true };
    dressed.modulation.activeCount = 1;
    dressed.effects.chorusMix = 0.3f;
    dressed.effects.delayMix = 0.4f;
    dressed.effects.reverbMix = 0.4f;
    for (const auto& settings : { AuditionSettings {}, dressed })
    {
        RebuildPreview preview;
        const auto patch = analysis_test::knownPatch();
        preview.request (patch, 57, nullptr, settings);
        ASSERT_TRUE (waitForGeneration (preview, 1));
        std::vector<float> first, second;
        ASSERT_TRUE (preview.copyMel (first));
        const float firstRms = levelOf (preview);
        EXPECT_GT (firstRms, 0.0f);
        // The level names the sound it is of.
        const PreviewedSound asked { patch, 57, preview.noteOffAt.load(), nullptr, settings };
        EXPECT_TRUE (preview.latestLevel()->sound.sameAs (asked));
        EXPECT_EQ (first.size(), static_cast<size_t> (qmx::melPictureSize));

        preview.request (patch, 57, nullptr, settings);
        ASSERT_TRUE (waitForGeneration (preview, 2));
        ASSERT_TRUE (preview.copyMel (second));
        EXPECT_EQ (first, second);
        EXPECT_EQ (firstRms, levelOf (preview));
    }
}

TEST (RebuildPreview, TwoQuickRequestsGiveOneRenderOfTheNewer)
{
    const Render newer = renderOnce (otherPatch(), 57);
    RebuildPreview preview;
    {
        // Holding the request lock keeps the thread from taking the first request on its own.
        const juce::ScopedLock lock (preview.requestLock);
        preview.request (analysis_test::knownPatch(), 57, nullptr);
        preview.request (otherPatch(), 57, nullptr);
    }
    ASSERT_TRUE (waitForGeneration (preview, 1));
    std::this_thread::sleep_for (std::chrono::milliseconds (450)); // two more wake-ups: nothing left to render
    EXPECT_EQ (preview.melGeneration.load(), 1);
    std::vector<float> mel;
    ASSERT_TRUE (preview.copyMel (mel));
    EXPECT_EQ (mel, newer.mel);
    EXPECT_EQ (levelOf (preview), newer.rms);
}

TEST (RebuildPreview, ProgramsGateAndSilence)
{
    const auto patch = analysis_test::knownPatch();
    const Render parametric = renderOnce (patch, 57);
    const Render held = renderOnce (patch, 57, nullptr, -1);
    EXPECT_NE (held.mel, parametric.mel);
    EXPECT_GT (held.rms, parametric.rms);

    // A program plays instead of the patch, and a later request without one plays the patch again.
    RebuildPreview preview;
    preview.request (patch, 57, sineProgram());
    ASSERT_TRUE (waitForGeneration (preview, 1));
    std::vector<float> spectral, back;
    ASSERT_TRUE (preview.copyMel (spectral));
    EXPECT_NE (spectral, parametric.mel);
    EXPECT_GT (levelOf (preview), 0.0f);
    preview.request (patch, 57, nullptr);
    ASSERT_TRUE (waitForGeneration (preview, 2));
    ASSERT_TRUE (preview.copyMel (back));
    EXPECT_EQ (back, parametric.mel);
    EXPECT_EQ (levelOf (preview), parametric.rms);

    // Silence still publishes a picture, with a level of 0.
    qmx::Patch silent = patch;
    for (int i : { qmx::cp::oscA_level, qmx::cp::oscB_level, qmx::cp::sub_level, qmx::cp::noise_level })
        silent.continuous[static_cast<size_t> (i)] = 0.0f;
    const Render quiet = renderOnce (silent, 57);
    EXPECT_EQ (quiet.rms, 0.0f);
    EXPECT_EQ (quiet.mel.size(), static_cast<size_t> (qmx::melPictureSize));
}

// The note the audition plays: at its velocity, through the routes and, without a program, the effects.
TEST (RebuildPreview, RendersTheAuditionNote)
{
    const auto patch = analysis_test::knownPatch();
    const Render plain = renderOnce (patch, 57);

    std::vector<float> left (RebuildPreview::renderLength), right (RebuildPreview::renderLength);
    qmx::SynthVoice voice;
    voice.render (patch, 57, left.data(), right.data(), RebuildPreview::renderLength, 44100, 44100.0);
    const double fullVelocity = testsupport::stereoRms (left, right);
    EXPECT_NEAR (plain.rms / fullVelocity, std::pow (RebuildPreview::auditionVelocity, 1.4), 1e-4);

    // The velocity route of a dressing deepens the filter envelope by 0.18 x (2 x 0.9 - 1).
    AuditionSettings routed;
    routed.modulation.slots[0] = { static_cast<int32_t> (qmx::ModSource::velocity), qmx::cp::feg_depth, 0.18f, true };
    routed.modulation.activeCount = 1;
    qmx::Patch deeper = patch;
    deeper.continuous[qmx::cp::feg_depth] += 0.18f * 0.8f;
    const Render viaRoute = renderOnce (patch, 57, nullptr, 44100, routed);
    EXPECT_NE (viaRoute.rms, plain.rms);
    EXPECT_NEAR (viaRoute.rms / renderOnce (deeper, 57).rms, 1.0, 1e-3);

    // A room changes the synth's render; a spectral program bypasses the effects, as the audition does.
    AuditionSettings room;
    room.effects.reverbMix = 0.5f;
    const Render roomy = renderOnce (patch, 57, nullptr, 44100, room);
    EXPECT_NE (roomy.rms, plain.rms);
    EXPECT_NE (roomy.mel, plain.mel);
    const Render spectral = renderOnce (patch, 57, sineProgram());
    const Render spectralRoom = renderOnce (patch, 57, sineProgram(), 44100, room);
    EXPECT_EQ (spectralRoom.rms, spectral.rms);
    EXPECT_EQ (spectralRoom.mel, spectral.mel);
}

// Told to stop during a render, the thread ends after it without publishing it and lets go of the render's
// program; destroying the preview mid-render returns the same way.
TEST (RebuildPreview, DestroyedDuringARenderReturns)
{
    constexpr double destructorBound = testsupport::stretched (testsupport::stepLimit);
    const auto program = sineProgram();
    const auto patch = analysis_test::knownPatch();
    // A fresh preview whose thread has taken the request: it is rendering it (or has just published it).
    auto rendering = [&]
    {
        auto preview = std::make_unique<RebuildPreview>();
        preview->request (patch, 57, program);
        const bool taken = testsupport::waitUntil ([&]
        {
            const juce::ScopedLock lock (preview->requestLock);
            return ! preview->requestPending;
        });
        EXPECT_TRUE (taken) << "the preview's thread did not take the request";
        return preview;
    };

    // The destructor's first step alone, so that what the thread does after it can be watched.
    int caught = 0;
    for (int attempt = 0; attempt < 50 && caught < 3; ++attempt)
    {
        auto preview = rendering();
        preview->signalThreadShouldExit();
        const int published = preview->melGeneration.load();
        ASSERT_TRUE (preview->waitForThreadToExit (testsupport::stretchedMilliseconds (testsupport::stepLimit))) << "the thread went on";
        EXPECT_EQ (preview->melGeneration.load(), published); // no picture published once told to stop
        // The test, the request slot and, where the stop came after the render's level was published, that
        // level's record: the render itself let go.
        const bool levelPublished = preview->latestLevel() != nullptr;
        EXPECT_EQ (program.use_count(), levelPublished ? 3 : 2);
        caught += published == 0 && ! levelPublished ? 1 : 0;
        ASSERT_TRUE (destroyedWithin (std::move (preview), destructorBound)) << "the destructor hangs";
        EXPECT_EQ (program.use_count(), 1);
    }
    EXPECT_GT (caught, 0) << "no attempt stopped the thread while it rendered";

    // The destructor itself, mid-render.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        ASSERT_TRUE (destroyedWithin (rendering(), destructorBound)) << "the destructor hangs";
        EXPECT_EQ (program.use_count(), 1);
    }
}
