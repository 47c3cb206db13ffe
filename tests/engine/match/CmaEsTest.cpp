/*
 * Tests CmaEs, an evolution strategy over floats kept in [0, 1], and cmaSearch, the loop that
 * drives it. An instance takes a dimension, start vector, step size, seed and population size. In
 * each generation, sample() makes lambda candidates, clamped into range while the unclamped points
 * stay in y. update() then takes one loss per candidate, ranks candidates by loss plus a penalty
 * for distance outside the range, and moves the mean toward the best mu. Strategy constants and
 * random numbers are pinned bit for bit; penalty weighting, NaN handling, step-size limits, the
 * stop test, budgets and cancellation follow.
 */
#include "engine/match/CmaEs.h"

#include "engine/dsp/ExactlyEqual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
using qmx::CmaEs;

struct StrategyRow
{
    int n;
    int lambda;
    int mu;
    double firstWeight, mueff, cs, ds, cc, c1, cmu, chiN;
};

// Reference values computed independently in double precision.
TEST (CmaEs, StrategyConstants)
{
    // The hex literals fix every expected double bit for bit, so the constants must be computed in
    // double exactly as the reference values were.
    const StrategyRow rows[] = {
        { 1, 8, 4, 0x1.0f530256ffcc1p-1, 0x1.4cd2a8e6f431fp+1, 0x1.11dd8bf4fa40ap-1, 0x1.88eec5fa7d205p+0,
          0x1.4b4a9e472c52dp-1, 0x1.03902d5685f66p-2, 0x1.5bb8332ecb2cap-3, 0x1.9861861861862p-1 },
        { 4, 8, 4, 0x1.0f530256ffcc1p-1, 0x1.4cd2a8e6f431fp+1, 0x1.961418038ce30p-2, 0x1.65850600e338cp+0,
          0x1.0000000000000p-1, 0x1.0aed0015f1162p-3, 0x1.a1fd1552f2813p-4, 0x1.e186186186186p+0 },
        { 30, 14, 7, 0x1.71d0cf8379a6ep-2, 0x1.12606bc1b4ba2p+2, 0x1.47be01b72692ap-3, 0x1.28f7c036e4d25p+0,
          0x1.eef0081e2926ap-4, 0x1.6337887919adap-6, 0x1.ac5a76c79d704p-5, 0x1.5ba3c9bd48c6bp+2 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.n);
        EXPECT_EQ (qmx::searchPopulationSize (r.n), r.lambda);
        // An empty start vector leaves every mean coordinate at 0.5, and lambda is passed
        // explicitly.
        const CmaEs es (r.n, {}, 0.2f, 1, r.lambda);
        EXPECT_EQ (es.lambda, r.lambda);
        EXPECT_EQ (es.mu, r.mu);
        EXPECT_EQ (es.weights[0], r.firstWeight);
        EXPECT_NEAR (std::accumulate (es.weights.begin(), es.weights.end(), 0.0), 1.0, 1e-15);
        EXPECT_EQ (es.mueff, r.mueff);
        EXPECT_EQ (es.cs, r.cs);
        EXPECT_EQ (es.ds, r.ds);
        EXPECT_EQ (es.cc, r.cc);
        EXPECT_EQ (es.c1, r.c1);
        EXPECT_EQ (es.cmu, r.cmu);
        EXPECT_EQ (es.chiN, r.chiN);
        EXPECT_EQ (es.mean, std::vector<double> ((size_t) r.n, 0.5)); // beyond the (empty) start vector
    }
}

TEST (CmaEs, PopulationSizes)
{
    // These sizes follow 4 + floor(3 ln n), held between 8 and 24. For example, 3 ln 785 ≈ 19.997
    // gives 23, 3 ln 786 ≈ 20.001 gives 24, and n = 5000 would give 29 but stays at 24.
    const std::pair<int, int> searchSizes[] = { { 1, 8 }, { 2, 8 }, { 3, 8 }, { 4, 8 }, { 30, 14 }, { 785, 23 }, { 786, 24 }, { 5000, 24 } };
    for (auto [n, lambda] : searchSizes)
        EXPECT_EQ (qmx::searchPopulationSize (n), lambda) << n;

    // Automatic size without the search's floor: 4 + floor (3 ln n), then at least 6.
    const std::pair<int, int> automatic[] = { { 1, 6 }, { 2, 6 }, { 3, 7 }, { 4, 8 }, { 30, 14 } };
    for (auto [n, lambda] : automatic)
        EXPECT_EQ (CmaEs (n, {}, 0.2f, 1, 0).lambda, lambda) << n;
    // An explicit lambda of 5 is also raised to the minimum of 6.
    EXPECT_EQ (CmaEs (3, {}, 0.2f, 1, 5).lambda, 6);
}

