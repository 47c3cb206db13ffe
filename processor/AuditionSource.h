#pragma once
// The message thread's side of the audition: the sample the user can play back ("ORIGINAL") and what
// the last rebuild preview request held, so that a request for the same sound renders nothing new.
//
// The samples are guarded by a lock of their own: the message thread replaces them, and whichever
// thread prepares the source for playback (the message thread, or the host's in prepareToPlay) reads
// them under that lock. The preview memory belongs to the message thread. The audio thread never
// touches any of it: it plays what the processor publishes through its exchange.

#include "engine/patch/Patch.h"
#include "processor/PreviewedSound.h"

#include <mutex>
#include <vector>
#include <juce_core/juce_core.h>

class AuditionSource
{
public:
    AuditionSource() = default;

    // The sample to audition, mono at 44100 Hz.
    void setSamples (const std::vector<float>& samples);
    void clearSamples();
    // Runs read (const std::vector<float>&) on the samples with the lock held, so that two threads
    // preparing playback hand on what they built in the order they read it.
    template <typename Read>
    void readSamples (Read&& read)
    {
        const std::lock_guard<std::mutex> lock (sourceMutex);
        read (static_cast<const std::vector<float>&> (sourceSamples));
    }

    // Remembers a rebuild preview request; false when it asks for the sound last remembered (values
    // within a small tolerance), which needs no new render.
    bool rememberPreview (const PreviewedSound& sound);
    // The next request renders whatever it holds.
    void forgetPreview() { previewCacheValid = false; }

private:
    std::mutex sourceMutex;
    std::vector<float> sourceSamples;

    PreviewedSound lastPreview;
    bool previewCacheValid = false;

    JUCE_DECLARE_NON_COPYABLE (AuditionSource)
};
