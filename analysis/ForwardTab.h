#pragma once

#include "analysis/ForwardVerdict.h"
#include "analysis/ResultTable.h"
#include "charts/PlotClick.h"

#include <QPoint>
#include <QWidget>

#include <vector>

class QCustomPlot;
class QCPGraph;
class QLabel;
class QMouseEvent;
class QTableWidget;

namespace vantrel {

// "Вперёд": how the passes shown did over the forward period against the optimization period:
// the table "Показатель" / "Значение", the verdict in words and under it what such figures
// cannot tell, and a scatter of the back result (across) against the forward result (up) with
// the least-squares line and the selected pass marked. A click on a dot asks for its pass.
// Shows what it is given.
class ForwardTab : public QWidget {
    Q_OBJECT
public:
    explicit ForwardTab(QWidget* parent = nullptr);

    // The verdict of the rows, and the rows' results (storage rows, back, forward: one entry each)
    // for the scatter.
    void SetResult(const ForwardVerdict& verdict, std::vector<int> rows, std::vector<double> back,
                   std::vector<double> forward, const QString& backName, const QString& forwardName,
                   const QString& decimalSeparator);
    // The selected pass's storage row (-1 for none): the mark on the scatter.
    void SetSelectedRow(int storageRow);

    const ResultTable& Table() const { return table_; }
    QString Verdict() const;
    QString Limits() const;
    QCustomPlot* Plot() const { return plot_; }

signals:
    void RowActivated(int storageRow);

private:
    void drawMark();
    void plotClick(QMouseEvent* event);

    ResultTable table_;
    std::vector<int> rows_;
    std::vector<double> back_;
    std::vector<double> forward_;
    int selected_ = -1;
    PlotClick click_;

    QTableWidget* view_ = nullptr;
    QLabel* verdict_ = nullptr;
    QLabel* limits_ = nullptr;
    QCustomPlot* plot_ = nullptr;
    QCPGraph* dots_ = nullptr;
    QCPGraph* line_ = nullptr;
    QCPGraph* mark_ = nullptr;
};

} // namespace vantrel
