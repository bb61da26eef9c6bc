#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace vantrel {

// How the bytes go into the file that is being written: the number of bytes taken, -1 on an
// error. The program always passes its bytes to QIODevice::write; tests put a short or failing
// write in its place.
using ByteWriter = std::function<qint64(QIODevice& file, QByteArrayView bytes)>;

// Every file the program writes goes through here: the file under `path` ends up holding exactly
// `bytes`, or it stays as it was (absent, or its old content) and the error text is returned.
//
// The bytes are written into a fresh unnamed file in the target's folder (QSaveFile's O_TMPFILE),
// then flushed, and the write is cancelled on a short write or on any error the flush meets
// (a full disk shows only there when the content fits Qt's buffer). Only a complete file is given
// a name: first the hidden name WholeFileTemporaryPath(path) (QSaveFile links it there atomically,
// since nothing of that name exists), then it is renamed over `path` in one step.
//
// So a save killed at any moment leaves the user's file old or new, never cut; the one thing a
// kill between the link and the rename can leave is that hidden file of the program's own naming,
// and the next write to the same path removes it first. An existing file keeps its permissions;
// a symbolic link is written through to the file it leads to. A folder, a FIFO, a device or a
// socket, or a file that may not be written, under `path` is refused and stays as it is.
std::optional<QString> WriteWholeFile(const QString& path, QByteArrayView bytes,
                                      const ByteWriter& write = {});

// The hidden name a complete file has for a moment before it is renamed over `path`:
// ".<name>.vantrel-part" in the same folder.
QString WholeFileTemporaryPath(const QString& path);

} // namespace vantrel
