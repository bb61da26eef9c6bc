// The charts on 100,000 passes with 12 inputs, each against its budget: a heatmap of up to
// 100 × 100 cells built and drawn in 100 ms, a scatter of 100,000 dots redrawn in 100 ms, the
// stability column for all passes in 300 ms. "budget" is the mean time over the budget: below
// 1 is within it.
#include "charts/ChartPanel.h"
#include "charts/StabilityScore.h"
#include "tests/charts/Landscape.h"

#include <QComboBox>
#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <chrono>
#include <numeric>
#include <random>

using namespace vantrel;

namespace {

using Clock = std::chrono::steady_clock;

// Inputs 0 and 1 take 100 values each, input 2 ten, the other nine one: 100,000 passes.
const std::vector<int> HeatmapGrid{100, 100, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Ten inputs that vary (5^5 × 2^5 = 100,000 passes), two that do not.
const std::vector<int> WideGrid{5, 5, 5, 5, 5, 2, 2, 2, 2, 2, 1, 1};

struct Budget {
    explicit Budget(double milliseconds) : budget(milliseconds) {}
    void add(Clock::duration taken) { total += taken; }
    void report(benchmark::State& state) const
    {
        const double mean = std::chrono::duration<double, std::milli>(total).count() /
                            static_cast<double>(state.iterations());
        state.counters["ms"] = mean;
        state.counters["budget"] = mean / budget;
    }
    double budget;
    Clock::duration total{};
};

struct ShownPanel {
    explicit ShownPanel(const std::vector<int>& sizes) : land(test::MakeLandscape(sizes))
    {
        std::vector<ChartColumn> columns{
            {QStringLiteral("Прибыль"), &land.profit, false},
            {QStringLiteral("Просадка %"), &land.drawdownPercent, false}};
        for (std::size_t k = 0; k < land.inputs.size(); ++k)
            columns.push_back({QStringLiteral("Input%1").arg(k), &land.inputs[k], true});
        panel.resize(1000, 700);
        panel.SetColumns(std::move(columns), 0);
        panel.show();
        panel.WaitForCharts();
        QCoreApplication::processEvents();
    }
    test::Landscape land;
    ChartPanel panel;
};

// A change of the fold (maximum, then median) rebuilds the 100 × 100 grid from all passes and
// draws it.
void HeatmapBuiltAndDrawn(benchmark::State& state)
{
    ShownPanel shown(HeatmapGrid);
    shown.panel.ShowTab(ChartPanel::HeatmapTab);
    auto* fold = shown.panel.findChild<QComboBox*>(QStringLiteral("fold"));
    Budget budget(100);
    int next = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        fold->setCurrentIndex(next == 0 ? 0 : 2);
        emit fold->activated(fold->currentIndex());
        // Made off the window's thread at this size: until it is in the plot.
        shown.panel.WaitForCharts();
        shown.panel.ReplotNow();
        budget.add(Clock::now() - start);
        next = 1 - next;
    }
    if (shown.panel.Heatmap().x.Size() != 100 || shown.panel.Heatmap().y.Size() != 100)
        state.SkipWithError("the heatmap is not 100 x 100");
    budget.report(state);
}
BENCHMARK(HeatmapBuiltAndDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Redraws the plot again and again, its x range narrowed by a step each time so that every
// redraw has something new to draw, against the budget of 100 ms a redraw.
void MeasureRedraws(benchmark::State& state, QCustomPlot& plot)
{
    const QCPRange full = plot.xAxis->range();
    Budget budget(100);
    int step = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        plot.xAxis->setRange(full.lower, full.upper - full.size() * 0.01 * (step % 10));
        plot.replot(QCustomPlot::rpImmediateRefresh);
        budget.add(Clock::now() - start);
        ++step;
    }
    budget.report(state);
}

// A zoom step on the scatter of all 100,000 passes, redrawn.
void ScatterRedrawn(benchmark::State& state)
{
    ShownPanel shown(HeatmapGrid);
    shown.panel.ShowTab(ChartPanel::ScatterTab);
    shown.panel.WaitForCharts();
    auto* plot = shown.panel.findChild<QCustomPlot*>(QStringLiteral("scatterPlot"));
    if (plot->graph(0)->dataCount() != 100000)
        state.SkipWithError("the scatter does not hold 100,000 dots");
    MeasureRedraws(state, *plot);
}
BENCHMARK(ScatterRedrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same on 100,000 dots spread evenly over the plot, so that hardly two share a pixel: the
// plot cannot leave out dots that land on one already drawn.
void SpreadScatterRedrawn(benchmark::State& state)
{
    ShownPanel shown(HeatmapGrid);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    for (std::size_t i = 0; i < shown.land.profit.size(); ++i) {
        shown.land.profit[i] = unit(random);
        shown.land.drawdownPercent[i] = unit(random);
    }
    std::vector<int> rows(shown.land.profit.size());
    std::iota(rows.begin(), rows.end(), 0);
    shown.panel.SetShownRows(std::move(rows));
    shown.panel.ShowTab(ChartPanel::ScatterTab);
    shown.panel.WaitForCharts();
    auto* plot = shown.panel.findChild<QCustomPlot*>(QStringLiteral("scatterPlot"));
    MeasureRedraws(state, *plot);
}
BENCHMARK(SpreadScatterRedrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A change of the table's conditions: heatmap, slice and scatter rebuilt from 100,000 passes,
// the heatmap drawn. Its "budget" is the heatmap's and the scatter's together.
void ShownRowsFollowed(benchmark::State& state)
{
    ShownPanel shown(HeatmapGrid);
    shown.panel.ShowTab(ChartPanel::HeatmapTab);
    std::vector<int> all(shown.land.profit.size());
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> half;
    for (std::size_t i = 0; i < all.size(); i += 2)
        half.push_back(static_cast<int>(i));
    Budget budget(200);
    int next = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        shown.panel.SetShownRows(next == 0 ? all : half);
        shown.panel.WaitForCharts();
        shown.panel.ReplotNow();
        budget.add(Clock::now() - start);
        next = 1 - next;
    }
    budget.report(state);
}
BENCHMARK(ShownRowsFollowed)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void StabilityColumn(benchmark::State& state)
{
    const test::Landscape land = test::MakeLandscape(WideGrid);
    std::vector<const std::vector<double>*> inputs;
    for (const auto& input : land.inputs)
        inputs.push_back(&input);
    std::vector<int> rows(land.profit.size());
    std::iota(rows.begin(), rows.end(), 0);
    Budget budget(300);
    for (auto _ : state) {
        const auto start = Clock::now();
        StabilityResult result = ComputeStability(inputs, land.profit, land.profit, rows);
        budget.add(Clock::now() - start);
        benchmark::DoNotOptimize(result);
    }
    budget.report(state);
}
BENCHMARK(StabilityColumn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
