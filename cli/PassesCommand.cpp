#include "cli/PassesCommand.h"

#include "analysis/AnalysisTable.h"
#include "analysis/InputColumns.h"
#include "analysis/RowQuery.h"
#include "analysis/TableExport.h"
#include "cli/PassFileReader.h"
#include "cli/TableConditions.h"
#include "cli/TableText.h"

namespace vantrel {

CommandOutcome RunPassesCommand(const ReportCommandLine& line)
{
    CommandOutcome outcome;
    const PassFile file = ReadPassFile(line.report);
    outcome.warnings = file.warnings;
    if (!file.Ok()) {
        outcome.status = CommandOutcome::ReportUnreadable;
        outcome.error = file.error;
        return outcome;
    }
    InputParser parser;
    AnalysisTable table(file.rows, u".", parser);
    table.ComputeStability(AnalysisTable::ProfitColumn);

    RowQuery query;
    query.SetTable(&table);
    for (const QString& condition : line.where) {
        if (const std::optional<QString> error = AddWhere(query, condition)) {
            outcome.status = CommandOutcome::UsageError;
            outcome.error = *error;
            return outcome;
        }
    }
    if (!line.sort.isEmpty()) {
        if (const std::optional<QString> error = SetSortSpec(query, line.sort)) {
            outcome.status = CommandOutcome::UsageError;
            outcome.error = *error;
            return outcome;
        }
    }
    outcome.output = line.csv ? CsvBytes(query, CsvForm::CommaPoint) : TsvBytes(query, file.rows);
    return outcome;
}

} // namespace vantrel
