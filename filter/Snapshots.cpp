#include "filter/Snapshots.h"

#include "passes/PassList.h"
#include "platform/Cp1251.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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

// ".<n>.flt.vantrel-part": what a snapshot write killed before its rename leaves.
bool IsLeftOfAKilledWrite(const QString& fileName)
{
    constexpr QLatin1StringView kPart(".vantrel-part");
    if (!fileName.startsWith(u'.') || !fileName.endsWith(kPart))
        return false;
    return SnapshotNumber(QStringView(fileName).sliced(1).chopped(kPart.size())).has_value();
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

// Where a row's line lies among the lines encoded in storage order: which part, where in it.
struct EncodedLine {
    std::uint32_t part = 0;
    std::uint32_t length = 0;
    std::size_t offset = 0;
};

// The snapshot lines of the shown rows among records first..last - 1, encoded cell by cell one
// after another in the order the records lie in memory, and for each its place (lines, by row).
// No text of the whole list is made, and a character takes at most one byte, so room is made
// once per row. Only the window's thread lets events run.
QByteArray EncodeRecords(const PassList& model, const std::vector<int>& rowOf, std::size_t first,
                         std::size_t last, std::uint32_t part, std::vector<EncodedLine>& lines,
                         bool letEventsRun)
{
    QByteArray bytes(qsizetype(last - first) * 48, Qt::Uninitialized);
    qsizetype used = 0;
    std::array<QString, kFiguresPerRow + 1> scratch; // for cells that hold number keys
    std::array<QStringView, kFiguresPerRow + 1> cells;
    for (std::size_t record = first; record < last; ++record) {
        if (letEventsRun)
            model.LetEventsRunIfDue();
        const int row = rowOf[record];
        if (row == 0)
            continue;
        qsizetype rowLength = kFiguresPerRow + 2;
        for (int c = 0; c <= kFiguresPerRow; ++c) {
            cells[std::size_t(c)] = model.RecordCellText(record, c + 1, scratch[std::size_t(c)]);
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
        const qsizetype end = out - bytes.constData();
        lines[std::size_t(row - 1)] = {part, std::uint32_t(end - used), std::size_t(used)};
        used = end;
    }
    bytes.truncate(used);
    return bytes;
}

// Copies the lines of rows first..last - 1 (0-based) into the file's bytes at their places.
void PlaceLines(const std::vector<QByteArray>& parts, const std::vector<EncodedLine>& lines,
                const std::vector<std::size_t>& starts, std::size_t first, std::size_t last,
                char* out)
{
    // The lines of a sorted list lie anywhere among the parts: they are asked for ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t row = first; row < last; ++row) {
        if (row + kAhead < last) {
            const EncodedLine& ahead = lines[row + kAhead];
            __builtin_prefetch(parts[ahead.part].constData() + ahead.offset);
        }
        const EncodedLine& line = lines[row];
        std::memcpy(out + starts[row], parts[line.part].constData() + line.offset, line.length);
    }
}

// The snapshot of the shown rows. A sorted list's rows lie anywhere in memory, so the lines are
// encoded in the order the rows' cells lie (in ranges of records, each on a thread of its own
// but the first), then copied into the list's order (in ranges of rows, the same way). Reading
// the list is all the threads do, and nothing changes it meanwhile (commands wait while the
// window's thread lets events run). The first range is done by the calling thread, letting
// events run when it is the window's.
QByteArray EncodeSnapshot(const PassList& list, bool onTheWindowThread)
{
    const PassList& model = list;
    const std::vector<int> rowOf = model.RowsOfRecords();
    const std::size_t rows = std::size_t(list.Count());
    const std::size_t records = rowOf.size();
    const std::size_t parts = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), rows / 16384), 1, 8);

    std::vector<EncodedLine> lines(rows);
    std::vector<QByteArray> encoded(parts);
    {
        std::vector<std::future<void>> later;
        for (std::size_t part = 1; part < parts; ++part) {
            later.push_back(std::async(std::launch::async, [&, part] {
                encoded[part] =
                    EncodeRecords(model, rowOf, records * part / parts,
                                  records * (part + 1) / parts, std::uint32_t(part), lines, false);
            }));
        }
        encoded[0] = EncodeRecords(model, rowOf, 0, records / parts, 0, lines, onTheWindowThread);
        for (std::future<void>& part : later)
            part.get();
    }

    std::vector<std::size_t> starts(rows);
    std::size_t size = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        starts[row] = size;
        size += lines[row].length;
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    char* const out = bytes.data();
    std::vector<std::future<void>> later;
    for (std::size_t part = 1; part < parts; ++part) {
        later.push_back(std::async(std::launch::async, [&, part] {
            PlaceLines(encoded, lines, starts, rows * part / parts, rows * (part + 1) / parts, out);
        }));
    }
    PlaceLines(encoded, lines, starts, 0, rows / parts, out);
    for (std::future<void>& part : later)
        part.get();
    return bytes;
}

} // namespace

