#include "filter/SnapshotFolder.h"

#include "filter/Snapshots.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Whether snapshots can be made in the folder. Taking the lock needs that too, but the folder is
// asked first so that a read-only folder never even sees an attempt. A folder shared with other
// users whose files there cannot be removed (a sticky folder such as /tmp) would let them plant a
// snapshot name; the window takes a folder of its own instead.
bool FolderWritable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() && MayRemoveEntriesOf(folder);
}

// Inside each own folder: held while its window runs, so that a folder whose window ended
// without closing (killed, crashed) is known as a leftover.
QString OwnerLockName()
{
    return QStringLiteral(".owner.lock");
}

QString OwnFolderPattern()
{
    return QStringLiteral("snapshots-*");
}

// A lock that is never stale by age (it is held for the whole run and not refreshed); the lock
// of a program that has ended is taken over all the same.
std::unique_ptr<QLockFile> TakeLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// Whether the entry is a folder as the program makes its own: a real folder (a link to one is
// not), the user's.
bool IsRealFolderOfTheUser(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// What the program puts in an own folder: snapshots, the hidden file of a snapshot write that
// was killed, and the owner lock.
bool IsOwnFile(const QString& name)
{
    if (SnapshotNumber(name))
        return true;
    if (name == OwnerLockName())
        return true;
    constexpr QLatin1StringView kPart(".vantrel-part");
    return name.startsWith(u'.') && name.endsWith(kPart) &&
           SnapshotNumber(QStringView(name).sliced(1).chopped(kPart.size()));
}

// Removes an own folder: the program's files in it (each name unlinked, never followed), then the
// folder itself when nothing else is left. Anything else in it stays, and so the folder.
void RemoveOwnFolder(const QString& path)
{
    if (!IsRealFolderOfTheUser(path))
        return;
    const QDir folder(path);
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray entry = QFile::encodeName(folder.filePath(name));
        struct stat status {};
        if (IsOwnFile(name) && ::lstat(entry.constData(), &status) == 0 && !S_ISDIR(status.st_mode))
            ::unlink(entry.constData());
    }
    ::rmdir(QFile::encodeName(path).constData());
}

// Removes the own folders whose windows ended without removing them.
void RemoveLeftovers(const QString& userDataLocation)
{
    const QDir data(userDataLocation);
    for (const QString& name :
         data.entryList({OwnFolderPattern()},
                        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = data.filePath(name);
        if (!IsRealFolderOfTheUser(path))
            continue;
        if (TakeLock(QDir(path).filePath(OwnerLockName())))
            RemoveOwnFolder(path);
    }
}

} // namespace

QString SnapshotFolder::LockFileName()
{
    return QStringLiteral("vantrel-snapshots.lock");
}

SnapshotFolder::SnapshotFolder(const QString& programFolder, const QString& userDataLocation)
{
    if (FolderWritable(programFolder)) {
        lock_ = TakeLock(QDir(programFolder).filePath(LockFileName()));
        if (lock_) {
            path_ = programFolder;
            return;
        }
    }

    if (!userDataLocation.isEmpty() && QDir().mkpath(userDataLocation)) {
        // Windows starting together take turns, so none removes a folder another has made but
        // not yet locked.
        QLockFile turn(QDir(userDataLocation).filePath(QStringLiteral("snapshots.lock")));
        turn.setStaleLockTime(0);
        if (turn.tryLock(10000)) {
            RemoveLeftovers(userDataLocation);
            auto own = std::make_unique<QTemporaryDir>(
                QDir(userDataLocation).filePath(QStringLiteral("snapshots-XXXXXX")));
            if (own->isValid()) {
                // Removed as leftovers are, never with everything under it.
                own->setAutoRemove(false);
                lock_ = TakeLock(QDir(own->path()).filePath(OwnerLockName()));
                path_ = own->path();
                ownFolder_ = std::move(own);
                return;
            }
        }
    }

    path_ = programFolder;
    problem_ = QStringLiteral("Не удалось создать папку для снимков фильтра ни рядом с "
                              "программой (%1), ни в папке данных пользователя (%2).\n"
                              "Фильтр будет работать, но кнопка «<» не сможет вернуть "
                              "отфильтрованные проходы.")
                   .arg(QDir::toNativeSeparators(programFolder),
                        QDir::toNativeSeparators(userDataLocation));
}

SnapshotFolder::~SnapshotFolder()
{
    lock_.reset();
    if (ownFolder_)
        RemoveOwnFolder(ownFolder_->path());
}

} // namespace vantrel
