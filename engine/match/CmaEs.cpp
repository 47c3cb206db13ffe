/*
 * Runs a separable CMA-ES. The constructor derives the population size, recombination weights and
 * learning rates from the dimension. sample draws each candidate from a per-coordinate normal
 * around the mean, keeping the unclamped point in y and its clamp to [0, 1] in x. update ranks
 * candidates by loss plus a penalty for leaving the cube, moves the mean to the weighted best
 * half, and adapts both evolution paths, the per-coordinate deviations and sigma. sample and
 * update must alternate, because update reads the z and y of the last sample; cmaSearch drives
 * that loop within a budget.
 */
#include "engine/match/CmaEs.h"

#include <algorithm>
#include <cmath>

namespace qmx
{
namespace
{
    // XORed into the seed, so seed 0 does not give a zero generator state.
    constexpr uint64_t seedMix = 0x9e3779b97f4a7c15ull;
    // With lcgIncrement, drives the 64-bit linear congruential step in nextUniform; the unsigned
    // arithmetic wraps modulo 2^64.
    constexpr uint64_t lcgMultiplier = 6364136223846793005ull;
    constexpr uint64_t lcgIncrement = 1442695040888963407ull;

    // Losses at or above this are silent or broken renders; they do not set the penalty scale.
    constexpr double penaltyLossCeiling = 100000.0;
    constexpr double stopTolerance = 0.0001;
    // sigma is clamped to minSigma .. maxSigma after every update.
    constexpr double minSigma = 1.0e-6;
    constexpr double maxSigma = 1.0;
    // Floors each variance, so no deviation falls below 1e-7.
    constexpr double minVariance = 1.0e-14;
    constexpr double tiny = 1.0e-12;

    // Maps NaN to 0 and clamps every other value into [0, 1].
    float clampUnit (double v)
    {
        if (std::isnan (v))
            return 0.0f;
        return (float) std::clamp (v, 0.0, 1.0);
    }

