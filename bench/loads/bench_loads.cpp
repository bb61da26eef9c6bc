// The main window's load of an HTML report and of an XML export, at 100,000, 1,000,000 and (with
// VANTREL_BENCH_3M=1) 3,000,000 passes, each beside its floor measured in the same run: `grep -c`
// of the row marker over the same file ("td title=" for a report, "<Row" for an export). The
// budgets: an HTML load within 4 × its floor, an export's within 6 ×.
//
// The files are made by tools/make_report.py and tools/make_export.py (default inputs) in a
// temporary folder, or in VANTREL_BENCH_FILES when set, where they are kept for the next run.

#include "bench/support/Budget.h"
#include "bench/support/QuietLoadHost.h"
#include "passes/PassTable.h"
#include "platform/LargeAllocations.h"
#include "report/PassListColumns.h"
#include "report/ReportLoad.h"
#include "report/ReportReader.h"
#include "report/SpreadsheetExport.h"
#include "widgets/ListView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A list of the main window's columns, and the load into it as the window runs it: the one place
// that knows the list's interface. The list and the records loaded live on after the load, as the
// window's do; the next load into an empty list does not pay for freeing them.
struct LoadedList {
    LoadedList()
    {
        AddPassColumns(list.Store());
        AddSortKeyColumn(list.Store());
    }

    // The rows listed.
    qsizetype Load(const QString& path)
    {
        if (LoadReportFile(path, list.Store(), list, host) != LoadOutcome::Loaded)
            return 0;
        return list.Store().Count();
    }

    ListView list;
    bench::QuietLoadHost host;
};

// The reader alone, for the share of the load that is the reader's: the rows cut, or the
// export's table read.
qsizetype ReadOnly(const QString& path, bool isExport)
{
    if (isExport)
        return ReadSpreadsheetExportFile(path).PassCount();
    ReportReader reader(path, u","_s);
    qsizetype rows = 0;
    while (reader.NextBytes())
        ++rows;
    return rows;
}

// grep -c of the marker over the file: the floor, the plain scan every load must do.
void Grep(const QString& marker, const QString& path)
{
    QProcess grep;
    grep.start(u"grep"_s, {u"-c"_s, marker, path});
    if (!grep.waitForFinished(-1) || grep.exitCode() != 0)
        qFatal("grep failed on %s", qPrintable(path));
}

struct Kind {
    const char* name;
    const char* generator;
    QString extension;
    QString marker;
    double budgetRatio;
};

QString MakeFile(const QDir& folder, const Kind& kind, int passes)
{
    const QString path = folder.filePath(
        u"%1-%2.%3"_s.arg(QString::fromLatin1(kind.name)).arg(passes).arg(kind.extension));
    if (QFileInfo::exists(path))
        return path;
    const QString written = path + u".part"_s;
    QProcess process;
    process.start(u"python3"_s, {QString::fromUtf8(kind.generator), u"--passes"_s,
                                 QString::number(passes), u"--out"_s, written});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("generator failed: %s", process.readAllStandardError().constData());
    if (!QFile::rename(written, path))
        qFatal("cannot name %s", qPrintable(path));
    return path;
}

void RegisterLoad(const Kind& kind, int passes, const QString& path)
{
    const QString name = u"%1Load/%2"_s.arg(QString::fromLatin1(kind.name)).arg(passes);
    benchmark::RegisterBenchmark(name.toStdString().c_str(),
                                 [kind, passes, path](benchmark::State& state) {
                                     // Just before the load, so that both meet the machine in the
                                     // same state.
                                     const double floorMs =
                                         bench::FloorMs([&] { Grep(kind.marker, path); });
                                     qsizetype rows = 0;
                                     std::unique_ptr<LoadedList> loaded;
                                     bench::MeasureAgainstBudget(
                                         state, kind.budgetRatio * floorMs, floorMs,
                                         [&] {
                                             loaded.reset();
                                             loaded = std::make_unique<LoadedList>();
                                         },
                                         [&] { rows = loaded->Load(path); });
                                     if (rows != passes)
                                         state.SkipWithError("the load did not list every pass");
                                     state.counters["MiB"] =
                                         double(QFileInfo(path).size()) / double(1 << 20);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(passes >= 1000000 ? 3 : 10);
    // No budget of its own: the reader's part of the load, beside the same floor.
    const QString readName = u"%1ReaderOnly/%2"_s.arg(QString::fromLatin1(kind.name)).arg(passes);
    benchmark::RegisterBenchmark(readName.toStdString().c_str(),
                                 [kind, passes, path](benchmark::State& state) {
                                     const double floorMs =
                                         bench::FloorMs([&] { Grep(kind.marker, path); });
                                     qsizetype rows = 0;
                                     const bool isExport = kind.extension == u"xml"_s;
                                     bench::MeasureAgainstBudget(state, 0, floorMs, [&] {
                                         rows = ReadOnly(path, isExport);
                                     });
                                     if (rows != passes)
                                         state.SkipWithError("the reader did not give every pass");
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(passes >= 1000000 ? 3 : 10);
}

} // namespace

int main(int argc, char** argv)
{
    // As vantrel's own main() does: the loads take and free their memory as the program's do.
    ReturnLargeBlocksWhenFreed();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::optional<QTemporaryDir> temporary;
    QString folder = qEnvironmentVariable("VANTREL_BENCH_FILES");
    if (folder.isEmpty()) {
        temporary.emplace();
        if (!temporary->isValid())
            qFatal("no temporary folder");
        folder = temporary->path();
    } else if (!QDir().mkpath(folder)) {
        qFatal("cannot make %s", qPrintable(folder));
    }

    const Kind html{"Html", VANTREL_REPORT_GENERATOR, u"htm"_s, u"td title="_s, 4};
    const Kind xml{"Xml", VANTREL_EXPORT_GENERATOR, u"xml"_s, u"<Row"_s, 6};
    const bool huge = qEnvironmentVariableIntValue("VANTREL_BENCH_3M") != 0;
    for (const int passes : {100000, 1000000, 3000000}) {
        if (passes == 3000000 && !huge)
            continue;
        RegisterLoad(html, passes, MakeFile(QDir(folder), html, passes));
    }
    for (const int passes : {100000, 1000000})
        RegisterLoad(xml, passes, MakeFile(QDir(folder), xml, passes));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
