#pragma once
// Separable (diagonal-covariance) CMA-ES over the unit cube, with its own 64-bit generator so that a
// search is the same bit for bit for a given seed, start point and sequence of losses.

#include <cstdint>
#include <functional>
#include <vector>

namespace qmx
{
struct CmaEs
{
    int32_t n = 0;
    int32_t lambda = 0;
    int32_t mu = 0;
    int32_t generation = 0;
    std::vector<double> weights; // mu recombination weights, summing to 1
    double mueff = 0.0;
    double cs = 0.0, ds = 0.0, cc = 0.0, c1 = 0.0, cmu = 0.0;
    double chiN = 0.0;
    std::vector<double> mean;
    std::vector<double> deviations; // square roots of the diagonal covariance
    std::vector<double> ps;
    std::vector<double> pc;
    double sigma = 0.0;
    std::vector<std::vector<double>> z; // lambda x n standard normal draws
    std::vector<std::vector<double>> y; // lambda x n unclamped candidates
    std::vector<std::vector<float>> x; // lambda x n candidates clamped to [0, 1]
    std::vector<float> best;
    float bestLoss = 1.0e30f;
    double penaltyWeight = 0.0;
    uint64_t rngState = 0;
    bool hasSpare = false;
    double spare = 0.0;

    // Coordinates beyond the start vector start at 0.5; lambda below 1 picks 4 + floor (3 ln n).
    CmaEs (int dimension, const std::vector<float>& start, float stepSize, uint32_t seed, int populationSize);

    // Draws a new population; the returned candidates are what is to be evaluated.
    const std::vector<std::vector<float>>& sample();

    // One loss per candidate of the last sample, in candidate order.
    void update (const std::vector<float>& losses);

    bool shouldStop (double tolerance) const;

    // Generator internals, exposed for reproducibility checks.
    double nextUniform();
    double nextNormal();

private:
    std::vector<int32_t> order; // candidates by ascending penalised fitness, NaN last
    std::vector<double> fitness; // penalised fitness work buffer
    std::vector<double> oldMean;
};

struct CmaSearchResult
{
    std::vector<float> best;
    float bestLoss = 1.0e30f;
    int32_t evaluations = 0;
    bool cancelled = false;
};

// Fills losses (already sized to the population, zeroed) with one loss per candidate.
using PopulationEvaluator
    = std::function<void (const std::vector<std::vector<float>>& candidates, std::vector<float>& losses)>;

// Told how many candidates were just evaluated; returning false cancels the search.
using SearchProgress = std::function<bool (int evaluated)>;

// Population size of a search stage over n coordinates: 4 + floor (3 ln n), kept within 8 .. 24.
int32_t searchPopulationSize (int n);

// One search stage over the given start point: whole generations within the budget (at least one),
// stopping early when the step size collapses below 0.0001 or the progress callback cancels.
CmaSearchResult cmaSearch (const std::vector<float>& start,
                           float sigma,
                           int budget,
                           uint32_t seed,
                           const PopulationEvaluator& evaluate,
                           const SearchProgress& progress);
} // namespace qmx
