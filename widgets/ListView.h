#pragma once

#include "passes/RowSelection.h"
#include "widgets/ListModel.h"

#include <QTreeView>

#include <optional>

namespace vantrel {

// The report-view list: a header row with one line per row below it, whole-row selection of one
// row at a time. It shows a ListModel that it owns, over the pass list (Store), and keeps the
// selection. Rows and columns count from 1 (see PassList).
class ListView : public QTreeView, public RowSelection {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    ListModel& Model() { return *model_; }
    const ListModel& Model() const { return *model_; }
    // The rows it shows.
    PassList& Store() { return model_->Store(); }
    const PassList& Store() const { return model_->Store(); }

    // The selected row, or none. Selecting a row makes it the current one too; selection
    // follows its row through sorting and removals, and is gone when its row is removed.
    std::optional<int> SelectedItem() const override;
    void SetSelected(int index) override;
    // The row's texts in the columns the user sees (a column of width 0 is none), separated by
    // tabs: what Ctrl+C puts on the clipboard for the selected row.
    QString ShownCellsOf(int index) const;

    // The column-header image list (see ListModel::SetColumnHeaderIcons).
    void SetColumnHeaderIcons(const QList<QPixmap>& images)
    {
        model_->SetColumnHeaderIcons(images);
    }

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
    // Whether the rows only changed their order (or the headers changed) since the last layout:
    // nothing else changed (changedSinceLayout_), and the last layout had as many rows as there
    // are.
    int rowsBeforeLayoutChange_ = -1;
    int rowsAtLastLayout_ = -1;
    bool changedSinceLayout_ = true;
    bool onlyReordered_ = false;
};

} // namespace vantrel
