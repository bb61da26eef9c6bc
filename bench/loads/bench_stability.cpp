// The stability score's growth with the passes: 1,000,000 passes against 100,000 of the same
// kind (ten inputs that vary; the passes shuffled as reports list them, and in the grid's order),
// measured in the same run. The budget: 1,000,000 within 12 × the time of 100,000 (linear would be
// 10 ×).
#include "bench/support/Budget.h"
#include "charts/StabilityScore.h"
#include "tests/charts/Landscape.h"

#include <benchmark/benchmark.h>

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

// Arg 1: the passes shuffled, as reports list them; 0: in the grid's order, as the tests make
// them.
void StabilityGrowth(benchmark::State& state)
{
    const bool shuffled = state.range(0) != 0;
    const Passes small(HundredThousand, shuffled);
    const Passes large(Million, shuffled);
    const double floorMs = bench::FloorMs([&] { small.Score(); });
    bench::MeasureAgainstBudget(state, 12 * floorMs, floorMs, [&] { large.Score(); });
    state.counters["ms_100k"] = floorMs;
}
BENCHMARK(StabilityGrowth)
    ->ArgName("shuffled")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
