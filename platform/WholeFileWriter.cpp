#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

namespace vantrel {

namespace {

qint64 WriteToDevice(QIODevice& file, QByteArrayView bytes)
{
    return file.write(bytes.data(), bytes.size());
}

// Writes the file through a QSaveFile whose every step is checked.
std::optional<QString> WriteChecked(QSaveFile& file, QByteArrayView bytes, const ByteWriter& write,
                                    std::optional<QFileDevice::Permissions> permissions)
{
    // No direct-write fallback: it would truncate the old file before the new content is safe.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (permissions)
        file.setPermissions(*permissions);
    const qint64 written = write ? write(file, bytes) : WriteToDevice(file, bytes);
    // A small content only fills Qt's buffer, so a full disk shows first in the flush: commit()
    // would meet it too, yet rename the cut file into place all the same.
    if (written != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        QString error = file.errorString();
        if (file.error() == QFileDevice::NoError)
            error = QStringLiteral("Записана только часть файла (%1 из %2 байт)")
                        .arg(qMax<qint64>(written, 0))
                        .arg(bytes.size());
        // The unnamed file goes with `file`, without ever having had a name.
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

QString WholeFileTemporaryPath(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".vantrel-part"));
}

std::optional<QString> WriteWholeFile(const QString& path, QByteArrayView bytes,
                                      const ByteWriter& write)
{
    QFileInfo target(path);
    // As QSaveFile does: a link is written through, so the link itself stays a link.
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    const QString finalPath = target.filePath();
    if (target.isDir())
        return QStringLiteral("%1 — это папка").arg(QDir::toNativeSeparators(finalPath));
    // A FIFO or a device is never renamed over: the name would then hold a plain file.
    if (target.exists() && !target.isFile())
        return QStringLiteral("%1 — не обычный файл").arg(QDir::toNativeSeparators(finalPath));
    if (target.exists() && !target.isWritable())
        return QStringLiteral("Нет права на запись в файл %1")
            .arg(QDir::toNativeSeparators(finalPath));

    // A file of this name can only be left by an earlier write of ours that was killed.
    const QString partPath = WholeFileTemporaryPath(finalPath);
    QFile::remove(partPath);

    QSaveFile file(partPath);
    const std::optional<QFileDevice::Permissions> permissions =
        target.exists() ? std::optional(target.permissions()) : std::nullopt;
    if (std::optional<QString> error = WriteChecked(file, bytes, write, permissions))
        return error;

    // Replaces the old file in one step; QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(partPath).constData(),
                    QFile::encodeName(finalPath).constData()) != 0) {
        const QString error = qt_error_string(errno);
        QFile::remove(partPath);
        return error;
    }
    return std::nullopt;
}

} // namespace vantrel
