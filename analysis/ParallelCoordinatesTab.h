#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/ParallelCoordinates.h"
#include "analysis/RowQuery.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace vantrel {

class ParallelCanvas;

// The tab "Параллельные координаты": one vertical axis per chosen column (by default every input
// that varies, then the chosen figure), each spanning the column's values over the whole table,
// so that conditions do not move the axes. Up to ParallelLinesAtMost passes shown, one line per
// pass coloured by the figure; above that, density bands between neighbouring axes, shaded by
// count. Dragging an axis's name moves the axis; dragging along an axis asks for a range
// condition on its column (a set of values on a text column), a click on the axis for its
// condition's removal; the conditions in force are marked on the axes. Draws only while seen.
class ParallelCoordinatesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int Bins = 32;

    explicit ParallelCoordinatesTab(QWidget* parent = nullptr);
    ~ParallelCoordinatesTab() override;

    // A new table and the query holding its conditions; both must outlive their use here, until
    // the next call. Axes chosen by the user are kept by name where the columns are still there.
    void SetTable(const AnalysisTable* table, const RowQuery* query);
    // The figure that colours the lines and ends the default axes (a table column; -1: profit).
    void SetFigureColumn(int tableColumn);
    void SetShownRows(const std::vector<int>& rows);
    void SetSelectedRow(int storageRow);

    QStringList AxisNames() const;
    // Moves the axis at `from` to the place `to` (as a drag of its name does).
    void MoveAxis(int from, int to);
    bool DrawsBands() const;
    const std::vector<DensityBand>& Bands() const;
    const std::vector<ParallelAxis>& Axes() const;
    // Makes what is due now (for tests, benchmarks and screenshots) and the picture at that size.
    void Redraw();
    QImage Render(QSize size);

signals:
    void RangeRequested(const QString& column, double from, double to);
    void ValuesRequested(const QString& column, const QStringList& values);
    void ConditionRemoved(const QString& column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseDefaultAxes();
    void fillAxisMenu();
    void rebuildAxes();
    void updateInfo();

    const AnalysisTable* table_ = nullptr;
    int figureColumn_ = AnalysisTable::ProfitColumn;
    QStringList chosen_;      // the axes' columns, in order
    bool customised_ = false; // the user moved or chose axes
    ParallelCanvas* canvas_ = nullptr;
    QToolButton* axesButton_ = nullptr;
    QLabel* info_ = nullptr;
};

} // namespace vantrel
