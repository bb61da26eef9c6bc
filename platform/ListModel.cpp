/*
 * Keeps a table of texts for Qt views in one flat vector, row after row, each row taking a fixed
 * number of cells. The list's own methods count rows and columns from 1, while the Qt overrides
 * and the signals count from 0, so the boundary between them adds or subtracts one. Changes to the
 * rows or columns run between the matching begin and end calls or layout signals, so that views
 * and persistent indexes follow. Sorting and bulk removal both build a list of old row numbers and
 * pass it to reorderRows, which moves the cells. Adding a row or changing a text never sorts; only
 * SetSorted(true) does.
 */
#include "platform/ListModel.h"

#include "platform/SortOrdering.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <utility>

namespace vantrel {

namespace {

// Texts per row in the storage: a row keeps its own text even before the first column exists.
std::size_t StrideFor(int columnCount)
{
    // Zero columns and one column both give 1, so the first AddColumn leaves the cells where they
    // are.
    return static_cast<std::size_t>(std::max(1, columnCount));
}

bool IsIdentity(const std::vector<int>& order)
{
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The column is checked against the stride rather than the column count, so the text of a row can
// be read as column 1 before any column exists. The reference points into the storage and holds
// only until rows or columns change.
const QString& ListModel::cell(int index, int column) const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const QString outside;
    const std::size_t stride = StrideFor(ColumnCount());
    if (index < 1 || index > rowCount_ || column < 1 || static_cast<std::size_t>(column) > stride) {
        return outside;
    }
    // With three columns, row 2 and column 3 give cell 1 * 3 + 2 = 5.
    return cells_[static_cast<std::size_t>(index - 1) * stride +
                  static_cast<std::size_t>(column - 1)];
}

// Checks no range: callers must have checked index and column first.
QString& ListModel::cellRef(int index, int column)
{
    const std::size_t stride = StrideFor(ColumnCount());
    return cells_[static_cast<std::size_t>(index - 1) * stride +
                  static_cast<std::size_t>(column - 1)];
}

// Puts the text in the first cell of a new last row, leaves the others empty and returns the row's
// number, counted from 1.
int ListModel::Add(const QString& text)
{
    const std::size_t stride = StrideFor(ColumnCount());
    beginInsertRows({}, rowCount_, rowCount_);
    cells_.resize(cells_.size() + stride);
    // The count is not raised yet, so it is the new row's position counted from 0.
    cells_[static_cast<std::size_t>(rowCount_) * stride] = text;
    ++rowCount_;
    endInsertRows();
    return rowCount_;
}

// Takes the rows by value so that their texts can be moved rather than copied.
void ListModel::AddRows(std::vector<QStringList> rows)
{
    // Without this, an empty batch would announce a range whose last row lies before its first.
    if (rows.empty()) {
        return;
    }
    const std::size_t stride = StrideFor(ColumnCount());
    const int added = static_cast<int>(rows.size());
    beginInsertRows({}, rowCount_, rowCount_ + added - 1);
    // Loads append batch after batch: grow by doubling so each batch does not move all rows.
    const std::size_t needed = cells_.size() + rows.size() * stride;
    if (needed > cells_.capacity())
        cells_.reserve(std::max(needed, 2 * cells_.capacity()));
    for (QStringList& row : rows) {
        const std::size_t given = std::min(stride, static_cast<std::size_t>(row.size()));
        for (std::size_t c = 0; c < given; ++c) {
            cells_.push_back(std::move(row[static_cast<qsizetype>(c)]));
        }
        // Every row must fill its stride exactly, or all later rows would shift. With four
        // columns, a row of two texts gets two empty ones, and a row of six loses its last two.
        cells_.resize(cells_.size() + (stride - given));
    }
    rowCount_ += added;
    endInsertRows();
}

// Drops the rows but keeps the columns with their captions, widths and tags.
void ListModel::Clear()
{
    beginResetModel();
    cells_.clear();
    rowCount_ = 0;
    endResetModel();
}

// Moves up the cells of every row behind the removed one, so for many rows a single RemoveIf is
// cheaper.
void ListModel::Remove(int index)
{
    if (index < 1 || index > rowCount_) {
        return;
    }
    const std::size_t stride = StrideFor(ColumnCount());
    beginRemoveRows({}, index - 1, index - 1);
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>((index - 1) * stride);
    cells_.erase(first, first + static_cast<std::ptrdiff_t>(stride));
    --rowCount_;
    endRemoveRows();
}

void ListModel::RemoveIf(const std::function<bool(int index)>& test)
{
    // Every row is tested before anything moves, so the test may read the list and sees each
    // row at the position it had, as in a removal from the bottom up.
    std::vector<int> kept;
    kept.reserve(static_cast<std::size_t>(rowCount_));
    for (int row = 0; row < rowCount_; ++row) {
        if (!test(row + 1)) {
            kept.push_back(row);
        }
    }
    if (static_cast<int>(kept.size()) == rowCount_) {
        return;
    }
    // The kept rows are in ascending order, which reorderRows needs when it gets fewer rows than
    // the list has.
    reorderRows(kept);
}

void ListModel::SetSubItems(int index, int k, const QString& text)
{
    const int column = k + 1;
    if (index < 1 || index > rowCount_ || column < 1 ||
        static_cast<std::size_t>(column) > StrideFor(ColumnCount())) {
        return;
    }
    cellRef(index, column) = text;
    // Before the first column exists the text is stored, but there is no model cell to announce.
    if (column <= ColumnCount()) {
        const QModelIndex changed = this->index(index - 1, column - 1);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

// Calls write from the first row down until it returns false, and returns how many rows it
// accepted. One signal covers them all. The callback holds a reference into the storage, so it
// must not add or remove rows.
int ListModel::RewriteColumn(int column, const std::function<bool(int index, QString& text)>& write)
{
    if (column < 1 || column > ColumnCount())
        return 0;
    int written = 0;
    while (written < rowCount_ && write(written + 1, cellRef(written + 1, column)))
        ++written;
    if (written > 0)
        emit dataChanged(index(0, column - 1), index(written - 1, column - 1), {Qt::DisplayRole});
    return written;
}

int ListModel::AddColumn(const QString& caption)
{
    const int before = ColumnCount();
    const std::size_t oldStride = StrideFor(before);
    const std::size_t newStride = StrideFor(before + 1);
    beginInsertColumns({}, before, before);
    // Going from no columns to one keeps the stride, and the texts the rows already have become
    // column 1.
    if (rowCount_ > 0 && newStride != oldStride) {
        std::vector<QString> widened;
        widened.reserve(static_cast<std::size_t>(rowCount_) * newStride);
        for (std::size_t row = 0; row < static_cast<std::size_t>(rowCount_); ++row) {
            const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row * oldStride);
            std::move(first, first + static_cast<std::ptrdiff_t>(oldStride),
                      std::back_inserter(widened));
            widened.resize(widened.size() + (newStride - oldStride));
        }
        cells_.swap(widened);
    }
    Column added;
    added.caption = caption;
    columns_.push_back(std::move(added));
    endInsertColumns();
    return ColumnCount();
}

QString ListModel::ColumnText(int column) const
{
    return column >= 1 && column <= ColumnCount() ? columns_[column - 1].caption : QString();
}

int ListModel::ColumnWidth(int column) const
{
    return column >= 1 && column <= ColumnCount() ? columns_[column - 1].width : 0;
}

void ListModel::SetColumnWidth(int column, int width)
{
    if (column < 1 || column > ColumnCount()) {
        return;
    }
    // Clamped before the comparison, so -5 on a column of width 0 counts as no change and sends no
    // signal.
    width = std::max(0, width);
    if (columns_[column - 1].width == width) {
        return;
    }
    columns_[column - 1].width = width;
    emit columnWidthChanged(column, width);
}

QString ListModel::ColumnTag(int column) const
{
    return column >= 1 && column <= ColumnCount() ? columns_[column - 1].tag : QString();
}

void ListModel::SetColumnTag(int column, const QString& tag)
{
    if (column >= 1 && column <= ColumnCount()) {
        columns_[column - 1].tag = tag;
    }
}

void ListModel::SetColumnHeaderIcons(const QList<QPixmap>& images)
{
    headerIcons_ = images;
    if (ColumnCount() > 0) {
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount() - 1);
    }
}

void ListModel::SetHeaderImageShown(int column, bool shown)
{
    if (column < 1 || column > ColumnCount() || columns_[column - 1].imageShown == shown) {
        return;
    }
    columns_[column - 1].imageShown = shown;
    emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
}

bool ListModel::HeaderImageShown(int column) const
{
    return column >= 1 && column <= ColumnCount() && columns_[column - 1].imageShown;
}

QPixmap ListModel::HeaderImage(int column) const
{
    if (!HeaderImageShown(column) || sortOrder_ < 0 || sortOrder_ >= headerIcons_.size()) {
        return {};
    }
    return headerIcons_[sortOrder_];
}

// Turning sorting off leaves the rows in their present order.
void ListModel::SetSorted(bool sorted)
{
    sorted_ = sorted;
    if (sorted) {
        sortRows();
    }
}

// Only records the order and repaints headers; the rows move at the next SetSorted(true).
void ListModel::SetSortOrder(int order)
{
    if (order == sortOrder_) {
        return;
    }
    sortOrder_ = order;
    // The shown header images are image SortOrder() of the list: repaint those headers.
    int first = -1;
    int last = -1;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (columns_[static_cast<std::size_t>(c)].imageShown) {
            first = first < 0 ? c : first;
            last = c;
        }
    }
    // One signal spans the first to the last shown image: images on columns 2 and 5 repaint
    // sections 1 to 4.
    if (first >= 0) {
        emit headerDataChanged(Qt::Horizontal, first, last);
    }
}

void ListModel::sortRows()
{
    const int column = sortKey_ + 1;
    if (column < 1 || column > ColumnCount() || rowCount_ < 2) {
        return;
    }
    const std::size_t stride = StrideFor(ColumnCount());
    const std::size_t rows = static_cast<std::size_t>(rowCount_);
    // Each key is read once here rather than in every comparison; the comparisons mostly look at
    // ranks, which sit next to the row numbers for the sake of the cache.
    std::vector<SortText> keys;
    keys.reserve(rows);
    struct Entry {
        std::uint64_t rank;
        int row;
    };
    std::vector<Entry> entries;
    entries.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        keys.emplace_back(cells_[row * stride + static_cast<std::size_t>(column - 1)]);
        entries.push_back({keys.back().Rank(), static_cast<int>(row)});
    }
    // The keys stay in the old row order while the entries move, so an entry's row number still
    // finds its key. The full comparison runs only on equal ranks.
    const auto before = [&keys](const Entry& a, const Entry& b) {
        if (a.rank != b.rank) {
            return a.rank < b.rank;
        }
        return CompareSortTexts(keys[static_cast<std::size_t>(a.row)],
                                keys[static_cast<std::size_t>(b.row)]) < 0;
    };
    // Swapping the arguments, rather than reversing an ascending result, keeps equal rows in their
    // old order: texts b, a, b come out as rows 0, 2, 1, not 2, 0, 1.
    if (sortOrder_ == 1) {
        std::stable_sort(entries.begin(), entries.end(),
                         [&before](const Entry& a, const Entry& b) { return before(b, a); });
    } else {
        std::stable_sort(entries.begin(), entries.end(), before);
    }
    std::vector<int> order;
    order.reserve(rows);
    for (const Entry& entry : entries) {
        order.push_back(entry.row);
    }
    if (IsIdentity(order)) {
        return;
    }
    reorderRows(order);
}

