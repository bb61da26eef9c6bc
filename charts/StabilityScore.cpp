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

namespace {

// The score on the grid, Count being wide enough for twice the grid's inputs (a point's possible
// neighbours): a point's surroundings take 16 bytes where it can, not 24.
template <typename Count>
void Score(const GridPoints& grid, const std::vector<double>& figure,
           const std::vector<double>& profit, StabilityResult& result)
{
    const std::size_t count = grid.PassCount();

    // The sums of a point's passes, in one place: the passes come in any order, and four columns
    // would cost four cache misses for each. Then, in the same place, what the point shows its
    // neighbours: its mean figure and mean profit, NaN without any (a sum of finite numbers may
    // grow infinite but is never NaN).
    struct Point {
        double figure = 0;
        double profit = 0;
        int figures = 0;
        int profits = 0;
    };
    std::vector<Point> points(grid.PointCount());
    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(grid.Row(i));
        if (i + PrefetchDistance < count)
            __builtin_prefetch(
                &points[static_cast<std::size_t>(grid.PointOf(i + PrefetchDistance))], 1);
        Point& point = points[static_cast<std::size_t>(grid.PointOf(i))];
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
    for (Point& point : points) {
        point.figure = point.figures > 0 ? point.figure / point.figures : NaN;
        point.profit = point.profits > 0 ? point.profit / point.profits : NaN;
    }

    // What every point sees around itself: the same for all passes of the point.
    struct Surroundings {
        double meanSum = 0;
        Count means = 0;
        Count neighbours = 0;
        Count positive = 0;
        Count possible = 0;
    };
    std::vector<Surroundings> around(grid.PointCount());
    grid.ForEveryPoint(
        [&](int point, int neighbour) {
            Surroundings& s = around[static_cast<std::size_t>(point)];
            const Point& q = points[static_cast<std::size_t>(neighbour)];
            ++s.neighbours;
            if (!std::isnan(q.figure)) {
                s.meanSum += q.figure;
                ++s.means;
            }
            if (q.profit > 0)
                ++s.positive;
        },
        [&](int point, int possible) {
            around[static_cast<std::size_t>(point)].possible = static_cast<Count>(possible);
        });

    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(grid.Row(i));
        if (i + PrefetchDistance < count)
            __builtin_prefetch(
                &around[static_cast<std::size_t>(grid.PointOf(i + PrefetchDistance))]);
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
}

} // namespace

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
    if (2 * grid.InputCount() <= std::numeric_limits<std::uint16_t>::max())
        Score<std::uint16_t>(grid, figure, profit, result);
    else
        Score<int>(grid, figure, profit, result);
    return result;
}

} // namespace vantrel
