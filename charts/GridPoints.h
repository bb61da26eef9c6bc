#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

// The optimization grid of the passes taken into account, as the stability score and the robust
// regions see it. For every numeric input, its sorted distinct values over those passes; a pass's
// place is the tuple of its positions on them (-1, a place of its own, where it has no value).
// Passes with equal tuples share one grid point. The neighbours of a point are the points one
// step away in exactly one input (the next lower or higher position on that input's values, every
// other input equal); its possible neighbours the places one step away that lie inside the grid.
class GridPoints {
public:
    // How the points are found by their places. Fitting picks the fastest that fits the grid:
    // a table of every code where the codes are few, an open table of the codes where they fit
    // 64 bits, else a hash of the tuples. The others ask for one (every code only where there
    // are at most EveryCodeLimit codes, else the open table): the results are the same whichever
    // it is, and the tests hold them to that.
    enum class Index { Fitting, EveryCode, CodeTable, TupleHash };
    static constexpr std::uint64_t EveryCodeLimit = std::uint64_t(1) << 26;

    // rows: the storage rows taken into account (negative ones are left out); a row beyond an
    // input's column has no value there.
    GridPoints(const std::vector<const std::vector<double>*>& numericInputs,
               const std::vector<int>& rows, Index index = Index::Fitting);
    // The same, keeping the caller's list of rows instead of a copy of it.
    GridPoints(const std::vector<const std::vector<double>*>& numericInputs,
               std::vector<int>&& rows, Index index = Index::Fitting);
    ~GridPoints();
    GridPoints(const GridPoints&) = delete;
    GridPoints& operator=(const GridPoints&) = delete;

    // The passes taken, in the order given, and the storage row and grid point of each.
    std::size_t PassCount() const { return taken_.size(); }
    int Row(std::size_t pass) const { return taken_[pass]; }
    int PointOf(std::size_t pass) const { return pointOf_[pass]; }
    std::size_t PointCount() const { return pointCount_; }

    // Gives back the memory that finds neighbours and places (tuples, codes' tables), for an
    // owner done with them: after it only PassCount, Row, PointOf, PointCount and ValueCount
    // stay good.
    void DropNeighbourIndex();

    std::size_t InputCount() const { return width_; }
    // The distinct values of the input, and a pass's position on them (-1 for no value).
    int ValueCount(std::size_t input) const { return sizes_[input]; }
    int Place(std::size_t pass, std::size_t input) const;

    // The point one step (-1 or +1) along the input from the point: its number, NoPoint where
    // that place holds no pass, OutsideGrid where it lies beyond the input's values or the point
    // has no value there.
    static constexpr int NoPoint = -1;
    static constexpr int OutsideGrid = -2;
    int Neighbour(int point, std::size_t input, int step) const;

    // Calls visit(neighbour) for every neighbour point; gives the number of possible neighbours.
    // Inline, and the point's tuple read once: it runs for every point, twice per input.
    template <typename Visit> int ForEachNeighbour(int point, Visit&& visit) const
    {
        // Points numbered by code have their places in the code, not in a pass's tuple (which
        // grids numbered by code do not keep).
        const std::size_t slot = coded_ ? 0 : firstPassOf(point);
        const std::uint64_t hash = coded_ ? 0 : tupleHash(slot);
        const std::uint64_t code = coded_ ? codeOfPoint(point) : 0;
        std::uint64_t rest = code;
        int possible = 0;
        for (std::size_t k = 0; k < width_; ++k) {
            int place;
            if (coded_) {
                const std::uint64_t digit = rest % radices_[k];
                rest /= radices_[k];
                place = digit == std::uint64_t(sizes_[k]) ? -1 : int(digit);
            } else {
                place = placeAt(slot, k);
            }
            if (place < 0)
                continue;
            for (const int step : {-1, 1}) {
                if (place + step < 0 || place + step >= sizes_[k])
                    continue;
                ++possible;
                int neighbour;
                if (coded_)
                    neighbour = pointOfCode(step > 0 ? code + strides_[k] : code - strides_[k]);
                else
                    neighbour = neighbourByHash(slot, hash, k, step);
                if (neighbour >= 0)
                    visit(neighbour);
            }
        }
        return possible;
    }

