#include "filter/Snapshots.h"

#include "platform/Cp1251.h"
#include "platform/ListView.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <future>
#include <thread>
#include <vector>

namespace vantrel {

namespace {

constexpr QLatin1StringView kSuffix(".flt");
constexpr int kFiguresPerRow = SnapshotReader::FieldCount - 1;
// Whole numbers of less than 16 digits: what a level can be written as.
constexpr qsizetype kMaxDigits = 15;

// A link goes, never what it leads to; a link to a directory stays, as the directory would.
bool MayDelete(const QFileInfo& entry)
{
    return entry.isSymLink() ? !entry.isDir() : entry.isFile();
}

QFileInfoList FilesOf(const QString& folder)
{
    // System lists links that lead nowhere, and special files, which MayDelete then passes over.
    return QDir(folder).entryInfoList(
        QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
}

} // namespace

QString SnapshotPath(const QString& programFolder, qint64 n)
{
    return SnapshotPath(programFolder, QString::number(n));
}

QString SnapshotPath(const QString& programFolder, QStringView name)
{
    QString path = programFolder;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    path += name;
    path += kSuffix;
    return path;
}

std::optional<qint64> SnapshotNumber(QStringView fileName)
{
    if (!fileName.endsWith(kSuffix))
        return std::nullopt;
    const QStringView digits = fileName.chopped(kSuffix.size());
    if (digits.isEmpty() || digits.size() > kMaxDigits || digits.front() == u'0')
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

namespace {

// The snapshot lines of rows first..last (1-based). Encoded cell by cell straight into the
// file's bytes: no text of the whole list is made, and a character takes at most one byte, so
// room is made once per row. Only the window's thread lets events run.
QByteArray SnapshotRows(const ListView& list, int first, int last, bool letEventsRun)
{
    QByteArray bytes(qsizetype(last - first + 1) * 48, Qt::Uninitialized);
    qsizetype used = 0;
    std::array<QString, kFiguresPerRow + 1> scratch; // for cells that hold number keys
    std::array<QStringView, kFiguresPerRow + 1> cells;
    // The rows of a sorted list lie anywhere in memory: their cells are asked for well ahead.
    constexpr int kCellsAhead = 16;
    constexpr int kTextsAhead = 8;
    constexpr int kColumns = kFiguresPerRow + 1;
    for (int i = first; i <= last; ++i) {
        if (letEventsRun)
            list.Model().LetEventsRunIfDue();
        if (i + kCellsAhead <= last)
            list.Model().PrefetchRowCells(i + kCellsAhead, kColumns);
        if (i + kTextsAhead <= last)
            list.Model().PrefetchRowTexts(i + kTextsAhead, kColumns);
        qsizetype rowLength = kFiguresPerRow + 2;
        for (int c = 0; c <= kFiguresPerRow; ++c) {
            cells[std::size_t(c)] = list.CellText(i, c + 1, scratch[std::size_t(c)]);
            rowLength += cells[std::size_t(c)].size();
        }
        if (used + rowLength > bytes.size())
            bytes.resize(std::max(used + rowLength, bytes.size() * 2));
        char* out = bytes.data() + used;
        for (int c = 0; c <= kFiguresPerRow; ++c) {
            if (c > 0)
                *out++ = ';';
            out = EncodeCp1251Into(cells[std::size_t(c)], out);
        }
        *out++ = '\r';
        *out++ = '\n';
        used = out - bytes.constData();
    }
    bytes.truncate(used);
    return bytes;
}

} // namespace

namespace {

// The snapshot encoded in ranges of rows, each on a thread of its own but the first: reading the
// list is all they do, and nothing changes it meanwhile (commands wait while the window's thread
// lets events run). The first range is encoded by the calling thread, letting events run when it
// is the window's.
QByteArray EncodeSnapshot(const ListView& list, bool onTheWindowThread)
{
    const int count = list.Count();
    const int parts = std::clamp<int>(
        std::min<int>(int(std::thread::hardware_concurrency()), count / 16384), 1, 8);
    std::vector<std::future<QByteArray>> later;
    for (int part = 1; part < parts; ++part) {
        const int first = int(qint64(count) * part / parts) + 1;
        const int last = int(qint64(count) * (part + 1) / parts);
        later.push_back(std::async(std::launch::async, [&list, first, last] {
            return SnapshotRows(list, first, last, false);
        }));
    }
    QByteArray bytes = SnapshotRows(list, 1, int(qint64(count) / parts), onTheWindowThread);
    for (std::future<QByteArray>& rows : later)
        bytes.append(rows.get());
    return bytes;
}

} // namespace

QByteArray SnapshotBytes(const ListView& list)
{
    return EncodeSnapshot(list, true);
}

QByteArray SnapshotBytesOffTheWindowThread(const ListView& list)
{
    return EncodeSnapshot(list, false);
}

std::optional<QString> WriteSnapshot(const ListView& list, const QString& path,
                                     const ByteWriter& write)
{
    return WriteWholeFile(path, SnapshotBytes(list), write);
}

std::optional<QByteArray> ReadSnapshot(const QString& path, qint64 sizeLimit)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return std::nullopt;
    const qint64 size = file.size();
    if (size > sizeLimit)
        return std::nullopt;
    // One byte more than the size seen at the open: a file that changed its size while it was
    // read is refused rather than taken cut, and a growing one never costs more than the limit.
    QByteArray bytes = file.read(size + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() != size)
        return std::nullopt;
    return bytes;
}

SnapshotReader::SnapshotReader(QByteArrayView bytes) : bytes_(bytes.toByteArray())
{
    skipEmptyLines();
}

int SnapshotReader::nextFields(std::array<QByteArrayView, FieldCount>& fields)
{
    // The text is the bytes decoded one to one, and CR, LF and ";" are ASCII: lines and fields
    // are cut on the bytes and only the fields are decoded.
    const QByteArrayView bytes(bytes_);
    qsizetype end = pos_;
    for (;;) {
        end = bytes.indexOf('\r', end);
        if (end < 0) {
            end = bytes.size();
            break;
        }
        if (end + 1 < bytes.size() && bytes[end + 1] == '\n')
            break;
        ++end;
    }
    QByteArrayView line = bytes.sliced(pos_, end - pos_);
    pos_ = std::min(end + 2, bytes.size());
    skipEmptyLines();

    int count = 0;
    while (count < FieldCount) {
        const qsizetype separator = line.indexOf(';');
        if (separator < 0) {
            fields[std::size_t(count++)] = line;
            break;
        }
        fields[std::size_t(count++)] = line.first(separator);
        line = line.sliced(separator + 1);
    }
    return count;
}

QStringList SnapshotReader::Next()
{
    std::array<QByteArrayView, FieldCount> fields;
    const int count = nextFields(fields);
    QStringList texts;
    texts.reserve(FieldCount);
    for (int i = 0; i < FieldCount; ++i)
        texts.append(i < count ? DecodeCp1251(fields[std::size_t(i)]) : QString());
    return texts;
}

void SnapshotReader::NextInto(ListRowBatch& batch)
{
    std::array<QByteArrayView, FieldCount> fields;
    const int count = nextFields(fields);
    for (int i = 0; i < FieldCount; ++i) {
        const QByteArrayView field = i < count ? fields[std::size_t(i)] : QByteArrayView();
        DecodeCp1251Into(field, batch.AppendText(field.size()));
    }
}

void SnapshotReader::skipEmptyLines()
{
    while (pos_ + 1 < bytes_.size() && bytes_[pos_] == '\r' && bytes_[pos_ + 1] == '\n')
        pos_ += 2;
}

std::vector<QStringList> ParseSnapshot(QByteArrayView bytes)
{
    std::vector<QStringList> rows;
    SnapshotReader reader(bytes);
    while (!reader.AtEnd())
        rows.push_back(reader.Next());
    return rows;
}

qint64 RemoveSnapshotsAbove(const QString& programFolder, qint64 level)
{
    qint64 highest = 0;
    for (const QFileInfo& entry : FilesOf(programFolder)) {
        const std::optional<qint64> n = SnapshotNumber(entry.fileName());
        if (!n)
            continue;
        if (*n > level && MayDelete(entry) && QFile::remove(entry.filePath()))
            continue;
        if (entry.isFile())
            highest = std::max(highest, *n);
    }
    return highest;
}

void DeleteAllSnapshots(const QString& programFolder)
{
    for (const QFileInfo& entry : FilesOf(programFolder)) {
        if (entry.fileName().endsWith(kSuffix) && MayDelete(entry))
            QFile::remove(entry.filePath());
    }
}

} // namespace vantrel
