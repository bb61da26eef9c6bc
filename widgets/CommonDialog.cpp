#include "widgets/CommonDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QSettings>
#include <QStorageInfo>
#include <QStringList>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace vantrel {

namespace {

// The patterns a user expects one entry to match on a case-sensitive file system.
QStringList WidenedPatterns(const QString& patterns)
{
    QStringList widened;
    const auto add = [&widened](const QString& pattern) {
        if (!widened.contains(pattern))
            widened.append(pattern);
    };
    for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        add(trimmed);
        add(trimmed.toUpper());
        if (trimmed.compare(u"*.htm", Qt::CaseInsensitive) == 0) {
            add(QStringLiteral("*.html"));
            add(QStringLiteral("*.HTML"));
        }
    }
    return widened;
}

QString DescriptionWithoutPatterns(const QString& description)
{
    // "Файл настроек эксперта (*.set)" already names its pattern; Qt reads the patterns from the
    // last parentheses, so they are written there once, widened.
    const qsizetype open = description.lastIndexOf(u'(');
    if (open > 0 && description.endsWith(u')'))
        return description.left(open).trimmed();
    return description.trimmed();
}

// Icons and type names from a file's name and kind alone. Qt's own provider reads a file whose
// name does not tell its type, and the dialog waits for it: a file of /proc or /sys may never
// answer.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(QFileIconProvider::Folder);
        const QMimeType type = mimeOf(info);
        const QIcon themed = QIcon::fromTheme(type.iconName());
        return themed.isNull() ? QFileIconProvider::icon(QFileIconProvider::File) : themed;
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        const QMimeType type = mimeOf(info);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeType mimeOf(const QFileInfo& info) const
    {
        return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimes_;
};

} // namespace

QString QtFileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries.append(DescriptionWithoutPatterns(parts[i]) + QStringLiteral(" (") +
                       WidenedPatterns(parts[i + 1]).join(u' ') + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString LastFolders::Folder(Kind kind) const
{
    const QString folder = settings()->value(keyOf(kind)).toString();
    return !folder.isEmpty() && OrdinaryWritableFolder(folder) ? folder : QString();
}

void LastFolders::Remember(Kind kind, const QString& chosenFile) const
{
    if (chosenFile.isEmpty())
        return;
    const std::unique_ptr<QSettings> store = settings();
    store->setValue(keyOf(kind), QFileInfo(chosenFile).absolutePath());
    store->sync();
}

std::unique_ptr<QSettings> LastFolders::settings() const
{
    if (!iniFile_.isEmpty())
        return std::make_unique<QSettings>(iniFile_, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Vantrel"),
                                       QStringLiteral("Vantrel"));
}

QString LastFolders::keyOf(Kind kind)
{
    return kind == Kind::Open ? QStringLiteral("dialogs/openFolder")
                              : QStringLiteral("dialogs/saveFolder");
}

bool OrdinaryWritableFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat status {};
    if (::stat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        ::access(native.constData(), W_OK | X_OK) != 0)
        return false;
    struct statfs system {};
    if (::statfs(native.constData(), &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case NSFS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
        return false;
    default:
        break;
    }
    // The devices' folder is a tmpfs by its magic number; its mount tells it apart.
    return QStorageInfo(path).fileSystemType() != "devtmpfs";
}

QString DialogStartPath(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty() || QDir::isAbsolutePath(fileName))
        return fileName;
    return fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
}

void QtCommonDialog::ShowOpen()
{
    show(LastFolders::Kind::Open);
}

void QtCommonDialog::ShowSave()
{
    show(LastFolders::Kind::Save);
}

void QtCommonDialog::FileUsed()
{
    folders_.Remember(shownKind_, FileName());
}

void QtCommonDialog::show(LastFolders::Kind kind)
{
    shownKind_ = kind;
    QString folder = folders_.Folder(kind);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // As QFileDialog::getOpenFileName and getSaveFileName set it up, with the icon provider. The
    // dialog lists its folder as soon as it has one: the provider comes first, and the dialog's
    // own start (the home folder) is one that Qt's provider may read as well.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent_, QString(), QDir::homePath(), QtFileDialogFilter(Filter()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    const QFileInfo start(DialogStartPath(folder, FileName()));
    if (start.isDir()) {
        dialog.setDirectory(start.absoluteFilePath());
    } else {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    const bool save = kind == LastFolders::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    setChosen(accepted ? dialog.selectedFiles().constFirst() : QString());
}

} // namespace vantrel
