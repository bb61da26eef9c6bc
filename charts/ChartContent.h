#pragma once

#include "charts/SliceSeries.h"

#include <QSharedPointer>

#include <memory>
#include <optional>
#include <vector>

class QCPGraphData;
template <class DataType> class QCPDataContainer;
using QCPGraphDataContainer = QCPDataContainer<QCPGraphData>;

namespace vantrel {

// What the slice and the scatter hand to their plots, made without a window (off the window's
// thread for a large table): the plot takes the dots as they are and the axes' spans without
// going over a million dots again.

// The smallest and largest value a plot's dots and lines reach along one axis.
struct ValueSpan {
    double low = 0;
    double high = 0;
};

// The rows shown in storage order, a row shown twice kept twice: the heatmap and the slice do not
// depend on the order of their rows, and a million rows read in storage order stay in cache.
// Rows already in that order are handed back as they are.
std::shared_ptr<const std::vector<int>> InStorageOrder(std::shared_ptr<const std::vector<int>> rows,
                                                       std::size_t rowCount);

struct SliceContent {
    SliceSeries series;
    // The passes whose input and figure are both numbers, sorted by input.
    QSharedPointer<QCPGraphDataContainer> dots;
    int dotCount = 0;
    // Every figure over the rows a whole number (or no number): the figure axis counts in
    // whole steps.
    bool figureWhole = true;
    // What the dots and the lines' points span; none when there is nothing to draw.
    std::optional<ValueSpan> keys;
    std::optional<ValueSpan> values;
};

// The slice of the figure over the input: the series (as BuildSlice makes it) and its dots. The
// rows are best in storage order (InStorageOrder); their order changes nothing but the sums'
// rounding.
SliceContent MakeSlice(const std::vector<double>& input, const std::vector<double>& figure,
                       const std::vector<int>& rows, int cap);

struct ScatterContent {
    // The passes whose X and Y are both numbers, sorted by X as the plot keeps them; passes of
    // one X in the order of the rows shown.
    QSharedPointer<QCPGraphDataContainer> dots;
    std::vector<int> rows; // the storage row of each dot
    bool xWhole = true;    // every X a whole number
    bool yWhole = true;
    std::optional<ValueSpan> keys;
    std::optional<ValueSpan> values;
};

// The scatter of y against x over the rows shown, in table order.
ScatterContent MakeScatter(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<int>& rows);

} // namespace vantrel
