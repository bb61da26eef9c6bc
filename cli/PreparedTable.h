#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/RowQuery.h"
#include "cli/CommandOutcome.h"
#include "cli/ReportCommandLine.h"
#include "passes/PassRecords.h"
#include "report/PassFileLoad.h"

#include <memory>

namespace vantrel {

// A report read and made into the analysis window's table, as the window makes it: the stability
// columns of the chosen figure, the front ranks of the line's objectives (--objective) over the
// rows its conditions keep, the line's conditions and order in its query. It does not move:
// the query points at the table.
struct PreparedTable {
    PassFileLoad file;
    AnalysisTable table;
    RowQuery query;
    // The column of --figure (profit when none is given).
    int figureColumn = AnalysisTable::ProfitColumn;

    PreparedTable() = default;
    PreparedTable(const PreparedTable&) = delete;
    PreparedTable& operator=(const PreparedTable&) = delete;
};

// Reads the report and prepares its table for the line; null when the report cannot be read or
// the line names what the table lacks, with outcome saying why (status, error, warnings).
// The line's --forward file is joined to the report.
std::unique_ptr<PreparedTable> PrepareTable(const ReportCommandLine& line, const QString& report,
                                            CommandOutcome& outcome);

// The column a figure name stands for in the table: a numeric column of that name; the error
// text, in Russian, when there is none.
int FigureColumnNamed(const AnalysisTable& table, const QString& name, QString& error);

} // namespace vantrel
