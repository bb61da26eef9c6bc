#pragma once

#include <QString>

class QCustomPlot;
class QLabel;
class QSplitter;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace vantrel {

// The shape the result tabs share: on the left a column of tables and texts, on the right the
// plots, in a splitter the user can move. Makes the widgets as children of the tab; the tab owns
// them.
class TableBesidePlot {
public:
    explicit TableBesidePlot(QWidget& tab);

    // The left column, for what else a tab puts in it.
    QWidget* Left() const { return left_; }
    QVBoxLayout& Column() const { return *column_; }
    // A read-only result table without row numbers, taking `stretch` of the column's height.
    QTableWidget* AddTable(const QString& objectName, int stretch = 1);
    // A text under the tables that the user can select and copy, wrapped to the column.
    QLabel* AddText(const QString& objectName);
    // The right side, and how wide the two sides start.
    void SetRight(QWidget* right, int leftWidth = 420, int rightWidth = 580);
    QSplitter* Splitter() const { return splitter_; }

private:
    QSplitter* splitter_ = nullptr;
    QWidget* left_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

// A plot for a result tab with a bold title row above its axes (see SetPlotTitle).
QCustomPlot* NewTitledPlot(QWidget* parent, const QString& objectName, int minimumWidth = 320,
                           int minimumHeight = 220);
void SetPlotTitle(QCustomPlot& plot, const QString& title);

} // namespace vantrel
