// The load of a 100,000-pass report, in parts and whole, against a plain scan of the same file
// for the row marker. Before the benchmarks run, one load is timed from the click to the list
// shown and its peak memory is printed.

#include "bench/support/QuietLoadHost.h"
#include "passes/PassTable.h"
#include "platform/Cp1251.h"
#include "report/PassListColumns.h"
#include "report/ReportLoad.h"
#include "report/ReportReader.h"
#include "tests/support/ReportScanner.h"
#include "widgets/CommonDialog.h"
#include "widgets/ListView.h"

#include <QApplication>
#include <QByteArrayView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the file dialog: both calls choose the path given at construction and return at
// once, so a load that asks for a file runs unattended.
class ChosenFileDialog final : public CommonDialog {
public:
    explicit ChosenFileDialog(QString path) : path_(std::move(path)) {}
    void ShowOpen() override { setChosen(path_); }
    void ShowSave() override { setChosen(path_); }

private:
    QString path_;
};

// The process's highest resident size so far, which Linux gives in KiB. It never falls, so the
// difference between two calls shows only growth past the earlier peak: memory taken and freed
// below that peak counts as 0.
long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

qsizetype CountMarkers(QByteArrayView bytes)
{
    constexpr QByteArrayView marker("td title=");
    qsizetype count = 0;
    // The search resumes one byte past the last hit. Every occurrence counts, so a line holding
    // two markers adds 2 here, while grep -c, which counts lines, adds 1.
    for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1))
        ++count;
    return count;
}

// What grep -c does: the file read in pieces, the marker counted (one across two pieces is
// missed, which does not matter for timing).
qsizetype CountMarkersInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The 1 MiB buffer can stay uninitialized because only the bytes that read() has just filled
    // are scanned.
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    qsizetype count = 0;
    // read() gives 0 at the end of the file and -1 on an error; either ends the loop with the
    // count so far.
    for (qint64 read; (read = file.read(piece.data(), piece.size())) > 0;)
        count += CountMarkers(QByteArrayView(piece.constData(), read));
    return count;
}

qsizetype ReadRows(const QString& path)
{
    ReportReader reader(path, u","_s);
    qsizetype rows = 0;
    while (reader.Next())
        ++rows;
    return rows;
}

// Works on text already decoded in memory, so unlike ReadRows, which starts from the path, its
// time holds neither file reading nor decoding.
qsizetype ScanRows(QStringView text)
{
    ReportScanner scanner(text, u","_s);
    qsizetype rows = 0;
    while (scanner.Next())
        ++rows;
    return rows;
}

// The dialog and the host are new for each call, while the list and the parameters are the
// caller's and carry over from one load to the next.
void Load(const QString& path, ListView& list, PassParameters& parameters)
{
    ChosenFileDialog dialog(path);
    bench::QuietLoadHost host;
    LoadReport(dialog, list.Store(), list, parameters, host);
}

void MeasureOneLoad(const QString& path)
{
    const qint64 fileBytes = QFileInfo(path).size();
    ListView list;
    AddPassColumns(list.Store());
    AddSortKeyColumn(list.Store());
    list.show();
    PassParameters parameters;
    // Handles the events of the first show before the memory and the clock are read, so that work
    // is not charged to the load.
    QCoreApplication::processEvents();

    const long before = PeakRssKiB();
    QElapsedTimer clock;
    clock.start();
    Load(path, list, parameters);
    // Still inside the timing: the repaint that the load has queued runs here, which makes the
    // figure reach to the list shown.
    QCoreApplication::processEvents();
    const qint64 ms = clock.elapsed();
    const long after = PeakRssKiB();

    QElapsedTimer grepClock;
    grepClock.start();
    QProcess grep;
    grep.start(u"grep"_s, {u"-c"_s, u"td title="_s, path});
    grep.waitForFinished();
    const qint64 grepMs = grepClock.elapsed();

    std::printf("report: %lld bytes, %d rows listed\n", static_cast<long long>(fileBytes),
                list.Store().Count());
    std::printf("one load, click to list shown: %lld ms (grep -c: %lld ms, %s rows)\n",
                static_cast<long long>(ms), static_cast<long long>(grepMs),
                grep.readAllStandardOutput().trimmed().constData());
    // The factor 1024 turns KiB into bytes. With a file of 50,000,000 bytes, a growth of 100,000
    // KiB is 102,400,000 bytes and prints as 2.05.
    std::printf("peak RSS: %ld KiB before the load, %ld KiB after; growth %.2f x file size, "
                "peak %.2f x file size\n",
                before, after, (after - before) * 1024.0 / static_cast<double>(fileBytes),
                after * 1024.0 / static_cast<double>(fileBytes));
    std::fflush(stdout);
}

// Writes the report into the caller's folder and returns its path. The generator gets up to
// 300,000 ms, five minutes; running over that or a nonzero exit code ends the program, so no
// benchmark runs on a partial file.
QString MakeReport(const QDir& folder)
{
    const QString path = folder.filePath(u"report-100000.htm"_s);
    QProcess process;
    process.start(u"python3"_s, {QStringLiteral(VANTREL_REPORT_GENERATOR), u"--passes"_s,
                                 u"100000"_s, u"--params"_s, u"12"_s, u"--out"_s, path});
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        qFatal("report generator failed: %s", process.readAllStandardError().constData());
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed;
    // offscreen lets the list be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    const QString path = MakeReport(QDir(folder.path()));

    // First, while nothing else has been allocated, so the peak belongs to the load.
    MeasureOneLoad(path);

    // These two and the path are captured by reference in the lambdas below, so they must live
    // until RunSpecifiedBenchmarks has returned. They are made after MeasureOneLoad because
    // holding the whole file and its text would raise the peak it reads.
    const QByteArray bytes = ReadBytes(path);
    const QString text = DecodeCp1251(bytes);

    benchmark::RegisterBenchmark("MarkerCountBytes", [&](benchmark::State& state) {
        // DoNotOptimize keeps the result in use, so the compiler cannot drop the work being timed.
        for (auto _ : state)
            benchmark::DoNotOptimize(CountMarkers(bytes));
        state.SetBytesProcessed(state.iterations() * bytes.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DecodeOnly", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(DecodeCp1251(bytes));
        state.SetBytesProcessed(state.iterations() * bytes.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MarkerCountFile", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(CountMarkersInFile(path));
        state.SetBytesProcessed(state.iterations() * bytes.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReaderOnly", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(ReadRows(path));
        state.SetBytesProcessed(state.iterations() * bytes.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ScanOnly", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(ScanRows(text));
        // The rate is given in bytes of the file, not of the UTF-16 text scanned, so it compares
        // directly with the other benchmarks.
        state.SetBytesProcessed(state.iterations() * bytes.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadReport", [&](benchmark::State& state) {
        // The list is set up outside the timed loop and serves all its iterations, so loads after
        // the first meet a list that has already been loaded into.
        ListView list;
        AddPassColumns(list.Store());
        AddSortKeyColumn(list.Store());
        list.show();
        PassParameters parameters;
        for (auto _ : state) {
            Load(path, list, parameters);
            QCoreApplication::processEvents();
        }
        state.counters["rows"] = list.Store().Count();
        state.SetBytesProcessed(state.iterations() * bytes.size());
    })->Unit(benchmark::kMillisecond);

    // Takes the benchmark library's own flags out of argv, and has to precede the run for a filter
    // or a repetition count to apply. The single load above has been measured by then, whatever
    // the flags select.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
