#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/ParetoPicture.h"
#include "analysis/RowQuery.h"
#include "charts/PlotClick.h"

#include <QPoint>
#include <QWidget>

#include <vector>

class QComboBox;
class QCustomPlot;
class QCPGraph;
class QCPTextElement;
class QLabel;
class QMouseEvent;

namespace vantrel {

// The tab "Парето": the choice of two or three objectives with their directions, and the passes
// shown as a scatter of the first two, each front in its own shade (or coloured by the third
// objective when there is one), front 1 joined by a line, the selected pass marked. A click on a
// dot asks for that pass through RowActivated; a new choice of objectives goes out through
// ObjectivesChosen, and the ranks come back with the rows shown. Draws only while it is seen.
class ParetoTab : public QWidget {
    Q_OBJECT
public:
    // Front shades drawn: fronts 1 to Shades - 1 each, then every later front together.
    static constexpr int Shades = 8;

    explicit ParetoTab(QWidget* parent = nullptr);

    // A new table (it must outlive its use here, until the next call) with the objectives in
    // force over it.
    void SetTable(const AnalysisTable* table, const std::vector<ParetoObjective>& objectives);
    void SetShownRows(const std::vector<int>& rows);
    void SetSelectedRow(int storageRow);

    const ParetoPicture& Picture() const { return picture_; }
    QCustomPlot* Plot() const { return plot_; }
    // Draws now (for tests and screenshots) if anything changed.
    void Redraw();

signals:
    void ObjectivesChosen(const std::vector<ParetoObjective>& objectives);
    void RowActivated(int storageRow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillChoices(const std::vector<ParetoObjective>& objectives);
    void choiceChanged();
    void updateMark();
    void plotClick(QMouseEvent* event);
    const std::vector<double>* values(const QComboBox* box) const;

    const AnalysisTable* table_ = nullptr;
    std::vector<int> shown_;
    int selected_ = -1;
    bool due_ = true;
    ParetoPicture picture_;

    QComboBox* objective_[3] = {};
    QComboBox* direction_[3] = {};
    QCustomPlot* plot_ = nullptr;
    QCPTextElement* title_ = nullptr;
    std::vector<QCPGraph*> layers_;
    QCPGraph* line_ = nullptr;
    QCPGraph* mark_ = nullptr;
    QLabel* info_ = nullptr;
    PlotClick click_;
};

} // namespace vantrel
