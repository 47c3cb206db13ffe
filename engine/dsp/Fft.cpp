#include "engine/dsp/Fft.h"

#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <numbers>
#include <stdexcept>

namespace qmx
{
namespace
{
    using namespace simd;
    constexpr double twoPi = 2.0 * std::numbers::pi;

    // No partial sum of an FFT of up to 2^20 values of at most this size can overflow.
    constexpr float moderateInput = 1.0e30f;
    constexpr int maxModerateSize = 1 << 20;

    bool isPowerOfTwoAtLeastTwo (int n)
    {
        return n >= 2 && (n & (n - 1)) == 0;
    }

    constexpr int lanes = 4;


    // Butterflies j .. j + width of one group, lane by lane the expression of the scalar loop.
    template <typename Vector>
    [[gnu::always_inline]] inline void butterflies (const float* cosT, const float* sinT, float* __restrict aRe,
                                                    float* __restrict aIm, float* __restrict bRe, float* __restrict bIm, int j)
    {
        Vector c, s, br, bi, ar, ai;
        std::memcpy (&c, cosT + j, sizeof c);
        std::memcpy (&s, sinT + j, sizeof s);
        std::memcpy (&br, bRe + j, sizeof br);
        std::memcpy (&bi, bIm + j, sizeof bi);
        std::memcpy (&ar, aRe + j, sizeof ar);
        std::memcpy (&ai, aIm + j, sizeof ai);
        const Vector pRe = br * c + bi * s;
        const Vector pIm = bi * c - br * s;
        const Vector nbRe = ar - pRe;
        const Vector nbIm = ai - pIm;
        const Vector naRe = ar + pRe;
        const Vector naIm = ai + pIm;
        std::memcpy (bRe + j, &nbRe, sizeof nbRe);
        std::memcpy (bIm + j, &nbIm, sizeof nbIm);
        std::memcpy (aRe + j, &naRe, sizeof naRe);
        std::memcpy (aIm + j, &naIm, sizeof naIm);
    }
    template <typename Vector>
    [[gnu::always_inline]] inline Vector load (const float* p)
    {
        Vector v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    template <typename Vector>
    [[gnu::always_inline]] inline void store (float* p, const Vector& v)
    {
        std::memcpy (p, &v, sizeof v);
    }

    // One butterfly in registers, the expression of the scalar loop.
    template <typename Vector>
    [[gnu::always_inline]] inline void butterfly (Vector& aRe, Vector& aIm, Vector& bRe, Vector& bIm, const Vector& c, const Vector& s)
    {
        const Vector pRe = bRe * c + bIm * s;
        const Vector pIm = bIm * c - bRe * s;
        bRe = aRe - pRe;
        bIm = aIm - pIm;
        aRe = aRe + pRe;
        aIm = aIm + pIm;
    }

    // Butterflies j .. j + 8 of two stages at once, spans `span` and 2 x span, over the four quarters
    // of a group of 2 x span values: each value is loaded and stored once for both stages. Every
    // butterfly sees the same inputs as in two separate passes, so the bits are the same.
    [[gnu::always_inline]] inline void twoStages (const float* cos1, const float* sin1, const float* cos2, const float* sin2,
                                                  float* re, float* im, int half, int j)
    {
        float* r0 = re + j;
        float* i0 = im + j;
        Float8 aRe = load<Float8> (r0), aIm = load<Float8> (i0);
        Float8 bRe = load<Float8> (r0 + half), bIm = load<Float8> (i0 + half);
        Float8 cRe = load<Float8> (r0 + 2 * half), cIm = load<Float8> (i0 + 2 * half);
        Float8 dRe = load<Float8> (r0 + 3 * half), dIm = load<Float8> (i0 + 3 * half);
        const Float8 c1 = load<Float8> (cos1 + j), s1 = load<Float8> (sin1 + j);
        butterfly (aRe, aIm, bRe, bIm, c1, s1);
        butterfly (cRe, cIm, dRe, dIm, c1, s1);
        butterfly (aRe, aIm, cRe, cIm, load<Float8> (cos2 + j), load<Float8> (sin2 + j));
        butterfly (bRe, bIm, dRe, dIm, load<Float8> (cos2 + j + half), load<Float8> (sin2 + j + half));
        store (r0, aRe);
        store (i0, aIm);
        store (r0 + half, bRe);
        store (i0 + half, bIm);
        store (r0 + 2 * half, cRe);
        store (i0 + 2 * half, cIm);
        store (r0 + 3 * half, dRe);
        store (i0 + 3 * half, dIm);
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

    stageCos.reserve ((size_t) std::max (n - 2, 0));
    stageSin.reserve ((size_t) std::max (n - 2, 0));
    for (int span = 4; span <= n; span <<= 1)
        for (int j = 0; j < span / 2; ++j)
        {
            stageCos.push_back (cosTable[(size_t) (j * (n / span))]);
            stageSin.push_back (sinTable[(size_t) (j * (n / span))]);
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

    // The first stage's twiddle is w = cosTable[0] - i sinTable[0]; it is evaluated like every other.
    const float c = cosTable[0];
    const float s = sinTable[0];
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
    runStages (real, imag, 4);
}

// Built twice: with 256-bit vector instructions where the processor has them, and plain; the same
// single-precision expressions either way.
void Fft::runStages (float* real, float* imag, int firstSpan) const
{
    static const auto build = chooseBuild (&Fft::runStagesAvx2, &Fft::runStagesPlain);
    (this->*build) (real, imag, firstSpan);
}

[[gnu::target ("avx2")]] void Fft::runStagesAvx2 (float* real, float* imag, int firstSpan) const
{
    runStagesBody (real, imag, firstSpan);
}

void Fft::runStagesPlain (float* real, float* imag, int firstSpan) const
{
    runStagesBody (real, imag, firstSpan);
}

[[gnu::always_inline]] inline void Fft::runStagesBody (float* real, float* imag, int firstSpan) const
{
    // Every butterfly evaluates the same single-precision expression, lane by lane when several run
    // side by side, so the result does not depend on how the loops are arranged. The two halves of
    // a group never overlap, and the real and imaginary arrays are distinct.
    const int n = size;
    for (int span = firstSpan; span <= n; span <<= 1)
    {
        const int half = span / 2;
        const float* __restrict cosT = stageCos.data() + (half - 2);
        const float* __restrict sinT = stageSin.data() + (half - 2);
        if (half >= 2 * lanes && 2 * span <= n)
        {
            // This stage and the next in one pass over the data.
            const float* cos2 = stageCos.data() + (span - 2);
            const float* sin2 = stageSin.data() + (span - 2);
            for (int g = 0; g < n; g += 2 * span)
                for (int j = 0; j < half; j += 2 * lanes)
                    twoStages (cosT, sinT, cos2, sin2, real + g, imag + g, half, j);
            span <<= 1;
            continue;
        }
        for (int g = 0; g < n; g += span)
        {
            float* __restrict aRe = real + g;
            float* __restrict aIm = imag + g;
            float* __restrict bRe = real + g + half;
            float* __restrict bIm = imag + g + half;
            if (half < lanes)
            {
                for (int j = 0; j < half; ++j)
                {
                    const float c = cosT[j];
                    const float s = sinT[j];
                    // (bRe + i bIm) * (c - i s)
                    const float pRe = bRe[j] * c + bIm[j] * s;
                    const float pIm = bIm[j] * c - bRe[j] * s;
                    bRe[j] = aRe[j] - pRe;
                    bIm[j] = aIm[j] - pIm;
                    aRe[j] = aRe[j] + pRe;
                    aIm[j] = aIm[j] + pIm;
                }
                continue;
            }
            if (half == lanes)
            {
                butterflies<Float4> (cosT, sinT, aRe, aIm, bRe, bIm, 0);
                continue;
            }
            for (int j = 0; j < half; j += 2 * lanes)
                butterflies<Float8> (cosT, sinT, aRe, aIm, bRe, bIm, j);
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
    const int n = size;
    float* __restrict r = re.data();
    float* __restrict m = im.data();

    // For real input the imaginary parts are zero up to the second stage, and what the general
    // transform adds or multiplies by them there is zero too. Skipping that can only turn a -0 into
    // a +0 on the way, which no magnitude shows, as long as nothing on the way is infinite or NaN:
    // so the shortcut is taken for moderate finite input (no partial sum can overflow) only.
    int outside = 0;
    for (int i = 0; i < n; ++i)
        outside |= ! (std::fabs (input[i]) <= moderateInput) ? 1 : 0; // also for NaN
    if (n >= 4 && n <= maxModerateSize && outside == 0)
    {
        const int32_t* rev = bitReverse.data();
        const float c = stageCos[1]; // the second stage's twiddle j = 1
        const float s = stageSin[1];
        for (int g = 0; g < n; g += 4)
        {
            const float x0 = input[rev[g]];
            const float x1 = input[rev[g + 1]];
            const float x2 = input[rev[g + 2]];
            const float x3 = input[rev[g + 3]];
            const float a0 = x0 + x1;
            const float a1 = x0 - x1;
            const float a2 = x2 + x3;
            const float a3 = x2 - x3;
            const float pRe = a3 * c;
            const float pIm = -(a3 * s);
            r[g] = a0 + a2;
            r[g + 1] = a1 + pRe;
            r[g + 2] = a0 - a2;
            r[g + 3] = a1 - pRe;
            m[g] = 0.0f;
            m[g + 1] = pIm;
            m[g + 2] = 0.0f;
            m[g + 3] = -pIm;
        }
        runStages (r, m, 8);
    }
    else
    {
        std::copy (input, input + n, r);
        std::fill (m, m + n, 0.0f);
        transform (r, m);
    }

    // sqrtps rounds exactly as sqrtss does.
    const float gain = scale > 0.0f ? 2.0f / scale : 2.0f / (float) n;
    const int bins = n / 2 + 1;
    int k = 0;
    for (; k + lanes <= bins; k += lanes)
    {
        const Float4 x = load4 (r + k);
        const Float4 y = load4 (m + k);
        const Float4 g = { gain, gain, gain, gain };
        store4 (out + k, (Float4) _mm_sqrt_ps ((__m128) (x * x + y * y)) * g);
    }
    for (; k < bins; ++k)
        out[k] = std::sqrt (r[k] * r[k] + m[k] * m[k]) * gain;
}

void hannWindow (float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = (float) (0.5 - 0.5 * std::cos (twoPi * (double) i / (double) n));
}
} // namespace qmx
