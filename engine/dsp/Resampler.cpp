#include "engine/dsp/Resampler.h"

#include "engine/dsp/ExactlyEqual.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace qmx
{
namespace
{
    constexpr int halfWidth = 24; // kernel half-width in input samples
    constexpr int tapCount = 2 * halfWidth + 1; // 49 input samples around each output position
    constexpr int paddedTaps = 52; // tapCount rounded up to the 4-way accumulation below
    constexpr double kaiserBeta = 8.0;
    constexpr double sincScale = 1.88 * std::numbers::pi; // the pass band ends at 0.94 of Nyquist
    constexpr double invPi = std::numbers::inv_pi;
    constexpr double invHalfWidthSquared = 1.0 / (halfWidth * halfWidth);
    constexpr double sameRateTolerance = 1e-6;
    constexpr double minWeight = 1e-9;

    // Kernels are tabulated per phase when both rates are whole numbers whose reduced output rate has
    // at most this many phases; other ratios evaluate the kernel for every output sample.
    constexpr int64_t maxPhases = 4096;
    // Positions of whole-rate ratios sit within rounding error of a tabulated phase; anything further
    // off is evaluated directly.
    constexpr double phaseTolerance = 1e-4;

    // Weight of the input sample at distance w (input samples) from the output position, before
    // normalisation. Zero outside the kernel's half-width.
    double kernelTap (double w, double cutoff, double kaiserNorm)
    {
        if (std::abs (w) > halfWidth)
            return 0.0;
        const double s = std::abs (w) < 1e-9 ? 1.88 * cutoff : std::sin (cutoff * sincScale * w) * invPi / w;
        const double k = besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - w * w * invHalfWidthSquared, 0.0))) / kaiserNorm;
        return s * k;
    }

    float finish (double sum, double weight)
    {
        return (float) (weight > minWeight ? sum / weight : sum);
    }

    // One output sample from the kernel evaluated on the spot.
    float directSample (const float* in, int64_t n, double p, double cutoff, double kaiserNorm)
    {
        const int64_t b = (int64_t) std::floor (p);
        double sum = 0.0;
        double weight = 0.0;
        for (int64_t j = std::max<int64_t> (b - halfWidth, 0); j <= std::min<int64_t> (b + halfWidth, n - 1); ++j)
        {
            const double w = p - (double) j;
            if (std::abs (w) > halfWidth)
                continue;
            const double sk = kernelTap (w, cutoff, kaiserNorm);
            sum += (double) in[j] * sk;
            weight += sk;
        }
        return finish (sum, weight);
    }

    // Kernel rows for the phases ph / L, ph = 0 .. L, plus one row for a position a hair past an input
    // sample. A tap exactly 24 samples away still has a (tiny) weight, one a hair further has none, so
    // the positions that land on an input sample need two rows depending on which side rounding put them.
    struct PolyphaseKernel
    {
        int64_t phases = 0; // L
        std::vector<double> taps; // (L + 2) rows of paddedTaps; tap m weights input[b - 24 + m]
        std::vector<double> rowWeight; // sum of each row's taps

        const double* row (int64_t r) const { return taps.data() + r * paddedTaps; }
    };

    PolyphaseKernel buildKernel (int64_t phases, double cutoff, double kaiserNorm)
    {
        PolyphaseKernel kernel;
        kernel.phases = phases;
        const int64_t rows = phases + 2;
        kernel.taps.assign ((size_t) (rows * paddedTaps), 0.0);
        kernel.rowWeight.assign ((size_t) rows, 0.0);
        for (int64_t r = 0; r < rows; ++r)
        {
            const bool pastSample = r == phases + 1;
            const double frac = pastSample ? 0.0 : (double) r / (double) phases;
            double* row = kernel.taps.data() + r * paddedTaps;
            for (int m = pastSample ? 1 : 0; m < tapCount; ++m)
                row[m] = kernelTap (frac + halfWidth - m, cutoff, kaiserNorm);
            // Summed in tap order, as the direct evaluation adds its weights.
            double weight = 0.0;
            for (int m = 0; m < tapCount; ++m)
                weight += row[m];
            kernel.rowWeight[(size_t) r] = weight;
        }
        return kernel;
    }

    bool isWholeRate (double rate)
    {
        return exactlyEqual (rate, std::floor (rate)) && rate <= 4.0e9;
    }
} // namespace

