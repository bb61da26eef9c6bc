/*
 * Measures the chosen figure against the profit over the rows the conditions keep and gives the
 * result as one TSV table.
 */
#include "cli/ProfileCommand.h"

#include "analysis/OptimizationProfile.h"
#include "cli/PreparedTable.h"
#include "cli/TableText.h"

namespace vantrel {

CommandOutcome RunProfileCommand(const ReportCommandLine& line)
{
    CommandOutcome outcome;
    const std::unique_ptr<PreparedTable> prepared =
        PrepareTable(line, line.reports.value(0), outcome);
    // PrepareTable has already put the status, error and warnings into outcome.
    if (!prepared)
        return outcome;
    const AnalysisTable& table = prepared->table;
    outcome.output = ResultTsv(ProfileTable(ComputeProfile(
        table.Column(prepared->figureColumn).numbers,
        table.Column(AnalysisTable::ProfitColumn).numbers, prepared->query.Shown())));
    return outcome;
}

} // namespace vantrel
