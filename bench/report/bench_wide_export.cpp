// A wide, sparse XML export through the main window: 200 inputs with names of 200 characters, of
// which each pass holds about one in fifty (tools/make_export.py --name-length --absent). A
// parameter text names every input of the header, so the texts of all passes would be some 40
// times the file; the load keeps the inputs as the export's columns and makes a pass's text when
// it is asked for. Before the benchmarks the load and the opening of the analysis window are run
// once each and the peak memory each adds is printed as a ratio to the file's size; the budget is
// 8 times the file for the load and 12 times for load and analysis window together. Then the
// load's time against a scan of the file for "<Row", the floor.

#include "app/Form1.h"
#include "bench/support/MarkerScan.h"
#include "widgets/CommonDialog.h"
#include "widgets/ListView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace vantrel;

namespace {

constexpr int Passes = 10000;
constexpr double LoadBudget = 8.0;
constexpr double AnalysisBudget = 12.0;

class ChosenFile final : public CommonDialog {
public:
    explicit ChosenFile(QString path) : path_(std::move(path)) {}
    void ShowOpen() override { setChosen(path_); }
    void ShowSave() override { setChosen({}); }

private:
    QString path_;
};

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What the process holds now, from /proc/self/statm.
long CurrentRssKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

struct WideExport {
    QTemporaryDir folder;
    QString path;
    qint64 bytes = 0;
};

WideExport& TheExport()
{
    static WideExport wide;
    return wide;
}

bool MakeWideExport()
{
    WideExport& wide = TheExport();
    wide.path = QDir(wide.folder.path()).filePath(QStringLiteral("wide.xml"));
    QProcess process;
    process.start(QStringLiteral("python3"),
                  {QStringLiteral(VANTREL_EXPORT_TOOL), QStringLiteral("--passes"),
                   QString::number(Passes), QStringLiteral("--inputs"), QStringLiteral("200"),
                   QStringLiteral("--name-length"), QStringLiteral("200"),
                   QStringLiteral("--absent"), QStringLiteral("0.98"), QStringLiteral("--out"),
                   wide.path});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return false;
    wide.bytes = QFileInfo(wide.path).size();
    return wide.bytes > 0;
}

std::unique_ptr<Form1> MakeWindow(const QString& path, const QString& programFolder)
{
    Form1Services services;
    services.dialog = std::make_unique<ChosenFile>(path);
    services.decimalSeparator = [] { return QStringLiteral(","); };
    services.programFolder = programFolder;
    auto form = std::make_unique<Form1>(std::move(services));
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// Load and analysis window once, in a process that has done nothing large before, so the peak
// each adds is its own.
void PrintPeakMemory()
{
    const WideExport& wide = TheExport();
    QTemporaryDir programFolder;
    auto form = MakeWindow(wide.path, programFolder.path());
    const long before = CurrentRssKiB();
    form->Command1_Click();
    QCoreApplication::processEvents();
    const long afterLoad = PeakRssKiB();
    form->Command5_Click();
    QCoreApplication::processEvents();
    const long afterAnalysis = PeakRssKiB();
    const double file = double(wide.bytes) / 1024.0;
    const double load = double(afterLoad - before) / file;
    const double both = double(afterAnalysis - before) / file;
    std::printf("wide export: %d passes, %lld bytes, %d rows listed\n", Passes,
                static_cast<long long>(wide.bytes), form->ListView1->Store().Count());
    std::printf("  load peak memory            %8ld KiB, %.2f times the file (budget %.0f)\n",
                afterLoad - before, load, LoadBudget);
    std::printf("  load + analysis window peak %8ld KiB, %.2f times the file (budget %.0f)\n",
                afterAnalysis - before, both, AnalysisBudget);
    std::printf("  %s\n",
                load <= LoadBudget && both <= AnalysisBudget ? "within budget" : "OVER BUDGET");
    std::fflush(stdout);
}

void BM_ScanFloor(benchmark::State& state)
{
    for (auto _ : state)
        // The floor of the load's time: the file read in pieces and "<Row" counted.
        benchmark::DoNotOptimize(bench::CountMarkers(TheExport().path, "<Row"));
    state.SetBytesProcessed(state.iterations() * TheExport().bytes);
}
BENCHMARK(BM_ScanFloor)->Unit(benchmark::kMillisecond);

void BM_LoadWideExport(benchmark::State& state)
{
    QTemporaryDir programFolder;
    auto form = MakeWindow(TheExport().path, programFolder.path());
    for (auto _ : state) {
        form->Command1_Click();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = form->ListView1->Store().Count();
    state.SetBytesProcessed(state.iterations() * TheExport().bytes);
}
BENCHMARK(BM_LoadWideExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!MakeWideExport()) {
        std::fprintf(stderr, "the export generator failed\n");
        return 1;
    }
    PrintPeakMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
