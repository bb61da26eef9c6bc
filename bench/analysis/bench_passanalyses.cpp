// Input importance and the optimization profile on 1,000,000 passes with 10 inputs. Each prints
// its time per run in ms, its ratio to the budget (budget_ratio, 1 = at the budget) and its ratio
// to a floor measured in the same run (floor_ratio): one pass over the figure column.
//
// The grid: 10 inputs of 4 values each, the first 1,000,000 of its 4^10 passes, as a slow full
// optimization leaves them. The continuous case (inputs of many values each, as a genetic
// optimization gives them, binned) is measured too, against the same budget.
#include "analysis/InputImportance.h"
#include "analysis/OptimizationProfile.h"

#include "bench/support/Budget.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

using namespace vantrel;

using vantrel::bench::MeasureAgainstBudget;

namespace {

constexpr int kPasses = 1'000'000;
constexpr int kInputs = 10;

struct Passes {
    std::vector<std::vector<double>> inputs;
    std::vector<double> figure;
    std::vector<double> profit;
    std::vector<int> rows;
    std::vector<ImportanceColumn> columns;
};

Passes Make(bool continuous)
{
    Passes p;
    std::mt19937 random(25);
    std::normal_distribution<double> noise(0, 50);
    std::uniform_real_distribution<double> uniform(0, 4);
    p.inputs.assign(kInputs, std::vector<double>(kPasses));
    for (int i = 0; i < kPasses; ++i) {
        double figure = 0;
        for (int k = 0; k < kInputs; ++k) {
            const double v = continuous ? uniform(random) : double(i >> (2 * k) & 3);
            p.inputs[std::size_t(k)][std::size_t(i)] = v;
            figure += (kInputs - k) * 10 * v - (k == 2 ? 8 * v * v : 0);
        }
        p.figure.push_back(figure + noise(random));
        p.profit.push_back(p.figure.back() - 300);
    }
    p.rows.resize(kPasses);
    std::iota(p.rows.begin(), p.rows.end(), 0);
    for (int k = 0; k < kInputs; ++k) {
        ImportanceColumn column;
        column.name = QStringLiteral("Вход%1").arg(k);
        column.numbers = p.inputs[std::size_t(k)];
        p.columns.push_back(column);
    }
    return p;
}

const Passes& Grid()
{
    static const Passes p = Make(false);
    return p;
}

const Passes& Continuous()
{
    static const Passes p = Make(true);
    return p;
}

// One pass over the figure column: the least any analysis of it does.
double FloorMs(const Passes& p)
{
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        double sum = 0;
        for (const int row : p.rows) {
            const double y = p.figure[std::size_t(row)];
            if (std::isfinite(y))
                sum += y;
        }
        benchmark::DoNotOptimize(sum);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void Importance(benchmark::State& state, const Passes& p)
{
    const double floor = FloorMs(p);
    MeasureAgainstBudget(state, 300, floor, [&] {
        const ImportanceResult result = ComputeImportance(p.columns, p.figure, p.rows);
        benchmark::DoNotOptimize(result.inputs.data());
    });
}

void BM_ImportanceGrid(benchmark::State& state)
{
    Importance(state, Grid());
}

void BM_ImportanceContinuous(benchmark::State& state)
{
    Importance(state, Continuous());
}

void BM_Profile(benchmark::State& state)
{
    const Passes& p = Grid();
    const double floor = FloorMs(p);
    MeasureAgainstBudget(state, 100, floor, [&] {
        const OptimizationProfile profile = ComputeProfile(p.figure, p.profit, p.rows);
        benchmark::DoNotOptimize(profile.p95);
    });
}

} // namespace

BENCHMARK(BM_ImportanceGrid)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportanceContinuous)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Profile)->Unit(benchmark::kMillisecond)->Iterations(10);
