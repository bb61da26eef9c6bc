/*
 * Computes how much each input matters for the chosen figure over the shown rows of one report,
 * and outputs that as TSV.
 */
#include "cli/ImportanceCommand.h"

#include "analysis/InputImportance.h"
#include "cli/PreparedTable.h"
#include "cli/TableText.h"

namespace vantrel {

CommandOutcome RunImportanceCommand(const ReportCommandLine& line)
{
    CommandOutcome outcome;
    const std::unique_ptr<PreparedTable> prepared =
        PrepareTable(line, line.reports.value(0), outcome);
    if (!prepared)
        return outcome;
    const AnalysisTable& table = prepared->table;
    const std::vector<ImportanceColumn> inputs = ImportanceColumnsOf(table);
    const ImportanceResult result = ComputeImportance(
        inputs, table.Column(prepared->figureColumn).numbers, prepared->query.Shown());
    outcome.output = ResultTsv(ImportanceTable(result));
    // The separating newline is added together with the second table, so output without
    // interactions ends right after the first.
    if (!result.interactions.empty())
        outcome.output += '\n' + ResultTsv(InteractionTable(result));
    return outcome;
}

} // namespace vantrel
