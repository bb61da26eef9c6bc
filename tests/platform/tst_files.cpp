// The two file doors of the program: WriteWholeFile, through which every file is written, and
// OpenRegularFile, through which reports and snapshots are opened.
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TinyFilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vantrel;
using namespace Qt::StringLiterals;
using vantrel::test::ReadFileBytes;
using vantrel::test::WriteFileBytes;

namespace {

// Everything in the folder, hidden names included.
QStringList Entries(const QString& folder)
{
    // Hidden brings in the temporary file, whose name starts with a dot, and System brings in
    // FIFOs, sockets and dangling links. Without them a leftover would go unnoticed. Sorting by
    // name lets the tests compare with a fixed list.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The seams: what a write of `bytes` takes, and how much of it reaches the file.
enum class Fault { NothingTaken, HalfTaken, AllButOneByte };

// Returns a writer that takes the place of the real write and reports fewer bytes than it was
// given. The part it accepts does go to the file: of "new", HalfTaken writes 3 / 2 = 1 byte. The
// fault is captured by value, so the writer may outlive this call.
ByteWriter FaultyWriter(Fault fault)
{
    return [fault](QIODevice& file, QByteArrayView bytes) -> qint64 {
        switch (fault) {
        case Fault::NothingTaken:
            return -1;
        case Fault::HalfTaken:
            return file.write(bytes.data(), bytes.size() / 2);
        case Fault::AllButOneByte:
            return file.write(bytes.data(), bytes.size() - 1);
        }
        // Reached only by a value outside the enumerators; the lambda must still return something.
        return -1;
    };
}

} // namespace

// QTest needs the metatype to carry a Fault in a data column. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

class TestFiles : public QObject {
    Q_OBJECT

private slots:
    void writesNewFileWhole();
    void replacesOldFileAndKeepsItsPermissions();
    void removesTheLeftOfAKilledWrite();
    void writesThroughALink();
    void replacesALinkItself_data();
    void replacesALinkItself();
    void replacingRefusesFoldersAndSpecialFiles();
    void mayRemoveEntries_data();
    void mayRemoveEntries();
    void refusesAFolder();
    void refusesSpecialFiles();
    void shortWriteKeepsOldFile_data();
    void shortWriteKeepsOldFile();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();

    void opensOnlyRegularFiles_data();
    void opensOnlyRegularFiles();
};

void TestFiles::writesNewFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"новый файл.set"_s);
    // std::nullopt means success; a failure comes back as the text of its reason.
    QCOMPARE(WriteWholeFile(path, "A=1\r\n"), std::nullopt);
    QCOMPARE(ReadFileBytes(path), QByteArray("A=1\r\n"));
    QCOMPARE(Entries(dir.path()), QStringList{u"новый файл.set"_s});
    // Nothing at all is a whole file too.
    QCOMPARE(WriteWholeFile(path, QByteArrayView()), std::nullopt);
    // The file held 5 bytes before, so a size of 0 shows that the empty write really replaced
    // them.
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestFiles::replacesOldFileAndKeepsItsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.set"_s);
    WriteFileBytes(path, QByteArray(100000, 'o'));
    // Under the common umask 022 a new file gets 0644, so finding 0640 afterwards means the mode
    // was carried over from the old file.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    // Shorter than the old 100000 bytes as well, so a tail of the old content would show up in the
    // comparison.
    const QByteArray bytes(70000, 'n'); // beyond Qt's buffer
    QCOMPARE(WriteWholeFile(path, bytes), std::nullopt);
    QCOMPARE(ReadFileBytes(path), bytes);
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
    // st_mode also holds the file type: 0100640 & 0777 leaves 0640.
    QCOMPARE(status.st_mode & 0777, 0640u);
    QCOMPARE(Entries(dir.path()), QStringList{u"a.set"_s});
}

void TestFiles::removesTheLeftOfAKilledWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.set"_s);
    // The temporary name depends on the path alone and lies in the same folder, so the next write
    // to that path meets whatever a killed one left there.
    QCOMPARE(WholeFileTemporaryPath(path), dir.filePath(u".a.set.vantrel-part"_s));
    WriteFileBytes(WholeFileTemporaryPath(path), "left by a killed save");
    WriteFileBytes(path, "old");
    QCOMPARE(WriteWholeFile(path, "new"), std::nullopt);
    QCOMPARE(ReadFileBytes(path), QByteArray("new"));
    // The leftover is gone, and the write has left no temporary file of its own.
    QCOMPARE(Entries(dir.path()), QStringList{u"a.set"_s});
}

