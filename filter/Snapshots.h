#pragma once

#include "platform/MappedFile.h"
#include "platform/WholeFileWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace vantrel {

class ListRowBatch;
class PassList;

// Snapshot files keep the pass list of one filter level: snapshot n holds the list as it was
// before the step that raised the level to n. They live in the program's folder as "<n>.flt".
//
// Format: 8-bit text in the Windows-1251 table, one line per row in display order, each line ended
// by CR LF; a line is the row's text and its sub-items 1 to 6, joined by ";" without quoting. No
// header, no trailer: a list without rows gives an empty file. The hidden sort key is not kept.

// The folder joined to n in plain digits followed by ".flt".
QString SnapshotPath(const QString& programFolder, qint64 n);
// The folder joined to the name given followed by ".flt"; the step back names its snapshot after
// the level caption as it stands.
QString SnapshotPath(const QString& programFolder, QStringView name);

// The snapshot number of a file name: plain digits without sign or leading zeros, then ".flt".
// Names of 16 digits and more are no snapshots: no level ever reaches them.
std::optional<qint64> SnapshotNumber(QStringView fileName);

// The file contents for the list as it is shown.
QByteArray SnapshotBytes(const PassList& list);
// The same, for a thread other than the window's, which lets no events run: the window's thread
// may read the list meanwhile but not change it.
QByteArray SnapshotBytesOffTheWindowThread(const PassList& list);
// Creates or replaces the file with the list's snapshot through WriteWholeFile: the file is
// written aside and put in place only when complete and flushed, so a failure (a full disk among
// them) never leaves a part of it. Nothing is written through a link: a link under the name is
// replaced by the file (LinkAtPath::Replace), and a folder shared with other users is refused.
// Gives the error text when the file could not be written; the filter step then goes on without
// a snapshot and says so. `write` is the tests' seam for a short write.
std::optional<QString> WriteSnapshot(const PassList& list, const QString& path,
                                     const ByteWriter& write = {});
// The same for bytes already made.
std::optional<QString> WriteSnapshotBytes(const QString& path, QByteArrayView bytes,
                                          const ByteWriter& write = {});

// The largest snapshot read back: the bound of the report reader (ReportReader::MaxReportBytes),
// since a snapshot holds no more than the rows of one report.
inline constexpr qint64 MaxSnapshotBytes = qint64(1) << 30;

// A digest of a snapshot's bytes: a step back that reads the bytes a filter step wrote knows its
// rows without comparing them one by one.
quint64 SnapshotDigest(QByteArrayView bytes);

// The whole file, or nothing when it is missing, a link (snapshots are never written as links,
// so one there was put by someone else), no regular file (a FIFO is refused without waiting for a
// writer), larger than the limit, or cannot be read.
std::optional<QByteArray> ReadSnapshot(const QString& path, qint64 sizeLimit = MaxSnapshotBytes);
// The same bytes without a copy: the file mapped from the page cache (see MappedFile), failed
// (Ok() false) where ReadSnapshot gives nothing. A reader that went through the bytes asks
// StillWhole() before it trusts them.
MappedFile MapSnapshot(const QString& path, qint64 sizeLimit = MaxSnapshotBytes);

// How a snapshot compares with what the filter step writes: every line a row of exactly seven
// fields (six ";") ended by CR LF, the last one too. An empty line, a line of more or fewer
// fields and a last line without its line end (a file cut short) are damage; inside a line a lone
// CR or LF is a field's text. The step back takes a snapshot only when it is sound, and the
// filter step writes one only when it reads back as the rows it was made from.
struct SnapshotCheck {
    // The first line (counted from 1) that is no such row; 0 when every line is one.
    qint64 damagedLine = 0;
    // For a sound snapshot: its rows, and the characters of all their fields together.
    qint64 rows = 0;
    qint64 characters = 0;

    bool Sound() const { return damagedLine == 0; }
};
SnapshotCheck CheckSnapshot(QByteArrayView bytes);

// Reads the rows of a snapshot one after the other. Lines end at CR LF; a lone CR or LF stays in
// its field, and the last line needs no CR LF. Empty lines hold no row and are passed over. On a
// sound snapshot (CheckSnapshot) each line gives one row of exactly its seven fields.
// Each row comes with exactly seven texts: fields beyond the seventh are dropped, missing ones
// are empty. The bytes are read where they lie: they must outlive the reader.
class SnapshotReader {
public:
    static constexpr int FieldCount = 7;

    explicit SnapshotReader(QByteArrayView bytes);

    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // The next row; only while not AtEnd().
    QStringList Next();
    // The same, appended to a batch of FieldCount texts a row, with no string per field.
    void NextInto(ListRowBatch& batch);

private:
    // The next line's fields as byte ranges, and the reader moved past the line.
    int nextFields(std::array<QByteArrayView, FieldCount>& fields);
    void skipEmptyLines();

    QByteArrayView bytes_;
    qsizetype pos_ = 0;
};

// Every row of a snapshot, in file order.
std::vector<QStringList> ParseSnapshot(QByteArrayView bytes);

// Deletes the snapshots numbered above the level and gives the highest snapshot number left, 0
// when none is. The folder is listed once, whatever the level. A snapshot that cannot be deleted
// stays and counts; a directory of a snapshot's name is neither deleted nor counted.
qint64 RemoveSnapshotsAbove(const QString& programFolder, qint64 level);

// Deletes every file in the folder whose name ends in ".flt": regular files, and symbolic links
// that do not lead to a directory (the link itself goes, never what it leads to). Directories,
// links to directories and special files stay. Files that cannot be deleted stay. The hidden
// file a killed snapshot write leaves (WholeFileTemporaryPath of a snapshot) goes too.
void DeleteAllSnapshots(const QString& programFolder);

} // namespace vantrel
