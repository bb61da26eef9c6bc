// The open and the save dialog each come back to the folder they last returned a file from,
// kept between runs, and speak Russian. The settings live in a test INI file, never in the
// user's own.
#include "widgets/CommonDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <sys/stat.h>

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

    // Only an ordinary folder the user may write is offered again; the kernel's views, whose
    // files can block a dialog that lists them, never.
    void onlyOrdinaryFoldersAreOffered_data()
    {
        QTest::addColumn<QString>("folder"); // relative: in the test's folder
        QTest::addColumn<bool>("offered");
        QTest::newRow("a folder") << u"наборы"_s << true;
        QTest::newRow("/tmp") << u"/tmp"_s << true;
        QTest::newRow("gone") << u"нет такой"_s << false;
        QTest::newRow("a FIFO where the folder was") << u"fifo"_s << false;
        QTest::newRow("a file where the folder was") << u"file"_s << false;
        QTest::newRow("/proc") << u"/proc"_s << false;
        QTest::newRow("/proc/self") << u"/proc/self"_s << false;
        QTest::newRow("/sys") << u"/sys"_s << false;
        QTest::newRow("/sys/kernel") << u"/sys/kernel"_s << false;
        QTest::newRow("/dev") << u"/dev"_s << false;
    }

    void onlyOrdinaryFoldersAreOffered()
    {
        QFETCH(QString, folder);
        QFETCH(bool, offered);
        if (!folder.startsWith(u'/'))
            folder = sub(folder);
        QDir().mkpath(sub(u"наборы"_s));
        QFile::remove(sub(u"fifo"_s));
        QVERIFY(::mkfifo(QFile::encodeName(sub(u"fifo"_s)).constData(), 0644) == 0);
        MakeFile(root_.path(), u"file"_s);
        QCOMPARE(OrdinaryWritableFolder(folder), offered);

        QSettings(ini(), QSettings::IniFormat).setValue(u"dialogs/saveFolder"_s, folder);
        QCOMPARE(LastFolders(ini()).Folder(LastFolders::Kind::Save), offered ? folder : QString());
        // The Qt dialog starts in the home folder instead.
        QtCommonDialog dialog(nullptr, LastFolders(ini()));
        Seen seen;
        AnswerNextDialog(seen, QString());
        dialog.ShowSave();
        QCOMPARE(seen.folder, offered ? folder : QDir::homePath());
    }

    // A folder is kept once its file was used: a failed save, or a file that held no report,
    // leaves the folder the dialog starts in as it was.
    void onlyAUsedFileKeepsItsFolder()
    {
        const QString sets = sub(u"наборы"_s);
        const QString elsewhere = sub(u"другие"_s);
        QDir().mkpath(sets);
        QDir().mkpath(elsewhere);
        QtCommonDialog dialog(nullptr, LastFolders(ini()));
        Seen seen;
        AnswerNextDialog(seen, QDir(sets).filePath(u"1.set"_s));
        dialog.ShowSave();
        dialog.FileUsed();

        AnswerNextDialog(seen, QDir(elsewhere).filePath(u"2.set"_s));
        dialog.ShowSave(); // and the save failed: not told
        dialog.SetFileName(QString());
        AnswerNextDialog(seen, QString());
        dialog.ShowSave();
        QCOMPARE(seen.folder, sets);
        QCOMPARE(LastFolders(ini()).Folder(LastFolders::Kind::Open), QString());
    }

    // The dialog knows a file's type by its name: it never reads a file to guess it, which in
    // /proc (kmsg) or /sys can wait for ever on the window's thread.
    void dialogNeverReadsFilesToTellTheirType()
    {
        const QString folder = sub(u"типы"_s);
        QDir().mkpath(folder);
        const QString pdf = QDir(folder).filePath(u"document"_s); // a PDF without its suffix
        {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
        }
        QtCommonDialog dialog(nullptr, LastFolders(ini()));
        QString type;
        QTimer::singleShot(0, qApp, [&type, pdf] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(shown);
            QVERIFY(shown->iconProvider());
            type = shown->iconProvider()->type(QFileInfo(pdf));
            (void)shown->iconProvider()->icon(QFileInfo(pdf));
            shown->reject();
        });
        dialog.SetFileName(pdf);
        dialog.ShowOpen();
        QVERIFY(!type.isEmpty());
        QVERIFY2(!type.contains(u"PDF"_s, Qt::CaseInsensitive), qPrintable(type));
    }

    // The user may still walk into /proc: its listing, kmsg and all, shows and the dialog closes.
    void dialogListsProcWithoutWaiting()
    {
        if (!QFileInfo(u"/proc/kmsg"_s).isReadable())
            QSKIP("/proc/kmsg cannot be read here");
        QtCommonDialog dialog(nullptr, LastFolders(ini()));
        bool listed = false;
        QTimer::singleShot(0, qApp, [&listed] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(shown);
            auto* model = shown->findChild<QFileSystemModel*>();
            QVERIFY(model);
            const auto done = [&listed, shown] {
                if (listed)
                    return;
                listed = true;
                // Let the listing's types and icons come in, then close.
                QTimer::singleShot(500, shown, &QFileDialog::reject);
            };
            QObject::connect(model, &QFileSystemModel::directoryLoaded, shown,
                             [done](const QString& folder) {
                                 if (folder == u"/proc"_s)
                                     done();
                             });
            // Listed before the watch began, or never: the dialog closes all the same.
            if (model->rowCount(model->index(u"/proc"_s)) > 0)
                done();
            QTimer::singleShot(10000, shown, &QFileDialog::reject);
        });
        dialog.SetFileName(u"/proc/kmsg"_s);
        dialog.ShowOpen();
        QVERIFY(listed);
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
        dialog.FileUsed();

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
        dialog.FileUsed();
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
