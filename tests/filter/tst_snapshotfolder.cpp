// Where a window keeps its snapshots: beside the program for the first window, a folder of its
// own under the user data location for any other window and whenever the program folder cannot
// be written. Two windows must never step back into each other's lists.
#include "filter/FilterStep.h"
#include "filter/SnapshotFolder.h"
#include "filter/StepBack.h"
#include "platform/WholeFileWriter.h"
#include "tests/filter/FilterRig.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// The test program started again in this mode holds the program folder's lock as a second
// running program would, until its standard input closes.
constexpr char kHoldLockFolder[] = "VANTREL_TEST_HOLD_SNAPSHOT_LOCK";

int HoldLock(const QString& programFolder, const QString& dataFolder)
{
    const SnapshotFolder snapshots(programFolder, dataFolder);
    std::fputs(snapshots.OwnFolder() ? "own\n" : "locked\n", stdout);
    std::fflush(stdout);
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}

QStringList Folders(const QString& parent)
{
    return QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

bool Under(const QString& path, const QString& parent)
{
    return QFileInfo(path).absolutePath() == QFileInfo(parent).absoluteFilePath();
}

} // namespace

class TestSnapshotFolder : public QObject {
    Q_OBJECT

    QTemporaryDir program_;
    QTemporaryDir data_;

    QString dataLocation() const { return QDir(data_.path()).filePath(u"Vantrel"_s); }

    // A second copy of this test program holding the lock of the given program folder.
    bool startHolder(QProcess& holder, const QString& programFolder)
    {
        return startedHolder(holder, programFolder) == "locked";
    }

    // The same, giving what the holder got: "locked" or "own".
    QByteArray startedHolder(QProcess& holder, const QString& programFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHoldLockFolder), programFolder);
        env.insert(u"VANTREL_TEST_HOLD_DATA"_s, dataLocation());
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath(), {});
        if (!holder.waitForStarted(10000) || !holder.waitForReadyRead(10000))
            return {};
        return holder.readLine().trimmed();
    }

