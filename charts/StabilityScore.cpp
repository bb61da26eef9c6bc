#include "charts/StabilityScore.h"

#include "charts/GridPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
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
// pages is laid on their boundaries and asked for in them (a hint, which the kernel may ignore).
// Zeroed, or left unset where every entry is written before it is read. Zeroed by calloc, which
// knows when the memory is fresh from the system and so zero already: the system clears every
// page it gives, and tens of megabytes are not cleared a second time.
template <typename T> class PointArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    enum Start { Zeroed, Unset };

    PointArray(std::size_t size, Start start)
    {
        constexpr std::size_t HugePage = std::size_t(2) << 20;
        std::size_t bytes = std::max<std::size_t>(size * sizeof(T), 1);
        const bool huge = bytes >= 4 * HugePage;
        if (huge)
            bytes = (bytes + HugePage - 1) / HugePage * HugePage;
        const std::size_t asked = huge ? bytes + HugePage : bytes;
        void* memory = start == Zeroed ? std::calloc(asked, 1) : std::malloc(asked);
        if (!memory)
            throw std::bad_alloc();
        memory_.reset(memory);
        auto at = reinterpret_cast<std::uintptr_t>(memory);
        if (huge) {
            at = (at + HugePage - 1) / HugePage * HugePage;
#ifdef MADV_HUGEPAGE
            madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
#endif
        }
        data_ = reinterpret_cast<T*>(at);
    }

    T& operator[](std::size_t i)
    {
        return data_[i];
    }
    const T& operator[](std::size_t i) const
    {
        return data_[i];
    }

private:
    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };
    std::unique_ptr<void, Free> memory_;
    T* data_ = nullptr;
};

} // namespace

namespace {
// The score on the grid; ownGrid: the same grid where it is the score's own, which gives back
// what found the neighbours once they are found. The result's columns are made here unless
// `made` has them already (see MadeResultColumns).
StabilityResult ScoreOn(const GridPoints& grid, const std::vector<double>& figure,
                        const std::vector<double>& profit, GridPoints* ownGrid,
                        StabilityResult made = {});

// Columns this long come straight from the system, whose fresh pages it clears as they are first
// written: a million passes' result columns cost the score a fifth of its time that way.
constexpr std::size_t FreshColumnRows = std::size_t(2) << 20 >> 3;

// The result's columns of n rows as the score starts them: no score, no share, no neighbours.
StabilityResult MadeResultColumns(std::size_t n)
{
    StabilityResult made;
    made.score.assign(n, std::numeric_limits<double>::quiet_NaN());
    made.positiveShare.assign(n, std::numeric_limits<double>::quiet_NaN());
    made.neighbours.assign(n, 0);
    made.possibleNeighbours.assign(n, 0);
    made.edge.assign(n, false);
    return made;
}
} // namespace

StabilityResult ComputeStability(const std::vector<const std::vector<double>*>& numericInputs,
                                 const std::vector<double>& figure,
                                 const std::vector<double>& profit, const std::vector<int>& rows)
{
    const std::size_t n = figure.size();
    // Long result columns are made on a thread of their own while the grid is built, rather than
    // after the neighbour walk: that holds them a little longer, and takes their pages off the
    // score's own path.
    std::future<StabilityResult> columns;
    if (n >= FreshColumnRows)
        columns = std::async(std::launch::async, [n] { return MadeResultColumns(n); });
    std::vector<int> taken;
    taken.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < n)
            taken.push_back(row);
    }
    GridPoints grid(numericInputs, std::move(taken));
    return ScoreOn(grid, figure, profit, &grid,
                   columns.valid() ? columns.get() : StabilityResult{});
}

