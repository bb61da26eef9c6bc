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

} // namespace

QString SnapshotFolder::LockFileName()
{
    return QStringLiteral("vantrel-snapshots.lock");
}

SnapshotFolder::SnapshotFolder(const QString& programFolder, const QString& userDataLocation)
{
    if (FolderWritable(programFolder)) {
        auto lock = std::make_unique<QLockFile>(QDir(programFolder).filePath(LockFileName()));
        // The lock is held for the whole run without being refreshed, so it must never count
        // as stale by its age; a lock whose program has ended is taken over all the same.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            path_ = programFolder;
            return;
        }
    }

    if (!userDataLocation.isEmpty() && QDir().mkpath(userDataLocation)) {
        auto own = std::make_unique<QTemporaryDir>(
            QDir(userDataLocation).filePath(QStringLiteral("snapshots-XXXXXX")));
        if (own->isValid()) {
            path_ = own->path();
            ownFolder_ = std::move(own);
            return;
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