TEST (CmaEs, GeneratorIsBitExactForASeed)
{
    CmaEs es (2, { 0.5f, 0.5f }, 0.2f, 0x5eed, 8);
    EXPECT_EQ (es.rngState, 0x5eedull ^ 0x9e3779b97f4a7c15ull);
    const double uniforms[] = { 0x1.5b7d0ac100000p-1, 0x1.3737b0cf00000p-1, 0x1.d734874500000p-1, 0x1.acc4164200000p-2 };
    for (double u : uniforms)
        EXPECT_EQ (es.nextUniform(), u);

    CmaEs normals (2, { 0.5f, 0.5f }, 0.2f, 0x5eed, 8);
    const double expected[] = { 0x1.99b90ad52e782p+0, 0x1.ee92da6b036a1p-1, 0x1.8c1b71af7b581p-1,
                                -0x1.3266cb8426e7dp-3, -0x1.6de5b09409044p-2, -0x1.86d5d8987f8bcp-1 };
    for (double v : expected)
        EXPECT_EQ (normals.nextNormal(), v);
    // After six normals the state must equal this value, which fixes how many generator steps the
    // normals use.
    EXPECT_EQ (normals.rngState, 0x1eef91e2c18dad3eull);

    CmaEs sampler (2, { 0.5f, 0.5f }, 0.2f, 0x5eed, 8);
    // sample() returns lambda candidates of n floats; i / 2 picks the candidate and i % 2 the
    // coordinate.
    const auto& x = sampler.sample();
    const float firstCandidates[] = { 0x1.a3e39ep-1f, 0x1.62ea2cp-1f, 0x1.4f38b0p-1f, 0x1.e15c1ep-2f, 0x1.b6d210p-2f, 0x1.63aa76p-2f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (x[(size_t) i / 2][(size_t) i % 2], firstCandidates[i]) << i;
}

TEST (CmaEs, SameSeedStartAndLossesReproduceCandidates)
{
    auto run = [] (uint32_t seed)
    {
        // The start vector has three entries for dimension 5, and lambda 0 selects the automatic
        // population size.
        CmaEs es (5, { 0.1f, 0.9f, 0.5f }, 0.3f, seed, 0);
        std::vector<std::vector<float>> all;
        for (int g = 0; g < 4; ++g)
        {
            const auto& x = es.sample();
            std::vector<float> losses;
            for (const auto& c : x)
            {
                all.push_back (c);
                losses.push_back (std::fabs (c[0] - 0.3f) + c[1]);
            }
            es.update (losses);
        }
        return all;
    };
    EXPECT_EQ (run (7), run (7));
    EXPECT_NE (run (7), run (8));
}

TEST (CmaEs, OutOfRangeCandidatesAreClampedButRankedWithPenalty)
{
    // A step size of 1 on a single coordinate makes samples outside [0, 1] likely.
    CmaEs es (1, { 0.5f }, 1.0f, 3, 8);
    const auto x = es.sample();
    const auto y = es.y;

    // The candidate farthest outside gets the lowest raw loss.
    int far = 0;
    auto outside = [] (double v) { return v > 1.0 ? v - 1.0 : (v < 0.0 ? -v : 0.0); };
    for (int j = 1; j < 8; ++j)
        if (outside (y[(size_t) j][0]) > outside (y[(size_t) far][0]))
            far = j;
    ASSERT_GT (outside (y[(size_t) far][0]), 0.3);
    EXPECT_TRUE (qmx::exactlyEqual (x[(size_t) far][0], 0.0f) || qmx::exactlyEqual (x[(size_t) far][0], 1.0f));

    std::vector<float> losses (8, 0.5f);
    // The candidate farthest outside gets the lowest raw loss, so its rank shows whether the
    // penalty is applied.
    losses[(size_t) far] = 0.0f;
    es.update (losses);

    // The weight is twice the mean of the first losses: (7 × 0.5 + 0) / 8 = 0.4375, doubled to
    // 0.875.
    EXPECT_DOUBLE_EQ (es.penaltyWeight, 2.0 * (0.5 * 7.0 / 8.0));
    EXPECT_EQ (es.bestLoss, 0.0f);
    EXPECT_EQ (es.best[0], x[(size_t) far][0]); // stored clamped

    // New mean from the ranking by penalised fitness.
    std::vector<double> fitness (8);
    // For example, a point at 1.4 with loss 0.5 scores 0.5 + 0.875 × 0.4² = 0.64.
    for (int j = 0; j < 8; ++j)
        fitness[(size_t) j] = losses[(size_t) j] + es.penaltyWeight * outside (y[(size_t) j][0]) * outside (y[(size_t) j][0]);
    std::vector<int> order (8);
    std::iota (order.begin(), order.end(), 0);
    // stable_sort keeps the lower index first on equal fitness. The new mean must equal exactly
    // this weighted sum of the mu best unclamped points.
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return fitness[(size_t) a] < fitness[(size_t) b]; });
    double mean = 0.0;
    for (int r = 0; r < es.mu; ++r)
        mean += es.weights[(size_t) r] * y[(size_t) order[(size_t) r]][0];
    EXPECT_EQ (es.mean[0], mean);
}

