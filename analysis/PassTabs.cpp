/*
 * Recomputes two result tabs when the rows shown or the chosen figure change. A change marks both
 * tabs due and restarts a short timer; Update then serves the tab in sight, copying the columns it
 * needs with Take, computing with Make and handing the outcome to the tab through put. Large sets
 * run Make on a pool thread, and the generation counter, raised by each change, decides whether a
 * finished result is still wanted. Widgets are touched on the window's thread alone.
 */
#include "analysis/PassTabs.h"

#include "analysis/AnalysisWindow.h"
#include "analysis/Histogram.h"
#include "analysis/ImportanceTab.h"
#include "analysis/InputImportance.h"
#include "analysis/OptimizationProfile.h"
#include "analysis/ProfileTab.h"
#include "charts/ChartPanel.h"

#include <QFutureWatcher>
#include <QTabWidget>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <limits>
#include <numeric>

namespace vantrel {

namespace {

constexpr int HistogramBins = 40;

// The columns an analysis reads, copied over the rows shown (row i of the copy is the i-th row
// shown), so that the work does not depend on the table, which may be built again meanwhile.
struct Snapshot {
    // One input column: a numeric one fills numbers, any other fills textIds, texts and textRank,
    // and the unused vectors stay empty.
    struct Input {
        QString name;
        bool numeric = true;
        std::vector<double> numbers;
        std::vector<qint32> textIds;
        std::vector<QString> texts;
        std::vector<qint32> textRank;
    };
    std::vector<Input> inputs;
    std::vector<double> figure;
    std::vector<double> profit;
    std::vector<int> rows;
    bool importance = false;
    bool profile = false;
};

// The flags tell put which of the results below were computed; the others hold their defaults.
struct Made {
    bool importance = false;
    bool profile = false;
    ImportanceResult importanceResult;
    OptimizationProfile profileResult;
    Histogram histogram;
};

Snapshot Take(const AnalysisTable& table, const std::vector<int>& shown, int figureColumn,
              bool importance, bool profile)
{
    Snapshot s;
    s.importance = importance;
    s.profile = profile;
    // Picks the shown rows out of a column in their order: shown {4, 0} gives {column[4],
    // column[0]}.
    const auto gather = [&shown](const auto& column) {
        std::vector<std::decay_t<decltype(column[0])>> out;
        out.reserve(shown.size());
        for (const int row : shown)
            out.push_back(column[std::size_t(row)]);
        return out;
    };
    s.figure = gather(table.Column(figureColumn).numbers);
    if (profile)
        s.profit = gather(table.Column(AnalysisTable::ProfitColumn).numbers);
    if (importance) {
        for (int c = 0; c < table.ColumnCount(); ++c) {
            const TableColumn& column = table.Column(c);
            if (column.role != ColumnRole::Input)
                continue;
            Snapshot::Input input;
            input.name = column.name;
            input.numeric = column.numeric;
            if (column.numeric) {
                input.numbers = gather(column.numbers);
            } else {
                input.textIds = gather(column.textIds);
                // Copied whole, not row by row, so that the ids gathered above keep their meaning.
                input.texts = column.texts;
                input.textRank = column.textRank;
            }
            s.inputs.push_back(std::move(input));
        }
    }
    // The copies are already cut down to the shown rows, so the computations get positions in the
    // copies, not storage rows: shown {7, 2, 9} becomes {0, 1, 2}.
    s.rows.resize(shown.size());
    std::iota(s.rows.begin(), s.rows.end(), 0);
    return s;
}

// Reads nothing but the snapshot and touches no widget or member, which is what lets it run on
// another thread.
Made Make(const Snapshot& s)
{
    Made made;
    made.importance = s.importance;
    made.profile = s.profile;
    if (s.importance) {
        std::vector<ImportanceColumn> columns;
        for (const Snapshot::Input& input : s.inputs)
            columns.push_back({input.name, input.numeric, input.numbers, input.textIds, input.texts,
                               input.textRank});
        made.importanceResult = ComputeImportance(columns, s.figure, s.rows);
    }
    if (s.profile) {
        made.profileResult = ComputeProfile(s.figure, s.profit, s.rows);
        // The profile has to be computed first, since its expected maximum goes into the
        // histogram.
        made.histogram = EqualWidthHistogram(s.figure, s.rows, HistogramBins,
                                             made.profileResult.expectedMaximum);
    }
    return made;
}

} // namespace

PassTabs::PassTabs(AnalysisWindow& window, QTabWidget& tabs,
                   std::function<QString()> decimalSeparator)
    : QObject(&window), window_(window), tabs_(&tabs),
      decimalSeparator_(std::move(decimalSeparator))
{
    importance_ = new ImportanceTab(&tabs);
    profile_ = new ProfileTab(&tabs);
    tabs.addTab(importance_, QStringLiteral("Важность"));
    tabs.addTab(profile_, QStringLiteral("Профиль"));
    // Changes come in bursts (a bound typed, a table built and its score made): once they pause.
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    // Every call of due restarts these 60 ms, so a burst of changes ends in one Update.
    pause_->setInterval(60);
    connect(pause_, &QTimer::timeout, this, &PassTabs::Update);
    connect(&window, &AnalysisWindow::ShownRowsChanged, this, &PassTabs::due);
    connect(&window, &AnalysisWindow::SelectedRowChanged, this, &PassTabs::selectionChanged);
    if (ChartPanel* charts = window.Charts())
        connect(charts, &ChartPanel::FigureColumnChanged, this, &PassTabs::due);
    // A change of tab skips the pause: a tab that fell due while out of sight is made as soon as
    // it is shown.
    connect(&tabs, &QTabWidget::currentChanged, this, &PassTabs::Update);
}

ImportanceTab* PassTabs::Importance() const
{
    return importance_;
}

ProfileTab* PassTabs::Profile() const
{
    return profile_;
}

void PassTabs::due()
{
    // Both tabs depend on the same rows and figure, so both become due, though Update clears the
    // flag of just the one it makes.
    importanceDue_ = profileDue_ = true;
    ++generation_; // a result under way is for what came before
    pause_->start();
}

// Translates the chart panel's choice, an index into ChartColumns, into a column of the table;
// without a panel or a valid choice it falls back to profit.
int PassTabs::figureColumn() const
{
    const std::vector<ChartColumnRef> columns = window_.ChartColumns();
    const int chosen = window_.Charts() ? window_.Charts()->FigureColumn() : -1;
    return chosen >= 0 && std::size_t(chosen) < columns.size()
               ? columns[std::size_t(chosen)].tableColumn
               : int(AnalysisTable::ProfitColumn);
}

// Also called from put, because a new figure changes the selected pass's value even when the
// selection stays. NaN takes the mark away.
void PassTabs::selectionChanged()
{
    if (!profile_)
        return;
    const int row = window_.SelectedStorageRow();
    const AnalysisTable& table = window_.Table();
    const int column = figureColumn();
    profile_->SetSelectedValue(row >= 0 && row < table.RowCount() && column < table.ColumnCount()
                                   ? table.Number(row, column)
                                   : std::numeric_limits<double>::quiet_NaN());
}

void PassTabs::Update()
{
    if (!tabs_ || !importance_ || !profile_)
        return;
    const bool importance = importanceDue_ && tabs_->currentWidget() == importance_;
    const bool profile = profileDue_ && tabs_->currentWidget() == profile_;
    if (!importance && !profile)
        return;
    const AnalysisTable& table = window_.Table();
    const int column = figureColumn();
    // Left before the flags are cleared, so the tab stays due and a later Update tries again.
    if (column >= table.ColumnCount())
        return;
    importanceDue_ = importanceDue_ && !importance;
    profileDue_ = profileDue_ && !profile;
    const QString figureName = table.Column(column).name;
    const std::vector<int>& shown = window_.ShownRows();
    // May run long after Update has returned, so it holds the figure's name by value and asks
    // again whether each tab still exists.
    const auto put = [this, figureName](const Made& made) {
        const QString separator = decimalSeparator_();
        if (made.importance && importance_)
            importance_->SetResult(made.importanceResult, figureName, separator);
        if (made.profile && profile_) {
            profile_->SetResult(made.profileResult, made.histogram, figureName, separator);
            selectionChanged();
        }
    };
    Snapshot snapshot = Take(table, shown, column, importance, profile);
    // 99,999 rows are computed here at once; 100,000 go to the pool.
    if (int(shown.size()) < ThreadedFrom) {
        put(Make(snapshot));
        return;
    }
    if (importance)
        importance_->SetComputing();
    if (profile)
        profile_->SetComputing();
    // Update does not raise the counter itself, so results for both tabs can be under way with one
    // generation and both be accepted.
    const int generation = generation_;
    auto* watcher = new QFutureWatcher<Made>(this);
    // Connected before setFuture so that a quick finish is not missed. The watcher is deleted even
    // when its result is dropped; due has then marked the tabs for another Update.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, put] {
        watcher->deleteLater();
        if (generation == generation_)
            put(watcher->result());
    });
    // The snapshot moves into the task, which then owns all the data it reads.
    watcher->setFuture(QtConcurrent::run([taken = std::move(snapshot)] { return Make(taken); }));
}

} // namespace vantrel
