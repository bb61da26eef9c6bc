// The stability score's growth with the passes: 1,000,000 passes against 100,000 of the same
// kind (ten inputs that vary; the passes shuffled as reports list them, and in the grid's order),
// measured in the same run. The budget: 1,000,000 within 12 × the time of 100,000 (linear would be
// 10 ×): budget_ratio is the growth over 12, below 1 within it.
#include "charts/StabilityScore.h"
#include "tests/charts/Landscape.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <numeric>
#include <random>

using namespace vantrel;

namespace {

// Ten inputs that vary in both: 5^5 × 2^5 = 100,000 and 10^2 × 5^4 × 2^4 = 1,000,000 passes.
const std::vector<int> HundredThousand{5, 5, 5, 5, 5, 2, 2, 2, 2, 2};
const std::vector<int> Million{10, 10, 5, 5, 5, 5, 2, 2, 2, 2};

struct Passes {
    Passes(const std::vector<int>& grid, bool shuffled)
    {
        test::Landscape land = test::MakeLandscape(grid);
        std::vector<std::size_t> order(land.profit.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        if (shuffled)
            std::shuffle(order.begin(), order.end(), std::mt19937(29));
        const auto inOrder = [&order](const std::vector<double>& column) {
            std::vector<double> out(column.size());
            for (std::size_t k = 0; k < order.size(); ++k)
                out[k] = column[order[k]];
            return out;
        };
        for (const auto& input : land.inputs)
            inputs.push_back(inOrder(input));
        profit = inOrder(land.profit);
        rows.resize(profit.size());
        std::iota(rows.begin(), rows.end(), 0);
    }

    void Score() const
    {
        std::vector<const std::vector<double>*> columns;
        for (const auto& input : inputs)
            columns.push_back(&input);
        benchmark::DoNotOptimize(ComputeStability(columns, profit, profit, rows));
    }

    std::vector<std::vector<double>> inputs;
    std::vector<double> profit;
    std::vector<int> rows;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Arg 1: the passes shuffled, as reports list them; 0: in the grid's order, as the tests make
// them. The machine's speed drifts while a benchmark runs, so every timing of the million is
// paired with the 100,000 (the best of two) just before it, outside the timing, and the growth
// is the median of the pairs' ratios: a slow patch of the machine counts against both.
void StabilityGrowth(benchmark::State& state)
{
    const bool shuffled = state.range(0) != 0;
    const Passes small(HundredThousand, shuffled);
    const Passes large(Million, shuffled);
    small.Score(); // the first run of each faults its memory in
    large.Score();
    QElapsedTimer clock;
    std::vector<double> floors, times, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        double floorMs = 1e300;
        for (int i = 0; i < 2; ++i) {
            clock.start();
            small.Score();
            floorMs = std::min(floorMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        state.ResumeTiming();
        clock.start();
        large.Score();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        floors.push_back(floorMs);
        times.push_back(ms);
        ratios.push_back(ms / floorMs);
    }
    constexpr double Budget = 12;
    state.counters["ms"] = Median(times);
    state.counters["floor_ms"] = Median(floors);
    state.counters["floor_ratio"] = Median(ratios);
    state.counters["budget_x"] = Budget;
    state.counters["budget_ratio"] = Median(ratios) / Budget;
}
BENCHMARK(StabilityGrowth)
    ->ArgName("shuffled")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace
