#include "charts/ChartContent.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vantrel {

namespace {

bool Whole(double value)
{
    return !std::isfinite(value) || value == std::floor(value);
}

void Widen(std::optional<ValueSpan>& span, double value)
{
    if (!span)
        span = ValueSpan{value, value};
    else {
        span->low = std::min(span->low, value);
        span->high = std::max(span->high, value);
    }
}

} // namespace

std::vector<int> InStorageOrder(const std::vector<int>& rows, std::size_t rowCount)
{
    if (std::is_sorted(rows.begin(), rows.end()))
        return rows;
    // Counting, not comparing: one pass over the rows and one over the storage.
    std::vector<std::uint32_t> times(rowCount, 0);
    std::size_t kept = 0;
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < rowCount) {
            ++times[static_cast<std::size_t>(row)];
            ++kept;
        }
    }
    std::vector<int> sorted;
    sorted.reserve(kept);
    for (std::size_t row = 0; row < rowCount; ++row)
        sorted.insert(sorted.end(), times[row], static_cast<int>(row));
    return sorted;
}

SliceContent MakeSlice(const std::vector<double>& input, const std::vector<double>& figure,
                       const std::vector<int>& rows, int cap)
{
    SliceContent content;
    content.series = BuildSlice(input, figure, rows, cap);
    const ChartAxis& axis = content.series.axis;
    const auto size = static_cast<std::size_t>(axis.Size());

    // The dots bucketed by axis position: sorted by input without comparing a million keys
    // (within a binned position they still need sorting, a bucket at a time).
    std::vector<int> positionOfRow(rows.size(), -1);
    std::vector<int> start(size + 1, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<std::size_t>(rows[i]);
        content.figureWhole = content.figureWhole && Whole(figure[row]);
        if (!std::isfinite(input[row]) || !std::isfinite(figure[row]))
            continue;
        const int position = axis.PositionOf(input[row]);
        if (position < 0)
            continue;
        positionOfRow[i] = position;
        ++start[static_cast<std::size_t>(position) + 1];
    }
    for (std::size_t p = 0; p < size; ++p)
        start[p + 1] += start[p];
    content.dotCount = start[size];
    QVector<QCPGraphData> dots(content.dotCount);
    std::vector<int> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (positionOfRow[i] < 0)
            continue;
        const auto row = static_cast<std::size_t>(rows[i]);
        dots[next[static_cast<std::size_t>(positionOfRow[i])]++] =
            QCPGraphData(input[row], figure[row]);
    }
    if (axis.Binned()) {
        for (std::size_t p = 0; p < size; ++p)
            std::sort(dots.begin() + start[p], dots.begin() + start[p + 1],
                      [](const QCPGraphData& a, const QCPGraphData& b) { return a.key < b.key; });
    }
    for (const QCPGraphData& dot : dots)
        Widen(content.values, dot.value);
    if (!dots.isEmpty()) {
        Widen(content.keys, dots.front().key);
        Widen(content.keys, dots.back().key);
    }
    // The lines' points, where a position has passes with a figure.
    for (std::size_t p = 0; p < size; ++p) {
        if (content.series.passes[p] == 0)
            continue;
        Widen(content.keys, axis.Value(static_cast<int>(p)));
        for (const double value : {content.series.minimum[p], content.series.maximum[p]})
            Widen(content.values, value);
    }
    content.dots = QSharedPointer<QCPGraphDataContainer>::create();
    content.dots->set(dots, true);
    return content;
}

ScatterContent MakeScatter(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<int>& rows)
{
    ScatterContent content;
    // The X beside its place among the rows shown sorts side by side in memory, ties in that
    // order.
    std::vector<std::pair<double, std::uint32_t>> byX;
    byX.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<std::size_t>(rows[i]);
        if (std::isfinite(x[row]) && std::isfinite(y[row]))
            byX.emplace_back(x[row], static_cast<std::uint32_t>(i));
    }
    std::sort(byX.begin(), byX.end());
    QVector<QCPGraphData> dots(static_cast<qsizetype>(byX.size()));
    content.rows.resize(byX.size());
    for (std::size_t i = 0; i < byX.size(); ++i) {
        const int row = rows[byX[i].second];
        const double value = y[static_cast<std::size_t>(row)];
        content.rows[i] = row;
        dots[static_cast<qsizetype>(i)] = QCPGraphData(byX[i].first, value);
        content.xWhole = content.xWhole && Whole(byX[i].first);
        content.yWhole = content.yWhole && Whole(value);
        Widen(content.values, value);
    }
    if (!byX.empty()) {
        Widen(content.keys, byX.front().first);
        Widen(content.keys, byX.back().first);
    }
    std::vector<std::pair<double, std::uint32_t>>().swap(byX);
    content.dots = QSharedPointer<QCPGraphDataContainer>::create();
    content.dots->set(dots, true);
    return content;
}

} // namespace vantrel
