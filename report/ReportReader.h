#pragma once

#include "platform/MappedFile.h"
#include "report/ReportByteScanner.h"
#include "report/ReportRow.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vantrel {

// The rows of a report file, cut as ReportScanner cuts them from the file's whole text (its
// bytes decoded with the Windows-1251 table), scanned as bytes (see ReportByteScanner) straight
// from the page cache: the file is mapped (see MappedFile), not copied, and only the texts a row
// keeps are decoded.
//
// The scan goes through the file piece by piece: before it looks at a further piece, the file's
// size is checked, so a file cut while it is read fails instead of taking its rows so far for the
// whole (and the cut-off pages are never touched). A row that runs past the piece is cut again
// once the next one is in view; each new piece is at least as long as the unfinished part, so
// even a row that never ends costs no more than a few passes over the file.
class ReportReader {
public:
    static constexpr qsizetype DefaultPieceBytes = qsizetype(1) << 20;
    // A larger report is refused: its rows would take several times its size in memory.
    static constexpr qint64 MaxReportBytes = qint64(1) << 30;

    ReportReader(const QString& path, QString decimalSeparator,
                 qsizetype pieceBytes = DefaultPieceBytes, qint64 sizeLimit = MaxReportBytes);

    // The next row, or nothing at the end of the rows or when reading failed.
    std::optional<ReportRow> Next();
    // The same as views of the file's bytes, valid until the next call (they stay readable while
    // the reader lives, but their pages may have to be read in again). Between two pieces of
    // the file, between() runs (a row of hundreds of megabytes takes many); when it gives false
    // the reader stops there and gives nothing.
    std::optional<ReportRowBytes> NextBytes(const std::function<bool()>& between = {});

    // Whether the file could not be opened or read to its end (it also fails when it ends before
    // the size it had when it was opened), or is larger than the limit. Its text then counts as
    // empty, and the rows given before the failure are void.
    bool Failed() const { return failed_; }
    // Whether it failed because the file is larger than the limit.
    bool TooLarge() const { return tooLarge_; }
    qint64 SizeLimit() const { return sizeLimit_; }

    // The row cursor, 1-based in the whole text (see ReportScanner::Cursor), and the length of
    // the whole text, which is the size of the file.
    qsizetype Cursor() const { return scanner_.Cursor(); }
    qsizetype Length() const { return file_.Bytes().size(); }

private:
    // Brings a further piece, at least as long as the part from the row cursor on, into the
    // scanner's view, once the file is checked to be whole still; false once the whole file is
    // in view or it failed.
    bool viewMore();

    MappedFile file_;
    FigureMark mark_;
    qsizetype pieceBytes_;
    qint64 sizeLimit_;
    qsizetype viewed_ = 0;      // the length of the scanner's view, from the file's start
    qsizetype dropped_ = 0;     // the bytes before are let go of (MappedFile::Drop)
    ReportByteScanner scanner_; // over the file's first viewed_ bytes
    bool failed_ = false;
    bool tooLarge_ = false;
};

} // namespace vantrel
