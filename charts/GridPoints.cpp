#include "charts/GridPoints.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <sys/mman.h>

namespace vantrel {

namespace {

// Memory of many megabytes comes straight from the system, which clears each page as it is first
// written: in whole huge pages where the system offers them, one fault per 2 MiB rather than per
// 4 KiB. Asked for before anything is written there.
void InHugePages(const void* memory, std::size_t bytes)
{
    constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
    if (bytes < 4 * HugePage)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t begin = (at + HugePage - 1) / HugePage * HugePage;
    const std::uintptr_t end = (at + bytes) / HugePage * HugePage;
#ifdef MADV_HUGEPAGE
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Sizes an empty vector, its room in huge pages when it is large (see InHugePages).
template <typename T> void ResizeFresh(std::vector<T>& values, std::size_t size)
{
    values.reserve(size);
    if (values.empty())
        InHugePages(values.data(), size * sizeof(T));
    values.resize(size);
}

double At(const std::vector<double>& column, std::size_t row)
{
    return row < column.size() ? column[row] : std::numeric_limits<double>::quiet_NaN();
}

// The passes come in any order, their codes' entries anywhere in memory: each pass's entry is
// asked for this many passes ahead, so that a million passes do not wait for memory one after the
// other.
constexpr std::size_t PrefetchDistance = 16;

// A fixed odd multiplier per input (splitmix64 of its index), so that a tuple's hash is the sum
// of position × multiplier and a neighbour's hash is one addition away.
std::uint64_t Multiplier(std::size_t input)
{
    std::uint64_t z = (input + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) | 1u;
}

// The passes' grid tuples, flat: tuple i is places[i*k .. i*k+k), in either of the grid's two
// forms (see GridPoints::placeAt): tuples are compared in their stored numbers. Each entry holds a
// point and the high half of its tuple's hash; the point's first pass (whose tuple is compared)
// comes from the grid's own list of them, and its full hash is not needed to tell tuples apart.
// Eight bytes an entry, not the 24 of hash, pass and point: at a million points the table is 16 MB
// instead of 48.
class TupleIndexBase {
public:
    TupleIndexBase(std::size_t width, const std::vector<int>& firstPasses)
        : firstPasses_(firstPasses), width_(width)
    {
    }

    // Adds tuple `slot` (the first of its point) or finds its point; returns the point.
    template <typename Place>
    int Insert(const std::vector<Place>& places, std::uint64_t hash, std::size_t slot, int newPoint)
    {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = start(hash);
        while (table_[at].point >= 0) {
            if (table_[at].tag == tag && same(places, firstPass(table_[at].point), slot))
                return table_[at].point;
            at = (at + 1) & mask_;
        }
        table_[at] = {tag, newPoint};
        return newPoint;
    }

    // The point of the tuple `slot` with input k moved by `step`, or -1.
    template <typename Place>
    int Find(const std::vector<Place>& places, std::uint64_t hash, std::size_t slot, std::size_t k,
             int step) const
    {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = start(hash);
        while (table_[at].point >= 0) {
            if (table_[at].tag == tag &&
                sameMoved(places, firstPass(table_[at].point), slot, k, step))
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
        std::uint32_t tag = 0;
        int point = -1;
    };

    std::size_t firstPass(int point) const
    {
        return static_cast<std::size_t>(firstPasses_[static_cast<std::size_t>(point)]);
    }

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

    template <typename Place>
    bool same(const std::vector<Place>& places, std::size_t a, std::size_t b) const
    {
        return std::equal(places.begin() + static_cast<std::ptrdiff_t>(a * width_),
                          places.begin() + static_cast<std::ptrdiff_t>((a + 1) * width_),
                          places.begin() + static_cast<std::ptrdiff_t>(b * width_));
    }

    // Moved only where the input has a value, which both forms number in steps of 1.
    template <typename Place>
    bool sameMoved(const std::vector<Place>& places, std::size_t candidate, std::size_t slot,
                   std::size_t k, int step) const
    {
        const Place* c = places.data() + candidate * width_;
        const Place* s = places.data() + slot * width_;
        for (std::size_t i = 0; i < width_; ++i) {
            if (int(c[i]) != (i == k ? int(s[i]) + step : int(s[i])))
                return false;
        }
        return true;
    }

    const std::vector<int>& firstPasses_;
    std::size_t width_;
    std::vector<Entry> table_;
    std::size_t mask_ = 0;
};

// Points by the mixed-radix code of their tuple, for grids whose codes fit 64 bits but are too
// many for a table of every code: an open table of codes.
// Numbers the distinct finite values of a column as they come: an open table of their bit
// patterns, grown as they grow. It runs for every value of every pass, in no order where the
// passes are shuffled: a value found at once is found without a mispredicted branch, so the
// table grows too while values share a slot, up to a size that stays in the first-level cache.
class ValueNumbers {
public:
    ValueNumbers() { grow(64); }

    int Of(double value)
    {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(value + 0.0); // -0 is 0
        std::size_t at = start(bits);
        while (ids_[at] >= 0) {
            if (keys_[at] == bits)
                return ids_[at];
            at = (at + 1) & mask_;
        }
        return add(at, bits);
    }

    const std::vector<double>& Values() const { return values_; }

private:
    // Slots enough to give every value its own where their number allows it: 12 KiB.
    static constexpr std::size_t SpreadSlots = 1024;

    // A new value, at its free slot: apart from the look-up, which is kept small enough to be
    // inlined into the loop over a column.
    [[gnu::noinline]] int add(std::size_t at, std::uint64_t bits)
    {
        const int id = static_cast<int>(values_.size());
        keys_[at] = bits;
        ids_[at] = id;
        values_.push_back(std::bit_cast<double>(bits));
        if (values_.size() * 2 > keys_.size() || (at != start(bits) && keys_.size() < SpreadSlots))
            grow(keys_.size() * 2);
        return id;
    }

    // The high bits of a multiplicative hash: they depend on every bit of the value, also for
    // the round numbers of a grid, whose low bits are all zero.
    std::size_t start(std::uint64_t bits) const
    {
        bits ^= bits >> 32;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow(std::size_t size)
    {
        for (;; size *= 2) {
            keys_.assign(size, 0);
            ids_.assign(size, -1);
            mask_ = size - 1;
            shift_ = 64 - std::countr_zero(size);
            bool shared = false;
            for (std::size_t v = 0; v < values_.size(); ++v) {
                const std::uint64_t bits = std::bit_cast<std::uint64_t>(values_[v]);
                std::size_t at = start(bits);
                shared = shared || ids_[at] >= 0;
                while (ids_[at] >= 0)
                    at = (at + 1) & mask_;
                keys_[at] = bits;
                ids_[at] = static_cast<int>(v);
            }
            if (!shared || size >= SpreadSlots)
                return;
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<int> ids_;
    std::vector<double> values_;
    std::size_t mask_ = 0;
    int shift_ = 0;
};

// Numbers every pass's value of every input as it comes (Id's largest number for no value), an
// input at a time: ids[k*n .. k*n+n) for input k over the n passes. One column and one small
// table at a time make a tight loop; its numbers are written in order. False, with nothing kept,
// when some input has more distinct values than Id holds.
template <typename Id>
bool NumberValues(const std::vector<const std::vector<double>*>& inputs,
                  const std::vector<int>& taken, std::vector<ValueNumbers>& numbers,
                  std::vector<char>& empty, std::unique_ptr<Id[]>& ids)
{
    constexpr int None = std::numeric_limits<Id>::max();
    const std::size_t width = inputs.size();
    const std::size_t count = taken.size();
    numbers.assign(width, ValueNumbers());
    empty.assign(width, 0);
    ids = std::make_unique_for_overwrite<Id[]>(count * width);
    InHugePages(ids.get(), count * width * sizeof(Id));
    for (std::size_t k = 0; k < width; ++k) {
        const std::vector<double>& column = *inputs[k];
        ValueNumbers& values = numbers[k];
        Id* out = ids.get() + k * count;
        for (std::size_t i = 0; i < count; ++i) {
            const double value = At(column, static_cast<std::size_t>(taken[i]));
            if (!std::isfinite(value)) {
                out[i] = static_cast<Id>(None);
                empty[k] = 1;
                continue;
            }
            const int id = values.Of(value);
            if (id >= None) {
                ids.reset();
                return false;
            }
            out[i] = static_cast<Id>(id);
        }
    }
    return true;
}

} // namespace

class GridPoints::CodeIndex {
public:
    void Reserve(std::size_t codes)
    {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(codes * 2, 16));
        keys_.assign(size, 0);
        points_.assign(size, -1);
        mask_ = size - 1;
    }

    // The point of the code, to be written by the caller when it is -1 (a new code).
    int& Slot(std::uint64_t code)
    {
        std::size_t at = start(code);
        while (points_[at] >= 0 && keys_[at] != code)
            at = (at + 1) & mask_;
        keys_[at] = code;
        return points_[at];
    }

    int Find(std::uint64_t code) const
    {
        for (std::size_t at = start(code); points_[at] >= 0; at = (at + 1) & mask_) {
            if (keys_[at] == code)
                return points_[at];
        }
        return -1;
    }

private:
    std::size_t start(std::uint64_t code) const
    {
        code ^= code >> 31;
        code *= 0x7FB5D329728EA185ull;
        code ^= code >> 27;
        code *= 0x81DADEF4BC2DD44Dull;
        code ^= code >> 33;
        return static_cast<std::size_t>(code) & mask_;
    }

    std::vector<std::uint64_t> keys_;
    std::vector<int> points_;
    std::size_t mask_ = 0;
};

class GridPoints::TupleIndex : public TupleIndexBase {
public:
    using TupleIndexBase::TupleIndexBase;
};

GridPoints::GridPoints(const std::vector<const std::vector<double>*>& numericInputs,
                       const std::vector<int>& rows, Index index)
    : GridPoints(numericInputs, std::vector<int>(rows), index)
{
}

GridPoints::GridPoints(const std::vector<const std::vector<double>*>& numericInputs,
                       std::vector<int>&& rows, Index index)
    : taken_(std::move(rows)), width_(numericInputs.size())
{
    std::erase_if(taken_, [](int row) { return row < 0; });

    // Each input's sorted distinct values, and every pass's position on them. An input takes few
    // values in a grid: they are numbered as they come in a small open table (no sort of every
    // pass's value), and only the distinct ones are sorted. In the narrowest numbers that hold
    // them: a million passes' tuples in ten megabytes, not forty.
    std::vector<ValueNumbers> numbers;
    std::vector<char> empty;
    std::unique_ptr<std::uint8_t[]> small;
    std::unique_ptr<std::uint16_t[]> medium;
    std::unique_ptr<int[]> large;
    if (!NumberValues(numericInputs, taken_, numbers, empty, small) &&
        !NumberValues(numericInputs, taken_, numbers, empty, medium))
        NumberValues(numericInputs, taken_, numbers, empty, large);
    std::vector<std::vector<int>> ranks(width_);
    sizes_.assign(width_, 0);
    hasEmpty_.assign(width_, false);
    for (std::size_t k = 0; k < width_; ++k) {
        hasEmpty_[k] = empty[k] != 0;
        const std::vector<double>& distinct = numbers[k].Values();
        std::vector<int> order(distinct.size());
        for (std::size_t v = 0; v < order.size(); ++v)
            order[v] = static_cast<int>(v);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return distinct[std::size_t(a)] < distinct[std::size_t(b)];
        });
        ranks[k].assign(order.size(), 0);
        for (std::size_t v = 0; v < order.size(); ++v)
            ranks[k][std::size_t(order[v])] = static_cast<int>(v);
        sizes_[k] = static_cast<int>(distinct.size());
    }
    if (small)
        build(small.get(), ranks, index);
    else if (medium)
        build(medium.get(), ranks, index);
    else
        build(large.get(), ranks, index);
}

template <typename Id>
void GridPoints::build(const Id* ids, const std::vector<std::vector<int>>& ranks, Index index)
{
    constexpr Id None = std::numeric_limits<Id>::max();
    const std::size_t count = taken_.size();
    ResizeFresh(pointOf_, count);

    // A tuple's code: position p of input k is digit p in base ValueCount(k), or base
    // ValueCount(k) + 1 with the last digit for no value where some pass has none. When the codes
    // fit 64 bits a neighbour is one stride away; when they are few enough a bitmap of every code
    // finds it in one look, which keeps a full grid's look-ups near each other in memory.
    strides_.resize(width_);
    std::uint64_t product = 1;
    coded_ = true;
    for (std::size_t k = 0; k < width_; ++k) {
        strides_[k] = product;
        const auto radix = std::max<std::uint64_t>(
            static_cast<std::uint64_t>(sizes_[k]) + (hasEmpty_[k] ? 1 : 0), 1);
        radices_.push_back(radix);
        if (product > std::numeric_limits<std::uint64_t>::max() / radix) {
            coded_ = false;
            break;
        }
        product *= radix;
    }
    const auto fillPlaces = [&] {
        narrow_ = std::all_of(sizes_.begin(), sizes_.end(), [](int size) {
            return size < std::numeric_limits<std::uint16_t>::max();
        });
        if (narrow_)
            ResizeFresh(narrowPlaces_, count * width_);
        else
            ResizeFresh(places_, count * width_);
        for (std::size_t k = 0; k < width_; ++k) {
            const Id* column = ids + k * count;
            for (std::size_t i = 0; i < count; ++i) {
                const int place = column[i] == None ? -1 : ranks[k][std::size_t(column[i])];
                if (narrow_)
                    narrowPlaces_[i * width_ + k] = static_cast<std::uint16_t>(place + 1);
                else
                    places_[i * width_ + k] = place;
            }
        }
    };
    coded_ = coded_ && index != Index::TupleHash;
    if (!coded_) {
        fillPlaces();
        buildByHash();
        return;
    }

    // Each number's share of the code (its digit times the input's stride), so that a pass's code
    // is a sum of looked-up terms.
    std::vector<std::vector<std::uint64_t>> terms(width_);
    std::vector<std::uint64_t> noValue(width_);
    for (std::size_t k = 0; k < width_; ++k) {
        for (const int rank : ranks[k])
            terms[k].push_back(digit(rank, k) * strides_[k]);
        noValue[k] = digit(-1, k) * strides_[k];
    }
    const auto codeOf = [&](std::size_t i) {
        std::uint64_t code = 0;
        for (std::size_t k = 0; k < width_; ++k) {
            const Id id = ids[k * count + i];
            code += id == None ? noValue[k] : terms[k][std::size_t(id)];
        }
        return code;
    };

    const bool fewCodes =
        index == Index::EveryCode
            ? product <= EveryCodeLimit
            : product <= std::max<std::uint64_t>(4 * std::uint64_t(count), 1 << 16);
    if (fewCodes && index != Index::CodeTable) {
        // Few codes: every one has its bit. Points numbered in the order of their codes, not of
        // their first passes: a point's neighbours along an input are then a stride away among
        // the points as well, so a walk over the points reads what its neighbours hold in a few
        // sequential streams. Numbered as the passes come, a million points are read at random:
        // a cache miss per neighbour.
        // The passes come in any order: the codes that hold one are marked in a bitmap first (a
        // bit a code, a million codes in 128 KiB, which stays in the processor's cache where the
        // table of every code's point would be written at random), and the table is then
        // written in order from it.
        std::vector<std::uint64_t> occupied((product + 63) / 64, 0);
        const auto mark = [&occupied](std::uint64_t code) {
            occupied[code >> 6] |= std::uint64_t(1) << (code & 63);
        };
        dense_ = true;
        codeCount_ = product;
        if (product <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            // The codes held where the passes' points go, which they become.
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t code = codeOf(i);
                pointOf_[i] = static_cast<int>(code);
                mark(code);
            }
            std::uint64_t points = 0;
            for (const std::uint64_t word : occupied)
                points += static_cast<std::uint64_t>(std::popcount(word));
            if (points == product) {
                // Every code holds passes, as in a whole optimization's grid: the points are the
                // codes, which the passes have already.
                everyCode_ = true;
                pointCount_ = static_cast<std::size_t>(product);
                return;
            }
            numberByCode(occupied, static_cast<std::size_t>(product));
            for (std::size_t i = 0; i < count; ++i) {
                if (i + PrefetchDistance < count)
                    __builtin_prefetch(&pointOfCode_[std::size_t(pointOf_[i + PrefetchDistance])]);
                pointOf_[i] = pointOfCode_[static_cast<std::size_t>(pointOf_[i])];
            }
        } else {
            std::vector<std::uint64_t> codes;
            ResizeFresh(codes, count);
            for (std::size_t i = 0; i < count; ++i) {
                codes[i] = codeOf(i);
                mark(codes[i]);
            }
            numberByCode(occupied, static_cast<std::size_t>(product));
            for (std::size_t i = 0; i < count; ++i) {
                if (i + PrefetchDistance < count)
                    __builtin_prefetch(&pointOfCode_[std::size_t(codes[i + PrefetchDistance])]);
                pointOf_[i] = pointOfCode_[static_cast<std::size_t>(codes[i])];
            }
        }
        return;
    }
    codeIndex_ = std::make_unique<CodeIndex>();
    codeIndex_->Reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t code = codeOf(i);
        int& point = codeIndex_->Slot(code);
        if (point < 0) {
            point = static_cast<int>(pointCode_.size());
            pointCode_.push_back(code);
        }
        pointOf_[i] = point;
    }
    pointCount_ = pointCode_.size();
}

void GridPoints::numberByCode(const std::vector<std::uint64_t>& occupied, std::size_t codes)
{
    // The points in the order of their codes: each code's point (-1 for none) and each point's
    // code, written in order.
    ResizeFresh(pointOfCode_, codes);
    std::size_t points = 0;
    for (const std::uint64_t word : occupied)
        points += static_cast<std::size_t>(std::popcount(word));
    pointCode_.reserve(points);
    for (std::size_t w = 0; w < occupied.size(); ++w) {
        const std::uint64_t word = occupied[w];
        const std::size_t end = std::min(codes, w * 64 + 64);
        for (std::size_t code = w * 64; code < end; ++code) {
            if (word >> (code & 63) & 1) {
                pointOfCode_[code] = static_cast<int>(pointCode_.size());
                pointCode_.push_back(code);
            } else {
                pointOfCode_[code] = -1;
            }
        }
    }
    pointCount_ = pointCode_.size();
}

void GridPoints::buildByHash()
{
    // Too many places for codes: points found by their tuples' hashes.
    const std::size_t count = taken_.size();
    multipliers_.resize(width_);
    for (std::size_t k = 0; k < width_; ++k)
        multipliers_[k] = Multiplier(k);
    index_ = std::make_unique<TupleIndex>(width_, pointSlot_);
    index_->Reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t hash = tupleHash(i);
        const int fresh = static_cast<int>(pointSlot_.size());
        const int point = narrow_ ? index_->Insert(narrowPlaces_, hash, i, fresh)
                                  : index_->Insert(places_, hash, i, fresh);
        if (point == fresh) {
            pointSlot_.push_back(static_cast<int>(i));
        }
        pointOf_[i] = point;
    }
    pointCount_ = pointSlot_.size();
}

