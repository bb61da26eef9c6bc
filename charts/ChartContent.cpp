/*
 * Turns two table columns and a list of rows into sorted dots, axis spans and whole-number flags.
 * The slice goes over the rows twice, to count and then to place the dots by axis position, and
 * folds each position's figures into its series; the scatter sorts pairs of X and place in the
 * list instead. Both slice and scatter use row numbers to index the columns unchecked, so each
 * must lie within both columns.
 */
#include "charts/ChartContent.h"

#include "charts/Fold.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vantrel {

namespace {

bool Whole(double value)
{
    // NaN and infinity pass as whole, so a missing figure does not turn a column of whole numbers
    // into a fractional one.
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

std::shared_ptr<const std::vector<int>> InStorageOrder(std::shared_ptr<const std::vector<int>> rows,
                                                       std::size_t rowCount)
{
    // Equal neighbours count as sorted, so a list with repeated rows can also come back as the
    // same shared vector, uncopied.
    if (std::is_sorted(rows->begin(), rows->end()))
        return rows;
    // Counting, not comparing: one pass over the rows and one over the storage.
    std::vector<std::uint32_t> times(rowCount, 0);
    std::size_t kept = 0;
    for (const int row : *rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < rowCount) {
            ++times[static_cast<std::size_t>(row)];
            ++kept;
        }
    }
    auto sorted = std::make_shared<std::vector<int>>();
    sorted->reserve(kept);
    // Rows {3, 1, 3} of 4 give times {0, 1, 0, 2} and so the list {1, 3, 3}.
    for (std::size_t row = 0; row < rowCount; ++row)
        sorted->insert(sorted->end(), times[row], static_cast<int>(row));
    return sorted;
}

SliceContent MakeSlice(const std::vector<double>& input, const std::vector<double>& figure,
                       const std::vector<int>& rows, int cap)
{
    SliceContent content;
    SliceSeries& slice = content.series;
    slice.axis = ChartAxis(input, rows, cap);
    const ChartAxis& axis = slice.axis;
    const auto size = static_cast<std::size_t>(axis.Size());

    // The dots bucketed by axis position: sorted by input without comparing a million keys
    // (within a binned position they still need sorting, a bucket at a time), and each
    // position's figures side by side for the series.
    AxisLookup lookup(axis);
    // Both passes over the rows must get the same answer here: the first sizes the buckets that
    // the second fills.
    const auto positionOf = [&](std::size_t row) {
        return std::isfinite(figure[row]) ? lookup(input[row]) : -1;
    };
    std::vector<int> start(size + 1, 0);
    for (const int row : rows) {
        const auto r = static_cast<std::size_t>(row);
        content.figureWhole = content.figureWhole && Whole(figure[r]);
        const int position = positionOf(r);
        if (position >= 0)
            ++start[static_cast<std::size_t>(position) + 1];
    }
    // Running sums turn counts into bucket bounds: 2, 0 and 3 dots make {0, 2, 0, 3} into {0, 2,
    // 2, 5}, so position p owns start[p] up to start[p + 1] and the last entry is the total.
    for (std::size_t p = 0; p < size; ++p)
        start[p + 1] += start[p];
    content.dotCount = start[size];
    QVector<QCPGraphData> dots(content.dotCount);
    // A copy moves forward as dots are placed, because start is still needed below to find each
    // bucket.
    std::vector<int> next(start.begin(), start.end() - 1);
    for (const int row : rows) {
        const auto r = static_cast<std::size_t>(row);
        const int position = positionOf(r);
        if (position >= 0)
            dots[next[static_cast<std::size_t>(position)]++] = QCPGraphData(input[r], figure[r]);
    }

    slice.minimum.resize(size);
    slice.median.resize(size);
    slice.mean.resize(size);
    slice.maximum.resize(size);
    slice.passes.resize(size);
    std::vector<double> values;
    for (std::size_t p = 0; p < size; ++p) {
        const auto first = dots.begin() + start[p];
        const auto last = dots.begin() + start[p + 1];
        if (axis.Binned()) {
            std::sort(first, last,
                      [](const QCPGraphData& a, const QCPGraphData& b) { return a.key < b.key; });
        }
        values.clear();
        for (auto dot = first; dot != last; ++dot)
            values.push_back(dot->value);
        slice.passes[p] = static_cast<int>(values.size());
        slice.minimum[p] = FoldValues(Fold::Minimum, values);
        slice.maximum[p] = FoldValues(Fold::Maximum, values);
        slice.mean[p] = FoldValues(Fold::Mean, values);
        slice.median[p] = FoldValues(Fold::Median, values);
        // A position can be empty, as a binned interval without values or an input whose figures
        // are all non-finite; it must not stretch the spans.
        if (values.empty())
            continue;
        // The lines' points span what the dots span.
        Widen(content.keys, axis.Value(static_cast<int>(p)));
        Widen(content.values, slice.minimum[p]);
        Widen(content.values, slice.maximum[p]);
    }
    // Binned positions sit at interval centres, so the outer dots can reach further: inputs from 0
    // to 10 in 5 bins have centres 1 to 9.
    if (!dots.isEmpty()) {
        Widen(content.keys, dots.front().key);
        Widen(content.keys, dots.back().key);
    }
    content.dots = QSharedPointer<QCPGraphDataContainer>::create();
    // The true says that the dots are already in key order, which holds because buckets ascend and
    // each binned one was sorted.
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
    // The finite test above also keeps NaN out of this sort, where it would break the ordering.
    std::sort(byX.begin(), byX.end());
    QVector<QCPGraphData> dots(static_cast<qsizetype>(byX.size()));
    content.rows.resize(byX.size());
    for (std::size_t i = 0; i < byX.size(); ++i) {
        // The second member is a place in rows, not a storage row: rows {7, 2} with X 5 and 3 sort
        // to places 1, 0 and give content.rows {2, 7}.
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
    // Swapping with an empty temporary frees the buffer at once, where clear() would keep its
    // capacity.
    std::vector<std::pair<double, std::uint32_t>>().swap(byX);
    content.dots = QSharedPointer<QCPGraphDataContainer>::create();
    content.dots->set(dots, true);
    return content;
}

} // namespace vantrel
