#include "filter/SnapshotFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

namespace vantrel {

namespace {

// Whether snapshots can be made in the folder. Taking the lock needs that too, but the folder is
// asked first so that a read-only folder never even sees an attempt.
bool FolderWritable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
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

// Removes the own folders whose windows ended without removing them.
void RemoveLeftovers(const QString& userDataLocation)
{
    const QDir data(userDataLocation);
    for (const QString& name :
         data.entryList({OwnFolderPattern()}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QDir folder(data.filePath(name));
        if (TakeLock(folder.filePath(OwnerLockName())))
            folder.removeRecursively();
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

SnapshotFolder::~SnapshotFolder() = default;

} // namespace vantrel
