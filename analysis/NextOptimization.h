#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/RobustRegions.h"
#include "setfile/OptimizationSetFile.h"

#include <QHash>
#include <QString>

#include <vector>

namespace vantrel {

// The ranges of the next optimization around a robust region, every input of the table in its
// order:
// - a numeric input with more than one tested value (over all passes of the report) whose
//   importance share is 0.01 or more (an input missing from the shares counts as important):
//   value = the region's best pass's value; start = the tested value one step below the region's
//   lowest; stop = the tested value one step above its highest; step = the smallest difference
//   between neighbouring tested values, half of it when finer; optimized. Where the region
//   reaches the lowest (highest) tested value, start (stop) goes one step further past it,
//   unless the value there would change sign (or leave 0) or become 0 when no tested value is 0
//   (a period or a lot cannot): then it stays at the tested value.
// - any other input (one tested value, a text or true/false input, an unimportant one): the best
//   pass's value, not optimized, start and stop the value and step 0.
// Numbers are written with "." and as many decimals as the tested values have (one more where a
// finer step needs it).
struct NextOptimization {
    std::vector<OptimizedInput> inputs;
    // How many passes the next optimization runs: the product over the optimized inputs of
    // ((stop - start) / step + 1); 1 when none is optimized.
    double passes = 1;
    // The region reaches the edge of the tested range: the plateau may continue past it.
    bool reachesEdge = false;
};

// The share below which an input counts as unimportant and is not optimized again.
inline constexpr double MinImportanceShare = 0.01;

NextOptimization PlanNextOptimization(const AnalysisTable& table, const RobustRegion& region,
                                      bool finer, const QHash<QString, double>& importanceShares);

// The same with the shares of the inputs' importance for the figure over the rows (the passes that
// meet the conditions), as the window's "Важность" gives them.
NextOptimization PlanNextOptimization(const AnalysisTable& table, const std::vector<int>& rows,
                                      int figureColumn, const RobustRegion& region, bool finer);

// "Проходов в следующей оптимизации: N".
QString NextOptimizationPassesLine(const NextOptimization& plan);

} // namespace vantrel
