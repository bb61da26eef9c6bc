/*
 * Loads an optimization file, either an HTML report or an XML export, into records and works out
 * the order to show them in. Both readers collect row texts in a batch and hand it over in
 * portions to one records builder. A failure is put in the file's error, and LoadPassFile then
 * returns without records. Otherwise the records keep the file's order, and only the separate list
 * of record numbers is sorted.
 */
#include "report/PassFileLoad.h"

#include "passes/PassRecords.h"
#include "platform/Conversions.h"
#include "platform/FourDecimalKey.h"
#include "report/PassReading.h"
#include "report/ReportReader.h"

#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace vantrel {

namespace {

const QString Point = QStringLiteral(".");

// Rows handed from the batch to the records at a time, so that the batch stays small.
constexpr int RowsPerBatch = 4096;

void TakeBatch(ListRowBatch& batch, PassRecordsBuilder& records)
{
    // The batch is cleared for reuse once its texts are handed over, so views into it must not be
    // kept beyond this call.
    records.AppendTexts(batch.Characters(), batch.Lengths().data(), std::size_t(batch.RowCount()));
    batch.Clear();
}

void ReadHtmlReport(const QString& path, PassFileLoad& file)
{
    const QFileInfo info(path);
    if (info.exists() && info.size() > ReportReader::MaxReportBytes) {
        file.error = QStringLiteral("Файл %1 больше 1 ГиБ: такой отчет не читается.").arg(path);
        return;
    }
    ReportReader reader(path, Point);
    const FigureMark mark = FigureMarkFor(Point);
    PassRecordsBuilder records;
    ListRowBatch batch(PassTextsPerRow);
    while (std::optional<ReportRowBytes> row = reader.NextBytes()) {
        TakeReportRow(*row, mark, batch, records);
        if (batch.RowCount() >= RowsPerBatch)
            TakeBatch(batch, records);
    }
    // The last rows, fewer than RowsPerBatch, are still in the batch when the loop ends.
    TakeBatch(batch, records);
    // The loop ends in the same way at the end of the file and on a read error, so this has to be
    // asked before the records are accepted.
    if (reader.Failed()) {
        file.error = QStringLiteral("Файл %1 не удалось прочитать.").arg(path);
        return;
    }
    file.records = records.Finish();
}

void ReadExportFile(const QString& path, const QString& forwardPath, PassFileLoad& file)
{
    file.fromExport = true;
    ExportProgress progress;
    const ReadExport read = ReadExportWithForward(path, progress, {}, forwardPath);
    const SpreadsheetExport& table = *read.table;
    if (!table.Ok()) {
        file.error = QStringLiteral("Файл не прочитан как xml-отчет оптимизации:\n%1\n\n%2")
                         .arg(path, table.Error());
        return;
    }
    file.warnings = table.Warnings();
    // Trouble with the forward file is only a warning: the main passes are loaded all the same.
    if (!read.forward->reason.isEmpty()) {
        file.warnings.append(
            QStringLiteral("Форвардный файл %1: %2").arg(read.forward->path, read.forward->reason));
    }
    PassRecordsBuilder records;
    // 10000 passes go over as 0 to 4096, 4096 to 8192 and 8192 to 10000; the end of each range is
    // not part of it.
    for (qsizetype from = 0; from < table.PassCount(); from += RowsPerBatch) {
        ListRowBatch batch = MakeExportPassTexts(
            table, from, std::min<qsizetype>(from + RowsPerBatch, table.PassCount()), Point);
        TakeBatch(batch, records);
    }
    SetExportRecordSources(records, read);
    file.records = records.Finish();
}

// A stable sort of the order on the column's four-decimal keys, as the list's sort does; left out
// when a record has no key (no number; with emptyLowest an empty text has the lowest).
void SortByKeys(std::vector<std::uint32_t>& order, const PassRecords& records, int column,
                bool emptyLowest)
{
    // Indexed by record number, not by place in the order, so the keys stay valid while the order
    // is being sorted.
    std::vector<std::optional<FourDecimalKey>> keys;
    keys.reserve(records.RecordCount());
    for (std::size_t record = 0; record < records.RecordCount(); ++record) {
        const QStringView text = records.TextView(record, column);
        if (emptyLowest && text.isEmpty()) {
            keys.emplace_back();
            continue;
        }
        const std::optional<double> value = LocaleNumber(text, Point);
        const std::optional<FourDecimalKey> key = value ? FourDecimalKey::Of(*value) : std::nullopt;
        // One text without a key leaves the whole order as it was, with no partial sort.
        if (!key)
            return;
        keys.push_back(key);
    }
    // No key sorts below every key.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
}

} // namespace

PassFileLoad LoadPassFile(const QString& path, const QString& forwardPath)
{
    PassFileLoad file;
    const bool isExport = LooksLikeSpreadsheetExportFile(path);
    if (!isExport && !forwardPath.isEmpty()) {
        file.error = QStringLiteral("Форвардный файл присоединяется только к xml-выгрузке, а %1 - "
                                    "не выгрузка.")
                         .arg(path);
        return file;
    }
    if (isExport)
        ReadExportFile(path, forwardPath, file);
    else
        ReadHtmlReport(path, file);
    if (file.Ok() && file.records->RecordCount() == 0)
        file.error = QStringLiteral("В файле %1 нет проходов оптимизации.").arg(path);
    if (!file.Ok()) {
        // A file that was read but has no passes also ends here, so its empty records are dropped.
        file.records = nullptr;
        return file;
    }
    file.order.resize(file.records->RecordCount());
    std::iota(file.order.begin(), file.order.end(), 0u);
    // The lesser column is sorted first: the stable sort by column 1 then keeps column 2's order
    // among equal keys, and the file's order after that. Records with columns 1 and 2 of (5, 2),
    // (3, 9) and (5, 1) go from 0, 1, 2 to 2, 0, 1 and then to 1, 2, 0.
    SortByKeys(file.order, *file.records, 2, isExport);
    SortByKeys(file.order, *file.records, 1, isExport);
    return file;
}

} // namespace vantrel
