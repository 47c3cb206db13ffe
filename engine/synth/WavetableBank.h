#pragma once
// The band-limited waveforms every oscillator plays: twelve tables of eight morph frames, each frame
// stored once per octave band with only the harmonics that stay below 22050 Hz in that band. The
// bank is built once per process on first use and is read-only afterwards, so any thread may read
// it without locks.

#include <complex>
#include <cstdint>
#include <vector>

namespace qmx
{
struct WavetableBank
{
    static constexpr int numTables = 12;
    static constexpr int numBands = 11;
    static constexpr int numFrames = 8;
    static constexpr int frameLength = 2048; // samples in one cycle
    static constexpr int frameStride = 2049; // one cycle plus a copy of sample 0 for interpolation
    static constexpr int maxHarmonic = 1023;

    // Index ((table * numBands + band) * numFrames + frame) * frameStride + sample.
    std::vector<float> samples;

    // Builds every frame; takes a moment. Use wavetableBank() rather than constructing another.
    WavetableBank();

    // The 2049 samples of one frame; arguments must be in range.
    const float* frame (int table, int band, int frameIndex) const
    {
        return samples.data() + static_cast<size_t> (((table * numBands + band) * numFrames + frameIndex) * frameStride);
    }

    // Octave band for a fundamental in Hz: band b serves 16.3516 * 2^b up to 16.3516 * 2^(b + 1).
    // 0 for anything not above 16.3516 Hz (NaN included), at most 10.
    static int octaveFor (double frequency);

    // Amplitude of sine harmonic n (1 or more) of a table (0..11; above 11 counts as 11) at a
    // morph position 0..1.
    static double harmonicAmplitude (int table, double position, int n);
};

// The process-wide bank, built by the first call (a thread calling during the build waits).
const WavetableBank& wavetableBank();

// In-place inverse DFT, x[t] = sum over k of X[k] e^(+2 pi i k t / N), unscaled. The length must
// be a power of two (at least 2); other lengths are left unchanged.
void inverseFft (std::vector<std::complex<double>>& data);
} // namespace qmx
