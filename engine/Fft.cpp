#include "engine/Fft.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qmx
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    bool isPowerOfTwoAtLeastTwo (int n)
    {
        return n >= 2 && (n & (n - 1)) == 0;
    }
} // namespace

Fft::Fft (int n)
{
    if (! isPowerOfTwoAtLeastTwo (n))
        throw std::invalid_argument ("FFT-Groesse muss eine Zweierpotenz sein");

    size = n;
    bits = 0;
    while ((1 << bits) < n)
        ++bits;

    const int half = n / 2;
    cosTable.resize ((size_t) half);
    sinTable.resize ((size_t) half);
    for (int i = 0; i < half; ++i)
    {
        const double angle = (double) i * twoPi / (double) n;
        cosTable[(size_t) i] = (float) std::cos (angle);
        sinTable[(size_t) i] = (float) std::sin (angle);
    }

    bitReverse.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                r |= 1 << (bits - 1 - b);
        bitReverse[(size_t) i] = r;
    }

    re.assign ((size_t) n, 0.0f);
    im.assign ((size_t) n, 0.0f);
}

void Fft::transform (float* real, float* imag) const
{
    const int n = size;
    const int32_t* rev = bitReverse.data();
    for (int i = 0; i < n; ++i)
    {
        const int j = rev[i];
        if (i < j)
        {
            std::swap (real[i], real[j]);
            std::swap (imag[i], imag[j]);
        }
    }

    // The two halves of a group never overlap, and the real and imaginary arrays are distinct, so
    // the butterflies may be written through restrict pointers. Every butterfly, including those of
    // the first stage (w = cosTable[0] - i sinTable[0]), evaluates the same single-precision
    // expression, so the result does not depend on how the loops are arranged.
    const float* cosT = cosTable.data();
    const float* sinT = sinTable.data();
    {
        const float c = cosT[0];
        const float s = sinT[0];
        for (int g = 0; g < n; g += 2)
        {
            float* __restrict r = real + g;
            float* __restrict m = imag + g;
            const float pRe = r[1] * c + m[1] * s;
            const float pIm = m[1] * c - r[1] * s;
            r[1] = r[0] - pRe;
            m[1] = m[0] - pIm;
            r[0] = r[0] + pRe;
            m[0] = m[0] + pIm;
        }
    }
    for (int span = 4; span <= n; span <<= 1)
    {
        const int half = span / 2;
        const int stride = n / span;
        for (int g = 0; g < n; g += span)
        {
            float* __restrict aRe = real + g;
            float* __restrict aIm = imag + g;
            float* __restrict bRe = real + g + half;
            float* __restrict bIm = imag + g + half;
            for (int j = 0; j < half; ++j)
            {
                const float c = cosT[j * stride];
                const float s = sinT[j * stride];
                // (bRe + i bIm) * (c - i s)
                const float pRe = bRe[j] * c + bIm[j] * s;
                const float pIm = bIm[j] * c - bRe[j] * s;
                bRe[j] = aRe[j] - pRe;
                bIm[j] = aIm[j] - pIm;
                aRe[j] = aRe[j] + pRe;
                aIm[j] = aIm[j] + pIm;
            }
        }
    }
}

void Fft::forward (const float* input, float scale, float* outReal, float* outImag)
{
    std::copy (input, input + size, re.begin());
    std::fill (im.begin(), im.end(), 0.0f);
    transform (re.data(), im.data());

    // Scales below 1 are floored at 1 here (unlike magnitudes), so a tiny window sum cannot blow up the bins.
    const float gain = 2.0f / std::max (scale, 1.0f);
    const int bins = size / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        outReal[k] = re[(size_t) k] * gain;
        outImag[k] = im[(size_t) k] * gain;
    }
}

void Fft::magnitudes (const float* input, float scale, float* out)
{
    std::copy (input, input + size, re.begin());
    std::fill (im.begin(), im.end(), 0.0f);
    transform (re.data(), im.data());

    const float gain = scale > 0.0f ? 2.0f / scale : 2.0f / (float) size;
    const int bins = size / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        const float r = re[(size_t) k];
        const float i = im[(size_t) k];
        out[k] = std::sqrt (r * r + i * i) * gain;
    }
}

void hannWindow (float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = (float) (0.5 - 0.5 * std::cos (twoPi * (double) i / (double) n));
}
} // namespace qmx
