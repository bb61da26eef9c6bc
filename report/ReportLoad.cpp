#include "report/ReportLoad.h"

#include "passes/PassList.h"
#include "passes/PassRecords.h"
#include "passes/PassTable.h"
#include "passes/RowSelection.h"
#include "platform/Cp1251.h"
#include "platform/LargeBuffer.h"
#include "platform/RegularFile.h"
#include "report/BatchQueue.h"
#include "report/PassReading.h"
#include "report/ReportReader.h"
#include "report/SpreadsheetExport.h"
#include "widgets/CommonDialog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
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

// A report's rows go through three threads: one cuts them from the file, one decodes their
// texts and keeps their parameter texts, and the window's thread puts them into the list (and
// the window's parameter table) and lets events run meanwhile. Each of the three takes about a
// third of a load, and the window never waits for more than one look at the clock.
//
// Rows as they are cut: views of the file's bytes, which the reader keeps while it lives.
struct CutBatch {
    std::vector<ReportRowBytes> rows;
    qsizetype cursor = 0; // the reader's after the batch's last row
};

// A batch's rows, as the list takes them, with each row's parameter text as the file holds it
// (for the window's table).
struct RowBatch {
    ListRowBatch rows{TextsPerRow};
    std::vector<QByteArrayView> parameterTexts;
    qsizetype cursor = 0;
};

// Enough rows for a batch that handing it over costs next to nothing beside them; few enough
// batches on their way that their buffers stay in the caches and are filled again, not fresh.
constexpr std::size_t RowsPerBatch = 4096;
// Events run after this many rows at the least (or further pieces of one giant row).
constexpr std::size_t RowsBetweenEvents = 64;
constexpr std::size_t BatchesInFlight = 4;

// The cutting thread: the rows from `first` on, in batches. Each further piece of the file
// that one row needs (a row of hundreds of megabytes takes many) counts in `pieces`.
void CutRows(ReportReader& reader, const ReportRowBytes& first,
             BatchQueue<CutBatch, BatchesInFlight>& queue, std::atomic<std::size_t>& pieces)
{
    struct Finished {
        BatchQueue<CutBatch, BatchesInFlight>& queue;
        ~Finished() { queue.Finish(); }
    } finished{queue};
    std::unique_ptr<CutBatch> batch = queue.TakeEmpty();
    if (!batch)
        return;
    const std::function<bool()> goOn = [&queue, &pieces] {
        pieces.fetch_add(1, std::memory_order_relaxed);
        return !queue.Stopping();
    };
    std::optional<ReportRowBytes> row = first;
    do {
        batch->rows.push_back(*row);
        if (batch->rows.size() >= RowsPerBatch) {
            batch->cursor = reader.Cursor();
            queue.PutFull(std::move(batch));
            if (!(batch = queue.TakeEmpty()))
                return;
        }
    } while ((row = reader.NextBytes(goOn)));
    if (!batch->rows.empty()) {
        batch->cursor = reader.Cursor();
        queue.PutFull(std::move(batch));
    }
}

// The decoding thread: the cut rows' texts into batches for the list, and their parameter texts
// into the records, which nothing else touches until it ends. The cursor after each batch goes
// to `cursor`, for the progress bar.
void DecodeRows(BatchQueue<CutBatch, BatchesInFlight>& cut, FigureMark mark, bool forTable,
                PassRecordsBuilder& records, BatchQueue<RowBatch, BatchesInFlight>& queue,
                std::atomic<qsizetype>& cursor)
{
    // However it ends, the cutting thread does not wait for it any more.
    struct Finished {
        BatchQueue<CutBatch, BatchesInFlight>& cut;
        BatchQueue<RowBatch, BatchesInFlight>& queue;
        ~Finished()
        {
            cut.Stop();
            queue.Finish();
        }
    } finished{cut, queue};
    while (std::unique_ptr<CutBatch> rows = cut.TakeFull()) {
        std::unique_ptr<RowBatch> batch = queue.TakeEmpty();
        if (!batch)
            return;
        for (const ReportRowBytes& row : rows->rows) {
            TakeReportRow(row, mark, batch->rows, records);
            if (forTable)
                batch->parameterTexts.push_back(row.parameterText);
        }
        records.AppendLengths(batch->rows.Lengths().data(), std::size_t(batch->rows.RowCount()));
        batch->cursor = rows->cursor;
        cursor.store(batch->cursor, std::memory_order_relaxed);
        rows->rows.clear();
        cut.PutEmpty(std::move(rows));
        queue.PutFull(std::move(batch));
    }
}