TEST (CmaEs, PenaltyWeightFromFirstPopulationOnly)
{
    CmaEs silent (3, {}, 0.2f, 1, 8);
    silent.sample();
    // When no first-generation loss is used, as here where every loss is 1000000, the weight stays
    // at 1.
    silent.update (std::vector<float> (8, 1000000.0f));
    EXPECT_EQ (silent.penaltyWeight, 1.0);

    CmaEs mixed (3, {}, 0.2f, 1, 8);
    mixed.sample();
    const float inf = std::numeric_limits<float>::infinity();
    mixed.update ({ 0.2f, 0.4f, 1000000.0f, inf, std::nanf (""), 0.0f, 0.0f, 0.0f });
    // Only 0.2, 0.4 and the three zeros count, giving 2 × 0.6 / 5 = 0.24; 1000000, infinity and
    // NaN are left out.
    EXPECT_DOUBLE_EQ (mixed.penaltyWeight, 2.0 * (((double) 0.2f + (double) 0.4f) / 5.0));
    mixed.sample();
    mixed.update (std::vector<float> (8, 50.0f));
    // A later generation leaves the weight unchanged.
    EXPECT_DOUBLE_EQ (mixed.penaltyWeight, 2.0 * (((double) 0.2f + (double) 0.4f) / 5.0));

    CmaEs tiny (3, {}, 0.2f, 1, 8);
    tiny.sample();
    tiny.update (std::vector<float> (8, 0.0f));
    // All-zero losses give a mean of 0, and the weight is held at 0.001.
    EXPECT_EQ (tiny.penaltyWeight, 0.001);
}

// A NaN loss must neither become the best nor upset the ranking: it ranks after every number.
TEST (CmaEs, NaNLossesRankLastAndNeverBecomeBest)
{
    const float nan = std::nanf ("");
    CmaEs es (2, { 0.5f, 0.5f }, 0.1f, 11, 8);
    const auto x = es.sample();
    const auto y = es.y;
    const std::vector<float> losses { nan, 3.0f, nan, 1.0f, nan, 2.0f, nan, 4.0f };
    es.update (losses);

    EXPECT_EQ (es.bestLoss, 1.0f);
    EXPECT_EQ (es.best, x[3]);
    // Losses 1, 2, 3 and 4 sit at indices 3, 5, 1 and 7, so these are the parents in rank order,
    // with the NaN candidates behind them.
    const int ranked[] = { 3, 5, 1, 7 }; // the mu = 4 parents
    for (int k = 0; k < 2; ++k)
    {
        double mean = 0.0;
        for (int r = 0; r < 4; ++r)
            mean += es.weights[(size_t) r] * y[(size_t) ranked[r]][(size_t) k];
        EXPECT_EQ (es.mean[(size_t) k], mean);
    }
    EXPECT_TRUE (std::isfinite (es.sigma));

    // An all-NaN first population: nothing becomes best, the state stays finite.
    CmaEs broken (2, { 0.5f, 0.5f }, 0.1f, 11, 8);
    broken.sample();
    broken.update (std::vector<float> (8, nan));
    // bestLoss keeps its starting value of 1e30, and the weight stays at 1, as in the all-1000000
    // case.
    EXPECT_EQ (broken.bestLoss, 1.0e30f);
    EXPECT_EQ (broken.penaltyWeight, 1.0);
    EXPECT_TRUE (std::isfinite (broken.mean[0]) && std::isfinite (broken.sigma));
}

TEST (CmaEs, SigmaStaysInRangeAndStopTest)
{
    CmaEs es (2, { 0.5f, 0.5f }, 1.0f, 5, 8);
    // 200 generations on a quadratic whose minimum (0.25, 0.75) lies inside the range, with sigma
    // checked against [1e-6, 1] after each update.
    for (int g = 0; g < 200; ++g)
    {
        const auto& x = es.sample();
        std::vector<float> losses;
        for (const auto& c : x)
            losses.push_back ((c[0] - 0.25f) * (c[0] - 0.25f) + (c[1] - 0.75f) * (c[1] - 0.75f));
        es.update (losses);
        ASSERT_GE (es.sigma, 1.0e-6);
        ASSERT_LE (es.sigma, 1.0);
    }
    EXPECT_TRUE (es.shouldStop (0.0001));

    CmaEs fresh (2, {}, 0.2f, 5, 8);
    EXPECT_FALSE (fresh.shouldStop (0.0001));
    fresh.deviations = { 0.0004, 0.0001 };
    EXPECT_TRUE (fresh.shouldStop (0.0001)); // 0.2 * 0.0004 < 0.0001
    // A NaN sigma also counts as stopped.
    fresh.sigma = std::nan ("");
    EXPECT_TRUE (fresh.shouldStop (0.0001));
}

