// The front ranks and the parallel coordinates' density bands on 1,000,000 passes with 10 inputs,
// made in the process: profit and drawdown rounded to cents as a report has them (so with ties),
// drawdown rising with profit plus noise, as in real optimizations. Each prints its time per run
// in ms, its ratio to the budget (budget_ratio, 1 = at the budget) and its ratio to a floor
// measured in the same run (floor_ratio): for the ranks a sort of one column, the least a ranking
// does.
#include "analysis/ParallelCoordinates.h"
#include "analysis/ParetoFront.h"

#include "bench/support/Budget.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

using namespace vantrel;

using vantrel::bench::FloorMs;
using vantrel::bench::MeasureAgainstBudget;

namespace {

constexpr int kPasses = 1'000'000;
constexpr int kInputs = 10;

struct Passes {
    std::vector<std::vector<double>> inputs;
    std::vector<double> profit;
    std::vector<double> drawdownPercent;
    std::vector<double> trades;
    std::vector<int> rows;
};

const Passes& Generated()
{
    static const Passes passes = [] {
        Passes p;
        std::mt19937 random(27);
        std::normal_distribution<double> noise(0, 1);
        p.inputs.assign(kInputs, std::vector<double>(kPasses));
        p.profit.resize(kPasses);
        p.drawdownPercent.resize(kPasses);
        p.trades.resize(kPasses);
        for (int i = 0; i < kPasses; ++i) {
            double score = 0;
            for (int k = 0; k < kInputs; ++k) {
                const int step = int(random() % 50);
                p.inputs[std::size_t(k)][std::size_t(i)] = 5.0 * step;
                score += std::sin(step * 0.1 * (k + 1)) / (k + 1);
            }
            const double profit = 2000 * score + 800 * noise(random);
            p.profit[std::size_t(i)] = std::round(profit * 100) / 100;
            const double drawdown = std::clamp(20 + profit / 400 + 6 * noise(random), 0.5, 95.0);
            p.drawdownPercent[std::size_t(i)] = std::round(drawdown * 100) / 100;
            p.trades[std::size_t(i)] = double(50 + random() % 400);
        }
        p.rows.resize(kPasses);
        std::iota(p.rows.begin(), p.rows.end(), 0);
        return p;
    }();
    return passes;
}

// Floor of the rankings: sorting a copy of the profit column.
double SortFloor()
{
    const Passes& p = Generated();
    return FloorMs([&] {
        std::vector<double> copy = p.profit;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    });
}

void Ranks(benchmark::State& state, const std::vector<FrontObjective>& objectives, double budget)
{
    const Passes& p = Generated();
    const double floor = SortFloor();
    std::vector<int> ranks;
    MeasureAgainstBudget(state, budget, floor, [&] {
        ranks = FrontRanks(objectives, p.rows);
        benchmark::DoNotOptimize(ranks.data());
    });
    state.counters["fronts"] = double(*std::max_element(ranks.begin(), ranks.end()));
    state.counters["front_1"] = double(std::count(ranks.begin(), ranks.end(), 1));
}

// Profit maximised, drawdown % minimised: the window's default.
void BM_FrontTwoObjectives(benchmark::State& state)
{
    const Passes& p = Generated();
    Ranks(state, {{&p.profit, true}, {&p.drawdownPercent, false}}, 500);
}

// The same with the number of trades maximised: printed beside it, no budget of its own (the
// budget shown is that of two objectives).
void BM_FrontThreeObjectives(benchmark::State& state)
{
    const Passes& p = Generated();
    Ranks(state, {{&p.profit, true}, {&p.drawdownPercent, false}, {&p.trades, true}}, 500);
}

// What a change of condition costs the query: the passes sorted once by the two objectives
// (FrontRanking), ranked again over the rows a mask keeps (here two in three).
void BM_FrontAfterConditionChange(benchmark::State& state)
{
    const Passes& p = Generated();
    const FrontRanking ranking({{&p.profit, true}, {&p.drawdownPercent, false}});
    std::vector<bool> among(kPasses);
    for (int i = 0; i < kPasses; ++i)
        among[std::size_t(i)] = i % 3 != 0;
    const double floor = SortFloor();
    std::vector<int> ranks;
    MeasureAgainstBudget(state, 500, floor, [&] {
        ranks = ranking.Ranks(among);
        benchmark::DoNotOptimize(ranks.data());
    });
    state.counters["fronts"] = double(*std::max_element(ranks.begin(), ranks.end()));
}

// The parallel coordinates over every input and the profit: the axes' ranges and the ten bands
// of 32 × 32 bins the tab draws above 20,000 passes. Floor: one pass over every axis's values.
void BM_DensityBands(benchmark::State& state)
{
    const Passes& p = Generated();
    std::vector<ParallelAxisSource> sources;
    for (int k = 0; k < kInputs; ++k)
        sources.push_back({QStringLiteral("Параметр%1").arg(k), &p.inputs[std::size_t(k)], {}});
    sources.push_back({QStringLiteral("Прибыль"), &p.profit, {}});
    const double floor = FloorMs([&] {
        double sum = 0;
        for (const ParallelAxisSource& source : sources)
            for (const int row : p.rows)
                sum += (*source.values)[std::size_t(row)];
        benchmark::DoNotOptimize(sum);
    });
    MeasureAgainstBudget(state, 200, floor, [&] {
        std::vector<ParallelAxis> axes;
        for (const ParallelAxisSource& source : sources)
            axes.push_back(MakeParallelAxis(source, p.rows));
        const std::vector<DensityBand> bands = DensityBands(sources, axes, p.rows, 32);
        benchmark::DoNotOptimize(bands.data());
    });
}

} // namespace

BENCHMARK(BM_FrontTwoObjectives)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FrontThreeObjectives)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FrontAfterConditionChange)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DensityBands)->Unit(benchmark::kMillisecond)->Iterations(5);
