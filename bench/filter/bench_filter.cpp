// A filter step and a step back on 100,000 passes, the size of a large optimization report.
#include "passes/PassTable.h"
#include "filter/FilterLevel.h"
#include "filter/FilterStep.h"
#include "filter/Snapshots.h"
#include "filter/StepBack.h"
#include "platform/ListView.h"
#include "tests/filter/FilterRig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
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

void BM_FilterStep(benchmark::State& state)
{
    Window w;
    const std::vector<QStringList> rows = PassRows();
    for (auto _ : state) {
        state.PauseTiming();
        w.list->Clear();
        w.list->AddRows(rows);
        w.level.SetLevel(0, kSeparator);
        state.ResumeTiming();
        FilterStep(*w.list, w.level, w.folder.path(), kSeparator, 0, FilterComparison::Greater,
                   QStringLiteral("0"));
    }
    state.counters["rows_left"] = w.list->Count();
}

void BM_SnapshotWrite(benchmark::State& state)
{
    Window w;
    w.list->AddRows(PassRows());
    const QString path = SnapshotPath(w.folder.path(), qint64(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteSnapshot(*w.list, path));
}

void BM_StepBack(benchmark::State& state)
{
    Window w;
    w.list->AddRows(PassRows());
    FilterStep(*w.list, w.level, w.folder.path(), kSeparator, 0, FilterComparison::Greater,
               QString()); // 1.flt holds every row, the list none
    int eventRuns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.list->Clear();
        w.level.SetLevel(1, kSeparator);
        state.ResumeTiming();
        StepBack(*w.list, w.level, *w.waitplease, w.folder.path(), kSeparator, [&eventRuns] {
            ++eventRuns;
            QApplication::processEvents();
        });
    }
    state.counters["rows"] = w.list->Count();
    state.counters["event_runs"] =
        benchmark::Counter(eventRuns, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_FilterStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBack)->Unit(benchmark::kMillisecond);
