/*
 * Adds two tabs to the chart panel of an analysis window and wires them to it with signals. The
 * forward tab follows the rows shown: changes mark it as due, a short timer gathers them, and the
 * verdict is computed only while the tab is in front. The comparison tab works on the whole table
 * and gives columns back through a function the window calls for its tables. A pass picked in the
 * window is passed to the forward tab, and one picked there to the window.
 */
#include "analysis/ForwardComparisonTabs.h"

#include "analysis/AnalysisWindow.h"
#include "analysis/ComparisonTab.h"
#include "analysis/ForwardTab.h"
#include "charts/ChartPanel.h"
#include "widgets/CommonDialog.h"

#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <memory>

namespace vantrel {

namespace {

const QString NoForwardTip = QStringLiteral(
    "В таблице нет форвардных результатов: вкладка работает с xml-выгрузкой, в которой есть "
    "Forward Result и Back Result, или с выгрузкой, рядом с которой лежит её форвардный файл.");

// The verdict of the rows shown and their results for the scatter.
void ShowForward(const AnalysisWindow& window, ForwardTab& tab, const QString& separator)
{
    const AnalysisTable& table = window.Table();
    const std::optional<ForwardColumns> columns = FindForwardColumns(table);
    // Empty input replaces what the tab held of an earlier table, whose row numbers no longer
    // apply.
    if (!columns) {
        tab.SetResult(ComputeForwardVerdict(table, {}, {}), {}, {}, {}, QString(), QString(),
                      separator);
        return;
    }
    const std::vector<int>& shown = window.ShownRows();
    std::vector<int> rows;
    std::vector<double> back, forward;
    for (const int row : shown) {
        const double b = table.Number(row, columns->back);
        const double f = table.Number(row, columns->forward);
        // rows, back and forward stay parallel: index i is one pass in all three. A pass lacking
        // either result is left out of them, while the verdict below is given all the rows shown.
        if (std::isfinite(b) && std::isfinite(f)) {
            rows.push_back(row);
            back.push_back(b);
            forward.push_back(f);
        }
    }
    tab.SetResult(ComputeForwardVerdict(table, shown, *columns), std::move(rows), std::move(back),
                  std::move(forward), table.Column(columns->back).name,
                  table.Column(columns->forward).name, separator);
    tab.SetSelectedRow(window.SelectedStorageRow());
}

} // namespace

ForwardComparisonTabs AttachForwardComparisonTabs(AnalysisWindow& window,
                                                  ForwardComparisonServices services)
{
    ForwardComparisonTabs tabs;
    ChartPanel* charts = window.Charts();
    QTabWidget* host =
        charts ? charts->findChild<QTabWidget*>(QStringLiteral("chartTabs")) : nullptr;
    if (!host)
        return tabs;
    ForwardTab* forward = tabs.forward = new ForwardTab(host);
    ComparisonTab* comparison = tabs.comparison = new ComparisonTab(host);
    host->addTab(forward, QStringLiteral("Вперёд"));
    host->addTab(comparison, QStringLiteral("Сравнение"));
    // Asked at each use rather than stored, so a changed separator is taken at the next one. The
    // lambda holds its own copy of the function, as services is gone once this returns.
    const auto separator = [decimal = services.decimalSeparator] {
        return decimal ? decimal() : QStringLiteral(".");
    };

    // "Вперёд" is made when it is in sight and something changed since, once changes pause.
    auto due = std::make_shared<bool>(true);
    auto* pause = new QTimer(forward);
    pause->setSingleShot(true);
    pause->setInterval(60);
    // due is cleared only when the tab is in front. Rows changed three times behind another tab
    // cost no computation until currentChanged brings this one forward, and then one serves all
    // three.
    const auto update = [&window, host, forward, due, separator] {
        if (!*due || host->currentWidget() != forward)
            return;
        *due = false;
        ShowForward(window, *forward, separator());
    };
    QObject::connect(pause, &QTimer::timeout, forward, update);
    QObject::connect(host, &QTabWidget::currentChanged, forward, update);
    // Sent before ShownRowsChanged of the same rebuild, so only the tab's state is set here; the
    // verdict follows through due and the timer.
    QObject::connect(&window, &AnalysisWindow::TableRebuilt, forward, [&window, host, forward] {
        const bool has = FindForwardColumns(window.Table()).has_value();
        const int index = host->indexOf(forward);
        host->setTabEnabled(index, has);
        host->setTabToolTip(index, has ? QString() : NoForwardTip);
    });
    QObject::connect(&window, &AnalysisWindow::ShownRowsChanged, forward, [due, pause] {
        *due = true;
        // start() on a running timer begins the 60 ms anew: changes at 0, 40 and 80 ms give one
        // update at about 140 ms.
        pause->start();
    });
    QObject::connect(&window, &AnalysisWindow::SelectedRowChanged, forward,
                     &ForwardTab::SetSelectedRow);
    QObject::connect(forward, &ForwardTab::RowActivated, &window, &AnalysisWindow::ActivateRow);

    // "Сравнение" compares the window's whole table, made again whenever the table is, and its
    // figures are columns of the table from then on: the window asks for them for every table
    // it builds, and again when reports are added or taken away.
    const AnalysisWindow::ColumnMaker columns = [comparison,
                                                 separator](const AnalysisTable& table) {
        return comparison->ColumnsFor(table, separator());
    };
    window.SetAppendedColumns(columns);
    // Passing the same function again makes the window ask for the columns anew. ColumnsFor()
    // emits no ComparisonChanged, so this does not loop.
    QObject::connect(comparison, &ComparisonTab::ComparisonChanged, &window,
                     [&window, columns] { window.SetAppendedColumns(columns); });
    QObject::connect(comparison, &ComparisonTab::AddRequested, comparison,
                     [comparison, dialog = services.dialog, warn = services.showWarning] {
                         if (!dialog)
                             return;
                         dialog->SetFilter(QStringLiteral(
                             "html файлы оптимизации|*.htm|xml файлы оптимизации (*.xml)|*.xml"));
                         // Cleared so that an empty name after ShowOpen() means no file was
                         // chosen.
                         dialog->SetFileName(QString());
                         dialog->ShowOpen();
                         const QString path = dialog->FileName();
                         if (path.isEmpty())
                             return;
                         const QString error = comparison->AddReport(path);
                         if (error.isEmpty())
                             dialog->FileUsed();
                         else if (warn)
                             warn(error);
                     });
    return tabs;
}

} // namespace vantrel
