/*
 * Builds the list of additional columns for an export: first the named figures it has, then the
 * columns of a joined forward file. The columns hold no texts; each one asks the export or the
 * join when its function is called with a pass.
 */
#include "report/ExportFigureColumns.h"

#include "report/SpreadsheetExport.h"

#include <utility>

namespace vantrel {

std::vector<ExportFigureColumn> FurtherExportFigures(const SpreadsheetExport& table,
                                                     const ForwardJoin* forward)
{
    std::vector<ExportFigureColumn> columns;
    for (const auto& [metric, name] :
         {std::pair{ExportMetric::Result, QStringLiteral("Результат")},
          std::pair{ExportMetric::ForwardResult, QStringLiteral("Форвард результат")},
          std::pair{ExportMetric::BackResult, QStringLiteral("Бэк результат")},
          std::pair{ExportMetric::RecoveryFactor,
                    QStringLiteral("Фактор восстановления терминала")},
          std::pair{ExportMetric::SharpeRatio, QStringLiteral("Коэффициент Шарпа")},
          std::pair{ExportMetric::Custom, QStringLiteral("Custom")}}) {
        // A figure the export lacks leaves no gap, so a column's index in the list differs from
        // export to export.
        if (table.HasMetric(metric))
            columns.push_back(
                {name, [&table, m = metric](qsizetype pass) { return table.MetricText(pass, m); }});
    }
    // A null join or one that was refused adds nothing.
    if (forward && forward->kind == ForwardJoin::Joined) {
        for (int c = 0; c < int(forward->columns.size()); ++c)
            columns.push_back({forward->columns[c],
                               [forward, c](qsizetype pass) { return forward->Text(pass, c); }});
    }
    return columns;
}

} // namespace vantrel
