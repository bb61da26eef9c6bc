#pragma once

#include "platform/ListModel.h"

#include <QTreeView>

#include <optional>

namespace vantrel {

// The report-view list: a header row with one line per row below it, whole-row selection of one
// row at a time. It shows a ListModel that it owns and speaks the list's small vocabulary, the
// model's operations and the selection, so that the parts of the program need no other class.
// Rows and columns count from 1 (see ListModel).
class ListView : public QTreeView {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    ListModel& Model() { return *model_; }
    const ListModel& Model() const { return *model_; }

    // Rows
    int Add(const QString& text) { return model_->Add(text); }
    void AddRows(std::vector<QStringList> rows) { model_->AddRows(std::move(rows)); }
    void AddRows(ListRowBatch& batch) { model_->AddRows(batch); }
    void Reserve(std::size_t rows, std::size_t characters) { model_->Reserve(rows, characters); }
    void Clear() { model_->Clear(); }
    void Remove(int index) { model_->Remove(index); }
    void RemoveIf(const std::function<bool(int index)>& test) { model_->RemoveIf(test); }
    int Count() const { return model_->Count(); }
    QString Text(int index) const { return model_->Text(index); }
    QString SubItems(int index, int k) const { return model_->SubItems(index, k); }
    // A cell's text without a copy, valid until the list next changes (see ListModel::CellView).
    QStringView CellView(int index, int column) const { return model_->CellView(index, column); }
    std::optional<double> Number(int index, int column, QStringView decimalSeparator) const
    {
        return model_->Number(index, column, decimalSeparator);
    }
    QStringView CellText(int index, int column, QString& scratch) const
    {
        return model_->CellText(index, column, scratch);
    }
    void SetSubItems(int index, int k, const QString& text) { model_->SetSubItems(index, k, text); }
    int RewriteColumn(int column, const std::function<bool(int index, QString& text)>& write)
    {
        return model_->RewriteColumn(column, write);
    }
    int WriteNumberKeys(int keyColumn, int sourceColumn, QStringView decimalSeparator,
                        ListModel::EmptyCells empty = ListModel::EmptyCells::NoNumber)
    {
        return model_->WriteNumberKeys(keyColumn, sourceColumn, decimalSeparator, empty);
    }

    // The selected row, or none. Selecting a row makes it the current one too; selection
    // follows its row through sorting and removals, and is gone when its row is removed.
    std::optional<int> SelectedItem() const;
    void SetSelected(int index);
    // The row's texts in the columns the user sees (a column of width 0 is none), separated by
    // tabs: what Ctrl+C puts on the clipboard for the selected row.
    QString ShownCellsOf(int index) const;

    // Columns
    int AddColumn(const QString& caption) { return model_->AddColumn(caption); }
    int ColumnCount() const { return model_->ColumnCount(); }
    QString ColumnText(int column) const { return model_->ColumnText(column); }
    int ColumnWidth(int column) const { return model_->ColumnWidth(column); }
    void SetColumnWidth(int column, int width) { model_->SetColumnWidth(column, width); }
    QString ColumnTag(int column) const { return model_->ColumnTag(column); }
    void SetColumnTag(int column, const QString& tag) { model_->SetColumnTag(column, tag); }
    void SetColumnHeaderIcons(const QList<QPixmap>& images)
    {
        model_->SetColumnHeaderIcons(images);
    }
    // Shows image SortOrder() of the header icons to the right of the column's caption, or none.
    void SetHeaderImageShown(int column, bool shown) { model_->SetHeaderImageShown(column, shown); }
    bool HeaderImageShown(int column) const { return model_->HeaderImageShown(column); }

    // Sorting
    bool Sorted() const { return model_->Sorted(); }
    void SetSorted(bool sorted) { model_->SetSorted(sorted); }
    int SortKey() const { return model_->SortKey(); }
    void SetSortKey(int key) { model_->SetSortKey(key); }
    int SortOrder() const { return model_->SortOrder(); }
    void SetSortOrder(int order) { model_->SetSortOrder(order); }

    // Whether the list is shown in its window (a hidden list uncovers what lies behind it).
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { setVisible(visible); }
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    // After the model put all its rows in a new order, the rows' places stay as they are laid
    // out: a flat list of rows of one height has nothing to lay out again, only to repaint.
    void doItemsLayout() override;
    // A change to many rows at once (a sort writes the keys of a whole column) is painted where
    // it is shown: the tree view would work out the place of every changed row, shown or not,
    // which for 100,000 rows takes longer than the sort.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

signals:
    // The user chose a row, with the mouse or the keyboard; it is the selected row.
    void ItemClick(int index);
    // The user clicked a column header.
    void ColumnClick(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    std::optional<int> currentRow() const;
    void reportChoiceIfMoved(std::optional<int> before);

    ListModel* model_;
    // Whether the rows only changed their order since the last layout: nothing else changed
    // (changedSinceLayout_), and the last layout had as many rows as there are.
    int rowsBeforeLayoutChange_ = -1;
    int rowsAtLastLayout_ = -1;
    bool changedSinceLayout_ = true;
    bool onlyReordered_ = false;
};

} // namespace vantrel