private slots:
    void init()
    {
        for (const QString& name : QDir(program_.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(program_.path()).filePath(name));
    }

    void firstWindowKeepsThemBesideTheProgram()
    {
        {
            const SnapshotFolder first(program_.path(), dataLocation());
            QCOMPARE(first.Path(), program_.path());
            QVERIFY(!first.OwnFolder());
            QVERIFY(first.Usable());
            QVERIFY(QFile::exists(QDir(program_.path()).filePath(SnapshotFolder::LockFileName())));
        }
        // The lock goes with the window, and the next window is the first again.
        QVERIFY(!QFile::exists(QDir(program_.path()).filePath(SnapshotFolder::LockFileName())));
        const SnapshotFolder next(program_.path(), dataLocation());
        QCOMPARE(next.Path(), program_.path());
    }

    void furtherWindowsEachGetAFolderOfTheirOwn()
    {
        const SnapshotFolder first(program_.path(), dataLocation());
        QString secondPath;
        {
            const SnapshotFolder second(program_.path(), dataLocation());
            const SnapshotFolder third(program_.path(), dataLocation());
            QVERIFY(second.OwnFolder());
            QVERIFY(third.OwnFolder());
            QVERIFY(second.Usable());
            QVERIFY(Under(second.Path(), dataLocation()));
            QVERIFY(Under(third.Path(), dataLocation()));
            QVERIFY(second.Path() != third.Path());
            QCOMPARE(Folders(dataLocation()).size(), 2);
            secondPath = second.Path();
            QFile file(SnapshotPath(secondPath, qint64(1)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Closing removes each own folder with its snapshots; the first window's stays.
        QVERIFY(!QFileInfo::exists(secondPath));
        QVERIFY(Folders(dataLocation()).isEmpty());
        QCOMPARE(first.Path(), program_.path());
    }

    // The fault as a user met it: the second window's filter overwrote the first one's 1.flt,
    // and "<" in the first brought back the second report's passes.
    void twoWindowsStepBackToTheirOwnLists()
    {
        const SnapshotFolder firstFolder(program_.path(), dataLocation());
        const SnapshotFolder secondFolder(program_.path(), dataLocation());
        FilterRig first;
        FilterRig second;
        first.Fill({Texts({"1", "10", "5", "1", "1", "1", "1"}),
                    Texts({"2", "-10", "5", "1", "1", "1", "1"})});
        second.Fill({Texts({"7", "30", "5", "1", "1", "1", "1"}),
                     Texts({"8", "-30", "5", "1", "1", "1", "1"}),
                     Texts({"9", "-40", "5", "1", "1", "1", "1"})});

        FilterStep(first.list->Store(), first.level, firstFolder.Path(), u","_s, 0,
                   FilterComparison::Greater, u"0"_s);
        FilterStep(second.list->Store(), second.level, secondFolder.Path(), u","_s, 0,
                   FilterComparison::Greater, u"0"_s);
        QCOMPARE(first.Passes(), Texts({"1"}));
        QCOMPARE(second.Passes(), Texts({"7"}));

        StepBack(
            first.list->Store(), [&](bool shown) { first.list->SetVisible(shown); }, first.level,
            *first.waitplease, firstFolder.Path(), u","_s, [] {});
        StepBack(
            second.list->Store(), [&](bool shown) { second.list->SetVisible(shown); }, second.level,
            *second.waitplease, secondFolder.Path(), u","_s, [] {});
        QCOMPARE(first.Passes(), Texts({"1", "2"}));
        QCOMPARE(second.Passes(), Texts({"7", "8", "9"}));
    }

    void secondProgramWhileTheFirstRuns()
    {
        QProcess holder;
        QVERIFY2(startHolder(holder, program_.path()), holder.readAllStandardError().constData());
        {
            const SnapshotFolder mine(program_.path(), dataLocation());
            QVERIFY(mine.OwnFolder());
            QVERIFY(Under(mine.Path(), dataLocation()));
        }
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 0);
        const SnapshotFolder after(program_.path(), dataLocation());
        QVERIFY(!after.OwnFolder());
    }

    // A program that was killed leaves its lock file; the next one takes the folder over.
    void lockOfAnEndedProgramIsTakenOver()
    {
        QProcess holder;
        QVERIFY(startHolder(holder, program_.path()));
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(QFile::exists(QDir(program_.path()).filePath(SnapshotFolder::LockFileName())));
        const SnapshotFolder after(program_.path(), dataLocation());
        QVERIFY(!after.OwnFolder());
        QCOMPARE(after.Path(), program_.path());
    }

    // A window that was killed leaves its own folder behind; it goes when the next own folder
    // is made, and the folders of running windows stay.
    void ownFolderOfAnEndedProgramIsRemoved()
    {
        const SnapshotFolder first(program_.path(), dataLocation());
        QProcess killed;
        QCOMPARE(startedHolder(killed, program_.path()), QByteArray("own"));
        QProcess running;
        QCOMPARE(startedHolder(running, program_.path()), QByteArray("own"));
        killed.kill();
        QVERIFY(killed.waitForFinished(10000));
        QCOMPARE(Folders(dataLocation()).size(), 2);
        {
            const SnapshotFolder mine(program_.path(), dataLocation());
            QVERIFY(mine.OwnFolder());
            QCOMPARE(Folders(dataLocation()).size(), 2); // the running one's and mine
        }
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(10000));
        QVERIFY(Folders(dataLocation()).isEmpty());
    }

    // Where an installed program lives. Runs as an unprivileged user: as root the test starts
    // itself again as "nobody", or is skipped when it cannot.
    void readOnlyProgramFolder()
    {
        if (::geteuid() == 0) {
            QProcess child;
            child.start(u"setpriv"_s,
                        {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"--"_s,
                         QCoreApplication::applicationFilePath(), u"readOnlyProgramFolder"_s});
            if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
                QSKIP("cannot run as an unprivileged user here");
            const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
            if (child.exitCode() != 0 && !out.contains("Totals:"))
                QSKIP("cannot run as an unprivileged user here");
            QVERIFY2(child.exitCode() == 0, out.constData());
            QVERIFY2(out.contains("PASS   : TestSnapshotFolder::readOnlyProgramFolder()"),
                     out.constData());
            return;
        }
        QTemporaryDir program;
        QTemporaryDir data;
        const QString location = QDir(data.path()).filePath(u"Vantrel"_s);
        QFile::setPermissions(program.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        {
            const SnapshotFolder snapshots(program.path(), location);
            QVERIFY(snapshots.OwnFolder());
            QVERIFY(snapshots.Usable());
            QVERIFY(Under(snapshots.Path(), location));

            // Filtering and "<" work the same from there.
            FilterRig rig;
            rig.Fill({Texts({"1", "10", "5", "1", "1", "1", "1"}),
                      Texts({"2", "-10", "5", "1", "1", "1", "1"})});
            FilterStep(rig.list->Store(), rig.level, snapshots.Path(), u","_s, 0,
                       FilterComparison::Greater, u"0"_s);
            QVERIFY(QFile::exists(SnapshotPath(snapshots.Path(), qint64(1))));
            StepBack(
                rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
                *rig.waitplease, snapshots.Path(), u","_s, [] {});
            QCOMPARE(rig.Passes(), Texts({"1", "2"}));
        }
        QVERIFY(QDir(program.path()).isEmpty());
        QVERIFY(Folders(location).isEmpty());
        QFile::setPermissions(program.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
    }

    // A second window's clean-up of left-over own folders: only real folders of the user's, and
    // in them only what the program put there. A link of such a name once had everything under
    // its target removed.
    void leftoverCleanUpTakesOnlyTheProgramsOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("folderGoes");
        QTest::newRow("a leftover of the program's files only") << u"own"_s << true;
        QTest::newRow("a link of an own folder's name to the user's folder") << u"link"_s << false;
        QTest::newRow("a leftover that holds a file of someone else") << u"foreign file"_s << false;
        QTest::newRow("a leftover whose snapshot name links to a folder")
            << u"snapshot link"_s << true;
        QTest::newRow("a leftover of another user") << u"other user"_s << false;
    }

    void leftoverCleanUpTakesOnlyTheProgramsOwn()
    {
        QFETCH(QString, kind);
        QFETCH(bool, folderGoes);
        if (kind == u"other user"_s && ::geteuid() != 0)
            QSKIP("making a folder of another user needs root");
        QTemporaryDir outside;
        const QString precious = QDir(outside.path()).filePath(u"thesis"_s);
        QVERIFY(QDir().mkpath(precious));
        WriteFileBytes(QDir(precious).filePath(u"1.flt"_s), "chapter one");
        WriteFileBytes(QDir(precious).filePath(u"notes.txt"_s), "notes");

        QVERIFY(QDir().mkpath(dataLocation()));
        const QString leftover = QDir(dataLocation()).filePath(u"snapshots-AbC123"_s);
        const auto removeLeftover = qScopeGuard([leftover] {
            QFile::remove(leftover);
            QDir(leftover).removeRecursively();
        });
        if (kind == u"link"_s) {
            QVERIFY(QFile::link(precious, leftover));
        } else {
            QVERIFY(QDir().mkpath(leftover));
            WriteFileBytes(QDir(leftover).filePath(u"1.flt"_s), "1;;;;;;\r\n");
            WriteFileBytes(QDir(leftover).filePath(u".2.flt.vantrel-part"_s), "2;");
            if (kind == u"foreign file"_s)
                WriteFileBytes(QDir(leftover).filePath(u"notes.txt"_s), "mine");
            if (kind == u"snapshot link"_s)
                QVERIFY(QFile::link(precious, QDir(leftover).filePath(u"3.flt"_s)));
            if (kind == u"other user"_s)
                QVERIFY(::chown(QFile::encodeName(leftover).constData(), 65534, 65534) == 0);
        }

        {
            const SnapshotFolder first(program_.path(), dataLocation());
            const SnapshotFolder second(program_.path(), dataLocation());
            QVERIFY(second.OwnFolder());
        }

        QCOMPARE(QFileInfo::exists(leftover) || QFileInfo(leftover).isSymLink(), !folderGoes);
        QCOMPARE(QDir(precious).entryList(QDir::Files, QDir::Name),
                 (QStringList{u"1.flt"_s, u"notes.txt"_s}));
        QCOMPARE(ReadFileBytes(QDir(precious).filePath(u"1.flt"_s)), QByteArray("chapter one"));
        if (kind == u"foreign file"_s) {
            QCOMPARE(QDir(leftover).entryList(QDir::Files | QDir::Hidden),
                     QStringList{u"notes.txt"_s});
        }
        if (kind == u"other user"_s) {
            QCOMPARE(QDir(leftover).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                     (QStringList{u".2.flt.vantrel-part"_s, u"1.flt"_s}));
        }
    }

    // A shared sticky folder (mode 1777) holding the program: another user plants 1.flt as a
    // link into the victim's home, where the victim's filter step used to create the file. Runs
    // the victim as "nobody" when started as root (the link is then root's), or in the system's
    // temporary folder when that is such a folder of someone else.
    void stickyFolderOfAnotherUserIsNeitherUsedNorWrittenThrough()
    {
        if (::geteuid() == 0) {
            QTemporaryDir shared;
            QTemporaryDir home;
            QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
            QVERIFY(::chown(QFile::encodeName(home.path()).constData(), 65534, 65534) == 0);
            const QString planted = QDir(home.path()).filePath(u".profile"_s);
            QVERIFY(QFile::link(planted, QDir(shared.path()).filePath(u"1.flt"_s)));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"VANTREL_TEST_SHARED"_s, shared.path());
            env.insert(u"VANTREL_TEST_HOME"_s, home.path());
            child.setProcessEnvironment(env);
            child.start(u"setpriv"_s,
                        {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"--"_s,
                         QCoreApplication::applicationFilePath(),
                         u"stickyFolderOfAnotherUserIsNeitherUsedNorWrittenThrough"_s});
            if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
                QSKIP("cannot run as an unprivileged user here");
            const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
            if (child.exitCode() != 0 && !out.contains("Totals:"))
                QSKIP("cannot run as an unprivileged user here");
            QVERIFY2(child.exitCode() == 0, out.constData());
            QVERIFY2(out.contains("PASS   : TestSnapshotFolder::"
                                  "stickyFolderOfAnotherUserIsNeitherUsedNorWrittenThrough()"),
                     out.constData());
            QVERIFY(!QFileInfo::exists(planted));
            QVERIFY(QFileInfo(QDir(shared.path()).filePath(u"1.flt"_s)).isSymLink());
            return;
        }
        const QString shared = qEnvironmentVariable("VANTREL_TEST_SHARED", QDir::tempPath());
        QTemporaryDir ownHome;
        const QString home = qEnvironmentVariable("VANTREL_TEST_HOME", ownHome.path());
        if (MayRemoveEntriesOf(shared))
            QSKIP("no sticky folder of another user here");
        const QString planted = QDir(home).filePath(u".profile"_s);
        const QString location = QDir(home).filePath(u"Vantrel"_s);
        {
            const SnapshotFolder snapshots(shared, location);
            QVERIFY(snapshots.OwnFolder());
            QVERIFY(Under(snapshots.Path(), location));
        }
        // Handed the shared folder all the same, the filter step refuses it and says so.
        FilterRig rig;
        rig.Fill({Texts({"1", "10", "5", "1", "1", "1", "1"})});
        const FilterStepOutcome outcome = FilterStep(rig.list->Store(), rig.level, shared, u","_s,
                                                     0, FilterComparison::Greater, u"0"_s);
        QVERIFY(outcome.taken);
        QVERIFY2(outcome.problem.contains(u"общая"_s), qPrintable(outcome.problem));
        QVERIFY(!QFileInfo::exists(planted));
        QDir(location).removeRecursively();
    }

    // Neither beside the program nor under the user data location: the user is told why.
    void neitherPlaceIsUsable()
    {
        QTemporaryDir scratch;
        const QString missingProgram = QDir(scratch.path()).filePath(u"gone"_s);
        const QString file = QDir(scratch.path()).filePath(u"data"_s);
        QFile blocker(file);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const SnapshotFolder snapshots(missingProgram, QDir(file).filePath(u"Vantrel"_s));
        QVERIFY(!snapshots.Usable());
        QVERIFY(!snapshots.OwnFolder());
        QCOMPARE(snapshots.Path(), missingProgram);
        QVERIFY(snapshots.Problem().contains(u"«<»"_s));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(kHoldLockFolder)) {
        return HoldLock(qEnvironmentVariable(kHoldLockFolder),
                        qEnvironmentVariable("VANTREL_TEST_HOLD_DATA"));
    }
    TestSnapshotFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_snapshotfolder.moc"
