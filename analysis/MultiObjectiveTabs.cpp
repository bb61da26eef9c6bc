/*
 * Creates the two tabs inside the chart panel's tab widget and joins them to the analysis window
 * by signals in both directions. Downwards, a rebuilt table and changes of the shown rows, the
 * selection or the figure are pushed into the tabs. Upwards, chosen objectives and axis conditions
 * go through one shared helper that edits the query inside the model and then makes the window
 * refresh, while an activated row goes straight to the window. Attaching pushes no data itself, so
 * a table built earlier would stay out of the tabs until the next rebuild.
 */
#include "analysis/MultiObjectiveTabs.h"

#include "analysis/AnalysisWindow.h"
#include "analysis/ParallelCoordinatesTab.h"
#include "analysis/ParetoTab.h"
#include "charts/ChartPanel.h"

#include <QComboBox>
#include <QTabWidget>

#include <functional>

namespace vantrel {

MultiObjectiveTabs AttachMultiObjectiveTabs(AnalysisWindow& window)
{
    MultiObjectiveTabs tabs;
    ChartPanel* charts = window.Charts();
    // Beside the charts' own tabs, under their figure choice.
    QTabWidget* host =
        charts ? charts->findChild<QTabWidget*>(QStringLiteral("chartTabs")) : nullptr;
    // Without charts or their tab widget both pointers stay null, so a caller has to test them
    // before use.
    if (!host)
        return tabs;
    // The tab widget is the Qt parent and so owns both tabs; the returned struct only points to
    // them.
    tabs.pareto = new ParetoTab(host);
    tabs.parallel = new ParallelCoordinatesTab(host);
    host->addTab(tabs.pareto, QStringLiteral("Парето"));
    host->addTab(tabs.parallel, QStringLiteral("Параллельные координаты"));
    ParetoTab* pareto = tabs.pareto;
    ParallelCoordinatesTab* parallel = tabs.parallel;

    // FigureColumn() counts within the window's chart columns, so it is translated to a table
    // column here; a negative index or one past the list falls back to profit.
    const auto figureColumn = [&window, charts] {
        const std::vector<ChartColumnRef> columns = window.ChartColumns();
        const int chosen = charts->FigureColumn();
        return chosen >= 0 && std::size_t(chosen) < columns.size()
                   ? columns[std::size_t(chosen)].tableColumn
                   : int(AnalysisTable::ProfitColumn);
    };
    // The parallel tab gets its table before its figure column, because that column is an index
    // into the table.
    QObject::connect(&window, &AnalysisWindow::TableRebuilt, pareto,
                     [&window, pareto, parallel, figureColumn] {
                         pareto->SetTable(&window.Table(), window.Query().Objectives());
                         parallel->SetTable(&window.Table(), &window.Query());
                         parallel->SetFigureColumn(figureColumn());
                     });
    QObject::connect(&window, &AnalysisWindow::ShownRowsChanged, pareto,
                     [&window, pareto, parallel] {
                         pareto->SetShownRows(window.ShownRows());
                         parallel->SetShownRows(window.ShownRows());
                     });
    QObject::connect(&window, &AnalysisWindow::SelectedRowChanged, pareto,
                     [pareto, parallel](int row) {
                         pareto->SetSelectedRow(row);
                         parallel->SetSelectedRow(row);
                     });
    QObject::connect(charts, &ChartPanel::FigureColumnChanged, parallel,
                     [parallel, figureColumn] { parallel->SetFigureColumn(figureColumn()); });
    QObject::connect(pareto, &ParetoTab::RowActivated, &window, &AnalysisWindow::ActivateRow);

    // Changes of the query, then the window's table, count, footer and charts follow, and the
    // conditions strip shows the condition of its column afresh (as on a choice of the column),
    // so that typing a bound there goes on from what the drag set.
    const auto change = [&window](const std::function<void(RowQuery&)>& what) {
        window.Model().Change([&] { what(window.Query()); });
        window.ConditionsChanged();
        QComboBox* choice = window.ColumnChoice();
        // Emitted by hand, since setting the combo box to the index it already has would emit
        // nothing.
        emit choice->currentIndexChanged(choice->currentIndex());
    };
    QObject::connect(pareto, &ParetoTab::ObjectivesChosen, &window,
                     [&window, pareto, change](const std::vector<ParetoObjective>& objectives) {
                         change([&](RowQuery& query) { query.SetObjectives(objectives); });
                         // The choice as it holds (an unusable one gives the defaults back).
                         if (window.Query().Objectives() != objectives) {
                             // The tab would otherwise go on showing a choice the query did not
                             // take. The rows shown are sent again after the table, in the same
                             // order as on a rebuild.
                             pareto->SetTable(&window.Table(), window.Query().Objectives());
                             pareto->SetShownRows(window.ShownRows());
                         }
                     });
    QObject::connect(parallel, &ParallelCoordinatesTab::RangeRequested, &window,
                     [change](const QString& column, double from, double to) {
                         change([&](RowQuery& query) { query.SetRange({column, from, to}); });
                     });
    QObject::connect(parallel, &ParallelCoordinatesTab::ValuesRequested, &window,
                     [change](const QString& column, const QStringList& values) {
                         change([&](RowQuery& query) { query.SetOneOf({column, values}); });
                     });
    QObject::connect(parallel, &ParallelCoordinatesTab::ConditionRemoved, &window,
                     [change](const QString& column) {
                         // The signal does not tell whether the column has a range or a list of
                         // values, so both are emptied, within one change so that the window
                         // refreshes once.
                         change([&](RowQuery& query) {
                             query.SetRange({column, {}, {}});
                             query.SetOneOf({column, {}});
                         });
                     });
    return tabs;
}

} // namespace vantrel
