// vantrel-report passes on a generated report written to a file, beside the in-process scan of
// the same file for the row marker (x_scan): 100,000 passes, and 1,000,000 with
// VANTREL_BENCH_MILLION=1. No budget: the ratio is printed to be watched.
#include "bench/support/Budget.h"
#include "bench/support/MarkerScan.h"
#include "bench/support/ReportWriter.h"
#include "cli/ReportCommandLine.h"
#include "cli/ReportCommands.h"
#include "platform/WholeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace vantrel;

namespace {

void BM_PassesToAFile(benchmark::State& state)
{
    const int passes = int(state.range(0));
    QTemporaryDir folder;
    const QString report = QDir(folder.path()).filePath(QStringLiteral("report.htm"));
    const QString out = QDir(folder.path()).filePath(QStringLiteral("passes.tsv"));
    if (bench::WriteReport(report, passes, 8) < 0) {
        state.SkipWithError("the report could not be written");
        return;
    }
    const double scan = bench::ScanMs(report, "td title=", 3);
    const ReportCommandLine line =
        ParseReportCommandLine({QStringLiteral("passes"), report, QStringLiteral("-o"), out});
    bench::MeasureAgainstBudget(state, 0, scan, [&] {
        const CommandOutcome outcome = RunReportCommand(line);
        benchmark::DoNotOptimize(WriteWholeFile(out, outcome.output).has_value());
    });
    state.counters["x_scan"] = state.counters["floor_ratio"];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::RegisterBenchmark("PassesToAFile", BM_PassesToAFile)
        ->Arg(100'000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    if (qEnvironmentVariableIntValue("VANTREL_BENCH_MILLION") == 1)
        benchmark::RegisterBenchmark("PassesToAFile", BM_PassesToAFile)
            ->Arg(1'000'000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
