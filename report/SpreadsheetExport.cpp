/*
 * Answers queries on a table that has been read: cell texts lie end to end in text_, and a QString
 * is built from them only on request. A pass and a column lead through rowFirstCell_ and cells_ in
 * findCell to one stored cell, and cellAt turns it into a view of text_. Metric queries first get
 * their column from MetricColumn, input queries from inputColumns_. A missing column or cell
 * becomes an empty text or no value on the way up. The views borrow from the table, so they must
 * not outlive it or a change to it.
 */
#include "report/SpreadsheetExport.h"

#include "report/ExportCellNumbers.h"

#include <algorithm>

namespace vantrel {

// The table's storage and its accessors.

QString SpreadsheetExport::Property(QStringView name) const
{
    // A linear search in file order, so of two properties with the same name the first wins.
    for (const auto& [key, value] : properties_)
        if (key == name)
            return value;
    return {};
}

std::optional<int> SpreadsheetExport::MetricColumn(ExportMetric metric) const
{
    // A default-constructed table has zeros here, not -1. The test for an empty header keeps such
    // a table from claiming that every metric stands in column 0.
    const qint32 column = metricColumn_[size_t(metric)];
    if (column < 0 || header_.isEmpty())
        return std::nullopt;
    return column;
}

bool SpreadsheetExport::IsForward() const
{
    return HasMetric(ExportMetric::ForwardResult) || HasMetric(ExportMetric::BackResult);
}

QList<ExportMetric> SpreadsheetExport::Metrics() const
{
    std::vector<std::pair<int, ExportMetric>> present;
    for (int k = 0; k < ExportMetricCount; ++k)
        if (const auto column = MetricColumn(ExportMetric(k)))
            present.emplace_back(*column, ExportMetric(k));
    // The pairs sort by column first, which turns enum order into header order: Profit in column 2
    // and Pass in column 0 come out as Pass, Profit.
    std::sort(present.begin(), present.end());
    QList<ExportMetric> out;
    for (const auto& entry : present)
        out.append(entry.second);
    return out;
}

QByteArrayView SpreadsheetExport::cellAt(quint32 cellIndex) const
{
    // With ends 3 and 8, cell 1 is the five bytes from offset 3. Cell 0 has no predecessor and
    // starts at 0. The index is not checked here.
    const quint32 begin = cellIndex == 0 ? 0 : cells_[cellIndex - 1].end;
    return QByteArrayView(text_.data() + begin, cells_[cellIndex].end - begin);
}

const SpreadsheetExport::StoredCell* SpreadsheetExport::findCell(qsizetype pass, int column) const
{
    // Only a negative column needs refusing, as one past the row's cells is simply not found
    // below. The pass check also covers the read of rowFirstCell_ at pass + 1, which has one entry
    // more than there are passes.
    if (pass < 0 || pass >= PassCount() || column < 0)
        return nullptr;
    const auto first = cells_.begin() + rowFirstCell_[size_t(pass)];
    const auto last = cells_.begin() + rowFirstCell_[size_t(pass) + 1];
    // A full row holds every column at its own place.
    if (last - first > column && first[column].column == quint32(column))
        return &first[column];
    // A row with gaps is searched by column, which needs its cells in ascending column order. With
    // columns 0, 2 and 5 stored and 2 wanted, the direct look hits the cell of column 5, and the
    // search then finds the second cell.
    const auto found =
        std::lower_bound(first, last, quint32(column), [](const StoredCell& cell, quint32 wanted) {
            return cell.column < wanted;
        });
    if (found == last || found->column != quint32(column))
        return nullptr;
    return &*found;
}

QByteArrayView SpreadsheetExport::cellBytes(qsizetype pass, int column) const
{
    const StoredCell* cell = findCell(pass, column);
    // cellAt needs the position in the whole of cells_, not in the row, because a cell's start is
    // the end of the one before it.
    return cell ? cellAt(quint32(cell - cells_.data())) : QByteArrayView();
}

bool operator==(const SpreadsheetExport& a, const SpreadsheetExport& b)
{
    const auto sameCells = [](const std::vector<SpreadsheetExport::StoredCell>& x,
                              const std::vector<SpreadsheetExport::StoredCell>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& c, const auto& d) {
            return c.column == d.column && c.style == d.style && c.end == d.end;
        });
    };
    // Besides tableScanned_, inputNamesUtf8_ and passIndex_ are not compared. A new field that is
    // part of the result has to be added here by hand.
    return a.error_ == b.error_ && a.warnings_ == b.warnings_ && a.truncated_ == b.truncated_ &&
           a.properties_ == b.properties_ && a.worksheet_ == b.worksheet_ &&
           a.header_ == b.header_ && a.metricColumn_ == b.metricColumn_ &&
           a.inputNames_ == b.inputNames_ && a.inputColumns_ == b.inputColumns_ &&
           a.text_ == b.text_ && sameCells(a.cells_, b.cells_) &&
           a.rowFirstCell_ == b.rowFirstCell_ && a.passNumbers_ == b.passNumbers_ &&
           a.styleDecimals_ == b.styleDecimals_;
}

