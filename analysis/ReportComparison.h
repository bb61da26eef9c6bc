#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/ResultTable.h"

#include <QString>

#include <vector>

namespace vantrel {

// Reports of one optimization grid side by side (other periods, other symbols), joined by their
// inputs' values rather than by pass numbers: one row per combination of input values found in
// any report, in the order the combinations first appear (report 1's passes in its order, then
// the combinations only report 2 holds, ...). A text input's value is its text, a numeric
// input's its number ("2.0" and "2" are one value), and a missing input is a value of its own.
// A report that holds a combination twice takes its first pass.
//
// Columns, named exactly: every input by its name (in report 1's order); per report i (1, 2, ...)
// "Проход [i]" and the six figures with the suffix " [i]" ("Прибыль [2]"), plus "F [i]" when the
// figure F is none of them, empty where the report lacks the combination; then "Отчётов" (how
// many reports hold it), "Прибыльных отчётов" (in how many its profit is above 0), "F: минимум",
// "F: среднее" (over the reports where F is a number) and "F: средний ранг" (the mean over those
// reports of the combination's rank by F within the report's own passes, 1 the highest, ties
// sharing their mean rank). F is the profit unless another figure is named.
struct ReportComparison {
    ResultTable table;
    // Per storage row of report 1, the row of `table` that holds its combination, -1 for a row
    // the list does not show (report 1's
    // combinations come first, so a pass whose combination an earlier pass of report 1 already
    // holds shares that pass's row): how the comparison's figures go beside report 1's own rows.
    std::vector<int> firstReportRows;
    // Why the reports cannot be compared (their inputs differ in names), in Russian; empty when
    // they can.
    QString error;

    bool Ok() const { return error.isEmpty(); }
};

// The tables must hold all passes of their reports. figure names a numeric column present in
// every table; an empty name is the profit.
ReportComparison CompareReports(const std::vector<const AnalysisTable*>& tables,
                                const QString& figure = {});

} // namespace vantrel
