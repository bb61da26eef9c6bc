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
    // rows: the storage rows taken into account (negative ones are left out); a row beyond an
    // input's column has no value there.
    GridPoints(const std::vector<const std::vector<double>*>& numericInputs,
               const std::vector<int>& rows);
    ~GridPoints();
    GridPoints(const GridPoints&) = delete;
    GridPoints& operator=(const GridPoints&) = delete;

    // The passes taken, in the order given, and the storage row and grid point of each.
    std::size_t PassCount() const { return taken_.size(); }
    int Row(std::size_t pass) const { return taken_[pass]; }
    int PointOf(std::size_t pass) const { return pointOf_[pass]; }
    std::size_t PointCount() const { return pointSlot_.size(); }
    // The first pass of the point.
    std::size_t FirstPassOf(int point) const { return pointSlot_[std::size_t(point)]; }

    std::size_t InputCount() const { return width_; }
    // The distinct values of the input, and a pass's position on them (-1 for no value).
    int ValueCount(std::size_t input) const { return sizes_[input]; }
    int Place(std::size_t pass, std::size_t input) const { return places_[pass * width_ + input]; }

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
        const int* tuple = places_.data() + pointSlot_[std::size_t(point)] * width_;
        const bool byCode = !pointOfCode_.empty();
        // Points numbered by code lie in order, their first passes anywhere: the places come from
        // the code, not from a pass's tuple, which would cost a cache miss for every point.
        std::uint64_t rest = byCode ? pointCode_[std::size_t(point)] : 0;
        int possible = 0;
        for (std::size_t k = 0; k < width_; ++k) {
            int place;
            if (byCode) {
                const std::uint64_t digit = rest % radices_[k];
                rest /= radices_[k];
                place = digit == std::uint64_t(sizes_[k]) ? -1 : int(digit);
            } else {
                place = tuple[k];
            }
            if (place < 0)
                continue;
            for (const int step : {-1, 1}) {
                if (place + step < 0 || place + step >= sizes_[k])
                    continue;
                ++possible;
                int neighbour;
                if (byCode) {
                    const std::uint64_t code = pointCode_[std::size_t(point)];
                    neighbour = pointOfCode_[std::size_t(step > 0 ? code + strides_[k]
                                                                  : code - strides_[k])];
                } else {
                    neighbour = Neighbour(point, k, step);
                }
                if (neighbour >= 0)
                    visit(neighbour);
            }
        }
        return possible;
    }

private:
    class TupleIndex;
    class CodeIndex;

    std::vector<int> taken_;
    std::size_t width_ = 0;
    std::vector<int> places_; // pass i's tuple is places_[i*width .. i*width + width)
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
    std::vector<std::size_t> pointSlot_; // the first pass of each point
    // Grids whose tuples' codes fit 64 bits: each point's code, and the points by code (every code
    // in a table when they are few, else an open table).
    bool coded_ = false;
    std::vector<std::uint64_t> strides_;
    std::vector<std::uint64_t> radices_; // each input's digits in the codes
    std::vector<std::uint64_t> pointCode_;
    std::vector<int> pointOfCode_;
    std::unique_ptr<CodeIndex> codeIndex_;
    // Other grids: by their tuples' hashes.
    std::vector<std::uint64_t> pointHash_;
    std::unique_ptr<TupleIndex> index_;
};

} // namespace vantrel
