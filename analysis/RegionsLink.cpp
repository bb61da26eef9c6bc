/*
 * Connects a tab of robust regions to the analysis window: it searches for regions among the rows
 * shown, and turns a chosen region into a selected pass, filter conditions or a settings file for
 * the next optimization. Changes mark the result due and, after a pause, Update runs compute if
 * the tab is in sight; compute searches at once or on a pool thread and ends in put. The region
 * numbers the tab sends are indices into result_, so result_ and the table displayed are replaced
 * together. Saving first forces any pending search to finish through catchUp.
 */
#include "analysis/RegionsLink.h"

#include "analysis/AnalysisWindow.h"
#include "analysis/NextOptimization.h"
#include "analysis/RegionsTab.h"
#include "analysis/ResultTableWidget.h"
#include "charts/ChartPanel.h"
#include "setfile/OptimizationSetFile.h"
#include "widgets/CommonDialog.h"
#include "platform/WholeFileWriter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTabWidget>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <memory>

namespace vantrel {

namespace {

struct Found {
    RegionsResult result;
    ResultTable table;
};

// Works from its arguments alone and returns everything by value, so it can run on either thread.
Found Find(const AnalysisTable& table, const std::vector<int>& rows, int figureColumn, double level)
{
    Found found;
    found.result = FindRobustRegions(table, rows, figureColumn, level);
    found.table = RegionsTable(found.result, table);
    return found;
}

QString NoRegionsText()
{
    return QStringLiteral("Устойчивых областей нет: нет проходов с оценкой устойчивости (нужен "
                          "хотя бы один числовой вход, который меняется).");
}

} // namespace

RegionsLink::RegionsLink(AnalysisWindow& window, AnalysisSource& source,
                         const AnalysisWindowServices& services,
                         std::function<QString()> decimalSeparator)
    : QObject(&window), window_(window), source_(source), dialog_(services.dialog),
      showWarning_(services.showWarning), decimalSeparator_(std::move(decimalSeparator))
{
    ChartPanel* charts = window.Charts();
    tabs_ = charts ? charts->findChild<QTabWidget*>(QStringLiteral("chartTabs")) : nullptr;
    // Without the chart tabs nothing is created or connected, and tab_ stays null; Update and
    // SaveNextOptimization test for that.
    if (!tabs_)
        return;
    tab_ = new RegionsTab(tabs_);
    tabs_->addTab(tab_, QStringLiteral("Области"));
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(60);
    connect(pause_, &QTimer::timeout, this, &RegionsLink::Update);
    connect(&window, &AnalysisWindow::TableRebuilt, this, &RegionsLink::tableRebuilt);
    connect(&window, &AnalysisWindow::ShownRowsChanged, this, &RegionsLink::due);
    connect(charts, &ChartPanel::FigureColumnChanged, this, &RegionsLink::due);
    connect(tab_, &RegionsTab::LevelChanged, this, &RegionsLink::due);
    connect(tabs_, &QTabWidget::currentChanged, this, &RegionsLink::Update);
    connect(tab_, &RegionsTab::RegionChosen, this, &RegionsLink::regionChosen);
    connect(tab_, &RegionsTab::ConditionsRequested, this, &RegionsLink::SetRegionConditions);
    connect(tab_, &RegionsTab::NextOptimizationRequested, this, &RegionsLink::SaveNextOptimization);
}

RegionsTab* RegionsLink::Tab() const
{
    return tab_;
}

void RegionsLink::due()
{
    due_ = true;
    ++generation_; // a result under way is for what came before
    pause_->start();
}

void RegionsLink::tableRebuilt()
{
    // The storage rows of the regions belong to the table that is gone.
    result_ = {};
    due();
}

int RegionsLink::figureColumn() const
{
    const std::vector<ChartColumnRef> columns = window_.ChartColumns();
    const int chosen = window_.Charts() ? window_.Charts()->FigureColumn() : -1;
    return chosen >= 0 && std::size_t(chosen) < columns.size()
               ? columns[std::size_t(chosen)].tableColumn
               : int(AnalysisTable::ProfitColumn);
}

// When the tab is out of sight due_ stays set, and the change of tab brings the call back here.
void RegionsLink::Update()
{
    if (tabs_ && tab_ && due_ && tabs_->currentWidget() == tab_)
        compute(true);
}

// Brings result_ up to date before returning. A search already on the pool is not waited for:
// compute raises the generation, which drops its result, and searches again on this thread.
void RegionsLink::catchUp()
{
    if (due_ || computing_)
        compute(false);
}

void RegionsLink::compute(bool mayThread)
{
    const AnalysisTable& table = window_.Table();
    const int column = figureColumn();
    due_ = false;
    // Raised here as well as in due, so that an older search on the pool cannot overwrite the
    // result of this one.
    ++generation_;
    computing_ = false;
    if (column >= table.ColumnCount()) {
        put({}, {});
        return;
    }
    const std::vector<int>& shown = window_.ShownRows();
    const double level = tab_->Level();
    // Kept for note, which quotes it as the total number of passes.
    shownCount_ = int(shown.size());
    if (!mayThread || shownCount_ < ThreadedFrom) {
        Found found = Find(table, shown, column, level);
        put(std::move(found.result), found.table);
        return;
    }
    // The window may build its table again meanwhile: the search reads a copy of its own.
    auto copy = std::make_shared<const AnalysisTable>(table);
    // The old regions go at once, so nothing can act on them while the tab says it is computing.
    result_ = {};
    computing_ = true;
    tab_->SetComputing();
    const int generation = generation_;
    auto* watcher = new QFutureWatcher<Found>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A dropped search leaves computing_ alone, since the flag may by now speak for a newer
        // one.
        if (generation != generation_)
            return;
        computing_ = false;
        Found found = watcher->result();
        put(std::move(found.result), found.table);
    });
    // The shared pointer keeps the copied table alive for as long as the task needs it; the rows
    // are copied as well.
    watcher->setFuture(QtConcurrent::run(
        [copy, rows = shown, column, level] { return Find(*copy, rows, column, level); }));
}

