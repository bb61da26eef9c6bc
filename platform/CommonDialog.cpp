/*
 * Shows Qt's file dialogs, each starting in the folder last used for its kind. ShowOpen and
 * ShowSave convert the filter, build the start path from the remembered folder and the current
 * FileName, then remember the chosen file's folder and make the chosen path the new FileName.
 * Opening and saving keep separate folders in QSettings, so both outlast the program run.
 */
#include "platform/CommonDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace vantrel {

namespace {

// The patterns a user expects one entry to match on a case-sensitive file system.
QStringList WidenedPatterns(const QString& patterns)
{
    QStringList widened;
    const auto add = [&widened](const QString& pattern) {
        // Overlapping patterns appear once: "*.htm;*.html" gives *.htm, *.HTM, *.html and *.HTML.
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
    // A parenthesis at the very start is kept, since cutting there would leave no description.
    if (open > 0 && description.endsWith(u')'))
        return description.left(open).trimmed();
    return description.trimmed();
}

} // namespace

QString QtFileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Parts are taken in pairs, so a last description without a pattern is dropped and an empty
    // filter gives the empty text.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries.append(DescriptionWithoutPatterns(parts[i]) + QStringLiteral(" (") +
                       WidenedPatterns(parts[i + 1]).join(u' ') + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString LastFolders::Folder(Kind kind) const
{
    const QString folder = settings()->value(keyOf(kind)).toString();
    // A remembered folder that no longer exists counts as none.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void LastFolders::Remember(Kind kind, const QString& chosenFile) const
{
    // Cancel gives the empty text, which must not overwrite the folder remembered before.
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

QString DialogStartPath(const QString& folder, const QString& fileName)
{
    // An absolute file name brings its own folder and wins over the remembered one; otherwise
    // "/data" and "a.set" give "/data/a.set".
    if (folder.isEmpty() || QDir::isAbsolutePath(fileName))
        return fileName;
    return fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
}

void QtCommonDialog::ShowOpen()
{
    const QString chosen = QFileDialog::getOpenFileName(
        parent_, QString(), DialogStartPath(folders_.Folder(LastFolders::Kind::Open), FileName()),
        QtFileDialogFilter(Filter()), nullptr, QFileDialog::DontUseNativeDialog);
    folders_.Remember(LastFolders::Kind::Open, chosen);
    setChosen(chosen);
}

void QtCommonDialog::ShowSave()
{
    const QString chosen = QFileDialog::getSaveFileName(
        parent_, QString(), DialogStartPath(folders_.Folder(LastFolders::Kind::Save), FileName()),
        QtFileDialogFilter(Filter()), nullptr, QFileDialog::DontUseNativeDialog);
    folders_.Remember(LastFolders::Kind::Save, chosen);
    // Runs after Cancel too, so FileName turns empty instead of keeping the proposed name.
    setChosen(chosen);
}

} // namespace vantrel
