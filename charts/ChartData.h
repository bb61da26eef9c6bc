#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace vantrel {

// One numeric column of the analysis table, one value per table row in storage order; NaN where
// the row has no number.
struct ChartColumn {
    QString name; // as the table header shows it
    const std::vector<double>* values =
        nullptr;          // owned by the analysis table, valid until next SetColumns
    bool isInput = false; // an optimized input (candidate for heatmap/slice axes)
    // Keeps values alive and unchanged as long as it lives: the charts made off the window's
    // thread read them through it. Null: the values are the caller's, who may change them in
    // place between calls, so the charts copy them before reading them off the thread.
    std::shared_ptr<const void> owner = nullptr;
};

} // namespace vantrel
