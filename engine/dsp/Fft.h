#pragma once
// Radix-2 FFT for power-of-two lengths and the periodic Hann window that goes with it.
// Tables and work buffers are allocated once at construction; the transforms allocate nothing.
// One object must not be used by two threads at once: forward and magnitudes use its work buffers.

#include <cstdint>
#include <vector>

namespace qmx
{
struct Fft
{
    int32_t size = 0; // N, a power of two, at least 2
    int32_t bits = 0; // log2 (N)
    std::vector<float> cosTable; // cos (2 pi i / N), i = 0 .. N/2 - 1
    std::vector<float> sinTable; // sin (2 pi i / N), i = 0 .. N/2 - 1
    std::vector<int32_t> bitReverse; // i with its `bits` low bits reversed, i = 0 .. N - 1
    // The same table values laid out per stage: for span 4, 8, .. N the span / 2 twiddles
    // cosTable[j N / span] (and sinTable likewise), j = 0 .. span / 2 - 1, stage after stage, so a
    // stage reads its twiddles contiguously.
    std::vector<float> stageCos;
    std::vector<float> stageSin;
    std::vector<float> re; // work buffer, real parts
    std::vector<float> im; // work buffer, imaginary parts

    // Throws std::invalid_argument when n is below 2 or not a power of two.
    explicit Fft (int n);

    // In-place forward complex DFT of N values, X[k] = sum x[n] e^(-2 pi i k n / N), unscaled.
    void transform (float* real, float* imag) const;

    // Real input of N samples; writes bins 0 .. N/2 (N/2 + 1 values each), multiplied by 2 / max (scale, 1).
    void forward (const float* input, float scale, float* outReal, float* outImag);

    // Real input of N samples; writes the magnitudes of bins 0 .. N/2 (N/2 + 1 values), multiplied by
    // 2 / scale when scale is above 0, else by 2 / N.
    void magnitudes (const float* input, float scale, float* out);

private:
    // The butterflies of the stages from span `firstSpan` up to N, in place.
    void runStages (float* real, float* imag, int firstSpan) const;
    void runStagesAvx2 (float* real, float* imag, int firstSpan) const;
    void runStagesPlain (float* real, float* imag, int firstSpan) const;
    void runStagesBody (float* real, float* imag, int firstSpan) const;
};

// Periodic Hann window: out[i] = 0.5 - 0.5 cos (2 pi i / n), i = 0 .. n - 1. Writes nothing for n below 1.
void hannWindow (float* out, int n);
} // namespace qmx