namespace {

// The score on the grid, Count being wide enough for twice the grid's inputs (a point's possible
// neighbours): a point's surroundings take 16 bytes where it can, not 24.
template <typename Count>
void Score(const GridPoints& grid, const std::vector<double>& figure,
           const std::vector<double>& profit, GridPoints* ownGrid, StabilityResult& result)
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
    // What the point shows its neighbours: its mean figure (NaN without any: a sum of finite
    // numbers may grow infinite but is never NaN) and whether its mean profit is above 0. In
    // arrays of their own: the walk below reads them at two places per input at once, up to half
    // the grid apart, and a million points' 24 bytes of sums would not stay in the processor's
    // cache between the reads. The means are held in the score column until the scores are
    // written (a grid has no more points than rows of the figure column): a million points' own
    // array would be fresh memory, cleared by the system first.
    const std::size_t points = grid.PointCount();
    std::unique_ptr<double[]> ownMeans;
    double* mean = result.score.data();
    if (points > result.score.size()) {
        ownMeans = std::make_unique_for_overwrite<double[]>(points);
        mean = ownMeans.get();
    }
    // Where the figure is the profit (as it is at first), a point's mean profit is its mean
    // figure: whether it is above 0 is read from the mean, and no flags are kept.
    const bool figureIsProfit = &figure == &profit;
    std::unique_ptr<std::uint8_t[]> profitable;
    if (!figureIsProfit)
        profitable = std::make_unique_for_overwrite<std::uint8_t[]>(points);
    if (points == count) {
        // A pass a point, as an optimization's grid has them: the point's means are the pass's
        // own figures (x / 1 is x), written at once, without sums to clear and add up.
        for (std::size_t i = 0; i < count; ++i) {
            const auto row = static_cast<std::size_t>(grid.Row(i));
            const auto point = static_cast<std::size_t>(grid.PointOf(i));
            mean[point] = std::isfinite(figure[row]) ? figure[row] : NaN;
            const double passProfit = At(profit, row);
            if (!figureIsProfit)
                profitable[point] = std::isfinite(passProfit) && passProfit > 0 ? 1 : 0;
        }
    } else {
        PointArray<Sums> sums(points, PointArray<Sums>::Zeroed);
        for (std::size_t i = 0; i < count; ++i) {
            const auto row = static_cast<std::size_t>(grid.Row(i));
            if (i + PrefetchDistance < count)
                __builtin_prefetch(
                    &sums[static_cast<std::size_t>(grid.PointOf(i + PrefetchDistance))], 1);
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
        for (std::size_t p = 0; p < points; ++p) {
            const Sums& point = sums[p];
            mean[p] = point.figures > 0 ? point.figure / point.figures : NaN;
            const double meanProfit = point.profits > 0 ? point.profit / point.profits : NaN;
            if (!figureIsProfit)
                profitable[p] = meanProfit > 0 ? 1 : 0;
        }
    }

    // What every point sees around itself, the same for all passes of the point: each one is
    // written once, when its point is done (left unset before). The sums are gone by then, and
    // their memory with them.
    PointArray<Surroundings> around(points, PointArray<Surroundings>::Unset);
    // Summed up in a local, which stays in registers (through a reference into the array every
    // step would be stored and loaded again), and stored once a point is done.
    // Without branches: whether a neighbour's mean profit is above 0 follows no pattern. A point
    // without a mean adds +0, which leaves the sum as it is (a sum that starts at +0 is never -0).
    Surroundings current{};
    const auto walk = [&](auto meanIsProfit) {
        grid.ForEveryPoint(
            [&](int, int neighbour) {
                const double q = mean[static_cast<std::size_t>(neighbour)];
                const bool hasMean = !std::isnan(q);
                ++current.neighbours;
                current.meanSum += hasMean ? q : 0.0;
                current.means += hasMean ? 1 : 0;
                if constexpr (decltype(meanIsProfit)::value)
                    current.positive += q > 0 ? 1 : 0;
                else
                    current.positive += profitable[static_cast<std::size_t>(neighbour)];
            },
            [&](int point, int possible) {
                current.possible = static_cast<Count>(possible);
                around[static_cast<std::size_t>(point)] = current;
                current = Surroundings{};
            });
    };
    if (figureIsProfit)
        walk(std::true_type{});
    else
        walk(std::false_type{});

    // The neighbours are found: a grid of the score's own gives back what found them, and the
    // other results are made only now, so that the two are never held at once.
    if (ownGrid)
        ownGrid->DropNeighbourIndex();
    const std::size_t n = figure.size();
    if (result.positiveShare.size() != n) {
        result.positiveShare.assign(n, NaN);
        result.neighbours.assign(n, 0);
        result.possibleNeighbours.assign(n, 0);
        result.edge.assign(n, false);
    }

    // The means are done with: the rows not taken keep no score.
    if (!ownMeans)
        std::fill(result.score.begin(), result.score.begin() + std::ptrdiff_t(points), NaN);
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

StabilityResult ScoreOn(const GridPoints& grid, const std::vector<double>& figure,
                        const std::vector<double>& profit, GridPoints* ownGrid,
                        StabilityResult made)
{
    const std::size_t n = figure.size();
    StabilityResult result = std::move(made);
    if (result.score.size() != n) {
        result = {};
        result.score.assign(n, NaN);
    }
    if (2 * grid.InputCount() <= std::numeric_limits<std::uint16_t>::max())
        Score<std::uint16_t>(grid, figure, profit, ownGrid, result);
    else
        Score<int>(grid, figure, profit, ownGrid, result);
    return result;
}

} // namespace

StabilityResult ComputeStability(const GridPoints& grid, const std::vector<double>& figure,
                                 const std::vector<double>& profit)
{
    return ScoreOn(grid, figure, profit, nullptr);
}

} // namespace vantrel
