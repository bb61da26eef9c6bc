// The list layer at report size: 100,000 rows of 8 columns, the last holding sort keys of the
// form the column sorter writes ("+0000000001234,5000").

#include "widgets/ListView.h"
#include "platform/SortOrdering.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

using namespace vantrel;

namespace {

// Times the list store's bulk and cell operations, first on a bare ListModel and then on a visible
// ListView where the events that follow count too. Each benchmark draws on one fixed set of rows,
// built once and then only read, so runs can be compared. Work that would blur a figure, such as
// refilling a list or copying rows, is done before the loop or with the timer paused. Rows are
// counted from 1 in the loops that go through a list.
constexpr int RowCount = 100000;
constexpr int ColumnCount = 8;
// Counted from 1, as the column width call takes it; sort keys, sub-items and the row lists count
// from 0, hence KeyColumn - 1 there.
constexpr int KeyColumn = 8;

// The sign is written apart from the padded absolute value: 1234.5 gives "1234,5000", whose 4
// integer digits get 9 zeros, so "+0000000001234,5000"; -5000 gives "-0000000005000,0000". A
// number with more than 13 integer digits gets no zeros and keeps all its digits.
QString Key(double value)
{
    // The sorter's key: sign, 13 integer digits at least, comma, four decimals.
    QString digits = QString::number(std::abs(value), 'f', 4);
    digits.replace(u'.', u',');
    const qsizetype integerDigits = digits.indexOf(u',');
    return QChar(value < 0 ? u'-' : u'+') +
           QString(std::max<qsizetype>(0, 13 - integerDigits), u'0') + digits;
}

const std::vector<QStringList>& Rows()
{
    static const std::vector<QStringList> rows = [] {
        // The fixed seed gives the same rows in every run, so a change in a figure does not come
        // from other data.
        QRandomGenerator random(7);
        std::vector<QStringList> made;
        made.reserve(RowCount);
        for (int i = 0; i < RowCount; ++i) {
            // From -5000.00 to 14999.99 in steps of a cent, so the keys carry both signs.
            const double profit = random.bounded(2000000) / 100.0 - 5000.0;
            QStringList row;
            row << QString::number(i + 1) << QString::number(profit, 'f', 2)
                << QString::number(random.bounded(500)) << QStringLiteral("1.23")
                << QStringLiteral("4.56") << QStringLiteral("789.00") << QStringLiteral("12.34")
                << Key(profit);
            made.push_back(std::move(row));
        }
        return made;
    }();
    return rows;
}

void MakeColumns(ListModel& model)
{
    for (int c = 1; c <= ColumnCount; ++c) {
        model.Store().AddColumn(QStringLiteral("Column %1").arg(c));
    }
}

// Emptying first keeps the list at RowCount rows however many turns a benchmark takes.
void Refill(ListModel& model)
{
    model.Store().Clear();
    model.Store().AddRows(Rows());
}

void BM_AddRows(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ListModel model;
        MakeColumns(model);
        // Lists of the caller's own, as a reader builds them (not shared with another copy).
        std::vector<QStringList> rows;
        for (const QStringList& row : Rows()) {
            // Copying a QStringList would only share its storage; building from the iterators
            // gives each row a list of its own, though the strings inside still share their text.
            rows.push_back(QStringList(row.begin(), row.end()));
        }
        state.ResumeTiming();
        model.Store().AddRows(std::move(rows));
        benchmark::DoNotOptimize(model.Store().Count());
        state.PauseTiming(); // the rows' destruction is not part of the append
        model.Store().Clear();
        // The timer must be running again when the loop takes its next turn.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddRows)->Unit(benchmark::kMillisecond);

void BM_Add(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ListModel model;
        MakeColumns(model);
        state.ResumeTiming();
        for (const QStringList& row : Rows()) {
            const int index = model.Store().Add(row[0]);
            // Add has set column 0 already, so sub-items 1 to 7 remain: 700,000 single writes,
            // against the one call in BM_AddRows.
            for (int k = 1; k < ColumnCount; ++k) {
                model.Store().SetSubItems(index, k, row[k]);
            }
        }
        benchmark::DoNotOptimize(model.Store().Count());
        state.PauseTiming();
        model.Store().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);

// Sorts the rows from report order on the key column; range(0) is the SortOrder.
void BM_Sort(benchmark::State& state)
{
    ListModel model;
    MakeColumns(model);
    model.Store().SetSortKey(KeyColumn - 1);
    model.Store().SetSortOrder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the rows back in report order, untimed; otherwise later turns would sort a list
        // that is already in order.
        Refill(model);
        state.ResumeTiming();
        model.Store().SetSorted(true);
        benchmark::DoNotOptimize(model.Store().Text(1));
    }
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reverses an already sorted list, as a second click on a header does.
void BM_SortReversal(benchmark::State& state)
{
    ListModel model;
    MakeColumns(model);
    model.Store().AddRows(Rows());
    model.Store().SetSortKey(KeyColumn - 1);
    int order = 0;
    for (auto _ : state) {
        // Goes 1, 0, 1 and so on, so each turn asks for the opposite of the turn before and no
        // refill is needed.
        order = 1 - order;
        model.Store().SetSortOrder(order);
        model.Store().SetSorted(true);
        benchmark::DoNotOptimize(model.Store().Text(1));
    }
}
BENCHMARK(BM_SortReversal)->Unit(benchmark::kMillisecond);

// The same sort without reading the keys first: every comparison classifies both texts.
void BM_SortIndicesComparingTexts(benchmark::State& state)
{
    std::vector<QString> keys;
    for (const QStringList& row : Rows()) {
        keys.push_back(row[KeyColumn - 1]);
    }
    for (auto _ : state) {
        // A fresh order each turn, since the last one is already sorted; making it is timed too.
        // Only indices move, and the stable sort leaves rows with equal keys in report order.
        std::vector<int> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
            return CompareSortTexts(keys[static_cast<std::size_t>(a)],
                                    keys[static_cast<std::size_t>(b)]) < 0;
        });
        benchmark::DoNotOptimize(order.front());
    }
}
BENCHMARK(BM_SortIndicesComparingTexts)->Unit(benchmark::kMillisecond);

