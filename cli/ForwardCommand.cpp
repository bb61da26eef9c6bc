/*
 * Prepares one report, finds its forward columns and outputs the verdict over the shown rows,
 * first as a table and then in words.
 */
#include "cli/ForwardCommand.h"

#include "analysis/ForwardVerdict.h"
#include "cli/PreparedTable.h"
#include "cli/TableText.h"

namespace vantrel {

CommandOutcome RunForwardCommand(const ReportCommandLine& line)
{
    CommandOutcome outcome;
    // With no report named, value(0) gives a default string instead of reading past the list's
    // end.
    const std::unique_ptr<PreparedTable> prepared =
        PrepareTable(line, line.reports.value(0), outcome);
    if (!prepared)
        return outcome;
    // Checked before the verdict is computed, which needs the columns: without them the command
    // fails with a message naming the report.
    const std::optional<ForwardColumns> columns = FindForwardColumns(prepared->table);
    if (!columns) {
        outcome.Fail(CommandOutcome::ReportUnreadable,
                     QStringLiteral("В отчете %1 нет форвардных результатов: нужна xml-выгрузка со "
                                    "столбцами Forward Result и Back Result или с форвардным "
                                    "файлом рядом (или --forward ФАЙЛ).")
                         .arg(line.reports.value(0)));
        return outcome;
    }
    const ForwardVerdict verdict =
        ComputeForwardVerdict(prepared->table, prepared->query.Shown(), *columns);
    outcome.output = ResultTsv(ForwardVerdictTable(verdict)) + '\n' +
                     ForwardVerdictText(verdict, u".").toUtf8() + '\n';
    return outcome;
}

} // namespace vantrel
