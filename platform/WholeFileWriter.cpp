#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A file descriptor that is closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Closes it now; false when the close reports an error (a late write error among them).
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

QString SystemError()
{
    return qt_error_string(errno);
}

// The Replace form of WriteWholeFile. Everything is done relative to the folder opened once, so
// the names looked at, made and renamed are the ones in that folder, and no name in it is ever
// followed.
std::optional<QString> WriteReplacingLink(const QString& path, QByteArrayView bytes,
                                          const ByteWriter& write)
{
    const QFileInfo info(path);
    const QString folderPath = info.dir().path();
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray partName =
        QFile::encodeName(QFileInfo(WholeFileTemporaryPath(path)).fileName());
    const QString shown = QDir::toNativeSeparators(path);

    const Descriptor folder(
        ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return SystemError();
    struct stat folderStatus {};
    if (::fstat(folder.Get(), &folderStatus) != 0)
        return SystemError();
    if (!MayRemoveEntries(folderStatus.st_mode, folderStatus.st_uid, ::geteuid())) {
        return QStringLiteral("Папка %1 общая с другими пользователями: их файлы в ней нельзя ни "
                              "удалить, ни заменить, поэтому файлы программы в ней не пишутся")
            .arg(QDir::toNativeSeparators(folderPath));
    }

    struct stat status {};
    if (::fstatat(folder.Get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(status.st_mode))
            return QStringLiteral("%1 — это папка").arg(shown);
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
            return QStringLiteral("%1 — не обычный файл").arg(shown);
        if (S_ISREG(status.st_mode) &&
            ::faccessat(folder.Get(), name.constData(), W_OK, AT_EACCESS) != 0)
            return QStringLiteral("Нет права на запись в файл %1").arg(shown);
    }

    // A file of this name can only be left by an earlier write of ours that was killed; a link
    // of this name goes as a link.
    ::unlinkat(folder.Get(), partName.constData(), 0);
    Descriptor part(::openat(folder.Get(), partName.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!part.IsOpen())
        return SystemError();
    const auto removePart = [&folder, &partName] {
        ::unlinkat(folder.Get(), partName.constData(), 0);
    };

    std::optional<QString> error;
    {
        QFile file;
        if (!file.open(part.Get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            error = file.errorString();
        } else {
            const qint64 written = write ? write(file, bytes) : WriteToDevice(file, bytes);
            if (written != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
                error = file.error() != QFileDevice::NoError
                            ? file.errorString()
                            : QStringLiteral("Записана только часть файла (%1 из %2 байт)")
                                  .arg(qMax<qint64>(written, 0))
                                  .arg(bytes.size());
            }
        }
    }
    if (!error && (::fsync(part.Get()) != 0 || !part.Close()))
        error = SystemError();
    if (error) {
        removePart();
        return error;
    }
    // rename replaces the name itself: a link there goes, what it led to stays as it was.
    if (::renameat(folder.Get(), partName.constData(), folder.Get(), name.constData()) != 0) {
        error = SystemError();
        removePart();
        return error;
    }
    return std::nullopt;
}

} // namespace

bool MayRemoveEntries(unsigned mode, unsigned owner, unsigned user)
{
    return user == 0 || (mode & S_ISVTX) == 0 || owner == user;
}

bool MayRemoveEntriesOf(const QString& folder)
{
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    return MayRemoveEntries(status.st_mode, status.st_uid, ::geteuid());
}

QString WholeFileTemporaryPath(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".vantrel-part"));
}

std::optional<QString> WriteWholeFile(const QString& path, QByteArrayView bytes,
                                      const ByteWriter& write, LinkAtPath link)
{
    if (link == LinkAtPath::Replace)
        return WriteReplacingLink(path, bytes, write);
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
