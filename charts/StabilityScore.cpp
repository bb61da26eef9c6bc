#include "charts/StabilityScore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double At(const std::vector<double>& column, std::size_t row)
{
    return row < column.size() ? column[row] : NaN;
}

// A fixed odd multiplier per input (splitmix64 of its index), so that a tuple's hash is the sum
// of position × multiplier and a neighbour's hash is one addition away.
std::uint64_t Multiplier(std::size_t input)
{
    std::uint64_t z = (input + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) | 1u;
}

// The passes' grid tuples, flat: tuple i is places[i*k .. i*k+k), -1 where the input has no value.
class TupleIndex {
public:
    TupleIndex(const std::vector<int>& places, std::size_t width) : places_(places), width_(width)
    {
    }

    // Adds tuple `slot` (the first of its point) or finds its point; returns the point.
    int Insert(std::uint64_t hash, std::size_t slot, int newPoint)
    {
        std::size_t at = start(hash);
        while (table_[at].point >= 0) {
            if (table_[at].hash == hash && same(table_[at].slot, slot))
                return table_[at].point;
            at = (at + 1) & mask_;
        }
        table_[at] = {hash, slot, newPoint};
        return newPoint;
    }

    // The point of the tuple `slot` with input k moved by `step`, or -1.
    int Find(std::uint64_t hash, std::size_t slot, std::size_t k, int step) const
    {
        std::size_t at = start(hash);
        while (table_[at].point >= 0) {
            if (table_[at].hash == hash && sameMoved(table_[at].slot, slot, k, step))
                return table_[at].point;
            at = (at + 1) & mask_;
        }
        return -1;
    }

    void Reserve(std::size_t tuples)
    {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(tuples * 2, 16));
        table_.assign(size, Entry{});
        mask_ = size - 1;
    }

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::size_t slot = 0;
        int point = -1;
    };

    // The linear hash keeps the grid's regularity in its low bits (a full grid would crowd into
    // a few runs of the table), so the table slot comes from a mixed copy of it.
    std::size_t start(std::uint64_t hash) const
    {
        hash ^= hash >> 31;
        hash *= 0x7FB5D329728EA185ull;
        hash ^= hash >> 27;
        hash *= 0x81DADEF4BC2DD44Dull;
        hash ^= hash >> 33;
        return static_cast<std::size_t>(hash) & mask_;
    }

    bool same(std::size_t a, std::size_t b) const
    {
        return std::equal(places_.begin() + static_cast<std::ptrdiff_t>(a * width_),
                          places_.begin() + static_cast<std::ptrdiff_t>((a + 1) * width_),
                          places_.begin() + static_cast<std::ptrdiff_t>(b * width_));
    }

    bool sameMoved(std::size_t candidate, std::size_t slot, std::size_t k, int step) const
    {
        const int* c = places_.data() + candidate * width_;
        const int* s = places_.data() + slot * width_;
        for (std::size_t i = 0; i < width_; ++i) {
            if (c[i] != (i == k ? s[i] + step : s[i]))
                return false;
        }
        return true;
    }

    const std::vector<int>& places_;
    std::size_t width_;
    std::vector<Entry> table_;
    std::size_t mask_ = 0;
};

} // namespace

StabilityResult ComputeStability(const std::vector<const std::vector<double>*>& numericInputs,
                                 const std::vector<double>& figure,
                                 const std::vector<double>& profit, const std::vector<int>& rows)
{
    const std::size_t n = figure.size();
    StabilityResult result;
    result.score.assign(n, NaN);
    result.positiveShare.assign(n, NaN);
    result.neighbours.assign(n, 0);
    result.possibleNeighbours.assign(n, 0);
    result.edge.assign(n, false);

    std::vector<int> taken;
    taken.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < n)
            taken.push_back(row);
    }
    const std::size_t width = numericInputs.size();
    const std::size_t count = taken.size();

    // Each input's sorted distinct values, and every pass's position on them.
    std::vector<int> places(count * width, -1);
    std::vector<int> sizes(width, 0);
    std::vector<double> distinct;
    for (std::size_t k = 0; k < width; ++k) {
        const std::vector<double>& column = *numericInputs[k];
        distinct.clear();
        for (const int row : taken) {
            const double value = At(column, static_cast<std::size_t>(row));
            if (std::isfinite(value))
                distinct.push_back(value);
        }
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        sizes[k] = static_cast<int>(distinct.size());
        for (std::size_t i = 0; i < count; ++i) {
            const double value = At(column, static_cast<std::size_t>(taken[i]));
            if (!std::isfinite(value))
                continue;
            places[i * width + k] = static_cast<int>(
                std::lower_bound(distinct.begin(), distinct.end(), value) - distinct.begin());
        }
    }
    std::vector<std::uint64_t> multipliers(width);
    for (std::size_t k = 0; k < width; ++k)
        multipliers[k] = Multiplier(k);

    // Grid points: passes with equal tuples share one.
    TupleIndex index(places, width);
    index.Reserve(count);
    std::vector<int> pointOf(count);
    std::vector<std::size_t> pointSlot;   // the first pass's tuple
    std::vector<std::uint64_t> pointHash; // its hash
    std::vector<double> figureSum, profitSum;
    std::vector<int> figureCount, profitCount;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t hash = 0;
        for (std::size_t k = 0; k < width; ++k)
            hash += static_cast<std::uint64_t>(places[i * width + k] + 1) * multipliers[k];
        const int fresh = static_cast<int>(pointSlot.size());
        const int point = index.Insert(hash, i, fresh);
        if (point == fresh) {
            pointSlot.push_back(i);
            pointHash.push_back(hash);
            figureSum.push_back(0);
            profitSum.push_back(0);
            figureCount.push_back(0);
            profitCount.push_back(0);
        }
        pointOf[i] = point;
        const auto row = static_cast<std::size_t>(taken[i]);
        const auto p = static_cast<std::size_t>(point);
        if (std::isfinite(figure[row])) {
            figureSum[p] += figure[row];
            ++figureCount[p];
        }
        const double passProfit = At(profit, row);
        if (std::isfinite(passProfit)) {
            profitSum[p] += passProfit;
            ++profitCount[p];
        }
    }

    // What every point sees around itself: the same for all passes of the point.
    struct Surroundings {
        double meanSum = 0;
        int means = 0;
        int neighbours = 0;
        int positive = 0;
        int possible = 0;
    };
    std::vector<Surroundings> around(pointSlot.size());
    for (std::size_t p = 0; p < pointSlot.size(); ++p) {
        Surroundings& s = around[p];
        const std::size_t slot = pointSlot[p];
        for (std::size_t k = 0; k < width; ++k) {
            const int place = places[slot * width + k];
            if (place < 0)
                continue;
            for (const int step : {-1, 1}) {
                if (place + step < 0 || place + step >= sizes[k])
                    continue;
                ++s.possible;
                const std::uint64_t hash =
                    pointHash[p] +
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(step)) * multipliers[k];
                const int neighbour = index.Find(hash, slot, k, step);
                if (neighbour < 0)
                    continue;
                const auto q = static_cast<std::size_t>(neighbour);
                ++s.neighbours;
                if (figureCount[q] > 0) {
                    s.meanSum += figureSum[q] / figureCount[q];
                    ++s.means;
                }
                if (profitCount[q] > 0 && profitSum[q] / profitCount[q] > 0)
                    ++s.positive;
            }
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        const auto row = static_cast<std::size_t>(taken[i]);
        const Surroundings& s = around[static_cast<std::size_t>(pointOf[i])];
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
