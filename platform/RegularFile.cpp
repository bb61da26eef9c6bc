/*
 * Opens a path in two layers. The lower one opens a descriptor without blocking, checks its type
 * and restores blocking reads; the upper one hands that descriptor to a QFile. Both report through
 * the same failure record, which the lower layer clears first.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

bool OpenRegularFile(QFile& file, const QString& path, RegularFileFailure* failure)
{
    file.close();
    const int fd = OpenRegularFileHandle(path, failure);
    if (fd < 0)
        return false;
    // The descriptor passes to `file` only on success, so a failed open must close it here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (failure)
            failure->reason = file.errorString();
        return false;
    }
    return true;
}

int OpenRegularFileHandle(const QString& path, RegularFileFailure* failure)
{
    RegularFileFailure ignored;
    // With a null `failure`, the details land in a local, so later code needs no null checks.
    RegularFileFailure& why = failure ? *failure : ignored;
    why = {};
    const auto failed = [&why](int error) {
        // A socket cannot be opened at all.
        why.notRegular = error == ENXIO;
        if (!why.notRegular)
            why.reason = QString::fromLocal8Bit(std::strerror(error));
        return -1;
    };
    // O_NONBLOCK: a FIFO without a writer would otherwise hold the open for ever. O_NOCTTY: a
    // terminal never becomes the program's.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    // The type comes from the open descriptor, so renaming the path meanwhile cannot change which
    // file was checked.
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        why.notRegular = true;
        return -1;
    }
    // F_SETFL replaces the status flags together, so the current ones are read and only O_NONBLOCK
    // is cleared.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    return fd;
}

} // namespace vantrel
