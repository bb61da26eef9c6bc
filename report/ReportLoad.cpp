#include "report/ReportLoad.h"

#include "passes/PassList.h"
#include "passes/PassRecords.h"
#include "passes/PassTable.h"
#include "passes/RowSelection.h"
#include "widgets/CommonDialog.h"
#include "platform/Cp1251.h"
#include "platform/RegularFile.h"
#include "report/PassReading.h"
#include "report/ReportReader.h"
#include "report/SpreadsheetExport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Told after a load that left the list as it was.
QString ListKeptNote()
{
    return QStringLiteral("\n\nСписок проходов остался прежним.");
}

QString NoPassesMessage(const QString& path)
{
    return QStringLiteral("В файле нет проходов оптимизации:\n%1\n\nОткройте html-отчет "
                          "оптимизации тестера стратегий или его xml-экспорт.")
               .arg(path) +
           ListKeptNote();
}

QString UnreadableFileMessage(const QString& path)
{
    const QString why = QFileInfo(path).size() > ReportReader::MaxReportBytes
                            ? QStringLiteral("\n\nОтчет больше 1 ГБ: такой не читается.")
                            : QString();
    return QStringLiteral("Не удалось прочитать файл:\n%1").arg(path) + why + ListKeptNote();
}

// Puts the row's seven texts into the batch and its parameter text into the records and, when
// there is a table, under its pass number too.
void TakeRow(const ReportRowBytes& row, FigureMark mark, QStringView separator, ListRowBatch& batch,
             PassParameterWriter* parameters, PassRecordsBuilder& records)
{
    TakeReportRow(row, mark, batch, records);
    if (parameters)
        parameters->StoreBytes(DecodeCp1251(row.passText), separator, row.parameterText);
}

// The records' texts are the list's, appended in the same order: the list shares its buffer with
// them. A list that cannot share (it should not happen after a load) has its texts copied.
void GiveListTexts(PassList& list, PassRecordsBuilder& records)
{
    if (!records.AwaitsTexts() || records.SetTexts(list.ShareTexts()))
        return;
    auto chars = std::make_shared<std::vector<char16_t>>();
    QString scratch;
    for (std::size_t record = 0; record < records.RecordCount(); ++record) {
        for (int column = FirstPassTextColumn; column <= LastPassTextColumn; ++column) {
            const QStringView text = list.RecordCellText(record, column, scratch);
            chars->insert(chars->end(), text.utf16(), text.utf16() + text.size());
        }
    }
    (void)records.SetTexts(std::move(chars));
}

// Often enough for a moving progress bar and a responsive window, rarely enough that a report of
// 100,000 rows spends next to no time in the event loop.
constexpr qint64 EventIntervalMs = 30;

constexpr int TextsPerRow = PassTextsPerRow;

// The progress bar of an export's load, and the part of it that reading the file takes.
constexpr qint64 BarLength = 1 << 20;
constexpr double ReadingShare = 0.8;

// Feeds the scanned rows to the list in batches and their parameter texts to the table, and lets
// window events run between batches, when list and table hold every row so far.
class RowFeeder {
public:
    RowFeeder(PassList& list, PassParameters* parameters, PassRecordsBuilder& records,
              ReportLoadHost& host, const ReportReader& reader)
        : list_(list), parameters_(parameters ? std::make_optional<PassParameterWriter>(*parameters)
                                              : std::nullopt),
          records_(records), host_(host), reader_(reader), batch_(TextsPerRow)
    {
    }

    ListRowBatch& Batch() { return batch_; }
    PassParameterWriter* Parameters() { return parameters_ ? &*parameters_ : nullptr; }
    PassRecordsBuilder& Records() { return records_; }

    // Flushes the batch, moves the progress bar and lets events run, when it is time to.
    // False when the load must stop.
    bool TickIfDue()
    {
        // The clock is read every few rows only; a row takes well under a microsecond.
        constexpr unsigned RowsPerLook = 64;
        if (sinceTick_.isValid() && (++calls_ % RowsPerLook != 0 ||
                                     !sinceTick_.hasExpired(EventIntervalMs)))
            return true;
        Flush();
        host_.SetProgress(qMax<qsizetype>(reader_.Length(), 1),
                          qMin(reader_.Cursor(), qMax<qsizetype>(reader_.Length(), 1)));
        const bool goOn = host_.LetEventsRun();
        sinceTick_.start();
        return goOn;
    }