QString SpreadsheetExport::CellText(qsizetype pass, int column) const
{
    return QString::fromUtf8(cellBytes(pass, column));
}

QString SpreadsheetExport::PassText(qsizetype pass) const
{
    return MetricText(pass, ExportMetric::Pass);
}

std::optional<qsizetype> SpreadsheetExport::IndexOfPass(qint64 number) const
{
    // Position 0 is the lowest possible, so the search lands on the first pair with this number.
    // With (5,2), (5,7), (9,0) in the index, 5 gives 2, while 7 lands on (9,0) and gives nothing.
    const auto found = std::lower_bound(passIndex_.begin(), passIndex_.end(),
                                        std::pair<qint64, quint32>(number, 0));
    if (found == passIndex_.end() || found->first != number)
        return std::nullopt;
    return qsizetype(found->second);
}

std::optional<qsizetype> SpreadsheetExport::IndexOfLastPass(qint64 number) const
{
    // The largest position steps past every pair with this number, so the one before is the last:
    // 5 gives 7 in the index above. The test against begin() must come before std::prev.
    const auto after =
        std::upper_bound(passIndex_.begin(), passIndex_.end(),
                         std::pair<qint64, quint32>(number, std::numeric_limits<quint32>::max()));
    if (after == passIndex_.begin() || std::prev(after)->first != number)
        return std::nullopt;
    return qsizetype(std::prev(after)->second);
}

QString SpreadsheetExport::MetricText(qsizetype pass, ExportMetric metric) const
{
    return QString::fromUtf8(MetricBytes(pass, metric));
}

QByteArrayView SpreadsheetExport::MetricBytes(qsizetype pass, ExportMetric metric) const
{
    const auto column = MetricColumn(metric);
    if (!column)
        return {};
    return ExportCell::TrimmedBytes(cellBytes(pass, *column));
}

std::optional<double> SpreadsheetExport::MetricValue(qsizetype pass, ExportMetric metric) const
{
    const auto column = MetricColumn(metric);
    if (!column)
        return std::nullopt;
    return ExportCell::NumberOf(cellBytes(pass, *column));
}

std::array<QString, ExportFigure::Count> SpreadsheetExport::Figures(qsizetype pass) const
{
    // The order must match the ExportFigure constants, since callers pick the figures by those
    // indices.
    return {
        MetricText(pass, ExportMetric::Profit),
        MetricText(pass, ExportMetric::Trades),
        MetricText(pass, ExportMetric::ProfitFactor),
        MetricText(pass, ExportMetric::ExpectedPayoff),
        DrawdownText(pass),
        MetricText(pass, ExportMetric::EquityDdPercent),
    };
}

// Works from the cells' values, not from their shown forms, so both Figures overloads give the
// same amount: profit 500 with recovery factor 2.5 is "200.00".
QString SpreadsheetExport::DrawdownText(qsizetype pass) const
{
    return ExportCell::DrawdownText(MetricValue(pass, ExportMetric::Profit),
                                    MetricValue(pass, ExportMetric::RecoveryFactor));
}

