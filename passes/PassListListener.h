#pragma once

#include <vector>

namespace vantrel {

// What a view of the pass list (see PassList) hears of its changes. Rows and columns count from
// 1, as the list speaks of them. The calls named "About" come before the list changes, so that a
// view still reads the list as it was; the others after it, reading the list as it is now.
class PassListListener {
public:
    virtual ~PassListListener() = default;

    // Every row goes (the list is emptied).
    virtual void RowsAboutToBeReset() = 0;
    virtual void RowsReset() = 0;
    // Rows first..first + count - 1 are appended at the end.
    virtual void RowsAboutToBeAppended(int first, int count) = 0;
    virtual void RowsAppended(int first, int count) = 0;
    // One row is removed; the rows below it move up by one.
    virtual void RowAboutToBeRemoved(int row) = 0;
    virtual void RowRemoved(int row) = 0;
    // The rows take a new order: new row i + 1 is old row newToOld[i] + 1 (both from 0 in the
    // vector). A shorter vector than the rows is a removal that keeps only those rows, in that
    // order.
    virtual void RowsAboutToBeReordered(const std::vector<int>& newToOld) = 0;
    virtual void RowsReordered(const std::vector<int>& newToOld) = 0;
    // The texts of rows first..last of the column changed.
    virtual void CellsChanged(int column, int first, int last) = 0;
    // A column is added at the end.
    virtual void ColumnAboutToBeAdded(int column) = 0;
    virtual void ColumnAdded(int column) = 0;
    // A column's width changed through SetColumnWidth.
    virtual void ColumnWidthChanged(int column, int width) = 0;
    // What the headers of columns first..last show changed (their sort image).
    virtual void HeadersChanged(int first, int last) = 0;
};

} // namespace vantrel
