// Robust regions on 1,000,000 passes over 10 inputs (4 values each, a plateau in one corner):
// budget 500 ms, beside the stability score over the same passes as the floor (the regions are
// made of it).
#include "analysis/RobustRegions.h"
#include "bench/support/Budget.h"
#include "charts/StabilityScore.h"

#include <numeric>

using namespace vantrel;
using vantrel::bench::FloorMs;
using vantrel::bench::MeasureAgainstBudget;

namespace {

constexpr int kInputs = 10;
constexpr int kValues = 4; // 4^10 = 1,048,576 passes

struct Grid {
    InputParser parser;
    AnalysisTable table;
    std::vector<int> rows;
};

const Grid& MillionGrid()
{
    // Built on the first call and never freed, so pointers into its columns stay valid for the
    // whole run.
    static const Grid* grid = [] {
        SourceRows rows;
        // Two bits per input, which equals kValues to the power kInputs only while kValues is 4;
        // change both together.
        const int passes = 1 << (2 * kInputs);
        rows.pass.reserve(std::size_t(passes));
        for (int i = 0; i < passes; ++i) {
            rows.pass.push_back(QString::number(i + 1));
            QString params;
            // The base-4 digits of i pick the input values, so each combination occurs once. For i
            // = 6 the digits are 2, 1, 0, ...: Input0=15, Input1=10, the rest 5, and far = 3.
            int rest = i, far = 0;
            for (int k = 0; k < kInputs; ++k) {
                params += QStringLiteral("Input%1=%2;").arg(k).arg(rest % kValues * 5 + 5);
                far += rest % kValues;
                rest /= kValues;
            }
            // Profit drops 150 for each step away from the corner where every input is 5. The i %
            // 7 term adds at most 6, too little to reorder distances: i = 6 gives 3000 - 450 + 6 =
            // 2556.
            rows.figures[0].push_back(QString::number(3000 - far * 150 + i % 7));
            for (std::size_t k = 1; k < rows.figures.size(); ++k)
                rows.figures[k].push_back(QStringLiteral("1"));
            rows.parameters.push_back(params);
        }
        auto* made = new Grid;
        made->table = AnalysisTable(rows, u".", made->parser);
        made->rows.resize(std::size_t(made->table.RowCount()));
        std::iota(made->rows.begin(), made->rows.end(), 0);
        return made;
    }();
    return *grid;
}

void BM_RegionsOfAMillionPasses(benchmark::State& state)
{
    const Grid& grid = MillionGrid();
    // These column pointers serve the floor alone; FindRobustRegions is handed the table itself.
    std::vector<const std::vector<double>*> inputs;
    for (int c = 0; c < grid.table.ColumnCount(); ++c) {
        if (grid.table.Column(c).role == ColumnRole::Input)
            inputs.push_back(&grid.table.Column(c).numbers.Values());
    }
    const std::vector<double>& profit = grid.table.Column(AnalysisTable::ProfitColumn).numbers;
    const double floor = FloorMs([&] {
        benchmark::DoNotOptimize(ComputeStability(inputs, profit, profit, grid.rows).score.data());
    });
    MeasureAgainstBudget(state, 500, floor, [&] {
        const RegionsResult result =
            FindRobustRegions(grid.table, grid.rows, AnalysisTable::ProfitColumn);
        benchmark::DoNotOptimize(result.regions.size());
    });
}
BENCHMARK(BM_RegionsOfAMillionPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