QByteArrayView SpreadsheetExport::ShownMetricBytes(qsizetype pass, ExportMetric metric,
                                                   std::string& scratch) const
{
    const auto column = MetricColumn(metric);
    if (!column)
        return {};
    // The cell itself is needed here, not just its bytes, for its style.
    const StoredCell* cell = findCell(pass, *column);
    if (!cell)
        return {};
    const QByteArrayView text = ExportCell::TrimmedBytes(cellAt(quint32(cell - cells_.data())));
    // A style with no entry counts as -1, the number as written.
    const int decimals = cell->style < styleDecimals_.size() ? styleDecimals_[cell->style] : -1;
    // On success the view points into scratch, so the caller must keep scratch alive and use the
    // view before passing it to another call.
    if (!ExportCell::ShownNumber(text, decimals, scratch))
        return text;
    return QByteArrayView(scratch.data(), qsizetype(scratch.size()));
}

QString SpreadsheetExport::ShownMetricText(qsizetype pass, ExportMetric metric) const
{
    std::string scratch;
    return QString::fromUtf8(ShownMetricBytes(pass, metric, scratch));
}

std::array<QString, ExportFigure::Count>
SpreadsheetExport::Figures(qsizetype pass, QStringView decimalSeparator) const
{
    std::array<QString, ExportFigure::Count> figures = {
        ShownMetricText(pass, ExportMetric::Profit),
        ShownMetricText(pass, ExportMetric::Trades),
        ShownMetricText(pass, ExportMetric::ProfitFactor),
        ShownMetricText(pass, ExportMetric::ExpectedPayoff),
        DrawdownText(pass),
        ShownMetricText(pass, ExportMetric::EquityDdPercent),
    };
    // DrawdownText also writes ".", so the drawdown goes through the same replacement as the cell
    // texts. A separator such as ";" reaches the second branch.
    for (int k = 0; k < ExportFigure::Count; ++k) {
        if (decimalSeparator == u",")
            figures[size_t(k)].replace(u'.', u',');
        else if (decimalSeparator != u"." && k != ExportFigure::Trades)
            figures[size_t(k)].clear();
    }
    return figures;
}

QString SpreadsheetExport::InputValue(qsizetype pass, int input) const
{
    // inputNames_ and inputColumns_ run in parallel, so this one check guards both. The pass is
    // checked further down, in findCell.
    if (input < 0 || input >= inputNames_.size())
        return {};
    return CellText(pass, int(inputColumns_[size_t(input)]));
}

QList<std::pair<QString, QString>> SpreadsheetExport::Inputs(qsizetype pass) const
{
    QList<std::pair<QString, QString>> out;
    out.reserve(inputNames_.size());
    for (int k = 0; k < inputNames_.size(); ++k)
        out.append({inputNames_[k], InputValue(pass, k)});
    return out;
}

QString SpreadsheetExport::ParameterText(qsizetype pass) const
{
    // Built as UTF-8 and decoded once: the values are bytes of text_ already.
    std::string out;
    AppendParameterBytes(pass, out);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

void SpreadsheetExport::AppendParameterBytes(qsizetype pass, std::string& out) const
{
    // Two inputs give "Lots=0.1; TP=50", and a missing cell leaves "TP=". The separator depends on
    // k alone, so nothing is put between text already in out and the first name.
    for (int k = 0; k < inputNames_.size(); ++k) {
        if (k > 0)
            out.append("; ", 2);
        const QByteArray& name = inputNamesUtf8_[k];
        out.append(name.constData(), std::size_t(name.size()));
        out.push_back('=');
        const QByteArrayView value = cellBytes(pass, int(inputColumns_[size_t(k)]));
        out.append(value.data(), std::size_t(value.size()));
    }
}

qsizetype SpreadsheetExport::StorageBytes() const
{
    // Capacities count reserved room as well as used. Header, names, properties and warnings are
    // not included.
    return qsizetype(text_.capacity()) + qsizetype(cells_.capacity() * sizeof(StoredCell)) +
           qsizetype(rowFirstCell_.capacity() * sizeof(quint32)) +
           qsizetype(passNumbers_.capacity() * sizeof(qint64)) + qsizetype(styleDecimals_.size()) +
           qsizetype(passIndex_.capacity() * sizeof(std::pair<qint64, quint32>));
}

} // namespace vantrel