void RegionsLink::put(RegionsResult result, const ResultTable& table)
{
    // Stored before note is called, which reads it. The separator likewise reaches the tab before
    // the table it formats.
    result_ = std::move(result);
    tab_->SetDecimalSeparator(decimalSeparator_());
    tab_->SetResult(table, note(-1));
}

// A negative region means none is chosen, and the remark about the edge is then judged by the
// first region.
QString RegionsLink::note(int chosenRegion) const
{
    // The longer text, which explains what is needed, is for a missing best score or no rows at
    // all; otherwise it just says that there are no regions.
    if (result_.regions.empty())
        return std::isnan(result_.maxScore) || shownCount_ == 0
                   ? NoRegionsText()
                   : QStringLiteral("Устойчивых областей нет.");
    const QString separator = decimalSeparator_();
    QString text = QStringLiteral("Областей: %1; в них проходов: %2 из %3 (устойчивость не ниже "
                                  "%4, лучшая %5).")
                       .arg(result_.regions.size())
                       .arg(result_.candidates)
                       .arg(shownCount_)
                       .arg(ResultCellText(ResultCell::Number(result_.threshold), separator),
                            ResultCellText(ResultCell::Number(result_.maxScore), separator));
    const std::size_t region = chosenRegion < 0 ? 0 : std::size_t(chosenRegion);
    if (region < result_.regions.size() && result_.regions[region].edge)
        text += u' ' + PlateauMayContinueNote();
    return text;
}

void RegionsLink::regionChosen(int region)
{
    if (region < 0 || std::size_t(region) >= result_.regions.size())
        return;
    window_.ActivateRow(result_.regions[std::size_t(region)].bestRow);
    tab_->SetNote(note(region));
}

void RegionsLink::SetRegionConditions(int region)
{
    if (region < 0 || std::size_t(region) >= result_.regions.size())
        return;
    // A copy, so that the ranges stay valid even if result_ is replaced while the conditions
    // change.
    const RobustRegion chosen = result_.regions[std::size_t(region)];
    window_.Model().Change([&] {
        for (const RobustRegion::InputRange& range : chosen.ranges)
            window_.Query().SetRange({range.name, range.from, range.to});
    });
    window_.ConditionsChanged();
    // The conditions strip shows the condition of its column afresh, as on a choice of it.
    QComboBox* choice = window_.ColumnChoice();
    // Emitted by hand because setting a combo box to the index it already has sends no signal.
    emit choice->currentIndexChanged(choice->currentIndex());
}

QString RegionsLink::ProposedFileName(const QString& reportPath, int regionNumber)
{
    // Just the last suffix is dropped: "Report.test.htm" with region 2 gives
    // "Report.test-область-2.set", and an empty path gives "область-2.set".
    const QString base = QFileInfo(reportPath).completeBaseName();
    const QString region = QStringLiteral("область-%1.set").arg(regionNumber);
    return base.isEmpty() ? region : base + u'-' + region;
}

void RegionsLink::SaveNextOptimization(int region, bool finer)
{
    if (!dialog_ || !tab_)
        return;
    // The plan must match the rows, figure and level in force now, not those of the last finished
    // search.
    catchUp();
    if (result_.regions.empty()) {
        showWarning_(NoRegionsText());
        return;
    }
    // No chosen region means the first one. The search above may have left fewer regions than the
    // tab showed, hence the check that follows.
    const std::size_t index = region < 0 ? 0 : std::size_t(region);
    if (index >= result_.regions.size())
        return;
    const NextOptimization plan = PlanNextOptimization(
        window_.Table(), window_.ShownRows(), figureColumn(), result_.regions[index], finer);
    // The plan and its bytes are ready before the dialog opens, so changes to the table while it
    // is open do not alter what is written. The encoding follows the report: UTF-16 for an export,
    // code page 1251 otherwise.
    const QByteArray bytes = source_.ReportIsExport() ? OptimizationSetBytesUtf16(plan.inputs)
                                                      : OptimizationSetBytesCp1251(plan.inputs);
    CommonDialog& dialog = *dialog_;
    dialog.SetFilter(QStringLiteral("Файл настроек эксперта (*.set)|*.set"));
    // Regions count from 0 in the code and from 1 in file names.
    dialog.SetFileName(ProposedFileName(source_.ReportPath(), int(index) + 1));
    dialog.ShowSave();
    const QString path = dialog.FileName();
    if (path.isEmpty())
        return;
    // A value here is the error text. On failure neither FileUsed nor the plan note is reached, so
    // the tab does not announce a file that was not written.
    if (const std::optional<QString> error = WriteWholeFile(path, bytes)) {
        showWarning_(
            QStringLiteral("Не удалось записать файл настроек\n%1\n\n%2").arg(path, *error));
        return;
    }
    dialog.FileUsed();
    QString said = NextOptimizationPassesLine(plan);
    if (plan.reachesEdge)
        said += u' ' + PlateauMayContinueNote();
    tab_->SetPlanNote(said);
}

} // namespace vantrel
