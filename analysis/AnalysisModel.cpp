/*
 * Shows a RowQuery to Qt views as two flat models, one for the table's cells and one for the
 * statistics beneath it. The table model keeps no cell data: it turns a model row into a storage
 * row through the query's shown list and asks the table for the text or number. For the way back
 * it holds a map that has to be rebuilt after each change of the query. The statistics model keeps
 * its own copy of the figures, so it needs a separate Reset when the shown rows change.
 */
#include "analysis/AnalysisModel.h"

#include "platform/Conversions.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>

#include <cmath>

namespace vantrel {

namespace {

QColor GreyText()
{
    return QColor(0x80, 0x80, 0x80);
}

} // namespace

AnalysisModel::AnalysisModel(const RowQuery& query, QObject* parent)
    : QAbstractTableModel(parent), query_(query)
{
    Reset();
}

// The order matters: views must hear of the reset while the old rows still stand, and the map must
// be ready before endResetModel, since views may ask for rows and cells as soon as it is sent.
void AnalysisModel::Change(const std::function<void()>& change)
{
    beginResetModel();
    change();
    remap();
    endResetModel();
}

void AnalysisModel::Reset()
{
    // The query has its new state already, so the empty change serves to rebuild the map inside a
    // reset.
    Change([] {});
}

// Inverts the shown list. With five storage rows and 4, 0, 2 shown, the map becomes 1, -1, 2, -1,
// 0: storage row 4 is model row 0, and rows 1 and 3 are hidden. Without a table the map is empty.
void AnalysisModel::remap()
{
    const AnalysisTable* table = query_.Table();
    modelRowOf_.assign(std::size_t(table ? table->RowCount() : 0), -1);
    const std::vector<int>& shown = query_.Shown();
    for (std::size_t i = 0; i < shown.size(); ++i)
        modelRowOf_[std::size_t(shown[i])] = int(i);
}

// Gives -1 for a row outside the shown list, as ModelRow does for a hidden or unknown storage row.
int AnalysisModel::StorageRow(int modelRow) const
{
    const std::vector<int>& shown = query_.Shown();
    return modelRow >= 0 && std::size_t(modelRow) < shown.size() ? shown[std::size_t(modelRow)]
                                                                 : -1;
}

int AnalysisModel::ModelRow(int storageRow) const
{
    return storageRow >= 0 && std::size_t(storageRow) < modelRowOf_.size()
               ? modelRowOf_[std::size_t(storageRow)]
               : -1;
}

int AnalysisModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(query_.Shown().size());
}

int AnalysisModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !query_.Table() ? 0 : query_.Table()->ColumnCount();
}

QVariant AnalysisModel::data(const QModelIndex& index, int role) const
{
    const AnalysisTable* table = query_.Table();
    // checkIndex compares the index with the current row and column counts, so the row found below
    // is a real storage row and not -1.
    if (!table || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = StorageRow(index.row());
    const TableColumn& column = table->Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return table->Text(row, index.column(), separator_);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment((column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        if (column.constant)
            return QBrush(GreyText());
        return {};
    case NumberRole:
        return table->Number(row, index.column());
    case StorageRowRole:
        return row;
    default:
        return {};
    }
}

QVariant AnalysisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const AnalysisTable* table = query_.Table();
    if (orientation != Qt::Horizontal || !table || section < 0 || section >= table->ColumnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TableColumn& column = table->Column(section);
    switch (role) {
    case Qt::DisplayRole: {
        bool descending = false;
        // A place of 0 means the column is no sort key; keys count from 1. A single descending key
        // shows "▼" after the name, and the second of two descending keys shows "▼2".
        const int place = query_.SortPlace(section, &descending);
        if (place == 0)
            return column.name;
        const QString arrow = descending ? QStringLiteral("▼") : QStringLiteral("▲");
        if (query_.SortKeys().size() == 1)
            return QStringLiteral("%1 %2").arg(column.name, arrow);
        return QStringLiteral("%1 %2%3").arg(column.name, arrow).arg(place);
    }
    case Qt::ToolTipRole:
        if (column.constant)
            return QStringLiteral("%1: одно значение во всех проходах (не оптимизировался)")
                .arg(column.name);
        return column.tip.isEmpty() ? column.name : column.tip;
    case Qt::ForegroundRole:
        if (column.constant)
            return QBrush(GreyText());
        return {};
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

StatisticsModel::StatisticsModel(const RowQuery& query, QObject* parent)
    : QAbstractTableModel(parent), query_(query)
{
    Reset();
}

// The figures must come one per table column and in the table's order, since data() uses one
// column number for both.
void StatisticsModel::Reset(std::vector<ColumnStatistics> figures)
{
    beginResetModel();
    figures_ = std::move(figures);
    endResetModel();
}

void StatisticsModel::Reset()
{
    beginResetModel();
    figures_ = query_.Statistics();
    endResetModel();
}

int StatisticsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

int StatisticsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(figures_.size());
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Vertical || section < 0 || section >= 4)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::FontRole) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    // The order of the captions must match the order of the values in data().
    static const QString captions[4] = {QStringLiteral("Минимум"), QStringLiteral("Максимум"),
                                        QStringLiteral("Среднее"), QStringLiteral("Медиана")};
    return captions[section];
}

QVariant StatisticsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    // The pass numbers have no statistics; the rows' names are the vertical header's.
    if (index.column() == AnalysisTable::PassColumn)
        return QString();
    const ColumnStatistics& s = figures_[std::size_t(index.column())];
    // With no values counted there is nothing to show, so the cell stays blank instead of showing
    // a made-up zero.
    if (s.count == 0)
        return QString();
    const double values[4] = {s.min, s.max, s.mean, s.median};
    const double x = values[index.row()];
    // Money and ratios with two decimals as in the table; counts and whole inputs stay whole.
    const TableColumn& column = query_.Table()->Column(index.column());
    const bool twoDecimals =
        !column.count &&
        (column.role == ColumnRole::Derived ||
         (column.role == ColumnRole::Figure && index.column() != AnalysisTable::TradesColumn));
    // A column outside the two-decimal group can still have a broken mean or median: for trades, a
    // minimum of 40 is shown whole, while a mean of 37.5 takes the two-decimal pattern. From 1e15
    // on the pattern is used as well.
    if (!twoDecimals && std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 1e15)
        return LocaleText(x, separator_);
    return PatternText(x, u"0.00", separator_);
}

} // namespace vantrel
