// MappedFile, through which reports, exports and snapshots are read: the same bytes mapped or
// read, and every file that OpenRegularFile refuses refused without waiting.
#include "platform/MappedFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;
using namespace Qt::StringLiterals;
using vantrel::test::WriteFileBytes;

// Opens files through MappedFile and checks the bytes, the reason for a refusal and whether the
// file is still whole. The path under test is mostly a file written into a fresh temporary
// directory, opened mapped or read, and sometimes replaced, deleted or cut while the object lives.
// Functions ending in _data fill rows that their partner fetches by column name, and the two enums
// are declared as meta types because they travel through those columns. The 1 GiB limit passed in
// many tests is there to be out of the way; boundsTheSize tests the limit itself.
Q_DECLARE_METATYPE(MappedFile::Access)
Q_DECLARE_METATYPE(MappedFile::Failure)

namespace {

// A few pages and a part of one, each byte telling its place.
QByteArray SomePages()
{
    // 12411 bytes, so the last page is only partly filled by the file. The array may start
    // uninitialized because the loop writes every byte.
    QByteArray bytes(3 * 4096 + 123, Qt::Uninitialized);
    // 26 does not divide 4096, so the four pages begin with different letters (a, o, c, q) and a
    // page in the wrong place shows up. No byte is zero, which lets the cut tests tell lost pages
    // from kept ones.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

class TestMappedFile : public QObject {
    Q_OBJECT

private slots:
    void givesTheFilesBytes_data();
    void givesTheFilesBytes();
    void readsAProcFileOfSizeZero();
    void boundsTheSize_data();
    void boundsTheSize();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void keepsItsBytesWhenTheFileIsReplacedOrDeleted();
    void tellsAFileCutWhileMapped();
    void tellsAFileCutBeforeItsPagesAreTouched();
    void readsTheSameAfterPrefetchAndDrop_data();
    void readsTheSameAfterPrefetchAndDrop();
    void movesItsBytes_data();
    void movesItsBytes();
};

void TestMappedFile::givesTheFilesBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MappedFile::Access>("access");
    QTest::addColumn<bool>("mapped");
    QTest::newRow("pages, mapped") << SomePages() << MappedFile::Access::MapWhereAllowed << true;
    QTest::newRow("pages, read") << SomePages() << MappedFile::Access::Read << false;
    QTest::newRow("one byte, mapped") << "x"_ba << MappedFile::Access::MapWhereAllowed << true;
    // Nothing to map: an empty file reads as empty.
    QTest::newRow("empty") << QByteArray() << MappedFile::Access::MapWhereAllowed << false;
    QTest::newRow("empty, read") << QByteArray() << MappedFile::Access::Read << false;
}

void TestMappedFile::givesTheFilesBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MappedFile::Access, access);
    QFETCH(bool, mapped);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.htm"_s);
    WriteFileBytes(path, bytes);

    const MappedFile file(path, qint64(1) << 30, access);
    QVERIFY(file.Ok());
    QCOMPARE(file.Why(), MappedFile::Failure::None);
    // Comparing the bytes alone would let a silent change from mapping to reading pass, so each
    // row also says which way it expects.
    QCOMPARE(file.Mapped(), mapped);
    QCOMPARE(file.Bytes().toByteArray(), bytes);
    QVERIFY(file.StillWhole());
}

void TestMappedFile::readsAProcFileOfSizeZero()
{
    // Its size reads as 0 though it has a text: mapping it would give nothing.
    const MappedFile file(u"/proc/self/status"_s, qint64(1) << 30);
    QVERIFY(file.Ok());
    QVERIFY(!file.Mapped());
    // Only the start is compared, since the rest of the status text changes from run to run.
    QVERIFY(file.Bytes().startsWith("Name:"));
}

void TestMappedFile::boundsTheSize_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<MappedFile::Access>("access");
    QTest::addColumn<bool>("ok");
    // The limit is inclusive: a limit of 12411 takes the 12411 bytes, 12410 refuses them.
    const qint64 size = SomePages().size();
    QTest::newRow("at the limit, mapped") << size << MappedFile::Access::MapWhereAllowed << true;
    QTest::newRow("at the limit, read") << size << MappedFile::Access::Read << true;
    QTest::newRow("over it, mapped") << size - 1 << MappedFile::Access::MapWhereAllowed << false;
    QTest::newRow("over it, read") << size - 1 << MappedFile::Access::Read << false;
    // Zero is a real limit, not a sign for "no limit".
    QTest::newRow("limit 0") << qint64(0) << MappedFile::Access::MapWhereAllowed << false;
}