QByteArray SnapshotBytes(const PassList& list)
{
    return EncodeSnapshot(list, true);
}

QByteArray SnapshotBytesOffTheWindowThread(const PassList& list)
{
    return EncodeSnapshot(list, false);
}

std::optional<QString> WriteSnapshot(const PassList& list, const QString& path,
                                     const ByteWriter& write)
{
    return WriteSnapshotBytes(path, SnapshotBytes(list), write);
}

std::optional<QString> WriteSnapshotBytes(const QString& path, QByteArrayView bytes,
                                          const ByteWriter& write)
{
    return WriteWholeFile(path, bytes, write, LinkAtPath::Replace);
}

std::optional<QByteArray> ReadSnapshot(const QString& path, qint64 sizeLimit)
{
    const MappedFile file = MapSnapshot(path, sizeLimit);
    if (!file.Ok())
        return std::nullopt;
    QByteArray bytes = file.Bytes().toByteArray();
    if (!file.StillWhole())
        return std::nullopt;
    return bytes;
}

MappedFile MapSnapshot(const QString& path, qint64 sizeLimit)
{
    if (QFileInfo(path).isSymLink())
        return {};
    // A file that changes its size while it is read is refused rather than taken cut.
    return MappedFile(path, sizeLimit);
}

SnapshotCheck CheckSnapshot(QByteArrayView bytes)
{
    constexpr qsizetype kSeparators = SnapshotReader::FieldCount - 1;
    SnapshotCheck check;
    qsizetype pos = 0;
    qint64 line = 0;
    while (pos < bytes.size()) {
        ++line;
        // The line ends at the first CR that a LF follows, as the reader cuts it.
        qsizetype end = pos;
        for (;;) {
            end = bytes.indexOf('\r', end);
            if (end < 0 || end + 1 >= bytes.size()) {
                check.damagedLine = line;
                return check;
            }
            if (bytes[end + 1] == '\n')
                break;
            ++end;
        }
        if (std::count(bytes.begin() + pos, bytes.begin() + end, ';') != kSeparators) {
            check.damagedLine = line;
            return check;
        }
        pos = end + 2;
    }
    check.rows = line;
    check.characters = bytes.size() - line * (kSeparators + 2);
    return check;
}

SnapshotReader::SnapshotReader(QByteArrayView bytes) : bytes_(bytes)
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
        if ((entry.fileName().endsWith(kSuffix) || IsLeftOfAKilledWrite(entry.fileName())) &&
            MayDelete(entry))
            QFile::remove(entry.filePath());
    }
}

quint64 SnapshotDigest(QByteArrayView bytes)
{
    // A fixed seed: the same bytes give the same digest in every run.
    return quint64(qHash(bytes, 0x5f3759df)) ^ quint64(bytes.size());
}

} // namespace vantrel
