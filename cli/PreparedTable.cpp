#include "cli/PreparedTable.h"

#include "cli/TableConditions.h"

namespace vantrel {

int FigureColumnNamed(const AnalysisTable& table, const QString& name, QString& error)
{
    const int column = table.ColumnNamed(name);
    if (column < 0) {
        error = QStringLiteral("В таблице нет столбца \"%1\".").arg(name);
        return -1;
    }
    if (!table.Column(column).numeric) {
        error =
            QStringLiteral("Столбец \"%1\" не числовой: показателем он быть не может.").arg(name);
        return -1;
    }
    return column;
}

std::unique_ptr<PreparedTable> PrepareTable(const ReportCommandLine& line, const QString& report,
                                            CommandOutcome& outcome)
{
    auto prepared = std::make_unique<PreparedTable>();
    prepared->file = LoadPassFile(report, line.forward);
    outcome.warnings += prepared->file.warnings;
    if (!prepared->file.Ok()) {
        outcome.Fail(CommandOutcome::ReportUnreadable, prepared->file.error);
        return nullptr;
    }
    // The records in the main list's order after a load: the table's own order, as the window's.
    prepared->table = AnalysisTable(prepared->file.records, u".");
    AnalysisTable& table = prepared->table;
    table.SetListed(prepared->file.order);
    if (!line.figure.isEmpty()) {
        QString error;
        prepared->figureColumn = FigureColumnNamed(table, line.figure, error);
        if (prepared->figureColumn < 0) {
            outcome.Fail(CommandOutcome::UsageError, error);
            return nullptr;
        }
    }
    // The window makes the stability columns of its chosen figure; a figure that is one of the
    // stability columns themselves takes the profit's.
    table.ComputeStability(prepared->figureColumn);

    prepared->query.SetTable(&table);
    // The objectives first: the conditions that follow rank the front once more each.
    if (const std::optional<QString> error = SetObjectiveSpecs(prepared->query, line.objectives)) {
        outcome.Fail(CommandOutcome::UsageError, *error);
        return nullptr;
    }
    for (const QString& condition : line.where) {
        if (const std::optional<QString> error = AddWhere(prepared->query, condition)) {
            outcome.Fail(CommandOutcome::UsageError, *error);
            return nullptr;
        }
    }
    if (!line.sort.isEmpty()) {
        if (const std::optional<QString> error = SetSortSpec(prepared->query, line.sort)) {
            outcome.Fail(CommandOutcome::UsageError, *error);
            return nullptr;
        }
    }
    return prepared;
}

} // namespace vantrel
