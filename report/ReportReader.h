#pragma once

#include "report/ReportByteScanner.h"
#include "report/ReportRow.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

namespace vantrel {

// The rows of a report file, cut as ReportScanner cuts them from the file's whole text (its
// bytes decoded with the Windows-1251 table), while only the bytes from the current row on are
// held in memory: the file is read piece by piece, scanned as bytes (see ReportByteScanner), and
// the bytes before the row cursor are let go. Only the texts a row keeps are decoded.
//
// A row that runs past the bytes read so far is cut again once more are in; the piece read each
// time is at least as long as the unfinished part, so even a row that never ends costs no more
// than a few passes over the file.
class ReportReader {
public:
    static constexpr qsizetype DefaultPieceBytes = qsizetype(1) << 20;
    // A larger report is refused: its rows would take several times its size in memory.
    static constexpr qint64 MaxReportBytes = qint64(1) << 30;

    ReportReader(const QString& path, QString decimalSeparator,
                 qsizetype pieceBytes = DefaultPieceBytes, qint64 sizeLimit = MaxReportBytes);

    // The next row, or nothing at the end of the rows or when reading failed.
    std::optional<ReportRow> Next();
    // The same as views of the file's bytes, valid until the next call. Between two reads of the
    // file, between() runs (a row of hundreds of megabytes takes many); when it gives false the
    // reader stops there and gives nothing.
    std::optional<ReportRowBytes> NextBytes(const std::function<bool()>& between = {});

    // Whether the file could not be opened or read to its end (it also fails when it ends before
    // the size it had when it was opened), or is larger than the limit. Its text then counts as
    // empty, and the rows given before the failure are void.
    bool Failed() const { return failed_; }
    // Whether it failed because the file is larger than the limit (at the start or while read).
    bool TooLarge() const { return tooLarge_; }
    qint64 SizeLimit() const { return sizeLimit_; }

    // The row cursor, 1-based in the whole text (see ReportScanner::Cursor), and the length of
    // the whole text, which is the size of the file.
    qsizetype Cursor() const { return base_ + scanner_.Cursor(); }
    qsizetype Length() const { return length_; }

private:
    // Lets go of the bytes that the next row cannot reach and reads a piece at least as long as
    // what is left; false once the file is read or failed.
    bool readMore();

    QFile file_;
    FigureMark mark_;
    qsizetype pieceBytes_;
    qint64 sizeLimit_;
    qsizetype length_ = 0;
    QByteArray window_; // the file's bytes from position base_ on (0-based)
    qsizetype base_ = 0;
    ReportByteScanner scanner_; // over window_
    bool failed_ = false;
    bool tooLarge_ = false;
};

} // namespace vantrel
