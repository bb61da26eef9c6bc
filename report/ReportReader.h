#pragma once

#include "report/ReportScanner.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace vantrel {

// The rows of a report file, cut as ReportScanner cuts them from the file's whole text (its
// bytes decoded with the Windows-1251 table), while only the text from the current row on is
// held in memory: the file is read and decoded piece by piece, and the text before the row
// cursor is let go. One byte is one character, so the pieces decode independently.
//
// A row that runs past the text read so far is cut again once more text is in; the text read
// each time is at least as long as the unfinished part, so even a row that never ends costs no
// more than a few passes over the file.
class ReportReader {
public:
    static constexpr qsizetype DefaultPieceBytes = qsizetype(1) << 20;
    // A larger report is refused: its rows would take several times its size in memory.
    static constexpr qint64 MaxReportBytes = qint64(1) << 30;

    ReportReader(const QString& path, QString decimalSeparator,
                 qsizetype pieceBytes = DefaultPieceBytes, qint64 sizeLimit = MaxReportBytes);

    // The next row, or nothing at the end of the rows or when reading failed.
    std::optional<ReportRow> Next();

    // Whether the file could not be opened or read to its end, or is larger than the limit. Its
    // text then counts as empty, and the rows given before the failure are void.
    bool Failed() const { return failed_; }

    // The row cursor, 1-based in the whole text (see ReportScanner::Cursor), and the length of
    // the whole text, which is the size of the file.
    qsizetype Cursor() const { return base_ + scanner_.Cursor(); }
    qsizetype Length() const { return length_; }

private:
    // Lets go of the text that the next row cannot reach and reads a piece at least as long as
    // what is left; false once the file is read or failed.
    bool readMore();

    QFile file_;
    QString decimalSeparator_;
    qsizetype pieceBytes_;
    qint64 sizeLimit_;
    qsizetype length_ = 0;
    QByteArray piece_;
    QString window_; // the text from position base_ on (0-based)
    qsizetype base_ = 0;
    ReportScanner scanner_; // over window_
    bool failed_ = false;
};

} // namespace vantrel
