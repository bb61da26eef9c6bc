/*
 * Rank and least-squares statistics over plain series of numbers, without shared state. Spearman's
 * correlation ranks both series and passes the ranks to the Pearson formula; the slope and the
 * median stand alone. Input that has no answer gives NaN, so callers must test for it.
 */
#include "analysis/RankStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vantrel {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

// Both series must be equally long and not empty; SpearmanCorrelation checks this beforehand.
double PearsonCorrelation(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    const double meanX = std::accumulate(x.begin(), x.end(), 0.0) / double(n);
    const double meanY = std::accumulate(y.begin(), y.end(), 0.0) / double(n);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x[i] - meanX;
        const double dy = y[i] - meanY;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // The exact comparison suits ranks: in a constant series all share one rank, a multiple of one
    // half, and every difference is exactly zero.
    if (sxx == 0 || syy == 0)
        return NoValue;
    return sxy / std::sqrt(sxx * syy);
}

} // namespace

std::vector<double> AverageRanks(const std::vector<double>& values)
{
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    // Each turn takes one group of equal values: {10, 30, 20, 20} sorts to the indices 0, 2, 3, 1,
    // the two 20s share (2 + 3) / 2 = 2.5, and the ranks are {1, 4, 2.5, 2.5}.
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && values[order[last]] == values[order[first]])
            ++last;
        // Ranks first + 1 to last share their mean.
        const double rank = (double(first + 1) + double(last)) / 2.0;
        for (std::size_t k = first; k < last; ++k)
            ranks[order[k]] = rank;
        first = last;
    }
    return ranks;
}

double SpearmanCorrelation(const std::vector<double>& x, const std::vector<double>& y)
{
    if (x.size() != y.size() || x.size() < 2)
        return NoValue;
    return PearsonCorrelation(AverageRanks(x), AverageRanks(y));
}

double LeastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    if (n != y.size() || n < 2)
        return NoValue;
    const double meanX = std::accumulate(x.begin(), x.end(), 0.0) / double(n);
    const double meanY = std::accumulate(y.begin(), y.end(), 0.0) / double(n);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxy += (x[i] - meanX) * (y[i] - meanY);
        sxx += (x[i] - meanX) * (x[i] - meanX);
    }
    // The counts of covariance and variance cancel, so plain sums do: x {0, 1, 2} and y {1, 3, 5}
    // give 4 / 2 = 2.
    return sxx == 0 ? NoValue : sxy / sxx;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return NoValue;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    // nth_element has left nothing greater than upper before middle, so the largest there is the
    // lower middle value: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(middle));
    return (lower + upper) / 2.0;
}

} // namespace vantrel