void TestMappedFile::boundsTheSize()
{
    QFETCH(qint64, limit);
    QFETCH(MappedFile::Access, access);
    QFETCH(bool, ok);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.htm"_s);
    WriteFileBytes(path, SomePages());

    const MappedFile file(path, limit, access);
    QCOMPARE(file.Ok(), ok);
    QCOMPARE(file.Why(), ok ? MappedFile::Failure::None : MappedFile::Failure::TooLarge);
    // A file over the limit gives no bytes at all, not a first part cut off at the limit.
    QCOMPARE(file.Bytes().size(), ok ? SomePages().size() : 0);
}

void TestMappedFile::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<MappedFile::Failure>("failure");
    // The kind is also the name inside the temporary directory. Nothing creates this one, so the
    // open itself fails, while the other kinds exist and are refused for what they are.
    QTest::newRow("missing") << u"missing"_s << MappedFile::Failure::CannotOpen;
    QTest::newRow("folder") << u"folder"_s << MappedFile::Failure::NotRegular;
    QTest::newRow("FIFO without a writer") << u"fifo"_s << MappedFile::Failure::NotRegular;
    QTest::newRow("device") << u"device"_s << MappedFile::Failure::NotRegular;
}

void TestMappedFile::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(MappedFile::Failure, failure);
    QTemporaryDir dir;
    QString path = dir.filePath(kind);
    if (kind == u"folder"_s)
        QVERIFY(QDir(dir.path()).mkdir(kind));
    else if (kind == u"fifo"_s)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    else if (kind == u"device"_s)
        path = u"/dev/zero"_s; // mapped or read, it would never end

    // A FIFO would hold the open or the read here for ever.
    const MappedFile file(path, qint64(1) << 30);
    QVERIFY(!file.Ok());
    QCOMPARE(file.Why(), failure);
    QVERIFY(file.Bytes().isEmpty());
    // StillWhole is false for a file that was never taken, so it cannot be read as "no cut was
    // seen".
    QVERIFY(!file.StillWhole());
    if (kind == u"missing"_s)
        QCOMPARE(file.Reason(), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void TestMappedFile::keepsItsBytesWhenTheFileIsReplacedOrDeleted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.htm"_s);
    WriteFileBytes(path, SomePages());
    // No access is given here, so the Mapped check below also holds the default to mapping.
    const MappedFile replaced(path, qint64(1) << 30);
    QVERIFY(replaced.Mapped());
    // Writers put a new file in place of the old one: the mapped file stays as it was.
    const QString aside = dir.filePath(u"new.htm"_s);
    WriteFileBytes(aside, "new"_ba);
    // The rename only moves the name to the new file; the old one lives on without a name as long
    // as it is mapped. Writing "new" straight into the old file would change the mapped file
    // itself, which is the case of the cut tests.
    QVERIFY(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) ==
            0);
    QCOMPARE(replaced.Bytes().toByteArray(), SomePages());
    QVERIFY(replaced.StillWhole());

    WriteFileBytes(path, SomePages());
    const MappedFile deleted(path, qint64(1) << 30);
    // Removing takes away the name only, so the mapped pages must stay readable.
    QVERIFY(QFile::remove(path));
    QCOMPARE(deleted.Bytes().toByteArray(), SomePages());
    QVERIFY(deleted.StillWhole());
}

void TestMappedFile::tellsAFileCutWhileMapped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.htm"_s);
    WriteFileBytes(path, SomePages());
    const MappedFile file(path, qint64(1) << 30);
    QVERIFY(file.Mapped());
    // Checked before the cut, so that the false below can only come from the cut.
    QVERIFY(file.StillWhole());
    // Cut in place by someone else.
    QVERIFY(::truncate(QFile::encodeName(path).constData(), 4096) == 0);
    // Asked before the test reads any byte: the cut must be noticed without first running into a
    // missing page.
    QVERIFY(!file.StillWhole());
    // The pages the cut took read as zeros instead of ending the program; the first is kept.
    const QByteArrayView bytes = file.Bytes();
    // The cut falls on a page boundary, so the first page lies wholly inside what is left.
    // Touching a mapped page past the end of its file normally raises SIGBUS.
    QCOMPARE(bytes.first(4096), QByteArrayView(SomePages()).first(4096));
    QVERIFY(std::all_of(bytes.begin() + 4096, bytes.end(), [](char c) { return c == 0; }));
    // Having read the zeros must not make the file count as whole again.
    QVERIFY(!file.StillWhole());
}

