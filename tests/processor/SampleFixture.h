#pragma once
// A finished analysis as the engine holds it, for the tests of the saved sample.

#include "processor/AnalysisEngine.h"
#include "processor/SampleAudio.h"

#include <cmath>

// What a finished analysis leaves in the engine.
inline void installSample (AnalysisEngine& engine, const juce::String& path = "/samples/tone.wav")
{
    auto source = std::make_shared<AnalysisEngine::SourceAudio>();
    for (int i = 0; i < 5000; ++i)
    {
        source->left.push_back (0.4f * std::sin (0.05f * static_cast<float> (i)));
        source->right.push_back (0.3f * std::sin (0.05f * static_cast<float> (i)));
    }
    AnalysisStatus status;
    status.stage = AnalysisEngine::Done;
    status.progress = 1.0f;
    status.text = "DONE";
    status.name = "tone.wav";
    status.note = 45;
    status.hz = 110.5f;
    status.loss = 0.3f; // the loss of the chosen, parametric, reconstruction
    status.initialLoss = 0.75f;
    status.parametricLoss = 0.3f;
    status.spectralLoss = 0.2f;
    status.sustained = status.usedModel = status.room = true;
    status.rt60 = 1.5f;
    status.confidence = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f };
    status.evaluations = 900;
    status.seconds = 3.25;
    const juce::ScopedLock lock (engine.statusLock);
    engine.source = source;
    engine.sourceMono.assign (sampleWindowLength, 0.125f);
    engine.sourceMel.assign (sampleMelLength, -4.0f);
    engine.samplePath = path;
    engine.status = status;
    ++engine.melGeneration;
}