// Takes the pages of the list's and the records' room for the rows still to come on threads of
// their own, ahead of the appends, a slice of rows at a time across all of the arrays: fresh
// memory costs the clearing of its pages, on a million rows half a gigabyte of it, which would
// else be the appending threads'. A few threads take the slices in turn, since one thread
// clears pages more slowly than the load fills them.
class ListRoomFiller {
public:
    ListRoomFiller() = default;
    ListRoomFiller(const ListRoomFiller&) = delete;
    ListRoomFiller& operator=(const ListRoomFiller&) = delete;
    ~ListRoomFiller() { Stop(); }

    // The room for about `rows` more rows and `characters` more characters, as far as the list
    // has it, and as far as `recordParts` have it (PassRecordsBuilder::Room). Once only.
    void Start(PassList::RoomAhead room, const std::vector<PassList::RoomAhead::Part>& recordParts,
               std::size_t rows, std::size_t characters)
    {
        if (!filling_.empty() || rows == 0)
            return;
        room.rowParts.insert(room.rowParts.end(), recordParts.begin(), recordParts.end());
        room_ = std::move(room);
        rows_ = rows;
        characters_ = characters;
        // One thread for every so many bytes to take, as far as the machine has threads for them:
        // a small load's room is taken by one long before its appends come to it.
        std::size_t bytes =
            std::min(characters, room_.characters.items) * room_.characters.bytesPerItem;
        for (const PassList::RoomAhead::Part& part : room_.rowParts)
            bytes += std::min(rows, part.items) * part.bytesPerItem;
        const std::size_t threads =
            std::clamp<std::size_t>(std::min<std::size_t>(bytes / BytesPerThread + 1,
                                                          std::thread::hardware_concurrency() / 4),
                                    1, MaxThreads);
        for (std::size_t thread = 0; thread < threads; ++thread)
            filling_.push_back(std::async(std::launch::async, [this] { fillSlices(); }));
    }
    bool Started() const { return !filling_.empty(); }
    // Waits for the threads, which stop at their next slice; the room must not go before.
    void Stop()
    {
        stop_.store(true, std::memory_order_relaxed);
        for (std::future<void>& thread : filling_)
            thread.wait();
    }

private:
    static constexpr std::size_t MaxThreads = 3;
    static constexpr std::size_t BytesPerThread = std::size_t(128) << 20;
    static constexpr std::size_t SliceRows = 16384;

    void fillSlices()
    {
        while (!stop_.load(std::memory_order_relaxed)) {
            const std::size_t from = SliceRows * nextSlice_.fetch_add(1, std::memory_order_relaxed);
            if (from >= rows_)
                return;
            const std::size_t to = std::min(rows_, from + SliceRows);
            for (const PassList::RoomAhead::Part& part : room_.rowParts)
                fill(part, from, to);
            fill(room_.characters, characters_ * from / rows_, characters_ * to / rows_);
        }
    }

    static void fill(const PassList::RoomAhead::Part& part, std::size_t from, std::size_t to)
    {
        from = std::min(from, part.items);
        to = std::min(to, part.items);
        if (to > from)
            FillPages(part.start + from * part.bytesPerItem, (to - from) * part.bytesPerItem);
    }

    PassList::RoomAhead room_;
    std::size_t rows_ = 0;
    std::size_t characters_ = 0;
    std::atomic<std::size_t> nextSlice_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::future<void>> filling_;
};

// The room a load reserved in the list stays in small pages, which its fillers take ahead
// (see LargeBufferPages): the list asks for huge ones for room as large, which a step back,
// filling it without fillers, takes faster when the machine has them at hand.
void KeepInSmallPages(const PassList::RoomAhead& room)
{
    for (const PassList::RoomAhead::Part& part : room.rowParts)
        AdviseSmallPages(part.start, part.items * part.bytesPerItem);
    AdviseSmallPages(room.characters.start, room.characters.items * room.characters.bytesPerItem);
}

