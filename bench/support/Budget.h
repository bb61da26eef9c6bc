#pragma once

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>

namespace vantrel::bench {

// The best of five runs of the body in ms: a floor measured in the same run as the benchmark, the
// plain work the measured operation cannot do without.
template <typename Body> double FloorMs(Body body)
{
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Times the body once per iteration and reports its ms, its ratio to the budget (budget_ratio,
// 1 = at the budget; none when the budget is 0) and to the floor (floor_ratio).
template <typename Body>
void MeasureAgainstBudget(benchmark::State& state, double budgetMs, double floorMs, Body body)
{
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        body();
        total += double(timer.nsecsElapsed()) / 1e6;
    }
    const double ms = total / double(state.iterations());
    state.counters["ms"] = ms;
    if (budgetMs > 0) {
        state.counters["budget_ms"] = budgetMs;
        state.counters["budget_ratio"] = ms / budgetMs;
    }
    state.counters["floor_ms"] = floorMs;
    state.counters["floor_ratio"] = floorMs > 0 ? ms / floorMs : 0;
}

} // namespace vantrel::bench
