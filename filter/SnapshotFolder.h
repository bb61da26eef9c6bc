#pragma once

#include <QString>

#include <memory>

class QLockFile;
class QTemporaryDir;

namespace vantrel {

// The folder one window keeps its snapshot files in, chosen once when the window opens.
//
// The first window of a program folder keeps them beside the program, as it always has (they
// go at the next load), and holds a lock on that folder's snapshots for as long as it lives. A
// window that cannot take the lock (another window holds it) or cannot write the program folder
// (an installed program), or a program folder shared with other users whose files there it may
// not remove (a sticky folder such as /tmp), gets a folder of its own, made with a unique name
// under the user's data location and removed when the object goes; own folders that a window
// killed or crashed left behind go when the next own folder is made. Removing one takes only what
// the program put there (snapshots, its hidden part files, the owner lock), each name unlinked
// and never followed, then the folder when it is empty; only a real folder of the user's is
// touched, never a link of that name or what it leads to. Either way two windows never share a
// snapshot, so each steps back to its own lists.
class SnapshotFolder {
public:
    // The name of the lock file in the program folder.
    static QString LockFileName();

    // Both places are given so that tests can choose them; the program passes its own folder
    // and QStandardPaths::AppDataLocation.
    SnapshotFolder(const QString& programFolder, const QString& userDataLocation);
    ~SnapshotFolder();
    SnapshotFolder(const SnapshotFolder&) = delete;
    SnapshotFolder& operator=(const SnapshotFolder&) = delete;

    // Where the snapshots go. When neither place could be had, the program folder, where
    // writing them then fails as it did before and "<" keeps the list as it is.
    QString Path() const { return path_; }
    // Whether the snapshots live in a folder of this window's own under the user data location.
    bool OwnFolder() const { return ownFolder_ != nullptr; }
    // False when neither place could be had; the text says why, in Russian, for the user.
    bool Usable() const { return problem_.isEmpty(); }
    QString Problem() const { return problem_; }

private:
    // Declared in this order so that the lock goes before its folder.
    std::unique_ptr<QTemporaryDir> ownFolder_;
    std::unique_ptr<QLockFile> lock_; // the program folder's, or the own folder's
    QString path_;
    QString problem_;
};

} // namespace vantrel
