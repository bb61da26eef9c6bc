/*
 * Passes each change of the owned list on to Qt as a pair of calls, one before the change and one
 * after, so views never see a row count that disagrees with the signals. The list counts rows and
 * columns from 1 and Qt from 0, so the listener methods subtract one on the way out and the
 * reading methods add one on the way in. The row map of a reordering is the exception: it counts
 * from 0 on both sides.
 */
#include "widgets/ListModel.h"

namespace vantrel {

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent)
{
    store_.AddListener(*this);
}

ListModel::~ListModel()
{
    store_.RemoveListener(*this);
}

void ListModel::SetColumnHeaderIcons(const QList<QPixmap>& images)
{
    headerIcons_ = images;
    // Without columns the last section would be -1, which is no valid range to announce.
    if (store_.ColumnCount() > 0) {
        emit headerDataChanged(Qt::Horizontal, 0, store_.ColumnCount() - 1);
    }
}

QPixmap ListModel::HeaderImage(int column) const
{
    const int order = store_.SortOrder();
    // The sort order is used directly as a position in the image list: with two images, 0 and 1
    // give a picture and 2 gives the null pixmap.
    if (!store_.HeaderImageShown(column) || order < 0 || order >= headerIcons_.size()) {
        return {};
    }
    return headerIcons_[order];
}

void ListModel::RowsAboutToBeReset()
{
    beginResetModel();
}

void ListModel::RowsReset()
{
    endResetModel();
}

void ListModel::RowsAboutToBeAppended(int first, int count)
{
    // Qt wants the first and last new row, both included: first 11 and count 3 give rows 10 to 12.
    beginInsertRows({}, first - 1, first + count - 2);
}

void ListModel::RowsAppended(int, int)
{
    endInsertRows();
}

void ListModel::RowAboutToBeRemoved(int row)
{
    beginRemoveRows({}, row - 1, row - 1);
}

void ListModel::RowRemoved(int)
{
    endRemoveRows();
}

void ListModel::RowsAboutToBeReordered(const std::vector<int>& newToOld)
{
    const int newCount = static_cast<int>(newToOld.size());
    const int oldCount = store_.Count();
    // A map shorter than the list means rows are dropped, so the change can't be called a mere
    // vertical sort. This needs the store to still hold its old count here.
    reorderHint_ = newCount < oldCount ? NoLayoutChangeHint : VerticalSortHint;
    // Sent before the persistent indexes are read, because a selection model may create more of
    // them in answer.
    emit layoutAboutToBeChanged({}, reorderHint_);
    // The views' selection and current row stay on the rows they were on.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        // Inverts the map, with -1 for rows that go away: three rows and newToOld {2, 0} give
        // oldToNew {1, -1, 0}, so an index on row 1 becomes invalid.
        std::vector<int> oldToNew(std::size_t(oldCount), -1);
        for (int row = 0; row < newCount; ++row)
            oldToNew[static_cast<std::size_t>(newToOld[static_cast<std::size_t>(row)])] = row;
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& old : from) {
            const int row = old.isValid() ? oldToNew[static_cast<std::size_t>(old.row())] : -1;
            to.push_back(row < 0 ? QModelIndex() : createIndex(row, old.column()));
        }
        changePersistentIndexList(from, to);
    }
}

void ListModel::RowsReordered(const std::vector<int>&)
{
    // Must carry the same hint as the announcement that opened this layout change.
    emit layoutChanged({}, reorderHint_);
}

void ListModel::CellsChanged(int column, int first, int last)
{
    if (column > store_.ColumnCount())
        return;
    emit dataChanged(index(first - 1, column - 1), index(last - 1, column - 1), {Qt::DisplayRole});
}

void ListModel::ColumnAboutToBeAdded(int column)
{
    beginInsertColumns({}, column - 1, column - 1);
}

void ListModel::ColumnAdded(int)
{
    endInsertColumns();
}

void ListModel::ColumnWidthChanged(int column, int width)
{
    emit columnWidthChanged(column, width);
}

void ListModel::HeadersChanged(int first, int last)
{
    emit headerDataChanged(Qt::Horizontal, first - 1, last - 1);
}

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || parent.isValid() || row >= store_.Count() ||
        column >= store_.ColumnCount())
        return {};
    return createIndex(row, column);
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // An index of another model is valid, but none of this one's.
    if (index.model() != this)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : store_.Count();
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : store_.ColumnCount();
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.model() != this)
        return {};
    return store_.CellCutShort(index.row() + 1, index.column() + 1, PaintedTextLimit);
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section < 0 || section >= store_.ColumnCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return store_.ColumnText(section + 1);
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

} // namespace vantrel
