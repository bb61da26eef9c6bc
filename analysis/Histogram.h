#pragma once

#include <span>
#include <vector>

namespace vantrel {

// Counts of values in equal-width bins: bin b holds from + b·width <= value < from + (b+1)·width,
// the largest value in the last bin.
struct Histogram {
    double from = 0;
    double width = 1;
    std::vector<int> counts;
};

// The finite values of the column at the given storage rows in `bins` bins over their range, the
// range widened to take `alsoCover` too where that is finite (a mark the chart shows beside the
// bars). All values equal: one bin of width 1 around them. No finite value: no bins.
Histogram EqualWidthHistogram(std::span<const double> column, std::span<const int> rows, int bins,
                              double alsoCover);

} // namespace vantrel
