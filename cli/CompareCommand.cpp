/*
 * Prepares every report on the command line, compares their tables on the chosen figure and
 * outputs the result as TSV, stopping at the first report that cannot be prepared.
 */
#include "cli/CompareCommand.h"

#include "analysis/ReportComparison.h"
#include "cli/PreparedTable.h"
#include "cli/TableText.h"

namespace vantrel {

CommandOutcome RunCompareCommand(const ReportCommandLine& line)
{
    CommandOutcome outcome;
    std::vector<std::unique_ptr<PreparedTable>> prepared;
    std::vector<const AnalysisTable*> tables;
    for (const QString& report : line.reports) {
        prepared.push_back(PrepareTable(line, report, outcome));
        if (!prepared.back())
            return outcome;
        // Points into the object the unique_ptr owns, so it stays valid when prepared grows and
        // moves its pointers.
        tables.push_back(&prepared.back()->table);
    }
    const ReportComparison comparison = CompareReports(tables, line.figure);
    if (!comparison.Ok()) {
        outcome.Fail(CommandOutcome::ReportUnreadable, comparison.error);
        return outcome;
    }
    outcome.output = ResultTsv(comparison.table);
    return outcome;
}

} // namespace vantrel
