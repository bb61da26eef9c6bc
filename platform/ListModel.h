#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vantrel {

// The rows of the report-view list: texts in contiguous storage, one row after the other, and the
// column headers with their captions, widths, tags and arrow images. The model orders its own rows
// when sorting is switched on, so no proxy sits between it and the view.
//
// Rows and columns count from 1, as the list's users speak of them: column 1 is a row's own text,
// column k + 1 its sub-item k. Row and column numbers passed in must lie inside the list; outside
// it a read gives the empty text and a change does nothing.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QObject* parent = nullptr);

    // Rows. Appending puts rows at the end, also while sorting is on.
    int Add(const QString& text);
    // Appends many rows in one step. Each list holds the texts from column 1 on; missing texts are
    // empty, texts beyond the last column are dropped.
    void AddRows(std::vector<QStringList> rows);
    void Clear();
    void Remove(int index);
    // Removes every row for which the test holds, in one pass. The rows left keep their order, as
    // if the others had been removed one at a time from the bottom.
    void RemoveIf(const std::function<bool(int index)>& test);
    int Count() const { return rowCount_; }
    const QString& Text(int index) const { return cell(index, 1); }
    const QString& SubItems(int index, int k) const { return cell(index, k + 1); }
    void SetSubItems(int index, int k, const QString& text);
    // Rewrites one column in place, from row 1 down: write(row, text) changes the row's text, or
    // leaves it as it is and gives false to stop there; the rows below keep their texts too. The
    // views hear once of the rows written. Gives the number of rows written.
    int RewriteColumn(int column, const std::function<bool(int index, QString& text)>& write);
    const QString& Cell(int index, int column) const { return cell(index, column); }

    // Columns.
    int AddColumn(const QString& caption);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    QString ColumnText(int column) const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    QString ColumnTag(int column) const;
    void SetColumnTag(int column, const QString& tag);
    // The column-header image list, and per column whether its header shows image SortOrder().
    void SetColumnHeaderIcons(const QList<QPixmap>& images);
    QList<QPixmap> ColumnHeaderIcons() const { return headerIcons_; }
    void SetHeaderImageShown(int column, bool shown);
    bool HeaderImageShown(int column) const;
    // The image the header of the column shows, or a null pixmap.
    QPixmap HeaderImage(int column) const;

    // Sorting. Switching Sorted on orders all rows, stably, by the text of column SortKey() + 1
    // (SortKey counts from 0) in the direction SortOrder() (1 descending, any other value
    // ascending), comparing texts as CompareSortTexts does; switching it off leaves the rows where
    // they are. Switching it on sorts also when it was on already. A SortKey that names no column
    // leaves the rows where they are. Changing SortKey or SortOrder does not sort by itself.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    int SortKey() const { return sortKey_; }
    void SetSortKey(int key) { sortKey_ = key; }
    int SortOrder() const { return sortOrder_; }
    // Also picks the image that the headers with a shown image display.
    void SetSortOrder(int order);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A column's width changed through SetColumnWidth; the view follows it.
    void columnWidthChanged(int column, int width);

private:
    struct Column {
        QString caption;
        int width = 100;
        QString tag;
        bool imageShown = false;
    };

    // The text of a cell; outside the list, the empty text.
    const QString& cell(int index, int column) const;
    QString& cellRef(int index, int column);
    void sortRows();
    // Moves the rows into the given order (a permutation, or a selection when shorter) and tells
    // the views through one layout change, keeping their selection on the same rows.
    void reorderRows(const std::vector<int>& newToOld);

    // Row after row, ColumnCount() texts each, or one while there are no columns so that a row's
    // own text is kept until its column is added.
    std::vector<QString> cells_;
    int rowCount_ = 0;
    std::vector<Column> columns_;
    QList<QPixmap> headerIcons_;
    bool sorted_ = false;
    int sortKey_ = 0;
    int sortOrder_ = 0;
};

} // namespace vantrel