void TestFiles::writesThroughALink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"target.set"_s);
    const QString link = dir.filePath(u"link.set"_s);
    WriteFileBytes(target, "old");
    QVERIFY(QFile::link(target, link));
    QCOMPARE(WriteWholeFile(link, "new"), std::nullopt);
    // Without a LinkAtPath argument the link is followed: it stays a link, and the new bytes land
    // in its target.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadFileBytes(target), QByteArray("new"));
    QCOMPARE(Entries(dir.path()), (QStringList{u"link.set"_s, u"target.set"_s}));
}

void TestFiles::replacesALinkItself_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QByteArray>("shortWrite"); // empty: the whole write goes through
    QTest::newRow("dangling link") << false << QByteArray();
    QTest::newRow("link to a file") << true << QByteArray();
    // Only whether shortWrite is empty matters; the text "half" is never written.
    QTest::newRow("link to a file, short write") << true << QByteArray("half");
}

void TestFiles::replacesALinkItself()
{
    QFETCH(bool, targetExists);
    QFETCH(QByteArray, shortWrite);
    QTemporaryDir dir;
    // The target lives in a second folder, so a file created or left beside the target is told
    // apart from one beside the link.
    QTemporaryDir home;
    const QString target = QDir(home.path()).filePath(u"target"_s);
    if (targetExists)
        WriteFileBytes(target, "old");
    const QString link = dir.filePath(u"1.flt"_s);
    QVERIFY(QFile::link(target, link));

    // An empty ByteWriter selects the ordinary write. With LinkAtPath::Replace the link itself
    // gives way to a new file.
    const std::optional<QString> error = WriteWholeFile(
        link, "new", shortWrite.isEmpty() ? ByteWriter() : FaultyWriter(Fault::HalfTaken),
        LinkAtPath::Replace);

    // Holds for success and failure alike: the old target keeps its bytes, and a dangling link's
    // target is not created.
    if (targetExists)
        QCOMPARE(ReadFileBytes(target), QByteArray("old"));
    else
        QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(Entries(home.path()), targetExists ? QStringList{u"target"_s} : QStringList());
    QCOMPARE(Entries(dir.path()), QStringList{u"1.flt"_s});
    // After a short write the link must still be there, just as an old file would be, and its
    // folder must hold no partial file.
    if (!shortWrite.isEmpty()) {
        QVERIFY(error && !error->isEmpty());
        QVERIFY(QFileInfo(link).isSymLink());
        return;
    }
    QCOMPARE(error, std::nullopt);
    // Checked before reading, because ReadFileBytes on a link would follow it and say nothing
    // about what stands at the path.
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(ReadFileBytes(link), QByteArray("new"));
}

// LinkAtPath::Replace widens what may be replaced to links only. Folders and FIFOs are refused
// with a reason, as in the default mode.
void TestFiles::replacingRefusesFoldersAndSpecialFiles()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"a"_s));
    const QString fifo = dir.filePath(u"fifo"_s);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    for (const QString& path : {dir.filePath(u"a"_s), fifo}) {
        const std::optional<QString> error = WriteWholeFile(path, "x", {}, LinkAtPath::Replace);
        QVERIFY(error && !error->isEmpty());
    }
    QVERIFY(QFileInfo(dir.filePath(u"a"_s)).isDir());
    QCOMPARE(Entries(dir.path()), (QStringList{u"a"_s, u"fifo"_s}));
}

// In a folder with the sticky bit (01000), being able to write is not enough to remove another's
// entries. With 01777, owner 0 and user 1000 the answer is false; the same user gets true once the
// folder is the user's own or the bit is absent, and user 0 gets true regardless. The ids are
// plain arguments, so the root row needs no root rights.
void TestFiles::mayRemoveEntries_data()
{
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<unsigned>("owner");
    QTest::addColumn<unsigned>("user");
    QTest::addColumn<bool>("may");
    QTest::newRow("own folder") << 0700u << 1000u << 1000u << true;
    QTest::newRow("shared, not sticky") << 0777u << 0u << 1000u << true;
    QTest::newRow("sticky, another's (as /tmp)") << 01777u << 0u << 1000u << false;
    QTest::newRow("sticky, the user's") << 01777u << 1000u << 1000u << true;
    QTest::newRow("sticky, as root") << 01777u << 1000u << 0u << true;
}

