// The main() of the benchmarks that need widgets: a headless QApplication, then Google
// Benchmark's own run.
#include "platform/LargeAllocations.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // As vantrel's own main() does, so that memory is measured as the program uses it.
    vantrel::ReturnLargeBlocksWhenFreed();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
