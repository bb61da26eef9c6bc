#pragma once

#include <QString>

#include <vector>

namespace vantrel {

// One numeric column of the analysis table, one value per table row in storage order; NaN where
// the row has no number.
struct ChartColumn {
    QString name; // as the table header shows it
    const std::vector<double>* values =
        nullptr;          // owned by the analysis table, valid until next SetColumns
    bool isInput = false; // an optimized input (candidate for heatmap/slice axes)
};

} // namespace vantrel
