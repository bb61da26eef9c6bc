// The main window on a report of 100,000 passes (and, with VANTREL_BENCH_MILLION=1, one of
// 1,000,000), each figure beside the floor or budget it is held to, measured in the same run:
//   load, click to list shown, both sorts included   <= 5 x an in-process scan for the row marker
//   peak memory of the load                          <= 2 x the file
//   new column click, repaint included               <= 30 ms
//   reversal                                         <= 10 ms
//   1,000,000 passes: load <= 6 x the scan, longest stretch without events <= 200 ms, closing
//   <= 200 ms
// With VANTREL_BENCH_3M=1 also a report of 3,000,000 passes: the longest stretch without events
// of each step of a session (load, new column, reversal, filter step, step back, closing), each
// <= 200 ms. The 888 MiB report is written in the temporary folder, or once in
// VANTREL_BENCH_FILES when that is set, and kept there for the next run.
#include "app/Form1.h"
#include "bench/support/MarkerScan.h"
#include "bench/support/ReportWriter.h"
#include "widgets/ListView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace vantrel;
using vantrel::bench::CountMarkers;
using vantrel::bench::ScanMs;

namespace {

class ChosenFile final : public CommonDialog {
public:
    explicit ChosenFile(QString path) : path_(std::move(path)) {}
    void ShowOpen() override { setChosen(path_); }
    void ShowSave() override { setChosen({}); }

private:
    QString path_;
};

struct Reports {
    QTemporaryDir folder;
    QString hundredThousand;
    QString million;
    QString threeMillion;
    QString exportHundredThousand;
};

Reports& TheReports()
{
    static Reports reports;
    return reports;
}

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

void Load(Form1& form)
{
    form.Command1_Click();
    QCoreApplication::processEvents();
}

// The longest time between two runs of the event loop while something runs.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, &timer_,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
    }
    void Start()
    {
        since_.start();
        timer_.start();
    }
    qint64 Stop()
    {
        longest_ = std::max(longest_, since_.restart());
        timer_.stop();
        return longest_;
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Loads the report through the main window again and again: click to list shown, against a
// scan of the same file for its row marker. The machine's speed drifts while a benchmark runs,
// so every load is paired with a scan (the best of two) just before it, outside the timing,
// and the ratio is the median of the pairs'.
void MeasureLoad(benchmark::State& state, const QString& path, QByteArrayView marker, int budget)
{
    QTemporaryDir folder;
    const auto form = MakeWindow(path, folder.path());
    QElapsedTimer clock;
    std::vector<double> scans;
    std::vector<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        const double scanMs = ScanMs(path, marker, 2);
        state.ResumeTiming();
        clock.start();
        Load(*form);
        const double loadMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        scans.push_back(scanMs);
        ratios.push_back(loadMs / scanMs);
    }
    state.counters["scan_ms"] = Median(scans);
    state.counters["x_scan"] = Median(ratios);
    state.counters["budget_x"] = budget;
    state.counters["rows"] = form->ListView1->Store().Count();
}

void BM_LoadThroughWindow(benchmark::State& state)
{
    MeasureLoad(state, TheReports().hundredThousand, "td title=", 5);
}
BENCHMARK(BM_LoadThroughWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The newer terminal's export of 100,000 passes, written by the project's generator: click to
// list shown within 10 x a scan of the file for "<Row".
void BM_LoadExportThroughWindow(benchmark::State& state)
{
    if (TheReports().exportHundredThousand.isEmpty()) {
        state.SkipWithError("the export generator could not run");
        return;
    }
    MeasureLoad(state, TheReports().exportHundredThousand, "<Row", 10);
}
BENCHMARK(BM_LoadExportThroughWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NewColumnClick(benchmark::State& state)
{
    QTemporaryDir folder;
    const auto form = MakeWindow(TheReports().hundredThousand, folder.path());
    Load(*form);
    int column = 2;
    for (auto _ : state) {
        column = column == 7 ? 2 : column + 1;
        form->ListView1_ColumnClick(column);
        QCoreApplication::processEvents();
    }
    state.counters["budget_ms"] = 30;
}
BENCHMARK(BM_NewColumnClick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Reversal(benchmark::State& state)
{
    QTemporaryDir folder;
    const auto form = MakeWindow(TheReports().hundredThousand, folder.path());
    Load(*form);
    for (auto _ : state) {
        form->ListView1_ColumnClick(2);
        QCoreApplication::processEvents();
    }
    state.counters["budget_ms"] = 10;
}
BENCHMARK(BM_Reversal)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MillionPasses(benchmark::State& state)
{
    const QString& path = TheReports().million;
    if (path.isEmpty()) {
        state.SkipWithError(
            "set VANTREL_BENCH_MILLION=1 to write and load a 1,000,000-pass report");
        return;
    }
    std::vector<double> scans;
    std::vector<double> ratios;
    double closeMs = 0;
    qint64 stalled = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        // Paired with a scan just before it, as in MeasureLoad.
        state.PauseTiming();
        scans.push_back(ScanMs(path, "td title=", 2));
        state.ResumeTiming();
        QTemporaryDir folder;
        auto form = MakeWindow(path, folder.path());
        StallMeter meter;
        meter.Start();
        clock.start();
        Load(*form);
        ratios.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6 / scans.back());
        form->ListView1_ColumnClick(6);
        form->ListView1_ColumnClick(6);
        form->undo_Click();
        QCoreApplication::processEvents();
        stalled = std::max(stalled, meter.Stop());
        clock.start();
        form->close();
        form.reset();
        closeMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["scan_ms"] = Median(scans);
    state.counters["x_scan"] = Median(ratios);
    state.counters["budget_x"] = 6;
    state.counters["longest_stall_ms"] = static_cast<double>(stalled);
    state.counters["close_ms"] = closeMs / n;
}
BENCHMARK(BM_MillionPasses)->Unit(benchmark::kMillisecond)->Iterations(2);

// The filter dialog, once it is up, narrows to the passes of a profit of 0 or more: about two
// thirds of a generated report stay.
void FilterByProfitWhenAsked(Form1& form)
{
    QTimer::singleShot(0, &form, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("0"));
        dialog->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    });
}

