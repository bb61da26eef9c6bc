/*
 * Finds the robust regions of the chosen figure over the rows the conditions keep, then either
 * prints them or turns one into a settings file. Both commands prepare the table and search with
 * the same inputs and default level, so with equal figure, level and conditions region N means the
 * same group in both.
 */
#include "cli/RegionsCommand.h"

#include "analysis/NextOptimization.h"
#include "analysis/RobustRegions.h"
#include "cli/PreparedTable.h"
#include "cli/TableText.h"
#include "setfile/OptimizationSetFile.h"
#include "platform/WholeFileWriter.h"

namespace vantrel {

CommandOutcome RunRegionsCommand(const ReportCommandLine& line)
{
    CommandOutcome outcome;
    const auto prepared = PrepareTable(line, line.reports.value(0), outcome);
    if (!prepared)
        return outcome;
    const RegionsResult regions =
        FindRobustRegions(prepared->table, prepared->query.Shown(), prepared->figureColumn,
                          line.level.value_or(DefaultRegionLevel));
    outcome.output = ResultTsv(RegionsTable(regions, prepared->table));
    return outcome;
}

CommandOutcome RunNextSetCommand(const ReportCommandLine& line)
{
    CommandOutcome outcome;
    // Checked before the report is read, so a forgotten -o costs no load.
    if (line.output.isEmpty()) {
        outcome.Fail(CommandOutcome::UsageError,
                     QStringLiteral("Команде next-set нужен файл: -o ФАЙЛ."));
        return outcome;
    }
    const auto prepared = PrepareTable(line, line.reports.value(0), outcome);
    if (!prepared)
        return outcome;
    const RegionsResult regions =
        FindRobustRegions(prepared->table, prepared->query.Shown(), prepared->figureColumn,
                          line.level.value_or(DefaultRegionLevel));
    const int number = line.region.value_or(1);
    // The parser lets through numbers from 1 up, so with the default of 1 an empty result also
    // ends here (1 > 0), and number - 1 below stays a valid index.
    if (number > int(regions.regions.size())) {
        outcome.Fail(
            CommandOutcome::UsageError,
            regions.regions.empty()
                ? QStringLiteral("Устойчивых областей нет: нет проходов с оценкой "
                                 "устойчивости (нужен хотя бы один числовой вход, "
                                 "который меняется).")
                : QStringLiteral("Области %1 нет: их %2.").arg(number).arg(regions.regions.size()));
        return outcome;
    }
    const NextOptimization plan = PlanNextOptimization(
        prepared->table, prepared->query.Shown(), prepared->figureColumn,
        regions.regions[std::size_t(number - 1)], line.finer);
    // The encoding follows the kind of report that was read: UTF-16 for an export, CP1251
    // otherwise.
    const QByteArray bytes = prepared->file.fromExport ? OptimizationSetBytesUtf16(plan.inputs)
                                                       : OptimizationSetBytesCp1251(plan.inputs);
    // A failed write ends with the same status as an unreadable report, not as a usage error.
    if (const std::optional<QString> error = WriteWholeFile(line.output, bytes)) {
        outcome.Fail(CommandOutcome::ReportUnreadable,
                     QStringLiteral("Файл %1 не записан: %2").arg(line.output, *error));
        return outcome;
    }
    QString said = NextOptimizationPassesLine(plan) + u'\n';
    if (plan.reachesEdge)
        said += PlateauMayContinueNote() + u'\n';
    outcome.output = said.toUtf8();
    // The settings are already in line.output; output holds only the message about them, and this
    // flag tells the two apart.
    outcome.wroteOwnFile = true;
    return outcome;
}

} // namespace vantrel