void resample (const std::vector<float>& input, double inRate, std::vector<float>& output, double outRate)
{
    if (! (std::isfinite (inRate) && inRate > 0.0 && std::isfinite (outRate) && outRate > 0.0))
        throw std::invalid_argument ("Ungueltige Abtastrate");

    if (input.empty())
    {
        output.clear();
        return;
    }
    if (std::abs (inRate - outRate) < sameRateTolerance)
    {
        if (&input != &output)
            output = input;
        return;
    }

    // Resampling in place would overwrite samples the later outputs still read.
    std::vector<float> ownCopy;
    const std::vector<float>& source = &input == &output ? (ownCopy = input) : input;

    const int64_t n = (int64_t) source.size();
    const double outLength = std::floor ((double) n * outRate / inRate);
    if (outLength > (double) std::numeric_limits<int32_t>::max())
        throw std::invalid_argument ("Ungueltige Abtastrate");

    const double ratio = outRate / inRate;
    const double step = 1.0 / ratio;
    const double cutoff = std::min (0.5 * ratio, 0.5);
    const double kaiserNorm = besselI0 (kaiserBeta);
    const float* in = source.data();

    output.assign ((size_t) outLength, 0.0f);
    const int64_t count = (int64_t) outLength;

    int64_t phases = 0;
    if (isWholeRate (inRate) && isWholeRate (outRate))
    {
        const int64_t outWhole = (int64_t) outRate;
        phases = outWhole / std::gcd ((int64_t) inRate, outWhole);
    }

    if (phases < 1 || phases > maxPhases)
    {
        for (int64_t i = 0; i < count; ++i)
            output[(size_t) i] = directSample (in, n, (double) i * step, cutoff, kaiserNorm);
        return;
    }

    const PolyphaseKernel kernel = buildKernel (phases, cutoff, kaiserNorm);
    const double phaseCount = (double) phases;
    for (int64_t i = 0; i < count; ++i)
    {
        // The same position arithmetic as the direct evaluation, so both pick the same input samples.
        const double p = (double) i * step;
        const int64_t b = (int64_t) p; // p >= 0: truncation is floor
        const double frac = p - (double) b;
        const double scaledPhase = frac * phaseCount;
        const int64_t ph = (int64_t) (scaledPhase + 0.5);
        if (std::abs (scaledPhase - (double) ph) > phaseTolerance)
        {
            // Not on a tabulated phase (cannot happen for whole rates); evaluate it directly.
            output[(size_t) i] = directSample (in, n, p, cutoff, kaiserNorm);
            continue;
        }
        const int64_t r = (ph == 0 && frac > 0.0) ? phases + 1 : ph;
        const double* taps = kernel.row (r);
        const int64_t first = b - halfWidth;

        if (first >= 0 && first + paddedTaps <= n)
        {
            const float* x = in + first;
            double acc[4] = { 0.0, 0.0, 0.0, 0.0 };
            for (int m = 0; m < paddedTaps; m += 4)
                for (int a = 0; a < 4; ++a)
                    acc[a] += (double) x[m + a] * taps[m + a];
            output[(size_t) i] = finish ((acc[0] + acc[1]) + (acc[2] + acc[3]), kernel.rowWeight[(size_t) r]);
        }
        else
        {
            // Near the ends part of the kernel falls outside the input: normalise by the taps inside.
            double sum = 0.0;
            double weight = 0.0;
            for (int m = 0; m < tapCount; ++m)
            {
                const int64_t j = first + m;
                if (j < 0 || j >= n)
                    continue;
                sum += (double) in[j] * taps[m];
                weight += taps[m];
            }
            output[(size_t) i] = finish (sum, weight);
        }
    }
}
} // namespace qmx