// A session on 3,000,000 passes as probe_load runs it, each step's longest stretch without
// events measured on its own. Each counter is the median over the iterations of that step's
// stretch; worst_ratio is the largest of them over the 200 ms budget (below 1 is within it).
void BM_ThreeMillionPasses(benchmark::State& state)
{
    const QString& path = TheReports().threeMillion;
    if (path.isEmpty()) {
        state.SkipWithError("set VANTREL_BENCH_3M=1 to write and load a 3,000,000-pass report");
        return;
    }
    constexpr double kBudgetMs = 200;
    const char* const steps[] = {"load_stretch_ms",   "column_stretch_ms", "reversal_stretch_ms",
                                 "filter_stretch_ms", "back_stretch_ms",   "close_stretch_ms"};
    std::vector<std::vector<double>> stretches(std::size(steps));
    for (auto _ : state) {
        QTemporaryDir folder;
        auto form = MakeWindow(path, folder.path());
        std::size_t step = 0;
        const auto measure = [&](const auto& work) {
            StallMeter meter;
            meter.Start();
            work();
            QCoreApplication::processEvents();
            stretches[step++].push_back(static_cast<double>(meter.Stop()));
        };
        measure([&] { form->Command1_Click(); });
        measure([&] { form->ListView1_ColumnClick(7); });
        measure([&] { form->ListView1_ColumnClick(7); });
        measure([&] {
            FilterByProfitWhenAsked(*form);
            form->Command3_Click();
        });
        measure([&] { form->undo_Click(); });
        measure([&] {
            form->close();
            form.reset();
        });
    }
    double worst = 0;
    for (std::size_t step = 0; step < std::size(steps); ++step) {
        const double median = Median(stretches[step]);
        state.counters[steps[step]] = median;
        worst = std::max(worst, median);
    }
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["worst_ratio"] = worst / kBudgetMs;
}
BENCHMARK(BM_ThreeMillionPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    Reports& reports = TheReports();
    reports.hundredThousand = QDir(reports.folder.path()).filePath(QStringLiteral("100000.htm"));
    const qint64 bytes = bench::WriteReport(reports.hundredThousand, 100000, 12);
    if (bytes < 0)
        qFatal("cannot write the report");
    {
        const QString path = QDir(reports.folder.path()).filePath(QStringLiteral("100000.xml"));
        QProcess generator;
        generator.start(QStringLiteral("python3"),
                        {QStringLiteral(VANTREL_EXPORT_GENERATOR), QStringLiteral("--passes"),
                         QStringLiteral("100000"), QStringLiteral("--inputs"), QStringLiteral("12"),
                         QStringLiteral("--out"), path});
        if (generator.waitForFinished(300000) && generator.exitCode() == 0)
            reports.exportHundredThousand = path;
    }
    if (qEnvironmentVariable("VANTREL_BENCH_MILLION") == QStringLiteral("1")) {
        reports.million = QDir(reports.folder.path()).filePath(QStringLiteral("1000000.htm"));
        if (bench::WriteReport(reports.million, 1000000, 12) < 0)
            qFatal("cannot write the report");
    }

    if (qEnvironmentVariable("VANTREL_BENCH_3M") == QStringLiteral("1")) {
        // Kept in VANTREL_BENCH_FILES when set: writing it takes longer than a session on it.
        const QString kept = qEnvironmentVariable("VANTREL_BENCH_FILES");
        if (!kept.isEmpty() && !QDir().mkpath(kept))
            qFatal("cannot make VANTREL_BENCH_FILES");
        reports.threeMillion = QDir(kept.isEmpty() ? reports.folder.path() : kept)
                                   .filePath(QStringLiteral("Window-3000000.htm"));
        // Written under another name first, so that a run stopped halfway leaves no report cut
        // short under this one.
        const QString part = reports.threeMillion + QStringLiteral(".part");
        if (!QFileInfo(reports.threeMillion).isFile() &&
            (bench::WriteReport(part, 3000000, 12) < 0 ||
             !QFile::rename(part, reports.threeMillion)))
            qFatal("cannot write the report");
    }

    // Peak memory is a figure of the process: taken on its first load.
    {
        QTemporaryDir folder;
        const auto form = MakeWindow(reports.hundredThousand, folder.path());
        const long before = PeakRssKiB();
        Load(*form);
        const long after = PeakRssKiB();
        std::printf("report of 100,000 passes: %lld bytes; peak memory of the first load: %.1f MiB "
                    "more, %.2f x the file (budget 2 x)\n",
                    static_cast<long long>(bytes), (after - before) / 1024.0,
                    (after - before) * 1024.0 / static_cast<double>(bytes));
        std::fflush(stdout);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
