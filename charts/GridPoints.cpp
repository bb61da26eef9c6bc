#include "charts/GridPoints.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vantrel {

namespace {

double At(const std::vector<double>& column, std::size_t row)
{
    return row < column.size() ? column[row] : std::numeric_limits<double>::quiet_NaN();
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
class TupleIndexBase {
public:
    TupleIndexBase(const std::vector<int>& places, std::size_t width)
        : places_(places), width_(width)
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

class GridPoints::TupleIndex : public TupleIndexBase {
public:
    using TupleIndexBase::TupleIndexBase;
};

GridPoints::GridPoints(const std::vector<const std::vector<double>*>& numericInputs,
                       const std::vector<int>& rows)
    : width_(numericInputs.size())
{
    taken_.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 0)
            taken_.push_back(row);
    }
    const std::size_t count = taken_.size();

    // Each input's sorted distinct values, and every pass's position on them.
    places_.assign(count * width_, -1);
    sizes_.assign(width_, 0);
    std::vector<double> distinct;
    for (std::size_t k = 0; k < width_; ++k) {
        const std::vector<double>& column = *numericInputs[k];
        distinct.clear();
        for (const int row : taken_) {
            const double value = At(column, static_cast<std::size_t>(row));
            if (std::isfinite(value))
                distinct.push_back(value);
        }
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        sizes_[k] = static_cast<int>(distinct.size());
        for (std::size_t i = 0; i < count; ++i) {
            const double value = At(column, static_cast<std::size_t>(taken_[i]));
            if (!std::isfinite(value))
                continue;
            places_[i * width_ + k] = static_cast<int>(
                std::lower_bound(distinct.begin(), distinct.end(), value) - distinct.begin());
        }
    }
    multipliers_.resize(width_);
    for (std::size_t k = 0; k < width_; ++k)
        multipliers_[k] = Multiplier(k);

    // Grid points: passes with equal tuples share one.
    index_ = new TupleIndex(places_, width_);
    index_->Reserve(count);
    pointOf_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t hash = 0;
        for (std::size_t k = 0; k < width_; ++k)
            hash += static_cast<std::uint64_t>(places_[i * width_ + k] + 1) * multipliers_[k];
        const int fresh = static_cast<int>(pointSlot_.size());
        const int point = index_->Insert(hash, i, fresh);
        if (point == fresh) {
            pointSlot_.push_back(i);
            pointHash_.push_back(hash);
        }
        pointOf_[i] = point;
    }
}

GridPoints::~GridPoints()
{
    delete index_;
}

int GridPoints::Neighbour(int point, std::size_t input, int step) const
{
    const std::size_t slot = pointSlot_[static_cast<std::size_t>(point)];
    const int place = places_[slot * width_ + input];
    if (place < 0 || place + step < 0 || place + step >= sizes_[input])
        return OutsideGrid;
    const std::uint64_t hash =
        pointHash_[static_cast<std::size_t>(point)] +
        static_cast<std::uint64_t>(static_cast<std::int64_t>(step)) * multipliers_[input];
    return index_->Find(hash, slot, input, step);
}

} // namespace vantrel
