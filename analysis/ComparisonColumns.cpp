/*
 * Turns a finished comparison of reports into numeric columns that line up with the storage rows
 * of the analysis table. The comparison's table is taken as one block of equal width per report
 * followed by five summary columns, and the block bounds are found through the numbered pass
 * headers. firstReportRows leads from a storage row to its comparison row, where each cell becomes
 * a number or NaN. What follows report 1's block is copied, with a tip chosen by the column's
 * place.
 */
#include "analysis/ComparisonColumns.h"

#include "platform/Conversions.h"

#include <QFileInfo>

#include <limits>

namespace vantrel {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

// The columns after the per-report blocks: "Отчётов", "Прибыльных отчётов" and the figure's
// minimum, mean and mean rank.
constexpr int SummaryColumns = 5;

// Text that does not read as a number becomes NaN, so the column stays numeric and the cell counts
// as empty.
double CellNumber(const ResultCell& cell)
{
    if (!cell.isText)
        return cell.number;
    // The pass numbers come as the text CompareReports gives them, "." as the decimal mark.
    return LocaleNumber(cell.text, u".").value_or(NoValue);
}

QString ReportCaption(int report, const QStringList& names)
{
    // Report 2 is names[0]; past the end value() gives an empty string, and the caption then has
    // the number alone.
    const QString name = names.value(report - 2);
    return name.isEmpty()
               ? QStringLiteral("отчёте %1").arg(report)
               : QStringLiteral("отчёте %1 (%2)").arg(report).arg(QFileInfo(name).fileName());
}

QString SummaryTip(int place, const QString& figure)
{
    switch (place) {
    case 0:
        return QStringLiteral("В скольких отчётах сравнения (этот — отчёт 1) есть проход с теми "
                              "же значениями входов.");
    case 1:
        return QStringLiteral("В скольких из этих отчётов прибыль прохода с теми же значениями "
                              "входов больше 0.");
    case 2:
        return QStringLiteral("Наименьшее значение «%1» среди отчётов, где есть эти значения "
                              "входов: худший случай.")
            .arg(figure);
    case 3:
        return QStringLiteral("Среднее значение «%1» по отчётам, где есть эти значения входов.")
            .arg(figure);
    default:
        return QStringLiteral("Среднее по отчётам, где есть эти значения входов, место прохода по "
                              "«%1» среди всех проходов своего отчёта: 1 — лучший, равные "
                              "делят места поровну.")
            .arg(figure);
    }
}

} // namespace

std::vector<TableColumn> MakeComparisonColumns(const AnalysisTable& table,
                                               const ReportComparison& comparison,
                                               const QStringList& reportNames)
{
    const ResultTable& result = comparison.table;
    const std::size_t rows = std::size_t(table.RowCount());
    // The columns are indexed by storage row, so a comparison made over a table of another size
    // must not be read.
    if (!comparison.Ok() || comparison.firstReportRows.size() != rows)
        return {};
    const QString passName = table.Column(AnalysisTable::PassColumn).name;
    const int firstBlock = result.ColumnNamed(passName + QStringLiteral(" [1]"));
    const int secondBlock = result.ColumnNamed(passName + QStringLiteral(" [2]"));
    const int summary = int(result.columns.size()) - SummaryColumns;
    // A missing header gives -1. Passing this check also keeps blockWidth above 0 for the
    // divisions below.
    if (firstBlock < 0 || secondBlock <= firstBlock || summary < secondBlock)
        return {};
    const int blockWidth = secondBlock - firstBlock;
    const QString figure = result.columns[summary + 2].chopped(QStringLiteral(": минимум").size());
    const QString tradesName = table.Column(AnalysisTable::TradesColumn).name;

    std::vector<TableColumn> columns;
    for (int c = secondBlock; c < int(result.columns.size()); ++c) {
        TableColumn column;
        column.name = result.columns[c];
        column.role = ColumnRole::Derived;
        std::vector<double> numbers(rows, NoValue);
        for (std::size_t r = 0; r < rows; ++r) {
            // A negative row turns into a huge unsigned value, fails the bound check and leaves
            // NaN.
            const std::size_t at = std::size_t(comparison.firstReportRows[r]);
            if (at < result.rows.size())
                numbers[r] = CellNumber(result.rows[at][std::size_t(c)]);
        }
        column.numbers = std::move(numbers);
        if (c < summary) {
            // With firstBlock 2 and blockWidth 4, column 11 gives 9 / 4 + 1 = report 3 and 9 % 4 =
            // place 1, the first figure after the pass number.
            const int report = (c - firstBlock) / blockWidth + 1;
            const int place = (c - firstBlock) % blockWidth;
            const QString suffix = QStringLiteral(" [%1]").arg(report);
            const QString own = column.name.chopped(suffix.size());
            column.count = place == 0 || own == tradesName;
            // The two-argument arg() fills both marks in one pass, so a "%2" inside a column name
            // is not taken for a mark.
            column.tip = place == 0
                             ? QStringLiteral("Номер прохода с теми же значениями входов в %1; "
                                              "пусто, если такого прохода там нет.")
                                   .arg(ReportCaption(report, reportNames))
                             : QStringLiteral("«%1» прохода с теми же значениями входов в %2; "
                                              "пусто, если такого прохода там нет.")
                                   .arg(own, ReportCaption(report, reportNames));
        } else {
            column.count = c - summary < 2;
            column.tip = SummaryTip(c - summary, figure);
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

} // namespace vantrel