// Puts a batch's rows into the list and their parameter texts, under their pass numbers, into
// the window's table; the batch is emptied.
void PutRows(RowBatch& batch, QStringView separator, PassParameterWriter* parameters,
             PassList& list)
{
    if (parameters) {
        const char16_t* text = batch.rows.Characters();
        const std::vector<std::uint32_t>& lengths = batch.rows.Lengths();
        for (std::size_t row = 0; row < batch.parameterTexts.size(); ++row) {
            const std::size_t first = row * TextsPerRow;
            parameters->StoreBytes(QStringView(text, qsizetype(lengths[first])), separator,
                                   batch.parameterTexts[row]);
            for (int k = 0; k < TextsPerRow; ++k)
                text += lengths[first + std::size_t(k)];
        }
        batch.parameterTexts.clear();
    }
    list.AddRows(batch.rows);
}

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

    const qsizetype length = qMax<qsizetype>(reader.Length(), 1);
    QElapsedTimer sinceTick;
    const auto tick = [&](qsizetype cursor) {
        host.SetProgress(length, qMin(cursor, length));
        const bool goOn = host.LetEventsRun();
        sinceTick.start();
        return goOn;
    };
    if (!tick(reader.Cursor()))
        return ReadOutcome::Stopped;
    // The first row is looked for here: a file without one leaves everything as it was.
    bool goOn = true;
    std::optional<ReportRowBytes> row = reader.NextBytes([&] {
        if (sinceTick.hasExpired(EventIntervalMs))
            goOn = tick(reader.Cursor());
        return goOn;
    });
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
    KeepInSmallPages(list.Room());
    // The records' texts are the list's (GiveListTexts): room for their places only.
    records.Reserve(bytes / 128, 0);
    // Taken here, while nothing else touches the records: the decoding thread appends to them.
    const std::vector<PassList::RoomAhead::Part> recordRoom = records.Room();

    std::optional<PassParameterWriter> writer;
    if (parameters)
        writer.emplace(*parameters);
    BatchQueue<CutBatch, BatchesInFlight> cut;
    BatchQueue<RowBatch, BatchesInFlight> queue;
    std::atomic<qsizetype> cursor{reader.Cursor()};
    std::atomic<std::size_t> pieces{0};
    // However this ends, the threads are stopped and waited for before what they work on goes
    // (also when the second cannot be started).
    std::future<void> cutting;
    std::future<void> decoding;
    struct StopOnExit {
        BatchQueue<CutBatch, BatchesInFlight>& cut;
        BatchQueue<RowBatch, BatchesInFlight>& queue;
        std::future<void>& cutting;
        std::future<void>& decoding;
        ~StopOnExit()
        {
            cut.Stop();
            queue.Stop();
            for (std::future<void>* thread : {&cutting, &decoding}) {
                if (thread->valid())
                    thread->wait();
            }
        }
    } stopOnExit{cut, queue, cutting, decoding};
    cutting =
        std::async(std::launch::async, [&, first = *row] { CutRows(reader, first, cut, pieces); });
    decoding = std::async(std::launch::async, [&] {
        DecodeRows(cut, mark, writer.has_value(), records, queue, cursor);
    });
    ListRoomFiller filler;
    std::size_t rowsSinceTick = 0;
    std::size_t piecesAtTick = 0;
    for (bool finished = false; !finished;) {
        // Until events are due, or for another interval when they were due but did not run.
        const qint64 dueInMs = EventIntervalMs - sinceTick.elapsed();
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(dueInMs > 0 ? dueInMs : EventIntervalMs);
        if (std::unique_ptr<RowBatch> batch = queue.TakeFull(deadline, finished)) {
            // The file's rest holds about as many rows and characters per byte as its first
            // batch; a little more is taken, as what is short of it costs the appends.
            if (!filler.Started() && batch->cursor > 0) {
                const double scale = 1.05 * double(length) / double(batch->cursor);
                filler.Start(list.Room(), recordRoom, std::size_t(scale * batch->rows.RowCount()),
                             std::size_t(scale * double(batch->rows.CharacterCount())));
            }
            rowsSinceTick += std::size_t(batch->rows.RowCount());
            PutRows(*batch, separator, writer ? &*writer : nullptr, list);
            queue.PutEmpty(std::move(batch));
        }
        // Events run when it is time and the load went on meanwhile: rows came, or the reader
        // went through further pieces of one giant row. A report whose rows after the first
        // came all at once ends without events after its caption, so that a click meanwhile
        // is not refused as one during a load but runs once the list is there.
        const std::size_t piecesNow = pieces.load(std::memory_order_relaxed);
        if (!finished && sinceTick.hasExpired(EventIntervalMs) &&
            (rowsSinceTick >= RowsBetweenEvents || piecesNow != piecesAtTick)) {
            rowsSinceTick = 0;
            piecesAtTick = piecesNow;
            // The list and the table hold every row so far when events run.
            if (writer)
                writer->Flush();
            if (!tick(cursor.load(std::memory_order_relaxed)))
                return ReadOutcome::Stopped;
        }
    }
    // What went wrong on the threads goes on from here.
    cutting.get();
    decoding.get();
    filler.Stop();
    if (writer)
        writer->Flush();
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
    // Room for all of it at once: nothing appended is moved again. The rows' pages are taken
    // meanwhile, while the texts are made; their characters' count is not known before.
    list.Reserve(std::size_t(passes), std::size_t(passes) * 64);
    KeepInSmallPages(list.Room());
    ListRoomFiller filler;
    filler.Start(list.Room(), {}, std::size_t(passes), 0);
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
    filler.Stop();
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
