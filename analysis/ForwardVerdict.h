#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/ResultTable.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantrel {

// The table's columns that hold a pass's result over the optimization period (back) and over the
// forward period after it. Looked for by name, the first pair found: an export that holds both
// results itself ("Бэк результат", "Форвард результат"; the terminal's forward file opened on
// its own), an export joined with its forward file ("Форвард: Бэк результат", "Форвард: Форвард
// результат"), then the main file's result against the forward file's ("Результат", "Форвард:
// Результат").
struct ForwardColumns {
    int back = -1;
    int forward = -1;
};
std::optional<ForwardColumns> FindForwardColumns(const AnalysisTable& table);

// How the passes that were best over the optimization period did over the forward period, over
// the given rows that have both results (N of them):
//   rankCorrelation   Spearman's rho of back and forward (average ranks for ties);
//   slope             the least-squares slope of forward on back;
//   for the best 10 passes by back result (ties: the lower pass number first; all of them when
//   N < 10) and for the best 10 % (ceil(N / 10), at least one):
//     meanPercentile  the mean of their forward percentiles, a pass's percentile being (the passes
//                     with a lower forward result + half of the other passes with an equal one)
//                     / (N - 1);
//     belowMedian     the share of them whose forward result is below the median of all N.
// Figures that cannot be made (N below 2, a constant column) are NaN.
struct ForwardVerdict {
    int passes = 0;
    double rankCorrelation = 0;
    double slope = 0;
    int topTenCount = 0;
    double topTenMeanPercentile = 0;
    double topTenBelowMedian = 0;
    int topDecileCount = 0;
    double topDecileMeanPercentile = 0;
    double topDecileBelowMedian = 0;
};

ForwardVerdict ComputeForwardVerdict(const AnalysisTable& table, const std::vector<int>& rows,
                                     ForwardColumns columns);

// The verdict as the table "Показатель" / "Значение" the window shows and the command prints.
ResultTable ForwardVerdictTable(const ForwardVerdict& verdict);

// What the figures say, in plain Russian, numbers with the given decimal mark; ends with what
// they cannot tell (one forward period, no re-optimization).
QString ForwardVerdictText(const ForwardVerdict& verdict, QStringView decimalSeparator);

// The sentence on what a forward test of one period cannot tell, shown under the verdict.
QString ForwardVerdictLimits();

} // namespace vantrel
