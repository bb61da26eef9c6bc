/*
 * Sorts passes into the cells of a two-axis grid and folds each cell's figures into one value.
 * BuildHeatmap makes the axes and starts every cell at NaN with no passes, then takes one of two
 * paths: FoldRunning where a running number is enough, or a counting sort followed by FoldValues
 * for the median. Either path counts a pass without a place on one of the axes in leftOut and
 * skips it. Both end in TakeRange, which needs the finished cell values.
 */
#include "charts/HeatmapGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {

namespace {

// Infinite cells are passed over like NaN ones, so a sum that overflowed does not stretch the
// range. The grid must come in with anyValue false and both bounds 0, which stay so when no cell
// is finite.
void TakeRange(HeatmapGrid& grid)
{
    // Starting from the infinities lets the first finite cell set both bounds: cells 3, NaN and -2
    // end as minimum -2 and maximum 3.
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -minimum;
    for (const double value : grid.values) {
        if (std::isfinite(value)) {
            minimum = std::min(minimum, value);
            maximum = std::max(maximum, value);
            grid.anyValue = true;
        }
    }
    if (grid.anyValue) {
        grid.minimum = minimum;
        grid.maximum = maximum;
    }
}

// The folds but the median in one pass over the rows: each cell keeps its running maximum,
// minimum or sum, so that no cell's figures need to be gathered (a million rows' worth).
void FoldRunning(HeatmapGrid& grid, const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& figure, const std::vector<int>& rows)
{
    const Fold fold = grid.fold;
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> running(grid.values.size(), fold == Fold::Maximum   ? -infinity
                                                    : fold == Fold::Minimum ? infinity
                                                                            : 0.0);
    // Kept apart from passes, since a pass without a finite figure must not enter the mean's
    // divisor: figures 4, NaN and 8 make 3 passes but a mean of 12 / 2 = 6.
    std::vector<int> withFigure(grid.values.size(), 0);
    AxisLookup xPosition(grid.x);
    AxisLookup yPosition(grid.y);
    for (const int row : rows) {
        const auto r = static_cast<std::size_t>(row);
        const int xp = xPosition(x[r]);
        const int yp = yPosition(y[r]);
        if (xp < 0 || yp < 0) {
            ++grid.leftOut;
            continue;
        }
        const auto cell = static_cast<std::size_t>(grid.Index(xp, yp));
        ++grid.passes[cell];
        const double value = figure[r];
        if (!std::isfinite(value))
            continue;
        ++withFigure[cell];
        double& kept = running[cell];
        kept = fold == Fold::Maximum   ? std::max(kept, value)
               : fold == Fold::Minimum ? std::min(kept, value)
                                       : kept + value;
    }
    for (std::size_t c = 0; c < grid.values.size(); ++c) {
        if (grid.passes[c] == 0)
            continue;
        // As FoldValues folds them: a count is of the figures, the others NaN without one.
        if (fold == Fold::Count)
            grid.values[c] = withFigure[c];
        else if (withFigure[c] > 0)
            grid.values[c] = fold == Fold::Mean ? running[c] / withFigure[c] : running[c];
    }
    TakeRange(grid);
}

} // namespace

HeatmapGrid BuildHeatmap(const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& figure, const std::vector<int>& rows, Fold fold,
                         int cap)
{
    HeatmapGrid grid;
    grid.fold = fold;
    grid.x = ChartAxis(x, rows, cap);
    grid.y = ChartAxis(y, rows, cap);
    const std::size_t cells = static_cast<std::size_t>(grid.x.Size()) * grid.y.Size();
    grid.values.assign(cells, std::numeric_limits<double>::quiet_NaN());
    grid.passes.assign(cells, 0);
    if (fold != Fold::Median) {
        FoldRunning(grid, x, y, figure, rows);
        return grid;
    }

    // Counting sort of the figures by cell, so that each cell's figures lie side by side.
    std::vector<int> cellOfRow(rows.size(), -1);
    // One entry more than there are cells, so that start[c + 1] ends cell c even for the last one.
    // Counts go in one place to the right: cells with 2, 0 and 3 figures give 0, 2, 0, 3 here and
    // 0, 2, 2, 5 once summed up.
    std::vector<int> start(cells + 1, 0);
    AxisLookup xPosition(grid.x);
    AxisLookup yPosition(grid.y);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<std::size_t>(rows[i]);
        const int xp = xPosition(x[row]);
        const int yp = yPosition(y[row]);
        if (xp < 0 || yp < 0) {
            ++grid.leftOut;
            continue;
        }
        const int cell = grid.Index(xp, yp);
        cellOfRow[i] = cell;
        ++grid.passes[static_cast<std::size_t>(cell)];
        if (std::isfinite(figure[row]))
            ++start[static_cast<std::size_t>(cell) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c)
        start[c + 1] += start[c];
    std::vector<double> sorted(static_cast<std::size_t>(start[cells]));
    // The write positions move as cells fill up, so they are a copy: start must keep the bounds
    // for the spans below.
    std::vector<int> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // This loop must take exactly the figures counted above, or a cell's writes would run into
        // the next cell's stretch.
        const double value = figure[static_cast<std::size_t>(rows[i])];
        if (cellOfRow[i] >= 0 && std::isfinite(value))
            sorted[static_cast<std::size_t>(next[static_cast<std::size_t>(cellOfRow[i])]++)] =
                value;
    }

    for (std::size_t c = 0; c < cells; ++c) {
        if (grid.passes[c] == 0)
            continue;
        const std::span<double> values(sorted.data() + start[c],
                                       static_cast<std::size_t>(start[c + 1] - start[c]));
        grid.values[c] = FoldValues(fold, values);
    }
    TakeRange(grid);
    return grid;
}

} // namespace vantrel