void TestFiles::mayRemoveEntries()
{
    QFETCH(unsigned, mode);
    QFETCH(unsigned, owner);
    QFETCH(unsigned, user);
    QFETCH(bool, may);
    // S_IFDIR is added to make the value look like the st_mode of a real folder.
    QCOMPARE(MayRemoveEntries(mode | S_IFDIR, owner, user), may);
}

void TestFiles::refusesAFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"a.set"_s));
    const std::optional<QString> error = WriteWholeFile(dir.filePath(u"a.set"_s), "x");
    QVERIFY(error && !error->isEmpty());
    // Nothing may have been put inside the folder either, as a move into it would do.
    QVERIFY(QDir(dir.filePath(u"a.set"_s)).isEmpty());
    QCOMPARE(Entries(dir.path()), QStringList{u"a.set"_s});
}

void TestFiles::refusesSpecialFiles()
{
    // Renamed over, a FIFO or a device would become a plain file. (A device is not tried here:
    // a fault would replace it on the machine running the tests.)
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"fifo.set"_s);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    const QString link = dir.filePath(u"link.set"_s);
    QVERIFY(QFile::link(fifo, link));
    // The link is followed to the FIFO, so it is refused for what it points at, and neither of the
    // two entries may change.
    for (const QString& path : {fifo, link}) {
        const std::optional<QString> error = WriteWholeFile(path, "x");
        QVERIFY(error && !error->isEmpty());
    }
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(fifo).constData(), &status) == 0 && S_ISFIFO(status.st_mode));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(Entries(dir.path()), (QStringList{u"fifo.set"_s, u"link.set"_s}));
}

void TestFiles::shortWriteKeepsOldFile_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("old"); // empty: no file before
    QTest::addColumn<qsizetype>("size");
    // Three faults times three shapes make nine rows. At size 100, HalfTaken passes on 50 bytes,
    // which can still sit in the file's buffer; at 100000 it passes on 50000, so part of the new
    // content may already be on the disk when the failure is noticed.
    for (const auto& [name, fault] : {std::pair{"nothing taken", Fault::NothingTaken},
                                      std::pair{"half taken", Fault::HalfTaken},
                                      std::pair{"all but one byte", Fault::AllButOneByte}}) {
        QTest::addRow("%s, new file", name) << fault << QByteArray() << qsizetype(100);
        QTest::addRow("%s, over an old file", name) << fault << QByteArray("old") << qsizetype(100);
        QTest::addRow("%s, beyond the buffer", name)
            << fault << QByteArray("old") << qsizetype(100000);
    }
}

void TestFiles::shortWriteKeepsOldFile()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, old);
    QFETCH(qsizetype, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.set"_s);
    if (!old.isEmpty())
        WriteFileBytes(path, old);

    const std::optional<QString> error =
        WriteWholeFile(path, QByteArray(size, 'n'), FaultyWriter(fault));
    QVERIFY(error && !error->isEmpty());
    // With no file before, there must be none after: neither a shortened a.set nor the temporary
    // file.
    if (old.isEmpty()) {
        QVERIFY(Entries(dir.path()).isEmpty());
    } else {
        QCOMPARE(ReadFileBytes(path), old);
        QCOMPARE(Entries(dir.path()), QStringList{u"a.set"_s});
    }
}

void TestFiles::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<qsizetype>("size");
    // Within Qt's write buffer the full disk shows only in the flush.
    QTest::newRow("no byte free, a small file") << qint64(0) << qsizetype(100);
    // Part of the data still fits, so the disk fills up midway rather than at the first byte.
    QTest::newRow("4 KiB free, 8 KiB") << qint64(4096) << qsizetype(8192);
    // Too large for the buffer, so the lack of space can show in the write itself, before any
    // flush.
    QTest::newRow("no byte free, beyond the buffer") << qint64(0) << qsizetype(40000);
}