// Entry n names the old row that goes to position n. The list must be either a permutation of all
// rows or a shorter, ascending selection; rows not named are removed.
void ListModel::reorderRows(const std::vector<int>& newToOld)
{
    const std::size_t stride = StrideFor(ColumnCount());
    const int newCount = static_cast<int>(newToOld.size());
    const bool isSelection = newCount < rowCount_;
    const LayoutChangeHint hint = isSelection ? NoLayoutChangeHint : VerticalSortHint;

    emit layoutAboutToBeChanged({}, hint);
    // Read after the signal, since views may create persistent indexes in answer to it.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        // The inverse mapping, with -1 for removed rows: keeping rows 0 and 2 of three gives 0,
        // -1, 1. Indexes on removed rows become invalid.
        std::vector<int> oldToNew(static_cast<std::size_t>(rowCount_), -1);
        for (int row = 0; row < newCount; ++row) {
            oldToNew[static_cast<std::size_t>(newToOld[static_cast<std::size_t>(row)])] = row;
        }
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& old : from) {
            const int row = old.isValid() ? oldToNew[static_cast<std::size_t>(old.row())] : -1;
            to.push_back(row < 0 ? QModelIndex() : createIndex(row, old.column()));
        }
        changePersistentIndexList(from, to);
    }

    if (isSelection) {
        // The kept rows keep their order, so each moves up or stays: compact in place.
        for (std::size_t row = 0; row < static_cast<std::size_t>(newCount); ++row) {
            const std::size_t source = static_cast<std::size_t>(newToOld[row]);
            if (source != row) {
                std::move(cells_.begin() + static_cast<std::ptrdiff_t>(source * stride),
                          cells_.begin() + static_cast<std::ptrdiff_t>((source + 1) * stride),
                          cells_.begin() + static_cast<std::ptrdiff_t>(row * stride));
            }
        }
        cells_.resize(static_cast<std::size_t>(newCount) * stride);
    } else {
        // A permutation: follow each cycle, parking one row aside, so that every row moves once
        // and no second buffer of the list's size is needed.
        std::vector<bool> placed(static_cast<std::size_t>(newCount), false);
        std::vector<QString> parked(stride);
        const auto rowAt = [this, stride](std::size_t row) {
            return cells_.begin() + static_cast<std::ptrdiff_t>(row * stride);
        };
        for (std::size_t start = 0; start < static_cast<std::size_t>(newCount); ++start) {
            if (placed[start] || static_cast<std::size_t>(newToOld[start]) == start) {
                continue;
            }
            std::move(rowAt(start), rowAt(start + 1), parked.begin());
            std::size_t target = start;
            // For the order 2, 0, 1, row 0 is parked, position 0 takes row 2, position 2 takes row
            // 1, and position 1 takes the parked row, which closes the cycle.
            for (;;) {
                placed[target] = true;
                const std::size_t source = static_cast<std::size_t>(newToOld[target]);
                if (source == start) {
                    std::move(parked.begin(), parked.end(), rowAt(target));
                    break;
                }
                std::move(rowAt(source), rowAt(source + 1), rowAt(target));
                target = source;
            }
        }
    }
    // Must precede layoutChanged, as views read the new row count when they get it.
    rowCount_ = newCount;
    emit layoutChanged({}, hint);
}

// A table has no child rows, so a valid parent has none.
int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowCount_;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.model() != this) {
        return {};
    }
    return cell(index.row() + 1, index.column() + 1);
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers are left to Qt's default, which numbers them.
    if (orientation != Qt::Horizontal) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section < 0 || section >= ColumnCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return columns_[static_cast<std::size_t>(section)].caption;
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

} // namespace vantrel