GridPoints::~GridPoints() = default;

void GridPoints::DropNeighbourIndex()
{
    std::vector<std::uint16_t>().swap(narrowPlaces_);
    std::vector<int>().swap(places_);
    std::vector<int>().swap(pointSlot_);
    std::vector<int>().swap(pointOfCode_);
    std::vector<std::uint64_t>().swap(pointCode_);
    index_.reset();
    codeIndex_.reset();
}

int GridPoints::Place(std::size_t pass, std::size_t input) const
{
    if (!coded_)
        return placeAt(pass, input);
    const std::uint64_t code = codeOfPoint(pointOf_[pass]);
    const std::uint64_t digit = code / strides_[input] % radices_[input];
    return digit == static_cast<std::uint64_t>(sizes_[input]) ? -1 : static_cast<int>(digit);
}

int GridPoints::pointOfCode(std::uint64_t code) const
{
    return dense_ ? denseOf(code) : codeIndex_->Find(code);
}

int GridPoints::Neighbour(int point, std::size_t input, int step) const
{
    if (coded_) {
        const std::uint64_t code = codeOfPoint(point);
        const std::uint64_t digit = code / strides_[input] % radices_[input];
        const int place =
            digit == static_cast<std::uint64_t>(sizes_[input]) ? -1 : static_cast<int>(digit);
        if (place < 0 || place + step < 0 || place + step >= sizes_[input])
            return OutsideGrid;
        return pointOfCode(step > 0 ? code + strides_[input] : code - strides_[input]);
    }
    const std::size_t slot = firstPassOf(point);
    const int place = placeAt(slot, input);
    if (place < 0 || place + step < 0 || place + step >= sizes_[input])
        return OutsideGrid;
    return neighbourByHash(slot, tupleHash(slot), input, step);
}

std::uint64_t GridPoints::tupleHash(std::size_t pass) const
{
    std::uint64_t hash = 0;
    for (std::size_t k = 0; k < width_; ++k)
        hash += static_cast<std::uint64_t>(placeAt(pass, k) + 1) * multipliers_[k];
    return hash;
}

int GridPoints::neighbourByHash(std::size_t slot, std::uint64_t tupleHash, std::size_t input,
                                int step) const
{
    const std::uint64_t hash =
        tupleHash +
        static_cast<std::uint64_t>(static_cast<std::int64_t>(step)) * multipliers_[input];
    return narrow_ ? index_->Find(narrowPlaces_, hash, slot, input, step)
                   : index_->Find(places_, hash, slot, input, step);
}

} // namespace vantrel
