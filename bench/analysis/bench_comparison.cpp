// Reports compared by their inputs: three 100,000-pass reports of one grid (other pass numbers,
// each lacking a tenth of the combinations) joined, budget 1 s; the same with the comparison
// laid over report 1's table as its columns, as the analysis window does when a report is added,
// within the same budget; and the forward verdict over 100,000 passes. Each prints its ms beside a
// floor measured in the same run.
#include "analysis/ComparisonColumns.h"
#include "analysis/ForwardVerdict.h"
#include "analysis/ReportComparison.h"
#include "bench/support/Budget.h"

#include <cstdint>
#include <unordered_map>

#include <random>

using namespace vantrel;
using vantrel::bench::FloorMs;
using vantrel::bench::MeasureAgainstBudget;

namespace {

constexpr int kPasses = 100'000;

struct Report {
    InputParser parser;
    AnalysisTable table;
};

// A grid of 10 inputs (10 × 10 × 10 × 10 × 10 × 1 ...), 100,000 combinations, one tenth left out.
std::unique_ptr<Report> MakeReport(unsigned seed, bool forward)
{
    std::mt19937 random(seed);
    SourceRows rows;
    SourceRows::Figure back{QStringLiteral("Бэк результат"), {}};
    SourceRows::Figure ahead{QStringLiteral("Форвард результат"), {}};
    for (int i = 0; i < kPasses; ++i) {
        if (!forward && random() % 10 == 0)
            continue;
        rows.pass.push_back(QString::number(seed * 1000000 + unsigned(i)));
        rows.figures[0].push_back(QString::number(int(random() % 200000) - 50000) +
                                  QStringLiteral(".25"));
        for (std::size_t k = 1; k < rows.figures.size(); ++k)
            rows.figures[k].push_back(QString::number(random() % 1000));
        QString params;
        int rest = i;
        for (int k = 0; k < 10; ++k) {
            params += QStringLiteral("Input%1=%2; ").arg(k).arg(k < 5 ? rest % 10 : 7);
            rest /= 10;
        }
        rows.parameters.push_back(params);
        back.texts.push_back(QString::number(random() % 10000));
        ahead.texts.push_back(QString::number(random() % 10000));
    }
    if (forward) {
        rows.further.push_back(back);
        rows.further.push_back(ahead);
    }
    auto report = std::make_unique<Report>();
    report->table = AnalysisTable(rows, u".", report->parser);
    return report;
}

void BM_CompareThreeReports(benchmark::State& state)
{
    const auto a = MakeReport(1, false);
    const auto b = MakeReport(2, false);
    const auto c = MakeReport(3, false);
    const std::vector<const AnalysisTable*> tables = {&a->table, &b->table, &c->table};
    // Floor: every input cell read once and one hash insertion per pass of a key made of them.
    const double floor = FloorMs([&] {
        std::unordered_map<std::uint64_t, int> keys;
        keys.reserve(std::size_t(3 * kPasses));
        for (const AnalysisTable* table : tables) {
            for (int r = 0; r < table->RowCount(); ++r) {
                std::uint64_t key = 0;
                for (int col = 0; col < table->ColumnCount(); ++col) {
                    if (table->Column(col).role == ColumnRole::Input && table->Column(col).numeric)
                        key = key * 31 + std::uint64_t(table->Number(r, col));
                }
                keys.emplace(key, r);
            }
        }
        benchmark::DoNotOptimize(keys.size());
    });
    MeasureAgainstBudget(state, 1000, floor, [&] {
        const ReportComparison comparison = CompareReports(tables);
        benchmark::DoNotOptimize(comparison.table.rows.size());
    });
}
BENCHMARK(BM_CompareThreeReports)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompareThreeReportsAsColumns(benchmark::State& state)
{
    auto a = MakeReport(1, false);
    const auto b = MakeReport(2, false);
    const auto c = MakeReport(3, false);
    const std::vector<const AnalysisTable*> tables = {&a->table, &b->table, &c->table};
    // Floor: the comparison alone.
    const double floor = FloorMs([&] {
        const ReportComparison comparison = CompareReports(tables);
        benchmark::DoNotOptimize(comparison.table.rows.size());
    });
    MeasureAgainstBudget(state, 1000, floor, [&] {
        const ReportComparison comparison = CompareReports(tables);
        a->table.AppendColumns(MakeComparisonColumns(a->table, comparison));
        benchmark::DoNotOptimize(a->table.ColumnCount());
    });
}
BENCHMARK(BM_CompareThreeReportsAsColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ForwardVerdict(benchmark::State& state)
{
    const auto report = MakeReport(4, true);
    const auto columns = FindForwardColumns(report->table);
    std::vector<int> rows(std::size_t(report->table.RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    // Floor: one sort of the forward results.
    const double floor = FloorMs([&] {
        std::vector<double> values(report->table.Column(columns->forward).numbers);
        std::sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values.data());
    });
    MeasureAgainstBudget(state, 0, floor, [&] {
        benchmark::DoNotOptimize(ComputeForwardVerdict(report->table, rows, *columns).passes);
    });
}
BENCHMARK(BM_ForwardVerdict)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
