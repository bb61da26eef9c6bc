// The XML export reader on a 100,000-pass export of 12 inputs written by tools/make_export.py,
// against an in-process scan of the same file for "<Row". The load's budget is 10 times that
// scan, click to list shown; the reader alone should stay well below it. Before the benchmarks
// one read is timed and its peak memory printed, then the ratios of the best of five runs.

#include "report/SpreadsheetExport.h"

#include <QByteArrayView>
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
#include <functional>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The floor: the file read in pieces and "<Row" counted (one across two pieces is missed,
// which does not matter for timing).
qsizetype ScanRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    constexpr QByteArrayView marker("<Row");
    qsizetype count = 0;
    for (qint64 read; (read = file.read(piece.data(), piece.size())) > 0;) {
        const QByteArrayView bytes(piece.constData(), read);
        for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1))
            ++count;
    }
    return count;
}

qsizetype ReadExport(const QString& path)
{
    return ReadSpreadsheetExportFile(path).PassCount();
}

// The same read with libxml2 alone, the way every file the table scanner is unsure of goes.
qsizetype ReadExportParserOnly(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return ReadSpreadsheetExport(file.readAll(), SpreadsheetParsing::XmlParserOnly).PassCount();
}

// What the load does with each pass besides reading: the list's texts and the parameter text.
qsizetype ReadAndBuildRows(const QString& path)
{
    const SpreadsheetExport table = ReadSpreadsheetExportFile(path);
    qsizetype characters = 0;
    for (qsizetype i = 0; i < table.PassCount(); ++i) {
        characters += table.PassText(i).size();
        for (const QString& figure : table.Figures(i))
            characters += figure.size();
        characters += table.ParameterText(i).size();
    }
    return characters;
}

double BestMs(const std::function<qsizetype()>& run)
{
    double best = 1e300;
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(run());
        best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

QString MakeExport(const QDir& folder)
{
    const QString path = folder.filePath(u"export-100000.xml"_s);
    QProcess process;
    process.start(u"python3"_s, {QStringLiteral(VANTREL_EXPORT_TOOL), u"--passes"_s, u"100000"_s,
                                 u"--inputs"_s, u"12"_s, u"--out"_s, path});
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        qFatal("export generator failed: %s", process.readAllStandardError().constData());
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    const QString path = MakeExport(QDir(folder.path()));
    const qint64 fileBytes = QFileInfo(path).size();

    // First, while nothing else has been allocated, so the peak belongs to the read.
    {
        const long before = PeakRssKiB();
        QElapsedTimer clock;
        clock.start();
        const SpreadsheetExport table = ReadSpreadsheetExportFile(path);
        const qint64 ms = clock.elapsed();
        const long after = PeakRssKiB();
        std::printf("export: %lld bytes, %lld passes, %lld inputs; one read %lld ms, rows read "
                    "by the %s\n",
                    static_cast<long long>(fileBytes), static_cast<long long>(table.PassCount()),
                    static_cast<long long>(table.InputNames().size()), static_cast<long long>(ms),
                    table.TableScanned() ? "table scanner" : "XML parser alone");
        std::printf("storage %.2f x file size; peak RSS growth of the read %.2f x file size\n",
                    double(table.StorageBytes()) / double(fileBytes),
                    (after - before) * 1024.0 / double(fileBytes));
    }
    const double scan = BestMs([&] { return ScanRows(path); });
    const double read = BestMs([&] { return ReadExport(path); });
    const double parserOnly = BestMs([&] { return ReadExportParserOnly(path); });
    const double build = BestMs([&] { return ReadAndBuildRows(path); });
    std::printf("best of 5: scan for <Row %.1f ms, read %.1f ms (%.2f x scan; libxml2 alone "
                "%.1f ms, %.2f x), read and build the rows' texts %.1f ms (%.2f x scan; budget "
                "of the whole load 10 x)\n",
                scan, read, read / scan, parserOnly, parserOnly / scan, build, build / scan);
    std::fflush(stdout);

    benchmark::RegisterBenchmark("ScanForRowMarker", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(ScanRows(path));
        state.SetBytesProcessed(state.iterations() * fileBytes);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadExport", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(ReadExport(path));
        state.SetBytesProcessed(state.iterations() * fileBytes);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadExportParserOnly", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(ReadExportParserOnly(path));
        state.SetBytesProcessed(state.iterations() * fileBytes);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadAndBuildRows", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(ReadAndBuildRows(path));
        state.SetBytesProcessed(state.iterations() * fileBytes);
    })->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
