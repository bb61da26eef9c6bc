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

// Times the body once per iteration, after `prepare` (untimed: what the body needs ready, or
// what the last one left to free), and reports its ms, its ratio to the budget (budget_ratio,
// 1 = at the budget; none when the budget is 0) and to the floor (floor_ratio).
template <typename Prepare, typename Body>
void MeasureAgainstBudget(benchmark::State& state, double budgetMs, double floorMs,
                          Prepare prepare, Body body)
{
    double total = 0;
    for (auto _ : state) {
        prepare();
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

// The same with nothing to prepare.
template <typename Body>
void MeasureAgainstBudget(benchmark::State& state, double budgetMs, double floorMs, Body body)
{
    MeasureAgainstBudget(state, budgetMs, floorMs, [] {}, body);
}

} // namespace vantrel::bench
