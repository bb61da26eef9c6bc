#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/ReportComparison.h"

#include <QStringList>

#include <vector>

namespace vantrel {

// The comparison of reports as columns of the analysis table, so that conditions, sort, charts,
// the stability score and "Применить к списку" take them as any other: for every storage row of
// report 1's table, the figures of the comparison's row that holds the row's combination of
// inputs (CompareReports' firstReportRows), the very numbers `vantrel-report compare` prints.
//
// The columns, in the comparison's order: "Проход [i]" and the figures " [i]" of every report
// i >= 2, then "Отчётов", "Прибыльных отчётов" and the three of the figure compared ("Прибыль:
// минимум", ...). Report 1's own columns ("Проход [1]", "Прибыль [1]", ...) are left out: they
// are the table's "Проход", "Прибыль", ... of the same row. Cells the comparison leaves empty
// are NaN. Each header's tip names the report's file from reportNames (report 2 first).
//
// Nothing when the comparison failed or does not match the table (another number of rows).
std::vector<TableColumn> MakeComparisonColumns(const AnalysisTable& table,
                                               const ReportComparison& comparison,
                                               const QStringList& reportNames = {});

} // namespace vantrel
