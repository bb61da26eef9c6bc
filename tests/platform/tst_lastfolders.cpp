// The open and the save dialog each come back to the folder they last returned a file from,
// kept between runs, and speak Russian. The settings live in a test INI file, never in the
// user's own.
#include "platform/CommonDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// What the Qt dialog showed, and the file it was then given to return.
struct Seen {
    QString title;
    QString folder;
    QStringList selected;
};

// Answers the next Qt file dialog with the path (or Cancel for an empty one), noting what it
// showed first.
void AnswerNextDialog(Seen& seen, const QString& path)
{
    QTimer::singleShot(0, qApp, [&seen, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = {dialog->windowTitle(), dialog->directory().absolutePath(), dialog->selectedFiles()};
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

QString MakeFile(const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class TestLastFolders : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    QTranslator russian_;
    bool translated_ = false;

    QString ini() const { return QDir(root_.path()).filePath(u"settings.ini"_s); }
    QString sub(const QString& name) const { return QDir(root_.path()).filePath(name); }

private slots:
    void initTestCase()
    {
        // As main() does.
        translated_ =
            russian_.load(u"qtbase_ru"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QApplication::installTranslator(&russian_);
    }

    void init() { QFile::remove(ini()); }

    void startPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("start");
        QTest::newRow("no folder kept") << QString() << u"12.set"_s << u"12.set"_s;
        QTest::newRow("no folder, no name") << QString() << QString() << QString();
        QTest::newRow("folder alone") << u"/r/отчеты"_s << QString() << u"/r/отчеты"_s;
        QTest::newRow("bare name goes in the folder")
            << u"/r/наборы"_s << u"12.set"_s << u"/r/наборы/12.set"_s;
        QTest::newRow("absolute name as it is") << u"/r"_s << u"/x/y.set"_s << u"/x/y.set"_s;
    }

    void startPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, fileName);
        QFETCH(QString, start);
        QCOMPARE(DialogStartPath(folder, fileName), start);
    }

    void eachKindKeepsItsOwnFolderBetweenRuns()
    {
        const QString reports = sub(u"отчеты"_s);
        const QString sets = sub(u"наборы"_s);
        QDir().mkpath(reports);
        QDir().mkpath(sets);
        {
            const LastFolders folders(ini());
            QCOMPARE(folders.Folder(LastFolders::Kind::Open), QString());
            folders.Remember(LastFolders::Kind::Open, QDir(reports).filePath(u"a.htm"_s));
            QCOMPARE(folders.Folder(LastFolders::Kind::Save), QString());
            folders.Remember(LastFolders::Kind::Save, QDir(sets).filePath(u"1.set"_s));
            folders.Remember(LastFolders::Kind::Save, QString()); // Cancel keeps what was
        }
        const LastFolders later(ini());
        QCOMPARE(later.Folder(LastFolders::Kind::Open), reports);
        QCOMPARE(later.Folder(LastFolders::Kind::Save), sets);

        // A folder removed since is no place to start.
        QDir(sets).removeRecursively();
        QCOMPARE(later.Folder(LastFolders::Kind::Save), QString());
    }

    void qtDialogsComeBackToTheirLastFolder()
    {
        const QString report = MakeFile(sub(u"отчеты 2024"_s), u"run.htm"_s);
        const QString set = QDir(sub(u"наборы"_s)).filePath(u"7.set"_s);
        QDir().mkpath(sub(u"наборы"_s));
        QtCommonDialog dialog(nullptr, LastFolders(ini()));
        Seen seen;

        dialog.SetFilter(u"html файлы оптимизации|*.htm|xml файлы оптимизации (*.xml)|*.xml"_s);
        AnswerNextDialog(seen, report);
        dialog.ShowOpen();
        QCOMPARE(dialog.FileName(), report);

        dialog.SetFileName(QString());
        AnswerNextDialog(seen, QString());
        dialog.ShowOpen();
        QCOMPARE(seen.folder, sub(u"отчеты 2024"_s));
        QCOMPARE(dialog.FileName(), QString());
        if (translated_)
            QCOMPARE(seen.title, u"Открыть"_s);

        // The save dialog has its own folder: none yet, then the one it saved into.
        dialog.SetFilter(u"Файл настроек эксперта (*.set)|*.set"_s);
        dialog.SetFileName(u"7.set"_s);
        AnswerNextDialog(seen, set);
        dialog.ShowSave();
        QCOMPARE(dialog.FileName(), set);
        QVERIFY(seen.folder != sub(u"отчеты 2024"_s));

        dialog.SetFileName(u"8.set"_s);
        AnswerNextDialog(seen, QString());
        dialog.ShowSave();
        QCOMPARE(seen.folder, sub(u"наборы"_s));
        QCOMPARE(seen.selected, QStringList{QDir(sub(u"наборы"_s)).filePath(u"8.set"_s)});
        if (translated_)
            QCOMPARE(seen.title, u"Сохранить как"_s);

        // And the open dialog still starts where it was.
        dialog.SetFileName(QString());
        AnswerNextDialog(seen, QString());
        dialog.ShowOpen();
        QCOMPARE(seen.folder, sub(u"отчеты 2024"_s));
    }
};

QTEST_MAIN(TestLastFolders)

#include "tst_lastfolders.moc"
