/*
 * Gathers the finite figures by their position on one input's axis, then folds each position's
 * list four ways into columns that share the axis's indexes.
 */
#include "charts/SliceSeries.h"

#include "charts/Fold.h"

#include <cmath>

namespace vantrel {

SliceSeries BuildSlice(const std::vector<double>& input, const std::vector<double>& figure,
                       const std::vector<int>& rows, int cap)
{
    SliceSeries slice;
    slice.axis = ChartAxis(input, rows, cap);
    const auto size = static_cast<std::size_t>(slice.axis.Size());
    std::vector<std::vector<double>> byPosition(size);
    for (const int row : rows) {
        const auto r = static_cast<std::size_t>(row);
        const int position = slice.axis.PositionOf(input[r]);
        // The sign is tested before the cast, since a negative position would turn into a huge
        // index.
        if (position >= 0 && std::isfinite(figure[r]))
            byPosition[static_cast<std::size_t>(position)].push_back(figure[r]);
    }
    slice.minimum.resize(size);
    slice.median.resize(size);
    slice.mean.resize(size);
    slice.maximum.resize(size);
    slice.passes.resize(size);
    for (std::size_t p = 0; p < size; ++p) {
        std::vector<double>& values = byPosition[p];
        // Counts finite figures, not rows: 5, NaN and 7 at one position give 2 here and a mean of
        // 6.
        slice.passes[p] = static_cast<int>(values.size());
        slice.minimum[p] = FoldValues(Fold::Minimum, values);
        slice.maximum[p] = FoldValues(Fold::Maximum, values);
        slice.mean[p] = FoldValues(Fold::Mean, values);
        slice.median[p] = FoldValues(Fold::Median, values);
    }
    return slice;
}

} // namespace vantrel