void TestFiles::fullDiskKeepsOldFile()
{
    QFETCH(qint64, freeBytes);
    QFETCH(qsizetype, size);
    const test::TinyFilesystem disk;
    // QSKIP leaves the test function, so without the mount the row counts as skipped, not as
    // passed.
    if (!disk.Mounted())
        QSKIP("a tmpfs cannot be mounted here (needs root)");
    const QString path = disk.FilePath(u"a.set"_s);
    // The old file has to be written before the disk is filled; with 0 bytes left there would be
    // no room for it.
    WriteFileBytes(path, "old settings");
    QVERIFY(disk.FillLeaving(freeBytes));

    const std::optional<QString> error = WriteWholeFile(path, QByteArray(size, 'n'));
    QVERIFY(error.has_value());
    QVERIFY2(!error->isEmpty(), "the reason is told");
    QCOMPARE(ReadFileBytes(path), QByteArray("old settings"));
    // The filler entry belongs to the filled disk; a temporary file of the failed write would be a
    // third name.
    QCOMPARE(Entries(disk.Path()), (QStringList{u"a.set"_s, u"filler"_s}));
}

// The two flags give three outcomes: opened, refused as not regular, or failed with a system
// reason. Only the missing file has both flags false and so expects a reason text.
void TestFiles::opensOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("notRegular"); // else a reason when it does not open
    QTest::newRow("regular file") << u"file"_s << true << false;
    QTest::newRow("link to a regular file") << u"link"_s << true << false;
    QTest::newRow("empty regular file") << u"empty"_s << true << false;
    QTest::newRow("missing") << u"missing"_s << false << false;
    QTest::newRow("folder") << u"folder"_s << false << true;
    QTest::newRow("FIFO without a writer") << u"fifo"_s << false << true;
    QTest::newRow("device") << u"device"_s << false << true;
    QTest::newRow("socket") << u"socket"_s << false << true;
}

void TestFiles::opensOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    QFETCH(bool, notRegular);
    QTemporaryDir dir;
    QString path = dir.filePath(kind);
    const QByteArray native = QFile::encodeName(path);
    // Stays -1 unless the socket row creates one, and so tells the end of the test whether there
    // is a descriptor to close.
    int socketFd = -1;
    if (kind == u"file"_s) {
        WriteFileBytes(path, "report");
    } else if (kind == u"link"_s) {
        WriteFileBytes(dir.filePath(u"file"_s), "report");
        QVERIFY(QFile::link(dir.filePath(u"file"_s), path));
    } else if (kind == u"empty"_s) {
        WriteFileBytes(path, QByteArray());
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir(dir.path()).mkdir(kind));
    } else if (kind == u"fifo"_s) {
        QVERIFY(::mkfifo(native.constData(), 0644) == 0);
    } else if (kind == u"device"_s) {
        path = u"/dev/null"_s;
    } else if (kind == u"socket"_s) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, so that at least one byte of the zero-filled sun_path is left to end the
        // name.
        QVERIFY(size_t(native.size()) < sizeof(address.sun_path));
        std::copy(native.begin(), native.end(), address.sun_path);
        // Binding is what creates the socket's entry in the folder; socket() alone leaves nothing
        // at the path.
        QVERIFY(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
                0);
    }

    // A FIFO would hold a blocking open here for ever.
    QFile file(u"something else"_s);
    // The file object starts out with another name, so the result has to come from the path
    // argument. This first call also shows that the failure argument can be left out.
    QCOMPARE(OpenRegularFile(file, path), opens);
    QCOMPARE(file.isOpen(), opens);
    RegularFileFailure failure;
    // In the rows that open, the file is still open from the first call, so this also covers a
    // second opening of the same object. The readAll below then has to deliver the content from
    // its start.
    QCOMPARE(OpenRegularFile(file, path, &failure), opens);
    QCOMPARE(failure.notRegular, notRegular);
    // A reason is given only when the path neither opened nor was of the wrong kind: for "folder"
    // notRegular is true and the reason is empty, for "missing" it is the other way round.
    QCOMPARE(failure.reason.isEmpty(), opens || notRegular);
    if (kind == u"missing"_s)
        QCOMPARE(failure.reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
    if (opens) {
        QCOMPARE(file.readAll(), kind == u"empty"_s ? QByteArray() : QByteArray("report"));
        QCOMPARE(file.error(), QFileDevice::NoError);
    }
    if (socketFd >= 0)
        ::close(socketFd);
}

// Runs the tests without an application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestFiles)
#include "tst_files.moc"
