#include "charts/StabilityScore.h"

#include "charts/GridPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The passes come in any order, their points anywhere in memory: each pass's point is asked for
// this many passes ahead, so that a million passes do not wait for memory one after the other.
constexpr std::size_t PrefetchDistance = 16;

double At(const std::vector<double>& column, std::size_t row)
{
    return row < column.size() ? column[row] : NaN;
}

} // namespace

StabilityResult ComputeStability(const std::vector<const std::vector<double>*>& numericInputs,
                                 const std::vector<double>& figure,
                                 const std::vector<double>& profit, const std::vector<int>& rows)
{
    const std::size_t n = figure.size();
    std::vector<int> taken;
    taken.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < n)
            taken.push_back(row);
    }
    return ComputeStability(GridPoints(numericInputs, taken), figure, profit);
}

StabilityResult ComputeStability(const GridPoints& grid, const std::vector<double>& figure,
                                 const std::vector<double>& profit)
{
    const std::size_t n = figure.size();
    StabilityResult result;
    result.score.assign(n, NaN);
    result.positiveShare.assign(n, NaN);
    result.neighbours.assign(n, 0);
    result.possibleNeighbours.assign(n, 0);
    result.edge.assign(n, false);
    const std::size_t count = grid.PassCount();

    // The sums of a point's passes, in one place: the passes come in any order, and four columns
    // would cost four cache misses for each.
    struct Sums {
        double figure = 0;
        double profit = 0;
        int figures = 0;
        int profits = 0;
    };
    std::vector<Sums> sums(grid.PointCount());
    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(grid.Row(i));
        if (i + PrefetchDistance < count)
            __builtin_prefetch(&sums[static_cast<std::size_t>(grid.PointOf(i + PrefetchDistance))],
                               1);
        Sums& point = sums[static_cast<std::size_t>(grid.PointOf(i))];
        if (std::isfinite(figure[row])) {
            point.figure += figure[row];
            ++point.figures;
        }
        const double passProfit = At(profit, row);
        if (std::isfinite(passProfit)) {
            point.profit += passProfit;
            ++point.profits;
        }
    }
    // What a point shows its neighbours, in one place: the neighbours of a point lie anywhere
    // among a million points.
    struct Shown {
        double mean = 0;
        bool hasMean = false;
        bool positive = false;
    };
    std::vector<Shown> shown(grid.PointCount());
    for (std::size_t p = 0; p < grid.PointCount(); ++p) {
        const Sums& point = sums[p];
        if (point.figures > 0) {
            shown[p].mean = point.figure / point.figures;
            shown[p].hasMean = true;
        }
        shown[p].positive = point.profits > 0 && point.profit / point.profits > 0;
    }

    // What every point sees around itself: the same for all passes of the point.
    struct Surroundings {
        double meanSum = 0;
        int means = 0;
        int neighbours = 0;
        int positive = 0;
        int possible = 0;
    };
    std::vector<Surroundings> around(grid.PointCount());
    for (std::size_t p = 0; p < grid.PointCount(); ++p) {
        Surroundings& s = around[p];
        s.possible = grid.ForEachNeighbour(int(p), [&](int neighbour) {
            const Shown& q = shown[static_cast<std::size_t>(neighbour)];
            ++s.neighbours;
            if (q.hasMean) {
                s.meanSum += q.mean;
                ++s.means;
            }
            if (q.positive)
                ++s.positive;
        });
    }

    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(grid.Row(i));
        if (i + PrefetchDistance < count)
            __builtin_prefetch(&around[static_cast<std::size_t>(grid.PointOf(i + PrefetchDistance))]);
        const Surroundings& s = around[static_cast<std::size_t>(grid.PointOf(i))];
        double sum = s.meanSum;
        int values = s.means;
        if (std::isfinite(figure[row])) {
            sum += figure[row];
            ++values;
        }
        result.score[row] = values > 0 ? sum / values : NaN;
        result.positiveShare[row] =
            s.neighbours > 0 ? static_cast<double>(s.positive) / s.neighbours : NaN;
        result.neighbours[row] = s.neighbours;
        result.possibleNeighbours[row] = s.possible;
        result.edge[row] = 2 * s.neighbours < s.possible;
    }
    return result;
}

} // namespace vantrel
