#include "charts/ChartAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vantrel {

namespace {

// An optimized input takes a few values over a million passes: they are gathered in a small
// sorted set, without sorting a million copies. Beyond this many the column is sorted whole.
constexpr std::size_t FewValues = 4096;

// The distinct finite values, sorted; nullopt when there are more than FewValues.
std::optional<std::vector<double>> FewDistinct(const std::vector<double>& column,
                                               const std::vector<int>& rows)
{
    std::vector<double> values;
    double last = std::numeric_limits<double>::quiet_NaN();
    for (const int row : rows) {
        const double value = column[static_cast<std::size_t>(row)];
        // Rows of one value often come in runs.
        if (value == last || !std::isfinite(value))
            continue;
        last = value;
        const auto at = std::lower_bound(values.begin(), values.end(), value);
        if (at != values.end() && *at == value)
            continue;
        if (values.size() == FewValues)
            return std::nullopt;
        values.insert(at, value);
    }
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
