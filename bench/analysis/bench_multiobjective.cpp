// The tabs "Параллельные координаты" and "Парето" on 1,000,000 passes with 10 inputs: the
// density bands made and drawn after a change of the rows shown (budget 200 ms), and the Pareto
// scatter made and drawn (printed, no budget). Each prints its time per run in ms, its ratio to
// the budget and its ratio to a floor measured in the same run: one pass over the values of every
// axis, the least a picture of them does.
#include "analysis/AnalysisTable.h"
#include "analysis/ParallelCoordinatesTab.h"
#include "analysis/ParetoTab.h"
#include "analysis/RowQuery.h"

#include "bench/support/Budget.h"

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <QElapsedTimer>

#include <numeric>
#include <random>

using namespace vantrel;

using vantrel::bench::FloorMs;
using vantrel::bench::MeasureAgainstBudget;

namespace {

constexpr int kPasses = 1'000'000;
constexpr int kInputs = 10;

// The main list's texts of a million passes, made into the analysis table once.
struct Million {
    InputParser parser;
    AnalysisTable table;
    RowQuery query;
    std::vector<int> rows;

    Million()
    {
        SourceRows source;
        std::mt19937 random(27);
        std::normal_distribution<double> noise(0, 1);
        for (int i = 0; i < kPasses; ++i) {
            QString parameters;
            double score = 0;
            for (int k = 0; k < kInputs; ++k) {
                const int step = int(random() % 50);
                score += std::sin(step * 0.1 * (k + 1)) / (k + 1);
                parameters += QStringLiteral("Параметр%1=%2; ").arg(k).arg(step * 5);
            }
            const double profit = 2000 * score + 800 * noise(random);
            source.pass.push_back(QString::number(i + 1));
            source.figures[0].push_back(QString::number(profit, 'f', 2));
            source.figures[1].push_back(QString::number(50 + random() % 400));
            for (std::size_t k = 2; k < 5; ++k)
                source.figures[k].push_back(QStringLiteral("1"));
            source.figures[5].push_back(QString::number(
                std::clamp(20 + profit / 400 + 6 * noise(random), 0.5, 95.0), 'f', 2));
            source.parameters.push_back(parameters);
        }
        table = AnalysisTable(source, u".", parser);
        query.SetTable(&table);
        rows = query.Shown();
    }
};

Million& Passes()
{
    static Million million;
    return million;
}

double AxesFloor(const Million& m, int axes)
{
    return FloorMs([&] {
        double sum = 0;
        for (int c = 0; c < axes; ++c) {
            const std::vector<double>& values = m.table.Column(7 + c).numbers;
            for (const int row : m.rows)
                sum += values[std::size_t(row)];
        }
        benchmark::DoNotOptimize(sum);
    });
}

void BM_ParallelBandsAfterNewRows(benchmark::State& state)
{
    Million& m = Passes();
    ParallelCoordinatesTab tab;
    tab.resize(1200, 420);
    tab.SetTable(&m.table, &m.query);
    tab.SetFigureColumn(AnalysisTable::ProfitColumn);
    tab.SetShownRows(m.rows);
    (void)tab.Render(QSize(1200, 360)); // the axes over the table, made once per table
    const double floor = AxesFloor(m, kInputs + 1);
    MeasureAgainstBudget(state, 200, floor, [&] {
        tab.SetShownRows(m.rows);
        benchmark::DoNotOptimize(tab.Render(QSize(1200, 360)).constBits());
    });
    state.counters["bands"] = tab.DrawsBands() ? 1 : 0;
}

void BM_ParetoScatter(benchmark::State& state)
{
    Million& m = Passes();
    ParetoTab tab;
    tab.resize(1200, 420);
    tab.SetTable(&m.table, m.query.Objectives());
    const double floor = AxesFloor(m, 2);
    MeasureAgainstBudget(state, 200, floor, [&] {
        tab.SetShownRows(m.rows);
        tab.Redraw();
        benchmark::DoNotOptimize(tab.Plot()->toPixmap(1200, 360).cacheKey());
    });
    state.counters["front_1"] = tab.Picture().frontOne;
}

} // namespace

BENCHMARK(BM_ParallelBandsAfterNewRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParetoScatter)->Unit(benchmark::kMillisecond)->Iterations(3);
