#pragma once

#include <QString>

class QFile;

namespace vantrel {

// Opens `path` for reading into `file`, only when it is a regular file (a link is followed), and
// without ever blocking: a FIFO, a device or a socket is refused at once, as a file that cannot
// be read. The file is opened non-blocking, checked with fstat, switched back to blocking reads
// and handed to `file`, which closes it (Qt drops the file's name when it takes a handle). False,
// with `file` closed, on any failure.
//
// On a failure, `failure` (when given) says whether the path names something that is no regular
// file, or else why it could not be opened, in the system's words.
struct RegularFileFailure {
    bool notRegular = false; // a folder, a FIFO, a device or a socket
    QString reason;          // the open's error otherwise ("No such file or directory")
};
bool OpenRegularFile(QFile& file, const QString& path, RegularFileFailure* failure = nullptr);
// The same checks, giving the open handle (blocking reads, closed on exec), which the caller
// closes; -1 on any failure.
int OpenRegularFileHandle(const QString& path, RegularFileFailure* failure = nullptr);

} // namespace vantrel
