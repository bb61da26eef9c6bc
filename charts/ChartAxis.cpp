#include "charts/ChartAxis.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

ChartAxis::ChartAxis(const std::vector<double>& column, const std::vector<int>& rows, int cap)
{
    std::vector<double> values;
    values.reserve(rows.size());
    for (const int row : rows) {
        const double value = column[static_cast<std::size_t>(row)];
        if (std::isfinite(value))
            values.push_back(value);
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    distinct_ = static_cast<int>(values.size());
    cap = std::max(cap, 1);
    if (distinct_ <= cap) {
        positions_ = std::move(values);
        return;
    }
    binned_ = true;
    low_ = values.front();
    high_ = values.back();
    width_ = (values.back() - values.front()) / cap;
    positions_.resize(static_cast<std::size_t>(cap));
    for (int i = 0; i < cap; ++i)
        positions_[static_cast<std::size_t>(i)] = low_ + width_ * (i + 0.5);
}

double ChartAxis::Low(int position) const
{
    return binned_ ? low_ + width_ * position : Value(position);
}

double ChartAxis::High(int position) const
{
    if (!binned_)
        return Value(position);
    return position == Size() - 1 ? high_ : low_ + width_ * (position + 1);
}

int ChartAxis::PositionOf(double value) const
{
    if (!std::isfinite(value) || positions_.empty())
        return -1;
    if (binned_) {
        if (value < low_ || value > high_)
            return -1;
        const int position = static_cast<int>((value - low_) / width_);
        return std::clamp(position, 0, Size() - 1);
    }
    const auto found = std::lower_bound(positions_.begin(), positions_.end(), value);
    if (found == positions_.end() || *found != value)
        return -1;
    return static_cast<int>(found - positions_.begin());
}

} // namespace vantrel
