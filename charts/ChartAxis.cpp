#include "charts/ChartAxis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vantrel {

namespace {

// An optimized input takes a few values over a million passes: they are gathered in a small
// set, without sorting a million copies. Beyond this many the column is sorted whole.
constexpr std::size_t FewValues = 4096;

// The distinct finite values, sorted; nullopt when there are more than FewValues. An open table
// keyed by the value's bits finds a row's value in a step or two where a search of the sorted
// values would take a dozen unforeseeable branches; zero and minus zero are one value, kept as
// met first, as a comparison would keep it.
std::optional<std::vector<double>> FewDistinct(const std::vector<double>& column,
                                               const std::vector<int>& rows)
{
    constexpr std::size_t Places = 4 * FewValues;
    // A NaN's bits: no finite value has them.
    constexpr std::uint64_t Free = 0x7FF8DEADBEEF0001ull;
    std::vector<std::uint64_t> places(Places, Free);
    std::vector<double> values;
    double last = std::numeric_limits<double>::quiet_NaN();
    for (const int row : rows) {
        const double value = column[static_cast<std::size_t>(row)];
        // Rows of one value often come in runs.
        if (value == last || !std::isfinite(value))
            continue;
        last = value;
        const auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
        std::size_t at = std::size_t((bits * 0x9E3779B97F4A7C15ull) >> 50) & (Places - 1);
        while (places[at] != Free && places[at] != bits)
            at = (at + 1) & (Places - 1);
        if (places[at] == bits)
            continue;
        if (values.size() == FewValues)
            return std::nullopt;
        places[at] = bits;
        values.push_back(value);
    }
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

ChartAxis::ChartAxis(const std::vector<double>& column, const std::vector<int>& rows, int cap)
{
    std::vector<double> values;
    if (std::optional<std::vector<double>> few = FewDistinct(column, rows)) {
        values = std::move(*few);
    } else {
        values.reserve(rows.size());
        for (const int row : rows) {
            const double value = column[static_cast<std::size_t>(row)];
            if (std::isfinite(value))
                values.push_back(value);
        }
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    }
    distinct_ = static_cast<int>(values.size());
    whole_ = std::all_of(values.begin(), values.end(),
                         [](double value) { return value == std::floor(value); });
    cap = std::max(cap, 1);
    if (distinct_ <= cap) {
        positions_ = std::move(values);
        return;
    }
    binned_ = true;
    low_ = values.front();
    high_ = values.back();
    positions_.resize(static_cast<std::size_t>(cap));
    for (int i = 0; i < cap; ++i)
        positions_[static_cast<std::size_t>(i)] = std::lerp(low_, high_, (i + 0.5) / cap);
}

// Interval bounds by interpolation, so that values near the ends of the double range give no
// infinite widths.
double ChartAxis::Low(int position) const
{
    return binned_ ? std::lerp(low_, high_, static_cast<double>(position) / Size())
                   : Value(position);
}

double ChartAxis::High(int position) const
{
    return binned_ ? std::lerp(low_, high_, static_cast<double>(position + 1) / Size())
                   : Value(position);
}

int ChartAxis::PositionOf(double value) const
{
    if (!std::isfinite(value) || positions_.empty())
        return -1;
    if (binned_) {
        if (value < low_ || value > high_)
            return -1;
        const double steps = (value / 2 - low_ / 2) / (high_ / 2 - low_ / 2) * Size();
        return static_cast<int>(std::clamp(steps, 0.0, static_cast<double>(Size() - 1)));
    }
    const auto found = std::lower_bound(positions_.begin(), positions_.end(), value);
    if (found == positions_.end() || *found != value)
        return -1;
    return static_cast<int>(found - positions_.begin());
}

} // namespace vantrel