void TestMappedFile::tellsAFileCutBeforeItsPagesAreTouched()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.htm"_s);
    WriteFileBytes(path, SomePages());
    MappedFile file(path, qint64(1) << 30);
    QVERIFY(file.Mapped());
    // Emptied, then made as long as before: the size is right, but the pages were lost.
    QVERIFY(::truncate(QFile::encodeName(path).constData(), 0) == 0);
    // Growing a file by truncate fills it with zeros. It is 12411 bytes long again, so comparing
    // sizes cannot reveal the loss.
    QVERIFY(::truncate(QFile::encodeName(path).constData(), SomePages().size()) == 0);
    const QByteArrayView bytes = file.Bytes();
    // The pattern holds 478 letters 'a', so finding none shows that no old content is passed off
    // as the file's.
    QVERIFY(std::count(bytes.begin(), bytes.end(), 'a') == 0);
    QVERIFY(!file.StillWhole());
}

void TestMappedFile::readsTheSameAfterPrefetchAndDrop_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("filled in at the mapping") << qsizetype(SomePages().size());
    // Taken from the constant itself, so this row stays above PrefetchedWhole if its value
    // changes.
    QTest::newRow("filled in as read") << MappedFile::PrefetchedWhole + 3 * 4096 + 5;
}

void TestMappedFile::readsTheSameAfterPrefetchAndDrop()
{
    QFETCH(qsizetype, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.htm"_s);
    QByteArray bytes = SomePages();
    // Doubles the pattern until the size is reached: 12411, 24822, 49644 and so on. std::min
    // shortens the last step so that the size is met exactly, and the first row skips the loop.
    while (bytes.size() < size)
        bytes += bytes.first(std::min(bytes.size(), size - bytes.size()));
    WriteFileBytes(path, bytes);
    const MappedFile file(path, qint64(1) << 30);
    QVERIFY(file.Mapped());
    // Any range, even past the ends, in any order.
    file.Prefetch(-5, 10);
    file.Prefetch(size / 2, size);
    file.Prefetch(0, size);
    // Reads the first half before anything is dropped, so the drops below hit pages already in
    // use.
    QCOMPARE(file.Bytes().first(size / 2), QByteArrayView(bytes).first(size / 2));
    // Starts at byte 1, inside a page: byte 0 and whatever else shares a page with the range must
    // still read right.
    file.Drop(1, size / 2);
    file.Drop(-7, 3);
    file.Drop(size - 1, size + 100);
    QVERIFY(file.Bytes() == QByteArrayView(bytes));
    // Drops everything after a full read; the same bytes must come back, and StillWhole must not
    // mistake a drop for a cut.
    file.Drop(0, size);
    QVERIFY(file.Bytes() == QByteArrayView(bytes));
    QVERIFY(file.StillWhole());
}

void TestMappedFile::movesItsBytes_data()
{
    QTest::addColumn<MappedFile::Access>("access");
    QTest::newRow("mapped") << MappedFile::Access::MapWhereAllowed;
    QTest::newRow("read") << MappedFile::Access::Read;
}

void TestMappedFile::movesItsBytes()
{
    QFETCH(MappedFile::Access, access);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.htm"_s);
    WriteFileBytes(path, SomePages());
    MappedFile first(path, qint64(1) << 30, access);
    MappedFile second(std::move(first));
    // The moved-from object is looked at on purpose: it must be left not Ok and empty, not sharing
    // the bytes with its successor.
    QVERIFY(!first.Ok());
    QVERIFY(first.Bytes().isEmpty());
    QCOMPARE(second.Bytes().toByteArray(), SomePages());
    // Starts empty, so move assignment is tested apart from the move constructor above.
    MappedFile third;
    third = std::move(second);
    QVERIFY(second.Bytes().isEmpty());
    QCOMPARE(third.Bytes().toByteArray(), SomePages());
    // The way of access moves along with the bytes, through both moves.
    QCOMPARE(third.Mapped(), access == MappedFile::Access::MapWhereAllowed);
}

// Needs no window system, as the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestMappedFile)
#include "tst_mappedfile.moc"
