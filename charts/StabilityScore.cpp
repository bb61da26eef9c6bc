#include "charts/StabilityScore.h"

#include "charts/GridPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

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

// An array of one entry per point, looked up in the passes' order, that is at random. At a
// million points it spans tens of megabytes: in 4 KiB pages nearly every look-up would miss the
// processor's address translations as well as its caches, so an array that spans several huge
// pages is asked for in them (a hint, which the kernel may ignore). Zeroed, or left unset where
// every entry is written before it is read.
template <typename T> class PointArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    enum Start { Zeroed, Unset };

    PointArray(std::size_t size, Start start)
    {
        constexpr std::size_t HugePage = std::size_t(2) << 20;
        std::size_t bytes = std::max<std::size_t>(size * sizeof(T), 1);
        void* memory = nullptr;
        if (bytes >= 4 * HugePage) {
            bytes = (bytes + HugePage - 1) / HugePage * HugePage;
            memory = std::aligned_alloc(HugePage, bytes);
#ifdef MADV_HUGEPAGE
            if (memory)
                madvise(memory, bytes, MADV_HUGEPAGE);
#endif
        } else {
            memory = std::malloc(bytes);
        }
        if (!memory)
            throw std::bad_alloc();
        if (start == Zeroed)
            std::memset(memory, 0, bytes);
        data_.reset(static_cast<T*>(memory));
    }

    T& operator[](std::size_t i)
    {
        return data_.get()[i];
    }
    const T& operator[](std::size_t i) const
    {
        return data_.get()[i];
    }

private:
    struct Free {
        void operator()(T* memory) const { std::free(memory); }
    };
    std::unique_ptr<T, Free> data_;
};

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
    return ComputeStability(GridPoints(numericInputs, std::move(taken)), figure, profit);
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
    // would cost four cache misses for each.
    struct Sums {
        double figure;
        double profit;
        int figures;
        int profits;
    };
    // What every point sees around itself: the same for all passes of the point.
    struct Surroundings {
        double meanSum;
        Count means;
        Count neighbours;
        Count positive;
        Count possible;
    };
    // A point's sums are done with before its surroundings are summed up: both in one place,
    // which spares a million points the memory faults of a second array.
    union State {
        Sums sums;
        Surroundings around;
    };
    PointArray<State> state(grid.PointCount(), PointArray<State>::Zeroed);
    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(grid.Row(i));
        if (i + PrefetchDistance < count)
            __builtin_prefetch(&state[static_cast<std::size_t>(grid.PointOf(i + PrefetchDistance))],
                               1);
        Sums& point = state[static_cast<std::size_t>(grid.PointOf(i))].sums;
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
    // Then what the point shows its neighbours: its mean figure (NaN without any: a sum of finite
    // numbers may grow infinite but is never NaN) and whether its mean profit is above 0. In
    // arrays of their own, 9 bytes a point: the walk below reads them at two places per input at
    // once, up to half the grid apart, and a million points' 24 bytes would not stay in the
    // processor's cache between the reads.
    const std::size_t points = grid.PointCount();
    struct Shown {
        double mean;
        int profitable;
    };
    PointArray<Shown> shown(points, PointArray<Shown>::Unset);
    for (std::size_t p = 0; p < points; ++p) {
        const Sums& point = state[p].sums;
        shown[p].mean = point.figures > 0 ? point.figure / point.figures : NaN;
        const double meanProfit = point.profits > 0 ? point.profit / point.profits : NaN;
        shown[p].profitable = meanProfit > 0 ? 1 : 0;
    }

    // Summed up in a local, which stays in registers (through a reference into the array every
    // step would be stored and loaded again), and stored once a point is done, over its sums.
    // Without branches: whether a neighbour's mean profit is above 0 follows no pattern. A point
    // without a mean adds +0, which leaves the sum as it is (a sum that starts at +0 is never -0).
    Surroundings current{};
    grid.ForEveryPoint(
        [&](int, int neighbour) {
            const Shown& n = shown[static_cast<std::size_t>(neighbour)];
            const double q = n.mean;
            const bool hasMean = !std::isnan(q);
            ++current.neighbours;
            current.meanSum += hasMean ? q : 0.0;
            current.means += hasMean ? 1 : 0;
            current.positive += n.profitable;
        },
        [&](int point, int possible) {
            current.possible = static_cast<Count>(possible);
            state[static_cast<std::size_t>(point)].around = current;
            current = Surroundings{};
        });

    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(grid.Row(i));
        if (i + PrefetchDistance < count)
            __builtin_prefetch(
                &state[static_cast<std::size_t>(grid.PointOf(i + PrefetchDistance))]);
        const Surroundings& s = state[static_cast<std::size_t>(grid.PointOf(i))].around;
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
