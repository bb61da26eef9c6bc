// A filter step and a step back on 100,000 passes, the size of a large optimization report.
// The step is measured on a list sorted by a figure, as after a load and a click on a column.
#include "filter/FilterLevel.h"
#include "filter/FilterStep.h"
#include "filter/Snapshots.h"
#include "filter/StepBack.h"
#include "passes/PassTable.h"
#include "widgets/ListView.h"
#include "sort/uSc_ListView_Xtended_Sort.h"
#include "tests/filter/FilterRig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <vector>

using namespace vantrel;

namespace {

constexpr int kRows = 100'000;
const QString kSeparator = QStringLiteral(",");

std::vector<QStringList> PassRows()
{
    std::vector<QStringList> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Profits spread around 0, so "Больше 0" keeps about half.
        const int cents = ((i * 7919) % 200'001) - 100'000;
        rows.push_back({QString::number(i + 1),
                        QString::number(cents / 100.0, 'f', 2).replace(u'.', u','),
                        QString::number(10 + i % 300),
                        QStringLiteral("1,%1").arg(i % 100, 2, 10, QLatin1Char('0')),
                        QStringLiteral("%1,%2").arg(i % 50).arg(i % 100, 2, 10, QLatin1Char('0')),
                        QStringLiteral("%1,00").arg(100 + i % 5000),
                        QStringLiteral("%1,%2").arg(i % 40).arg(i % 100, 2, 10, QLatin1Char('0'))});
    }
    return rows;
}

// The main window's pieces that filtering works on, as the tests set them up, on screen.
struct Window : test::FilterRig {
    Window()
    {
        window.resize(1001, 498);
        window.show();
    }
};

// The list as a load and a click on a figure's column leave it: sorted by drawdown %, so that
// the rows are not in the order they were added, and the key column holds that column's keys.
void FillSorted(Window& w, const std::vector<QStringList>& rows)
{
    w.list->Store().Clear();
    w.list->Store().AddRows(rows);
    uSc_ListView_Xtended_Sort sorter([] { return kSeparator; });
    sorter.SetUp(w.list->Store());
    (void)sorter.Sort(true, PassColumn::DrawdownPercent, PassColumnSortType);
}

void BM_FilterStep(benchmark::State& state)
{
    Window w;
    const std::vector<QStringList> rows = PassRows();
    // Timed by hand: setting up a sorted list of 100,000 rows for every step takes longer than
    // the step, and the timer's pauses would be counted with it.
    for (auto _ : state) {
        FillSorted(w, rows);
        w.level.SetLevel(0, kSeparator);
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        FilterStep(w.list->Store(), w.level, w.folder.path(), kSeparator, 0,
                   FilterComparison::Greater, QStringLiteral("0"));
        QApplication::processEvents(); // the list shown as it is now
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["rows_left"] = w.list->Store().Count();
    state.counters["budget_ms"] = 30;
}

void BM_SnapshotWrite(benchmark::State& state)
{
    Window w;
    FillSorted(w, PassRows());
    const QString path = SnapshotPath(w.folder.path(), qint64(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteSnapshot(w.list->Store(), path));
}

void BM_StepBack(benchmark::State& state)
{
    Window w;
    w.list->Store().AddRows(PassRows());
    FilterStep(w.list->Store(), w.level, w.folder.path(), kSeparator, 0, FilterComparison::Greater,
               QString()); // 1.flt holds every row, the list none
    int eventRuns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.list->Store().Clear();
        w.level.SetLevel(1, kSeparator);
        state.ResumeTiming();
        StepBack(
            w.list->Store(), [&](bool shown) { w.list->SetVisible(shown); }, w.level, *w.waitplease,
            w.folder.path(), kSeparator,
            [&eventRuns] {
                ++eventRuns;
                QApplication::processEvents();
            });
    }
    state.counters["rows"] = w.list->Store().Count();
    state.counters["event_runs"] =
        benchmark::Counter(eventRuns, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_FilterStep)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBack)->Unit(benchmark::kMillisecond);
