#pragma once

#include "platform/ListRowBatch.h"
#include "report/ReportByteScanner.h"
#include "report/SpreadsheetExport.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>

namespace vantrel {

class PassRecordsBuilder;

// What the main window's load and LoadPassFile read a report with: the same texts and records
// whether a window shows them or not. Nothing here touches a widget.

// The list's texts of a pass: the pass number and the six figures.
inline constexpr int PassTextsPerRow = 7;

// Puts the HTML report row's seven texts into the batch, decoding only them (the figures as the
// list shows them with that mark), and its parameter bytes into the records as the next
// record's.
void TakeReportRow(const ReportRowBytes& row, FigureMark mark, ListRowBatch& batch,
                   PassRecordsBuilder& records);

// The bytes an export's reader has taken so far, and the file's size, for the progress bar.
struct ExportProgress {
    std::atomic<qint64> read{0};
    std::atomic<qint64> total{0};
};

struct ReadExport {
    std::shared_ptr<const SpreadsheetExport> table;
    std::shared_ptr<const ForwardJoin> forward;
};

// The export and its forward file: the one beside it, or forwardPath when given. The read ends
// early when `stop` says so.
ReadExport ReadExportWithForward(const QString& path, ExportProgress& progress,
                                 const ReadStopRequest& stop, const QString& forwardPath = {});

// The list's texts of a range of an export's passes, as Figures and PassText give them, made from
// the bytes without a text per call. Any thread may make them.
ListRowBatch MakeExportPassTexts(const SpreadsheetExport& table, qsizetype from, qsizetype to,
                                 QStringView separator);

// What the records of an export make on demand: record r is the export's pass r, its parameter
// text made from its cells, and the further figures of the export and its forward file.
void SetExportRecordSources(PassRecordsBuilder& records, const ReadExport& read);

} // namespace vantrel
