#include "cli/TableText.h"

#include "platform/Conversions.h"

#include <cmath>

namespace vantrel {

namespace {

void AppendCell(QByteArray& out, const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    for (char& c : utf8) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    out += utf8;
}

// The source texts of a column the report wrote itself (the pass number and the figures), or
// null for a column the table made.
const std::vector<QString>* ReportTexts(const AnalysisTable& table, int column,
                                        const SourceRows& rows)
{
    const TableColumn& c = table.Column(column);
    if (c.role == ColumnRole::Pass)
        return &rows.pass;
    if (c.role != ColumnRole::Figure)
        return nullptr;
    if (column >= AnalysisTable::ProfitColumn && column < AnalysisTable::ProfitColumn + 6)
        return &rows.figures[std::size_t(column - AnalysisTable::ProfitColumn)];
    for (const SourceRows::Figure& further : rows.further) {
        if (further.name == c.name)
            return &further.texts;
    }
    return nullptr;
}

} // namespace

QByteArray ShortestNumberText(double value)
{
    return ShortestRoundTripText(value).toLatin1();
}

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

QByteArray TsvBytes(const RowQuery& query, const SourceRows& rows)
{
    QByteArray out;
    const AnalysisTable* table = query.Table();
    if (!table)
        return out;
    const int columns = table->ColumnCount();
    std::vector<const std::vector<QString>*> reportTexts;
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out += '\t';
        AppendCell(out, table->Column(c).name);
        reportTexts.push_back(ReportTexts(*table, c, rows));
    }
    out += '\n';
    for (const int row : query.Shown()) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += '\t';
            const TableColumn& column = table->Column(c);
            const std::vector<QString>* texts = reportTexts[std::size_t(c)];
            if (texts && std::size_t(row) < texts->size())
                AppendCell(out, (*texts)[std::size_t(row)].trimmed());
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