    // For every point in order: visit(point, neighbour) for each of its neighbours, in the order
    // ForEachNeighbour gives them, then done(point, possible neighbours). The same as
    // ForEachNeighbour on every point, for callers that walk them all: on a grid numbered by
    // code, the codes are counted through in order with their digits kept as on an odometer,
    // instead of being divided out of every point's code (ten 64-bit divisions a point cost more
    // than all the rest of its work).
    template <typename Visit, typename Done> void ForEveryPoint(Visit&& visit, Done&& done) const
    {
        if (!dense_) {
            for (std::size_t p = 0; p < PointCount(); ++p)
                done(int(p),
                     ForEachNeighbour(int(p), [&](int neighbour) { visit(int(p), neighbour); }));
            return;
        }
        if (everyCode_)
            walkCodes<true>(visit, done);
        else
            walkCodes<false>(visit, done);
    }

private:
    // ForEveryPoint on a grid numbered by code with a table of every code; Full where every code
    // holds a point, which is then the code itself (no table is looked up).
    template <bool Full, typename Visit, typename Done>
    void walkCodes(Visit& visit, Done& done) const
    {
        const auto pointAt = [this](std::uint64_t code) {
            static_cast<void>(this); // read only where not every code holds a point
            if constexpr (Full)
                return static_cast<int>(code);
            else
                return pointOfCode_[static_cast<std::size_t>(code)];
        };
        // An input of a single digit has no neighbours along it: it is left off the odometer.
        std::vector<std::size_t> inputs;
        for (std::size_t k = 0; k < width_; ++k) {
            if (radices_[k] > 1)
                inputs.push_back(k);
        }
        std::vector<std::uint64_t> digits(inputs.size(), 0);
        for (std::uint64_t code = 0; code < codeCount_; ++code) {
            const int point = pointAt(code);
            if (point >= 0) {
                int possible = 0;
                for (std::size_t j = 0; j < inputs.size(); ++j) {
                    const std::size_t k = inputs[j];
                    const auto size = static_cast<std::uint64_t>(sizes_[k]);
                    if (digits[j] == size) // no value
                        continue;
                    if (digits[j] > 0) {
                        ++possible;
                        const int neighbour = pointAt(code - strides_[k]);
                        if (neighbour >= 0)
                            visit(point, neighbour);
                    }
                    if (digits[j] + 1 < size) {
                        ++possible;
                        const int neighbour = pointAt(code + strides_[k]);
                        if (neighbour >= 0)
                            visit(point, neighbour);
                    }
                }
                done(point, possible);
            }
            for (std::size_t j = 0; j < inputs.size(); ++j) {
                if (++digits[j] < radices_[inputs[j]])
                    break;
                digits[j] = 0;
            }
        }
    }

    class TupleIndex;
    class CodeIndex;

    // The rest of the constructor once the values are numbered (Id: the numbers' type).
    template <typename Id>
    void build(const Id* ids, const std::vector<std::vector<int>>& ranks, Index index);
    void buildByHash();
    void numberByCode(const std::vector<std::uint64_t>& occupied, std::size_t codes);

    // The first pass of the point, on grids not numbered by code.
    std::size_t firstPassOf(int point) const
    {
        return static_cast<std::size_t>(pointSlot_[static_cast<std::size_t>(point)]);
    }
    // The point of a code inside the grid, -1 where it holds no pass.
    int pointOfCode(std::uint64_t code) const;
    // The same on a grid of every code.
    int denseOf(std::uint64_t code) const
    {
        return everyCode_ ? static_cast<int>(code) : pointOfCode_[static_cast<std::size_t>(code)];
    }
    std::uint64_t codeOfPoint(int point) const
    {
        return everyCode_ ? static_cast<std::uint64_t>(point)
                          : pointCode_[static_cast<std::size_t>(point)];
    }

    std::vector<int> taken_;
    std::size_t width_ = 0;
    // Pass i's tuple is at i*width .. i*width + width; kept only for grids that are not numbered
    // by code (whose points' codes give their places). In 16 bits a place where every input has
    // fewer values than that holds (place + 1, 0 for no value): a million passes' tuples of ten
    // inputs in 20 MB, not 40. Else in int as they are.
    bool narrow_ = false;
    std::vector<std::uint16_t> narrowPlaces_;
    std::vector<int> places_;
    int placeAt(std::size_t pass, std::size_t input) const
    {
        const std::size_t at = pass * width_ + input;
        return narrow_ ? int(narrowPlaces_[at]) - 1 : places_[at];
    }
    std::vector<int> sizes_;
    std::vector<bool> hasEmpty_; // some pass has no value for the input
    // The digit of a place in a tuple's code: the position, or the last digit for no value.
    std::uint64_t digit(int place, std::size_t input) const
    {
        return place < 0 ? static_cast<std::uint64_t>(sizes_[input])
                         : static_cast<std::uint64_t>(place);
    }
    std::vector<std::uint64_t> multipliers_;
    std::vector<int> pointOf_;
    std::size_t pointCount_ = 0;
    // The first pass of each point (passes are numbered in int), on grids not numbered by code.
    std::vector<int> pointSlot_;
    // Grids whose tuples' codes fit 64 bits: each point's code, and the points by code (every code
    // in a table when they are few, else an open table).
    bool coded_ = false;
    std::vector<std::uint64_t> strides_;
    std::vector<std::uint64_t> radices_; // each input's digits in the codes
    std::vector<std::uint64_t> pointCode_;
    // With few codes: each code's point (-1 for none), of codeCount_ codes; neither table where
    // every code holds a point, which is then numbered by its code.
    bool dense_ = false;
    bool everyCode_ = false;
    std::uint64_t codeCount_ = 0;
    std::vector<int> pointOfCode_;
    std::unique_ptr<CodeIndex> codeIndex_;
    // Other grids: by their tuples' hashes, made again from the tuple where they are wanted (a
    // few multiplications, against 8 bytes a point kept while the score runs).
    std::uint64_t tupleHash(std::size_t pass) const;
    // The point of the tuple of the pass moved by step along the input (inside the grid), -1.
    int neighbourByHash(std::size_t slot, std::uint64_t tupleHash, std::size_t input,
                        int step) const;
    std::unique_ptr<TupleIndex> index_;
};

} // namespace vantrel