    void Flush()
    {
        if (!batch_.IsEmpty()) {
            records_.AppendLengths(batch_.Lengths().data(), std::size_t(batch_.RowCount()));
            list_.AddRows(batch_);
        }
        if (parameters_)
            parameters_->Flush();
    }

private:
    PassList& list_;
    std::optional<PassParameterWriter> parameters_;
    PassRecordsBuilder& records_;
    ReportLoadHost& host_;
    const ReportReader& reader_;
    ListRowBatch batch_;
    QElapsedTimer sinceTick_;
    unsigned calls_ = 0;
};

// The parameter texts of an export's passes, made from its cells when one is shown or saved: a
// text names every input of the header, so for a wide export whose passes hold few of them the
// texts of all passes would take many times the file. A pass number the export holds twice gives
// its last pass's text, as storing the texts one after another left it.
class ExportParameterTexts final : public PassParameterSource {
public:
    explicit ExportParameterTexts(std::shared_ptr<const SpreadsheetExport> table)
        : table_(std::move(table))
    {
    }

    std::optional<QString> Text(qint64 passNumber) const override
    {
        const std::optional<qsizetype> pass = table_->IndexOfLastPass(passNumber);
        if (!pass)
            return std::nullopt;
        return table_->ParameterText(*pass);
    }

private:
    std::shared_ptr<const SpreadsheetExport> table_;
};

// How far a reader got with the file.
enum class ReadOutcome {
    Read,     // the file's passes replaced the list
    NoPasses, // the file holds none: the list, the levels and the caption are as they were
    Stopped,  // the window closed meanwhile
};

// Reads the rows into the list and the parameter table. The list is replaced (replaceList) only
// at the first row: up to there the file is scanned as it would be anyway, so a file with no row
// costs one pass over it and leaves everything as it was, and a report costs nothing more.
ReadOutcome ReadRows(const QString& path, PassList& list, PassParameters* parameters,
                     PassRecordsBuilder& records, ReportLoadHost& host,
                     const std::function<void()>& replaceList, QStringList& problems)
{
    const QString separator = host.DecimalSeparator();
    const FigureMark mark = FigureMarkFor(separator);
    ReportReader reader(path, separator);
    host.ShowList(false);

    RowFeeder feeder(list, parameters, records, host, reader);
    if (!feeder.TickIfDue())
        return ReadOutcome::Stopped;
    bool goOn = true;
    const auto tick = [&feeder, &goOn] { return goOn = feeder.TickIfDue(); };
    std::optional<ReportRowBytes> row = reader.NextBytes(tick);
    if (!goOn)
        return ReadOutcome::Stopped;
    if (!row) {
        problems.append(reader.Failed() ? UnreadableFileMessage(path) : NoPassesMessage(path));
        return ReadOutcome::NoPasses;
    }
    replaceList();
    // Rows of real reports are a few hundred bytes, nearly all of it the parameter text; room for
    // more than will come costs address space only.
    const auto bytes = static_cast<std::size_t>(reader.Length());
    list.Reserve(bytes / 128, bytes / 4);
    // The records' texts are the list's (GiveListTexts): room for their places only.
    records.Reserve(bytes / 128, 0);
    do {
        TakeRow(*row, mark, separator, feeder.Batch(), feeder.Parameters(), records);
        if (!tick())
            return ReadOutcome::Stopped;
    } while ((row = reader.NextBytes(tick)));
    if (!goOn)
        return ReadOutcome::Stopped;
    feeder.Flush();
    // A file that could not be read to its end reads as the empty text. The parameters stored
    // meanwhile can stay: no row refers to them, and every later row overwrites its own entry.
    if (reader.Failed()) {
        list.Clear();
        (void)records.Finish();
    }
    GiveListTexts(list, records);
    return ReadOutcome::Read;
}

