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
// a symbolic link is written through to the file it leads to (LinkAtPath::WriteThrough, for the
// files the user names) or replaced itself (LinkAtPath::Replace, see there). A folder, a FIFO, a
// device or a socket, or a file that may not be written, under `path` is refused and stays as it
// is.
enum class LinkAtPath {
    WriteThrough,
    // For the program's own files in a folder others may share: nothing is ever opened through a
    // link. The hidden file is made new (O_CREAT | O_EXCL | O_NOFOLLOW: a link of its name is
    // refused, never followed), written, synced and renamed over `path`, which replaces a link
    // there with the file; what the link led to is not touched. A folder whose entries the user
    // may not remove (MayRemoveEntriesOf) is refused before anything is made in it. The new file
    // gets the default permissions of a new file; the hidden file is named, so a kill during the
    // write leaves it cut under its hidden name, and the next write removes it first.
    Replace,
};
std::optional<QString> WriteWholeFile(const QString& path, QByteArrayView bytes,
                                      const ByteWriter& write = {},
                                      LinkAtPath link = LinkAtPath::WriteThrough);

// Whether the user may remove or replace every entry of the folder, whoever made it. False for a
// folder with the sticky bit (mode 1777, as /tmp) that belongs to someone else: there other
// users' files can be neither removed nor renamed over, so any name may hold a file or a link
// another user planted. Also false when the folder cannot be examined.
bool MayRemoveEntriesOf(const QString& folder);
// The rule itself, for the folder's mode bits, its owner and the user (an effective user id).
bool MayRemoveEntries(unsigned mode, unsigned owner, unsigned user);

// The hidden name a complete file has for a moment before it is renamed over `path`:
// ".<name>.vantrel-part" in the same folder.
QString WholeFileTemporaryPath(const QString& path);

} // namespace vantrel
