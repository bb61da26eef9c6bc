#include "filter/Snapshots.h"

#include "platform/Cp1251.h"
#include "platform/ListView.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

QByteArray SnapshotBytes(const ListView& list)
{
    const int count = list.Count();
    QString text;
    text.reserve(qsizetype(count) * 48);
    for (int i = 1; i <= count; ++i) {
        text += list.Text(i);
        for (int k = 1; k <= kFiguresPerRow; ++k) {
            text += u';';
            text += list.SubItems(i, k);
        }
        text += QLatin1StringView("\r\n");
    }
    return EncodeCp1251(text);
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

SnapshotReader::SnapshotReader(QByteArrayView bytes) : text_(DecodeCp1251(bytes))
{
    skipEmptyLines();
}

QStringList SnapshotReader::Next()
{
    const QStringView text(text_);
    qsizetype end = pos_;
    for (;;) {
        end = text.indexOf(u'\r', end);
        if (end < 0) {
            end = text.size();
            break;
        }
        if (end + 1 < text.size() && text[end + 1] == u'\n')
            break;
        ++end;
    }
    QStringView line = text.sliced(pos_, end - pos_);
    pos_ = std::min(end + 2, text.size());
    skipEmptyLines();

    QStringList fields;
    fields.reserve(FieldCount);
    while (fields.size() < FieldCount) {
        const qsizetype separator = line.indexOf(u';');
        if (separator < 0) {
            fields.append(line.toString());
            break;
        }
        fields.append(line.first(separator).toString());
        line = line.sliced(separator + 1);
    }
    while (fields.size() < FieldCount)
        fields.append(QString());
    return fields;
}

void SnapshotReader::skipEmptyLines()
{
    while (pos_ + 1 < text_.size() && text_[pos_] == u'\r' && text_[pos_ + 1] == u'\n')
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
