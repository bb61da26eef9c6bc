/*
 * Writes tables as UTF-8 TSV, a header line and then one line for each row, from either a computed
 * ResultTable or the rows a query shows. For the query's rows, cells that come from the report are
 * written in the report's own text, and numbers are formatted only where there is no such text.
 */
#include "cli/TableText.h"

#include "platform/Conversions.h"

#include <cmath>

namespace vantrel {

namespace {

// Tabs and line breaks inside a cell become blanks, since the output has no quoting and they would
// shift columns or split rows. Working on bytes is sound: in UTF-8 these three values never occur
// inside a longer character.
void AppendCell(QByteArray& out, const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    for (char& c : utf8) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    out += utf8;
}

// Where the report's own text of a column's cells comes from: the list's column (1 to 7) or the
// further figure of the records, or none (-1, -1) for a column the table made.
struct ReportTextSource {
    int listColumn = -1;
    int furtherFigure = -1;
};

// Pass and figure columns can have a text in the report; columns of other roles give (-1, -1) and
// are written from the table.
ReportTextSource ReportTextOf(const AnalysisTable& table, int column)
{
    const TableColumn& c = table.Column(column);
    if (c.role == ColumnRole::Pass)
        return {FirstPassTextColumn, -1};
    if (c.role != ColumnRole::Figure || !table.Records())
        return {};
    // The profit and the figures right after it are found by position, so they must stand in the
    // same order in the table and in the list, or cells would show another figure's text.
    if (column >= AnalysisTable::ProfitColumn &&
        column < AnalysisTable::ProfitColumn + LastPassTextColumn - FirstPassTextColumn)
        return {FirstPassTextColumn + column, -1};
    // Figures past the fixed ones are found by name; the first match is taken.
    const auto& further = table.Records()->FurtherFigures();
    for (std::size_t f = 0; f < further.size(); ++f) {
        if (further[f].name == c.name)
            return {-1, int(f)};
    }
    return {};
}

} // namespace

QByteArray ShortestNumberText(double value)
{
    return ShortestRoundTripText(value).toLatin1();
}

// The header line is written even when there are no rows. Rows are written at their own length, so
// each should have as many cells as there are columns.
QByteArray ResultTsv(const ResultTable& table)
{
    QByteArray out;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        if (c > 0)
            out += '\t';
        AppendCell(out, table.columns[c]);
    }
    out += '\n';
    for (const std::vector<ResultCell>& row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += '\t';
            if (row[c].isText)
                AppendCell(out, row[c].text);
            else
                out += ShortestNumberText(row[c].number);
        }
        out += '\n';
    }
    return out;
}

QByteArray TsvBytes(const RowQuery& query)
{
    QByteArray out;
    const AnalysisTable* table = query.Table();
    if (!table)
        return out;
    const int columns = table->ColumnCount();
    // Worked out once for each column, which keeps the search by name out of the loop over rows.
    std::vector<ReportTextSource> reportTexts;
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out += '\t';
        AppendCell(out, table->Column(c).name);
        reportTexts.push_back(ReportTextOf(*table, c));
    }
    out += '\n';
    const PassColumns* records = table->Records().get();
    // Rows come in the query's order, and the same row number indexes both the table and the
    // records.
    for (const int row : query.Shown()) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += '\t';
            const TableColumn& column = table->Column(c);
            const ReportTextSource source = reportTexts[std::size_t(c)];
            // List columns count from 1 and further figures from 0, hence the different tests. The
            // check of records is needed because a pass column gets its source even without them;
            // it then falls through to the table's number.
            if (records && source.listColumn > 0)
                AppendCell(out, records->Text(std::size_t(row), source.listColumn).trimmed());
            else if (records && source.furtherFigure >= 0)
                AppendCell(
                    out,
                    records->FurtherFigureText(std::size_t(source.furtherFigure), std::size_t(row))
                        .trimmed());
            else if (column.numeric)
                out += ShortestNumberText(table->Number(row, c));
            else
                AppendCell(out, table->Text(row, c, u"."));
        }
        out += '\n';
    }
    return out;
}

} // namespace vantrel