TEST (CmaSearch, ConvergesOnASphere)
{
    const std::vector<float> target { 0.3f, 0.7f, 0.15f, 0.55f, 0.9f };
    int calls = 0;
    // The evaluator receives all candidates of a generation at once and fills a losses vector
    // already sized to match.
    auto sphere = [&] (const std::vector<std::vector<float>>& candidates, std::vector<float>& losses)
    {
        ++calls;
        ASSERT_EQ (losses.size(), candidates.size());
        for (size_t j = 0; j < candidates.size(); ++j)
        {
            double s = 0.0;
            for (size_t k = 0; k < target.size(); ++k)
                s += (candidates[j][k] - target[k]) * (candidates[j][k] - target[k]);
            losses[j] = (float) s;
        }
    };
    int reported = 0;
    // The progress callback receives each batch's evaluation count; returning true lets the search
    // continue.
    const auto result = qmx::cmaSearch (std::vector<float> (5, 0.8f), 0.3f, 3000, 0x5eed, sphere, [&] (int n)
                                        {
                                            reported += n;
                                            return true;
                                        });
    EXPECT_LT (result.bestLoss, 1.0e-6f);
    for (size_t k = 0; k < target.size(); ++k)
        EXPECT_NEAR (result.best[k], target[k], 0.002f);
    EXPECT_EQ (result.evaluations, calls * 8); // 4 + floor (3 ln 5) = 8
    EXPECT_EQ (reported, result.evaluations);
    EXPECT_FALSE (result.cancelled);
}

TEST (CmaSearch, BudgetsCancellationAndEmptySearch)
{
    int batches = 0;
    auto flat = [&] (const std::vector<std::vector<float>>&, std::vector<float>& losses)
    {
        ++batches;
        for (size_t j = 0; j < losses.size(); ++j)
            losses[j] = 1.0f + 0.01f * (float) j;
    };

    // A budget smaller than lambda still runs one generation.
    auto small = qmx::cmaSearch ({ 0.5f, 0.5f }, 0.2f, 3, 1, flat, {});
    // A budget of 3 is below lambda = 8, yet one full generation of 8 still runs.
    EXPECT_EQ (small.evaluations, 8);
    EXPECT_EQ (batches, 1);
    EXPECT_EQ (small.bestLoss, 1.0f);

    // Whole generations within the budget.
    batches = 0;
    auto whole = qmx::cmaSearch ({ 0.5f, 0.5f }, 0.2f, 39, 1, flat, {});
    // A budget of 39 fits four generations of 8 (32); a fifth would need 40.
    EXPECT_EQ (whole.evaluations, 32);
    EXPECT_EQ (batches, 4);

    // Cancelled after the second generation; the best so far is still returned.
    batches = 0;
    int calls = 0;
    // The callback returns true on its first call (1 < 2) and false on its second, so the search
    // stops after two generations and 16 evaluations.
    auto cancelled = qmx::cmaSearch ({ 0.5f, 0.5f }, 0.2f, 1000, 1, flat, [&] (int) { return ++calls < 2; });
    EXPECT_TRUE (cancelled.cancelled);
    EXPECT_EQ (cancelled.evaluations, 16);
    // The flat losses are 1 + 0.01 j, so the first candidate is always best, at 1.0.
    EXPECT_EQ (cancelled.bestLoss, 1.0f);

    // An empty start vector runs nothing: zero evaluations, a best loss of 1e30 and an empty best.
    auto none = qmx::cmaSearch ({}, 0.2f, 100, 1, flat, {});
    EXPECT_EQ (none.evaluations, 0);
    EXPECT_EQ (none.bestLoss, 1.0e30f);
    EXPECT_TRUE (none.best.empty());

    // NaN everywhere: nothing is taken, the start point comes back.
    auto broken = qmx::cmaSearch ({ 0.25f, 0.5f }, 0.2f, 16, 1,
                                  [] (const std::vector<std::vector<float>>&, std::vector<float>& l)
                                  { std::fill (l.begin(), l.end(), std::nanf ("")); },
                                  {});
    EXPECT_EQ (broken.bestLoss, 1.0e30f);
    // With no usable loss, the start point is returned as best.
    EXPECT_EQ (broken.best, (std::vector<float> { 0.25f, 0.5f }));
}
} // namespace
