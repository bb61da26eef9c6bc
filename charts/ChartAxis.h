#pragma once

#include <limits>
#include <vector>

namespace vantrel {

// One axis of a heatmap or a slice: the distinct values that a column takes over the shown rows,
// sorted ascending, one position each. When there are more distinct values than the axis may
// hold, the axis is binned instead: `cap` intervals of equal width from the smallest value to the
// largest, each shown at its centre. Values are compared as doubles, exactly: inputs are read from
// the same texts, so one input value is always the same double.
class ChartAxis {
public:
    ChartAxis() = default;
    // Built from column[row] for every row in rows; NaN values are not on the axis.
    ChartAxis(const std::vector<double>& column, const std::vector<int>& rows, int cap);

    int Size() const { return static_cast<int>(positions_.size()); }
    bool Empty() const { return positions_.empty(); }
    // The value shown at a position: the distinct value, or the centre of the interval.
    double Value(int position) const { return positions_[static_cast<std::size_t>(position)]; }
    // The interval a binned position covers (a single value when the axis is not binned).
    double Low(int position) const;
    double High(int position) const;
    // The position of a value, or -1 for NaN and for values not on the axis.
    int PositionOf(double value) const;

    bool Binned() const { return binned_; }
    // Whether every value on the axis is a whole number (an integer input, binned or not): its
    // labels are then whole numbers too.
    bool Whole() const { return whole_; }
    // How many distinct values the column takes over the rows, binned or not.
    int DistinctCount() const { return distinct_; }

private:
    std::vector<double> positions_;
    bool binned_ = false;
    bool whole_ = true;
    int distinct_ = 0;
    double low_ = 0;
    double high_ = 0;
};

// Positions on an axis for the values of many rows, each looked up once per run of one value:
// over a grid in storage order every input but the fastest comes in long runs.
class AxisLookup {
public:
    explicit AxisLookup(const ChartAxis& axis) : axis_(axis) {}
    int operator()(double value)
    {
        if (value != last_) {
            last_ = value;
            position_ = axis_.PositionOf(value);
        }
        return position_;
    }

private:
    const ChartAxis& axis_;
    double last_ = std::numeric_limits<double>::quiet_NaN(); // NaN equals nothing
    int position_ = -1;
};

} // namespace vantrel