void BM_RemoveIfHalf(benchmark::State& state)
{
    ListModel model;
    MakeColumns(model);
    for (auto _ : state) {
        state.PauseTiming();
        Refill(model);
        state.ResumeTiming();
        // The test reads a cell, as the filter step does.
        model.Store().RemoveIf(
            [&model](int i) { return i % 2 == 0 && !model.Store().SubItems(i, 1).isEmpty(); });
        // Profit cells are never empty, so the even rows go and 50,000 stay; the && reads the cell
        // for even rows only.
        benchmark::DoNotOptimize(model.Store().Count());
    }
}
BENCHMARK(BM_RemoveIfHalf)->Unit(benchmark::kMillisecond);

void BM_ReadCells(benchmark::State& state)
{
    ListModel model;
    MakeColumns(model);
    model.Store().AddRows(Rows());
    for (auto _ : state) {
        qsizetype total = 0;
        for (int i = 1; i <= model.Store().Count(); ++i) {
            // Summing the lengths gives the reads a result that is used, so they cannot be
            // optimized away.
            total += model.Store().SubItems(i, 1).size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadCells)->Unit(benchmark::kMillisecond);

void BM_WriteCells(benchmark::State& state)
{
    ListModel model;
    MakeColumns(model);
    model.Store().AddRows(Rows());
    // Made once before the loop, so that only the writes are timed and not the formatting.
    const QString key = Key(1234.5);
    for (auto _ : state) {
        for (int i = 1; i <= model.Store().Count(); ++i) {
            model.Store().SetSubItems(i, KeyColumn - 1, key);
        }
        benchmark::DoNotOptimize(model.Store().Count());
    }
}
BENCHMARK(BM_WriteCells)->Unit(benchmark::kMillisecond);

// The same operations on a shown list with a selected row, the views' work included.
struct ShownList {
    ShownList()
    {
        for (int c = 1; c <= ColumnCount; ++c) {
            view.Store().AddColumn(QStringLiteral("Column %1").arg(c));
        }
        // Zero width hides the key column, so the sort and write benchmarks below work on a column
        // that is not seen.
        view.Store().SetColumnWidth(KeyColumn, 0);
        view.resize(700, 450);
        view.show();
        QCoreApplication::processEvents();
    }
    void refill()
    {
        view.Store().Clear();
        view.Store().AddRows(Rows());
        // Selected only after the rows are in, as the row must exist; the middle one leaves rows
        // on both sides of it.
        view.SetSelected(RowCount / 2);
        // Handles what the refill left pending, which would otherwise fall into the timed part.
        QCoreApplication::processEvents();
    }
    ListView view;
};

void BM_ViewSort(benchmark::State& state)
{
    ShownList list;
    list.view.Store().SetSortKey(KeyColumn - 1);
    for (auto _ : state) {
        state.PauseTiming();
        list.refill();
        state.ResumeTiming();
        list.view.Store().SetSorted(true);
        // Inside the timed part on purpose: the repainting that the sort brings about is part of
        // its cost.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ViewSort)->Unit(benchmark::kMillisecond);

void BM_ViewRemoveIfHalf(benchmark::State& state)
{
    ShownList list;
    for (auto _ : state) {
        state.PauseTiming();
        list.refill();
        state.ResumeTiming();
        // Reads no cell, unlike BM_RemoveIfHalf, so the two figures differ by more than the view's
        // work.
        list.view.Store().RemoveIf([](int i) { return i % 2 == 0; });
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ViewRemoveIfHalf)->Unit(benchmark::kMillisecond);

void BM_ViewWriteCells(benchmark::State& state)
{
    ShownList list;
    list.refill();
    const QString key = Key(1234.5);
    for (auto _ : state) {
        for (int i = 1; i <= list.view.Store().Count(); ++i) {
            list.view.Store().SetSubItems(i, KeyColumn - 1, key);
        }
        // Runs once after all 100,000 writes, so update requests that Qt can merge are handled
        // together.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ViewWriteCells)->Unit(benchmark::kMillisecond);

void BM_ViewAddRows(benchmark::State& state)
{
    ShownList list;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied by hand rather than through refill(), because the append itself is what is
        // timed; no row is selected here.
        list.view.Store().Clear();
        std::vector<QStringList> rows;
        for (const QStringList& row : Rows()) {
            rows.push_back(QStringList(row.begin(), row.end()));
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        list.view.Store().AddRows(std::move(rows));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ViewAddRows)->Unit(benchmark::kMillisecond);

} // namespace