    // Total order for ranking: NaN after every number, two NaNs equal (the stable sort keeps index order).
    bool fitnessBefore (double a, double b)
    {
        if (std::isnan (a))
            return false;
        if (std::isnan (b))
            return true;
        return a < b;
    }
} // namespace

CmaEs::CmaEs (int dimension, const std::vector<float>& start, float stepSize, uint32_t seed, int populationSize)
{
    n = dimension;
    const double dn = (double) n;

    // Example: n = 20 with no population size given is 4 + floor (8.99) = 12; any size is raised
    // to at least 6, so mu is at least 3.
    lambda = populationSize >= 1 ? populationSize : 4 + (int32_t) std::floor (3.0 * std::log ((double) std::max (n, 1)));
    lambda = std::max (lambda, 6);
    mu = lambda / 2;

    weights.resize ((size_t) mu);
    double weightSum = 0.0;
    for (int i = 1; i <= mu; ++i)
    {
        // Example with mu = 3: ln 3.5, ln 1.75 and ln 1.167 are about 1.253, 0.560 and 0.154,
        // which normalise to about 0.64, 0.28 and 0.08.
        weights[(size_t) (i - 1)] = std::log (((double) mu + 0.5) / (double) i);
        weightSum += weights[(size_t) (i - 1)];
    }
    double squareSum = 0.0;
    for (auto& w : weights)
    {
        w /= weightSum;
        squareSum += w * w;
    }
    // With the three weights above, mueff = 1 / 0.493, about 2.03; equal weights would give
    // exactly mu.
    mueff = 1.0 / squareSum;

    cs = (mueff + 2.0) / (dn + mueff + 5.0);
    // The max term raises ds only when mueff exceeds n + 2.
    ds = 1.0 + cs + 2.0 * std::max (0.0, std::sqrt ((mueff - 1.0) / (dn + 1.0)) - 1.0);
    cc = (4.0 + mueff / dn) / (dn + 4.0 + 2.0 * mueff / dn);

    // The separable variant may learn faster: its rates are scaled by (n + 2) / 3.
    const double c1plain = 2.0 / ((dn + 1.3) * (dn + 1.3) + mueff);
    const double separable = dn * (1.0 / 3.0) + 2.0 / 3.0;
    // Example: n = 4 gives separable = 2, doubling the rank-one rate up to a cap of 1; cmu is
    // capped at 1 - c1, so c1 + cmu never exceeds 1.
    c1 = std::min (1.0, separable * c1plain);
    cmu = std::min (1.0 - c1,
                    separable * std::min (1.0 - c1plain, (2.0 * mueff - 4.0 + 2.0 / mueff) / ((dn + 2.0) * (dn + 2.0) + mueff)));

    // Approximates the expected length of an n-dimensional standard normal vector; update compares
    // the path ps against it.
    chiN = std::sqrt (dn) * (1.0 - 1.0 / (4.0 * dn) + 1.0 / (21.0 * dn * dn));

    mean.assign ((size_t) n, 0.5);
    best.assign ((size_t) n, 0.5f);
    // Start values beyond n are ignored.
    for (int k = 0; k < n && k < (int) start.size(); ++k)
    {
        mean[(size_t) k] = start[(size_t) k];
        best[(size_t) k] = start[(size_t) k];
    }
    // Deviations start at 1, so the first spread is sigma in every coordinate.
    deviations.assign ((size_t) n, 1.0);
    ps.assign ((size_t) n, 0.0);
    pc.assign ((size_t) n, 0.0);
    sigma = (double) stepSize;

    z.assign ((size_t) lambda, std::vector<double> ((size_t) n, 0.0));
    y.assign ((size_t) lambda, std::vector<double> ((size_t) n, 0.0));
    x.assign ((size_t) lambda, std::vector<float> ((size_t) n, 0.0f));
    bestLoss = 1.0e30f;
    penaltyWeight = 0.0;
    generation = 0;
    rngState = (uint64_t) seed ^ seedMix;
    hasSpare = false;
    spare = 0.0;

    order.resize ((size_t) lambda);
    fitness.resize ((size_t) lambda);
    oldMean.resize ((size_t) n);
}

double CmaEs::nextUniform()
{
    rngState = rngState * lcgMultiplier + lcgIncrement;
    // Strictly inside (0, 1): the top 32 bits plus half a step.
    return (double) (rngState >> 32) * 0x1p-32 + 0x1p-33;
}

double CmaEs::nextNormal()
{
    // Marsaglia's polar method yields two normals per accepted pair; the second waits in spare for
    // the next call, so the draws depend on the number of calls as well as the seed.
    if (hasSpare)
    {
        hasSpare = false;
        return spare;
    }
    double a = 0.0, b = 0.0, s = 0.0;
    do
    {
        a = 2.0 * nextUniform() - 1.0;
        b = 2.0 * nextUniform() - 1.0;
        s = a * a + b * b;
    } while (! (s < 1.0 && s > tiny));

    const double m = std::sqrt (-2.0 * std::log (s) / s);
    spare = m * b;
    hasSpare = true;
    return m * a;
}

const std::vector<std::vector<float>>& CmaEs::sample()
{
    for (int j = 0; j < lambda; ++j)
    {
        auto& zj = z[(size_t) j];
        auto& yj = y[(size_t) j];
        auto& xj = x[(size_t) j];
        for (int k = 0; k < n; ++k)
        {
            zj[(size_t) k] = nextNormal();
            // y stays unclamped, so the mean may leave the cube and the boundary penalty in update
            // pulls it back.
            yj[(size_t) k] = deviations[(size_t) k] * sigma * zj[(size_t) k] + mean[(size_t) k];
            xj[(size_t) k] = clampUnit (yj[(size_t) k]);
        }
    }
    // A reference to the member x, overwritten by the next sample.
    return x;
}

void CmaEs::update (const std::vector<float>& losses)
{
    const size_t count = std::min ((size_t) lambda, losses.size());

    // The boundary penalty is scaled once, by the first population's usable losses.
    if (penaltyWeight <= 0.0)
    {
        double sum = 0.0;
        int used = 0;
        for (size_t j = 0; j < count; ++j)
        {
            const double l = losses[j];
            if (std::isfinite (l) && l < penaltyLossCeiling)
            {
                sum += l;
                ++used;
            }
        }
        // Example: usable losses 2, 4 and 6 give 2 x 4 = 8; with none usable the weight is 1. The
        // weight always ends up positive, so this runs only once.
        penaltyWeight = used > 0 ? std::max (2.0 * (sum / (double) used), 0.001) : 1.0;
    }

    for (int j = 0; j < lambda; ++j)
    {
        double outside = 0.0;
        for (int k = 0; k < n; ++k)
        {
            const double v = y[(size_t) j][(size_t) k];
            // Example: y = 1.2 adds 0.04, y = -0.1 adds 0.01, and values inside the cube add
            // nothing.
            const double e = v > 1.0 ? v - 1.0 : (v < 0.0 ? -v : 0.0);
            outside += e * e;
        }
        // A missing loss ranks like a broken one.
        const double loss = (size_t) j < count ? (double) losses[(size_t) j] : std::nan ("");
        // A NaN loss stays NaN here and so ranks last.
        fitness[(size_t) j] = loss + penaltyWeight * outside;
    }

    for (int j = 0; j < lambda; ++j)
        order[(size_t) j] = j;
    // The stable sort keeps index order among ties, so the ranking depends only on the fitness
    // values.
    std::stable_sort (order.begin(), order.end(), [this] (int32_t a, int32_t b)
                      { return fitnessBefore (fitness[(size_t) a], fitness[(size_t) b]); });

    // A NaN is never below anything, so it can never become the best.
    for (size_t j = 0; j < count; ++j)
    {
        // best is judged by the raw loss and taken from the clamped x, so it always lies inside
        // the cube.
        if (losses[j] < bestLoss)
        {
            bestLoss = losses[j];
            best = x[j];
        }
    }

    oldMean = mean;
    const double pathGain = std::sqrt (cs * (2.0 - cs) * mueff);
    double psSquare = 0.0;
    for (int k = 0; k < n; ++k)
    {
        double m = 0.0, zm = 0.0;
        for (int r = 0; r < mu; ++r)
        {
            const auto c = (size_t) order[(size_t) r];
            // The new mean is the weighted mean of the best mu unclamped candidates; zm, the same
            // blend of their draws, feeds the step-size path.
            m += weights[(size_t) r] * y[c][(size_t) k];
            zm += weights[(size_t) r] * z[c][(size_t) k];
        }
        mean[(size_t) k] = m;
        ps[(size_t) k] = (1.0 - cs) * ps[(size_t) k] + pathGain * zm;
        psSquare += ps[(size_t) k] * ps[(size_t) k];
    }
    const double psNorm = std::sqrt (psSquare);

    // Example: cs = 0.3 in the first generation gives sqrt (1 - 0.49), about 0.71, so the short
    // early path is scaled up before the test.
    const double correction = std::max (std::sqrt (1.0 - std::pow (1.0 - cs, 2.0 * (double) (generation + 1))), tiny);
    const bool hsig = psNorm / correction < (1.4 + 2.0 / ((double) n + 1.0)) * chiN;

    // Guards the first update, where sigma is still the unclamped stepSize and may be zero.
    const double safeSigma = std::max (sigma, tiny);
    const double pcGain = std::sqrt (cc * (2.0 - cc) * mueff);
    for (int k = 0; k < n; ++k)
        pc[(size_t) k] = (1.0 - cc) * pc[(size_t) k]
                         + (hsig ? pcGain * (mean[(size_t) k] - oldMean[(size_t) k]) / safeSigma : 0.0);

    // When hsig stops pc, corr adds back the variance the stalled path would have carried.
    const double corr = hsig ? 0.0 : cc * (2.0 - cc);
    for (int k = 0; k < n; ++k)
    {
        const double v = deviations[(size_t) k] * deviations[(size_t) k];
        double q = 0.0;
        for (int r = 0; r < mu; ++r)
        {
            const double d = (y[(size_t) order[(size_t) r]][(size_t) k] - oldMean[(size_t) k]) / safeSigma;
            q += weights[(size_t) r] * (d * d);
        }
        const double pck = pc[(size_t) k];
        // Blends the old variance with the rank-one term from pc and the rank-mu term from the
        // best mu steps.
        const double next = c1 * (pck * pck + corr * v) + (1.0 - c1 - cmu) * v + cmu * q;
        deviations[(size_t) k] = std::sqrt (std::max (next, minVariance));
    }

    // sigma grows when ps is longer than chiN and shrinks when shorter; psNorm equal to chiN
    // leaves it unchanged.
    sigma = sigma * std::exp ((cs / ds) * (psNorm / chiN - 1.0));
    sigma = std::clamp (sigma, minSigma, maxSigma);
    generation += 1;
}

bool CmaEs::shouldStop (double tolerance) const
{
    // A NaN sigma stops the search, as does a largest spread, sigma times the largest deviation,
    // below tolerance.
    if (std::isnan (sigma) || sigma < tolerance)
        return true;
    double largest = 0.0;
    for (double d : deviations)
        largest = std::max (largest, d);
    return sigma * largest < tolerance;
}

int32_t searchPopulationSize (int n)
{
    const int automatic = 4 + (int) std::floor (3.0 * std::log ((double) std::max (n, 1)));
    // Example: n = 3 gives 7, raised to 8; n = 1000 gives 4 + 20 = 24.
    return std::clamp (automatic, 8, 24);
}

CmaSearchResult cmaSearch (const std::vector<float>& start,
                           float sigma,
                           int budget,
                           uint32_t seed,
                           const PopulationEvaluator& evaluate,
                           const SearchProgress& progress)
{
    CmaSearchResult result;
    result.best = start;
    // An empty start returns the start itself, with bestLoss 1e30 and no evaluations.
    if (start.empty())
        return result;

    const int n = (int) start.size();
    const int32_t lambda = searchPopulationSize (n);
    CmaEs es (n, start, sigma, seed, lambda);
    // Example: budget 100 with lambda 12 runs at most 8 generations, 96 evaluations; a budget
    // below lambda still runs one.
    const int generations = std::max (1, budget / lambda);

    std::vector<float> losses ((size_t) lambda, 0.0f);
    for (int g = 0; g < generations; ++g)
    {
        const auto& candidates = es.sample();
        // Zeroed before every call, as PopulationEvaluator expects, so no loss carries over from
        // the previous generation.
        std::fill (losses.begin(), losses.end(), 0.0f);
        evaluate (candidates, losses);
        es.update (losses);
        result.evaluations += lambda;
        // Progress is reported after update, so a cancelled generation still counts toward best
        // and evaluations.
        if (progress && ! progress (lambda))
        {
            result.cancelled = true;
            break;
        }
        if (es.shouldStop (stopTolerance))
            break;
    }

    // If no loss fell below 1e30, the result keeps the start point.
    if (es.bestLoss < result.bestLoss)
    {
        result.bestLoss = es.bestLoss;
        result.best = es.best;
    }
    return result;
}
} // namespace qmx
