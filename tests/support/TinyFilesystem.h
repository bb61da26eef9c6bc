#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vantrel::test {

// A real, tiny tmpfs of 64 KiB mounted on a fresh folder, to meet a full disk where the program
// meets it. Mounting needs root; without it Mounted() is false and the test skips.
class TinyFilesystem {
public:
    TinyFilesystem()
    {
        if (::geteuid() == 0 && dir_.isValid())
            mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                               "size=64k,mode=0755") == 0;
    }
    ~TinyFilesystem()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    TinyFilesystem(const TinyFilesystem&) = delete;
    TinyFilesystem& operator=(const TinyFilesystem&) = delete;

    bool Mounted() const { return mounted_; }
    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    // Fills the filesystem with the file "filler" until no byte is left, then gives back
    // `freeBytes` (whole pages) of it. False when the filesystem did not fill up as expected.
    bool FillLeaving(qint64 freeBytes) const
    {
        const QByteArray path = QFile::encodeName(FilePath(QStringLiteral("filler")));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray page(4096, 'f');
        qint64 size = 0;
        for (;;) {
            const ssize_t written = ::write(fd, page.constData(), size_t(page.size()));
            if (written <= 0)
                break;
            size += written;
        }
        const bool full = errno == ENOSPC && size >= freeBytes;
        const bool given = ::ftruncate(fd, size - freeBytes) == 0;
        ::close(fd);
        return full && given;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

} // namespace vantrel::test
