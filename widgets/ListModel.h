#pragma once

#include "passes/PassList.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>

namespace vantrel {

// The report-view list's Qt model: a thin one over the pass list it owns (see PassList), which
// orders its own rows, so no proxy sits between it and the view. It turns the list's changes into
// the model's signals, keeping the view's selection on the same rows through a reordering, and
// holds what needs images: the column-header image list.
class ListModel : public QAbstractTableModel, private PassListListener {
    Q_OBJECT
public:
    // Texts longer than this are painted cut short with an ellipsis: painting megabytes of one
    // cell would stop the window. Reads through the store give the whole text.
    static constexpr qsizetype PaintedTextLimit = 4096;

    explicit ListModel(QObject* parent = nullptr);
    ~ListModel() override;

    PassList& Store() { return store_; }
    const PassList& Store() const { return store_; }

    // The column-header image list; a column whose header shows an image (see
    // PassList::HeaderImageShown) shows image SortOrder() of it.
    void SetColumnHeaderIcons(const QList<QPixmap>& images);
    QList<QPixmap> ColumnHeaderIcons() const { return headerIcons_; }
    // The image the header of the column shows, or a null pixmap.
    QPixmap HeaderImage(int column) const;

    // QAbstractItemModel. index() and flags() give what the table model's own give, without its
    // calls through rowCount() and columnCount(): the tree view asks for both of every row each
    // time it lays out the list, millions of times for a large report.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A column's width changed through PassList::SetColumnWidth; the view follows it.
    void columnWidthChanged(int column, int width);

private:
    // PassListListener
    void RowsAboutToBeReset() override;
    void RowsReset() override;
    void RowsAboutToBeAppended(int first, int count) override;
    void RowsAppended(int first, int count) override;
    void RowAboutToBeRemoved(int row) override;
    void RowRemoved(int row) override;
    void RowsAboutToBeReordered(const std::vector<int>& newToOld) override;
    void RowsReordered(const std::vector<int>& newToOld) override;
    void CellsChanged(int column, int first, int last) override;
    void ColumnAboutToBeAdded(int column) override;
    void ColumnAdded(int column) override;
    void ColumnWidthChanged(int column, int width) override;
    void HeadersChanged(int first, int last) override;

    PassList store_;
    QList<QPixmap> headerIcons_;
    // The hint of the layout change under way: a sort of every row, or a removal.
    LayoutChangeHint reorderHint_ = NoLayoutChangeHint;
};

} // namespace vantrel