// Reads an XML export on a thread of its own while the window keeps answering, then, when it
// holds passes, puts them into the list in place of its rows (replaceList) as a report's rows.
// What was wrong with the file goes into problems.
ReadOutcome ReadExportRows(const QString& path, PassList& list, PassParameters* parameters,
                           PassRecordsBuilder& records, ReportLoadHost& host,
                           const std::function<void()>& replaceList, QStringList& problems)
{
    const QString separator = host.DecimalSeparator();
    host.ShowList(false);

    // One bar for the two halves: reading the file takes its first part, making the list's
    // texts the rest; it never runs back.
    qint64 barValue = 1;
    const auto showProgress = [&host, &barValue](double fraction) {
        barValue = std::clamp<qint64>(qint64(fraction * BarLength), barValue, BarLength);
        host.SetProgress(BarLength, barValue);
    };

    ExportProgress progress;
    std::atomic<bool> stopping{false};
    auto reading = std::async(std::launch::async, [path, &progress, &stopping] {
        return ReadExportWithForward(path, progress, [&stopping] { return stopping.load(); });
    });
    bool goOn = true;
    while (reading.wait_for(std::chrono::milliseconds(EventIntervalMs)) !=
           std::future_status::ready) {
        const qint64 total = progress.total.load();
        showProgress(total > 0 ? ReadingShare * double(progress.read.load()) / double(total) : 0);
        // A closing window (a termination signal closes it too) asks the reader to stop, which
        // it does between two pieces of the file, and is waited for.
        if (goOn && !host.LetEventsRun()) {
            goOn = false;
            stopping = true;
        }
    }
    ReadExport read = reading.get();
    if (!goOn)
        return ReadOutcome::Stopped;
    const SpreadsheetExport& table = *read.table;
    if (!table.Ok()) {
        problems.append(QStringLiteral("Файл не прочитан как xml-отчет оптимизации:\n%1\n\n%2")
                            .arg(path, table.Error()) +
                        ListKeptNote());
        return ReadOutcome::NoPasses;
    }
    if (table.PassCount() == 0) {
        problems.append(NoPassesMessage(path));
        return ReadOutcome::NoPasses;
    }
    replaceList();
    if (!table.Warnings().isEmpty()) {
        problems.append(QStringLiteral("В файле %1 прочитано не все:\n").arg(path) +
                        table.Warnings().join(u'\n'));
    }
    if (!read.forward->reason.isEmpty()) {
        problems.append(QStringLiteral("Форвардный файл %1:\n%2")
                            .arg(read.forward->path, read.forward->reason));
    }

    // The rows' parameter texts are the export's, made as they are asked for: record r is the
    // export's pass r.
    if (parameters)
        parameters->SetSource(std::make_shared<const ExportParameterTexts>(read.table));
    SetExportRecordSources(records, read);

    // The texts are made on threads of their own, a range of passes each; the window's thread
    // puts them into the list in order and lets events run meanwhile.
    const qsizetype passes = table.PassCount();
    const qsizetype parts = std::clamp<qsizetype>(
        std::min<qsizetype>(std::thread::hardware_concurrency(), passes / 4096), 1, 8);
    std::vector<std::pair<qsizetype, std::future<ListRowBatch>>> making;
    for (qsizetype part = 0; part < parts; ++part) {
        const qsizetype from = passes * part / parts;
        const qsizetype to = passes * (part + 1) / parts;
        making.emplace_back(
            from, std::async(std::launch::async, [shared = read.table, from, to, separator] {
                return MakeExportPassTexts(*shared, from, to, separator);
            }));
    }
    // Room for all of it at once: nothing appended is moved again.
    list.Reserve(std::size_t(passes), std::size_t(passes) * 64);
    for (auto& [from, texts] : making) {
        while (texts.wait_for(std::chrono::milliseconds(EventIntervalMs)) !=
               std::future_status::ready) {
            showProgress(ReadingShare + (1 - ReadingShare) * double(from) / double(passes));
            // The threads still making texts are waited for as their futures go.
            if (!host.LetEventsRun())
                return ReadOutcome::Stopped;
        }
        ListRowBatch made = texts.get();
        const qsizetype to = from + qsizetype(made.RowCount());
        records.AppendLengths(made.Lengths().data(), std::size_t(made.RowCount()));
        list.AddRows(made);
        showProgress(ReadingShare + (1 - ReadingShare) * double(to) / double(passes));
        if (!host.LetEventsRun())
            return ReadOutcome::Stopped;
    }
    GiveListTexts(list, records);
    host.ReportLoaded({LoadedReport::XmlExport, read.table, read.forward, path, records.Finish()});
    return ReadOutcome::Read;
}

} // namespace

