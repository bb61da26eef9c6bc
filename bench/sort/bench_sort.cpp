// Header clicks on a pass list of report size: a click on a new column (a key for every row, then
// one sort) and a click on the sort column again (a reversal, one sort on the keys as they stand).
#include "passes/PassTable.h"
#include "widgets/ListView.h"
#include "report/PassListColumns.h"
#include "sort/HeaderArrows.h"
#include "sort/uSc_ListView_Xtended_Sort.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace vantrel;

namespace {

constexpr int Passes = 100000;

QString Money(std::mt19937& random, int limit)
{
    std::uniform_int_distribution<int> cents(-limit * 100, limit * 100);
    const int value = cents(random);
    QString text = QString::number(std::abs(value) / 100) + u',' +
                   QStringLiteral("%1").arg(std::abs(value) % 100, 2, 10, QLatin1Char('0'));
    return value < 0 ? u'-' + text : text;
}

// The main window's list after a load in a "," locale: pass numbers in order, figures such as
// "-48,79", the keys of the pass-number sort in the hidden column, shown on screen.
struct LoadedList {
    LoadedList() : sorter([] { return QStringLiteral(","); })
    {
        AddPassColumns(list.Store());
        AddSortKeyColumn(list.Store());
        list.SetColumnHeaderIcons(HeaderArrowImages());
        sorter.SetUp(list.Store());

        std::mt19937 random(1);
        std::uniform_int_distribution<int> trades(0, 3000);
        std::vector<QStringList> rows;
        rows.reserve(Passes);
        for (int pass = 1; pass <= Passes; ++pass) {
            rows.push_back({QString::number(pass), Money(random, 5000),
                            QString::number(trades(random)), Money(random, 5), Money(random, 50),
                            Money(random, 9000).remove(u'-'), Money(random, 90).remove(u'-')});
        }
        list.Store().AddRows(std::move(rows));
        static_cast<void>(sorter.Sort(true, PassColumn::Profit, PassColumnSortType));
        static_cast<void>(sorter.Sort(true, PassColumn::Pass, PassColumnSortType));
        list.resize(900, 600);
        list.show();
        QCoreApplication::processEvents();

        QObject::connect(&list.Model(), &QAbstractItemModel::dataChanged, &list,
                         [this] { ++dataChanged; });
        QObject::connect(&list.Model(), &QAbstractItemModel::layoutChanged, &list,
                         [this] { ++layoutChanged; });
    }

    void report(benchmark::State& state) const
    {
        const double clicks = static_cast<double>(state.iterations());
        state.counters["dataChanged/click"] = static_cast<double>(dataChanged) / clicks;
        state.counters["layoutChanged/click"] = static_cast<double>(layoutChanged) / clicks;
    }

    ListView list;
    uSc_ListView_Xtended_Sort sorter;
    long dataChanged = 0;
    long layoutChanged = 0;
};

// Alternates between two columns, so that every click is on a new column. The view's repaint,
// which the event loop does after the click, is part of the measured time.
void NewColumnClick(benchmark::State& state)
{
    LoadedList loaded;
    const qint16 columns[] = {PassColumn::Profit, PassColumn::Drawdown};
    std::size_t next = 0;
    for (auto _ : state) {
        const bool sorted = loaded.sorter.Sort(true, columns[next], PassColumnSortType);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(sorted);
        next = 1 - next;
    }
    loaded.report(state);
}
BENCHMARK(NewColumnClick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Reversal(benchmark::State& state)
{
    LoadedList loaded;
    static_cast<void>(loaded.sorter.Sort(true, PassColumn::Profit, PassColumnSortType));
    QCoreApplication::processEvents();
    loaded.dataChanged = 0;
    loaded.layoutChanged = 0;
    QElapsedTimer clock;
    qint64 sortNs = 0;
    for (auto _ : state) {
        clock.start();
        const bool sorted = loaded.sorter.Sort(true, PassColumn::Profit, PassColumnSortType);
        sortNs += clock.nsecsElapsed();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(sorted);
    }
    state.counters["sort_ms"] = static_cast<double>(sortNs) / 1e6 / static_cast<double>(state.iterations());
    loaded.report(state);
}
BENCHMARK(Reversal)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The report reader's two calls after a load: keys and sort by profit, then by pass number.
void LoaderCalls(benchmark::State& state)
{
    LoadedList loaded;
    for (auto _ : state) {
        const bool byProfit = loaded.sorter.Sort(true, PassColumn::Profit, PassColumnSortType);
        const bool byPass = loaded.sorter.Sort(true, PassColumn::Pass, PassColumnSortType);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(byProfit);
        benchmark::DoNotOptimize(byPass);
    }
    loaded.report(state);
}
BENCHMARK(LoaderCalls)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
