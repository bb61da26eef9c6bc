/*
 * Outputs one report's passes as CSV or TSV, as the command line asks, or returns the outcome
 * early when the report cannot be prepared.
 */
#include "cli/PassesCommand.h"

#include "analysis/TableCsvWriter.h"
#include "cli/PreparedTable.h"
#include "cli/TableText.h"

namespace vantrel {

CommandOutcome RunPassesCommand(const ReportCommandLine& line)
{
    CommandOutcome outcome;
    const std::unique_ptr<PreparedTable> prepared =
        PrepareTable(line, line.reports.value(0), outcome);
    if (!prepared)
        return outcome;
    outcome.output = line.csv ? CsvBytes(prepared->query, CsvForm::CommaPoint)
                              : TsvBytes(prepared->query);
    return outcome;
}

} // namespace vantrel