namespace {

void LoadThroughDialog(CommonDialog& dialog, PassList& list, RowSelection& selection,
                       PassParameters* parameters, ReportLoadHost& host);
LoadOutcome LoadFile(const QString& path, PassList& list, RowSelection& selection,
                     PassParameters* parameters, ReportLoadHost& host);

} // namespace

void LoadReport(CommonDialog& dialog, PassList& list, RowSelection& selection,
                PassParameters& parameters, ReportLoadHost& host)
{
    LoadThroughDialog(dialog, list, selection, &parameters, host);
}

void LoadReport(CommonDialog& dialog, PassList& list, RowSelection& selection, ReportLoadHost& host)
{
    LoadThroughDialog(dialog, list, selection, nullptr, host);
}

LoadOutcome LoadReportFile(const QString& path, PassList& list, RowSelection& selection,
                           PassParameters& parameters, ReportLoadHost& host)
{
    return LoadFile(path, list, selection, &parameters, host);
}

LoadOutcome LoadReportFile(const QString& path, PassList& list, RowSelection& selection,
                           ReportLoadHost& host)
{
    return LoadFile(path, list, selection, nullptr, host);
}

namespace {

void LoadThroughDialog(CommonDialog& dialog, PassList& list, RowSelection& selection,
                       PassParameters* parameters, ReportLoadHost& host)
{
    dialog.SetFileName(QString());
    dialog.SetFilter(
        QStringLiteral("html файлы оптимизации|*.htm|xml файлы оптимизации (*.xml)|*.xml"));
    dialog.ShowOpen();
    const QString path = dialog.FileName();
    if (path.isEmpty())
        return;
    if (LoadFile(path, list, selection, parameters, host) == LoadOutcome::Loaded)
        dialog.FileUsed();
}

LoadOutcome LoadFile(const QString& path, PassList& list, RowSelection& selection,
                     PassParameters* parameters, ReportLoadHost& host)
{
    const bool isExport = LooksLikeSpreadsheetExportFile(path);
    // What belonged to the previous report goes once the file is known to hold passes.
    const auto replaceList = [&] {
        host.ResetFilter();
        list.Clear();
        host.SetCaption(QStringLiteral("Vantrel - ") + path);
        // The emptied list has no row whose parameters the box could still offer.
        host.ShowSelectedRowParameters();
        // Exports number their passes as they like; a report's passes keep their table of
        // 100,000.
        if (parameters) {
            parameters->AcceptAnyPassNumber(isExport);
            // An export sets its own source of parameter texts once it holds passes.
            parameters->SetSource(nullptr);
        }
    };
    QStringList problems;
    PassRecordsBuilder records;
    const ReadOutcome read =
        isExport ? ReadExportRows(path, list, parameters, records, host, replaceList, problems)
                 : ReadRows(path, list, parameters, records, host, replaceList, problems);
    if (read == ReadOutcome::Stopped)
        return LoadOutcome::Stopped;
    if (read == ReadOutcome::NoPasses) {
        host.ShowList(true);
        host.ShowLoadProblem(problems.join(QStringLiteral("\n\n")));
        return LoadOutcome::NoPasses;
    }
    if (!isExport)
        host.ReportLoaded({LoadedReport::HtmlReport, {}, {}, path, records.Finish()});

    host.SortByPassNumber();
    host.ShowList(true);
    if (list.Count() > 0)
        selection.SetSelected(1);
    host.FocusList();
    host.ShowSelectedRowParameters();
    host.EnableFilterCommand();
    if (!problems.isEmpty())
        host.ShowLoadProblem(problems.join(QStringLiteral("\n\n")));
    return LoadOutcome::Loaded;
}

} // namespace

} // namespace vantrel
