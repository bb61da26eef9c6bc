/*
 * Counts a column's finite values in equal-width bins by going over the rows twice, first for the
 * range and then for the counts.
 */
#include "analysis/Histogram.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

Histogram EqualWidthHistogram(std::span<const double> column, std::span<const int> rows, int bins,
                              double alsoCover)
{
    Histogram out;
    double low = INFINITY, high = -INFINITY;
    for (const int row : rows) {
        const double v = column[std::size_t(row)];
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    // The bounds start inverted and stay so when no value is finite. Testing before alsoCover is
    // taken in keeps a mark alone from producing bins.
    if (low > high || bins < 1)
        return out;
    if (std::isfinite(alsoCover)) {
        low = std::min(low, alsoCover);
        high = std::max(high, alsoCover);
    }
    if (!(high > low)) {
        out.from = low - 0.5;
        out.width = 1;
        bins = 1;
    } else {
        out.from = low;
        out.width = (high - low) / bins;
    }
    out.counts.assign(std::size_t(bins), 0);
    for (const int row : rows) {
        const double v = column[std::size_t(row)];
        if (!std::isfinite(v))
            continue;
        // The largest value lands one past the end and is pulled back: over 0 to 10 in 5 bins, 10
        // gives 5 and goes to bin 4.
        const auto bin = std::clamp(int(std::floor((v - out.from) / out.width)), 0, bins - 1);
        ++out.counts[std::size_t(bin)];
    }
    return out;
}

} // namespace vantrel
