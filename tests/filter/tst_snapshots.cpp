/*
 * Checks how the rows of a filter list become numbered .flt files and how those files are named,
 * read back, checked and deleted. The writing tests fill a FilterRig, hand its store to
 * WriteSnapshot or SnapshotBytes and compare exact bytes; the reading tests go from given bytes or
 * prepared files to rows. Both directions rest on one format: seven cells joined by semicolons,
 * encoded in code page 1251, with CR LF after the line. Tests that need a list or a folder create
 * their own FilterRig, so no slot depends on one that ran before it.
 */
#include "filter/Snapshots.h"
#include "platform/Cp1251.h"
#include "tests/filter/FilterRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TinyFilesystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// Copies the vector into a QList because QCOMPARE wants the same type on both sides and the data
// tables hold QList<QStringList>.
QList<QStringList> Parsed(const QByteArray& bytes)
{
    const std::vector<QStringList> rows = ParseSnapshot(bytes);
    return QList<QStringList>(rows.begin(), rows.end());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it fills a table, and the slot of the same name without the suffix runs once per
// row. Rename both together, or QFETCH finds no data.
class TestSnapshots : public QObject {
    Q_OBJECT
private slots:
    void snapshotPath_data();
    void snapshotPath();
    void snapshotNumber_data();
    void snapshotNumber();

    void writesEveryRowByteForByte();
    void sortedListWithRemovedRowsByteForByte();
    void emptyListGivesEmptyFile();
    void writeReplacesAnOlderFile();
    void failedWriteLeavesNoFile();
    void highBytesRoundTrip();
    void shortWriteKeepsTheOldSnapshot();
    void fullDiskKeepsTheOldSnapshot_data();
    void fullDiskKeepsTheOldSnapshot();

    void parse_data();
    void parse();
    void readSnapshotTellsMissingFromEmpty();
    void readSnapshotBound_data();
    void readSnapshotBound();
    void readSnapshotRefusesAFifoAtOnce();
    void readSnapshotRefusesALink();
    void checkSnapshot_data();
    void checkSnapshot();

    void writeReplacesALinkAndNeverWritesThroughIt_data();
    void writeReplacesALinkAndNeverWritesThroughIt();

    void removeSnapshotsAbove_data();
    void removeSnapshotsAbove();
    void removeSnapshotsAboveLevelBeyond999();
    void deleteAllSnapshotsTakesOnlyFltFilesAndLinks();
};

void TestSnapshots::snapshotPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("path");
    QTest::newRow("first") << QStringLiteral("/opt/vantrel") << qint64(1)
                           << QStringLiteral("/opt/vantrel/1.flt");
    QTest::newRow("1000") << QStringLiteral("/opt/vantrel") << qint64(1000)
                          << QStringLiteral("/opt/vantrel/1000.flt");
    QTest::newRow("beyond 1000") << QStringLiteral("/p") << qint64(123456)
                                 << QStringLiteral("/p/123456.flt");
    // The folder already ends in the separator, so the result must be /7.flt and not //7.flt.
    QTest::newRow("folder ending in a slash")
        << QStringLiteral("/") << qint64(7) << QStringLiteral("/7.flt");
}

void TestSnapshots::snapshotPath()
{
    QFETCH(QString, folder);
    QFETCH(qint64, n);
    QFETCH(QString, path);
    QCOMPARE(SnapshotPath(folder, n), path);
    // The overload that takes the number as text has to agree with the one that takes a qint64.
    QCOMPARE(SnapshotPath(folder, QString::number(n)), path);
}

void TestSnapshots::snapshotNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("n"); // 0: no snapshot
    QTest::newRow("1") << QStringLiteral("1.flt") << qint64(1);
    QTest::newRow("999") << QStringLiteral("999.flt") << qint64(999);
    QTest::newRow("1001") << QStringLiteral("1001.flt") << qint64(1001);
    // Fifteen digits are the longest number accepted. A 16-digit number would still fit a qint64,
    // so the bound is on the length of the name, well before overflow.
    QTest::newRow("15 digits") << QStringLiteral("999999999999999.flt") << qint64(999999999999999);
    QTest::newRow("16 digits") << QStringLiteral("1000000000000000.flt") << qint64(0);
    QTest::newRow("zero") << QStringLiteral("0.flt") << qint64(0);
    // Refusing leading zeros leaves each number a single name: 7 is 7.flt, and 007.flt is no
    // snapshot. removeSnapshotsAbove counts on this when it expects 007.flt to survive level 0.
    QTest::newRow("leading zero") << QStringLiteral("007.flt") << qint64(0);
    QTest::newRow("sign") << QStringLiteral("+1.flt") << qint64(0);
    QTest::newRow("negative") << QStringLiteral("-1.flt") << qint64(0);
    QTest::newRow("no digits") << QStringLiteral(".flt") << qint64(0);
    QTest::newRow("letters") << QStringLiteral("1a.flt") << qint64(0);
    QTest::newRow("other suffix") << QStringLiteral("1.flt.bak") << qint64(0);
    QTest::newRow("upper case") << QStringLiteral("1.FLT") << qint64(0);
    // U+0661 is a digit to QChar::isDigit, so this name is refused only if the digits are tested
    // against ASCII 0 to 9.
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0661.flt") << qint64(0);
}

void TestSnapshots::snapshotNumber()
{
    QFETCH(QString, name);
    QFETCH(qint64, n);
    // An empty optional is turned into 0, which is no valid snapshot number, so one column can
    // describe both outcomes.
    QCOMPARE(SnapshotNumber(name).value_or(0), n);
}

void TestSnapshots::writesEveryRowByteForByte()
{
    FilterRig rig;
    // The commas are part of the values; fields are split at semicolons, so a decimal comma needs
    // no quoting. The row of empty texts still takes a line of its own: six semicolons and CR LF.
    rig.Fill({Row({"17", "152,40", "98", "1,47", "1,56", "64,00", "5,93"}),
              Row({"3", "-20,15", "12", "0,88", "-1,68", "120,50", "11,02"}),
              Row({"", "", "", "", "", "", ""})});
    // The sort key is not part of a snapshot.
    rig.list->Store().SetSubItems(1, 7, QStringLiteral("+0000000000017.0000"));

    const QString path = rig.PathOf(QStringLiteral("1.flt"));
    QCOMPARE(WriteSnapshot(rig.list->Store(), path), std::nullopt);
    const QByteArray bytes = ReadFileBytes(path);
    QVERIFY(bytes.startsWith("17;152,40;98;1,47;1,56;64,00;5,93\r\n"));
    QCOMPARE(bytes, ReadFileBytes(DataPath(QStringLiteral("snapshot_three_rows.flt"))));
    // The bytes built in memory must equal those on disk, which lets other tests compare
    // SnapshotBytes without writing a file.
    QCOMPARE(SnapshotBytes(rig.list->Store()), bytes);
}

// A list of several threads' worth of rows, sorted so that no row lies where it was added, with
// every third row removed: the snapshot holds the shown rows in the list's order, each as its
// cells are shown, texts beyond the code page and a number key among them.
void TestSnapshots::sortedListWithRemovedRowsByteForByte()
{
    FilterRig rig;
    QList<QStringList> rows;
    for (int i = 0; i < 70000; ++i) {
        // 7919 and 100003 share no factor, so the second cell differs in every row while jumping
        // about: for i = 13 it is 102947 % 100003 = 2944. The largest product, 69999 * 7919 =
        // 554322081, stays within an int.
        rows.append({QString::number(i), QString::number((i * 7919) % 100003), u"Ж%1"_s.arg(i % 7),
                     i % 11 == 0 ? u"😀"_s : QString(), QString(), u"1,%1"_s.arg(i % 100),
                     QString::number(i % 13)});
    }
    rig.Fill(rows);
    QCOMPARE(rig.list->Store().WriteNumberKeys(5, 6, u","_s), rig.list->Store().Count());
    // Key and order are set before sorting is switched on, and sorting is off again before rows
    // are removed, so RemoveIf works on a list that has already been reordered.
    rig.list->Store().SetSortKey(1);
    rig.list->Store().SetSortOrder(1);
    rig.list->Store().SetSorted(true);
    rig.list->Store().SetSorted(false);
    // The indexes run from 1: there are 23333 multiples of 3 from 1 to 70000, which leaves 46667
    // rows. Counted from 0, the index 0 would go too and the count below would be one short.
    rig.list->Store().RemoveIf([](int index) { return index % 3 == 0; });
    QCOMPARE(rig.list->Store().Count(), 70000 - 70000 / 3);

    // The reference is built one cell at a time through Cell and EncodeCp1251, so a row lost,
    // doubled or swapped where the work is divided shows up as a difference.
    QByteArray expected;
    for (int i = 1; i <= rig.list->Store().Count(); ++i) {
        for (int c = 1; c <= 7; ++c) {
            if (c > 1)
                expected += ';';
            expected += EncodeCp1251(rig.list->Store().Cell(i, c));
        }
        expected += "\r\n";
    }
    // The row starting with 0 was added first. If it still came first, the sort would have moved
    // nothing there and the comparison would say little about the order.
    QVERIFY(!expected.startsWith("0;"));
    QCOMPARE(SnapshotBytes(rig.list->Store()), expected);
    QCOMPARE(SnapshotBytesOffTheWindowThread(rig.list->Store()), expected);
}

void TestSnapshots::emptyListGivesEmptyFile()
{
    FilterRig rig;
    const QString path = rig.PathOf(QStringLiteral("1.flt"));
    // No rows means no bytes at all, not even a CR LF. The write still succeeds and creates the
    // file, which keeps an empty list apart from a snapshot that was never written.
    QCOMPARE(WriteSnapshot(rig.list->Store(), path), std::nullopt);
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestSnapshots::writeReplacesAnOlderFile()
{
    FilterRig rig;
    const QString path = rig.PathOf(QStringLiteral("2.flt"));
    // The old content is far longer than the 15 bytes that replace it, so a leftover tail would
    // fail the comparison.
    WriteFileBytes(path, QByteArray(10000, 'x'));
    rig.Fill({Row({"1", "2", "3", "4", "5", "6", "7"})});
    QCOMPARE(WriteSnapshot(rig.list->Store(), path), std::nullopt);
    QCOMPARE(ReadFileBytes(path), QByteArray("1;2;3;4;5;6;7\r\n"));
}

void TestSnapshots::failedWriteLeavesNoFile()
{
    FilterRig rig;
    rig.Fill({Row({"1", "2", "3", "4", "5", "6", "7"})});
    // The folder does not exist, and WriteSnapshot must report an error without creating it.
    const QString missingFolder = rig.PathOf(QStringLiteral("gone"));
    const std::optional<QString> error =
        WriteSnapshot(rig.list->Store(), SnapshotPath(missingFolder, qint64(1)));
    QVERIFY(error.has_value());
    QVERIFY(!error->isEmpty());
    QVERIFY(!QFileInfo::exists(missingFolder));

    // New names are governed by the permissions of the folder, so that is where the write bit is
    // taken away. Root is not bound by it, hence the question to CanCreateIn before anything is
    // expected to fail.
    QFile::setPermissions(rig.Folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool writable = CanCreateIn(rig.Folder());
    if (!writable) {
        QVERIFY(WriteSnapshot(rig.list->Store(), rig.PathOf(QStringLiteral("1.flt"))).has_value());
        QVERIFY(QDir(rig.Folder()).isEmpty());
    }
    // The permissions are put back before QSKIP, because QSKIP returns from the function and would
    // leave the folder read-only.
    QFile::setPermissions(rig.Folder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (writable)
        QSKIP("the folder stays writable (running as root?)");
}

void TestSnapshots::shortWriteKeepsTheOldSnapshot()
{
    FilterRig rig;
    rig.Fill(
        {Row({"1", "2", "3", "4", "5", "6", "7"}), Row({"8", "9", "10", "11", "12", "13", ""})});
    const QString path = rig.PathOf(QStringLiteral("1.flt"));
    WriteFileBytes(path, "old;;;;;;\r\n");
    // Returns a count that is not negative and so looks like no error. The two rows make 15 + 18 =
    // 33 bytes; handed all of them, this writes 16. WriteSnapshot has to compare the count with
    // what it asked for to notice.
    const auto halfWrite = [](QIODevice& file, QByteArrayView bytes) {
        return file.write(bytes.data(), bytes.size() / 2);
    };
    const std::optional<QString> error = WriteSnapshot(rig.list->Store(), path, halfWrite);
    QVERIFY(error && !error->isEmpty());
    QCOMPARE(ReadFileBytes(path), QByteArray("old;;;;;;\r\n"));
    // QDir::Hidden is needed because the part file has a name that starts with a dot; without the
    // filter, one left behind would go unseen.
    QCOMPARE(QDir(rig.Folder()).entryList(QDir::Files | QDir::Hidden), Texts({"1.flt"}));
}

void TestSnapshots::fullDiskKeepsTheOldSnapshot_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("freeBytes");
    // Snapshots of a few hundred rows fit Qt's write buffer: the full disk shows in the flush.
    QTest::newRow("3 rows, no byte free") << 3 << qint64(0);
    QTest::newRow("200 rows, 4 KiB free") << 200 << qint64(4096);
    // Semicolons and CR LF alone take 8 bytes a row, so 2000 rows need at least 16000 bytes, far
    // more than the 4096 that are free.
    QTest::newRow("2000 rows, 4 KiB free") << 2000 << qint64(4096);
}

void TestSnapshots::fullDiskKeepsTheOldSnapshot()
{
    QFETCH(int, rows);
    QFETCH(qint64, freeBytes);
    const TinyFilesystem disk;
    if (!disk.Mounted())
        QSKIP("a tmpfs cannot be mounted here (needs root)");
    FilterRig rig;
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values.append(QString::number(i * 7) + QStringLiteral(",25"));
    rig.Fill(RowsWithValues(values));
    const QString path = SnapshotPath(disk.Path(), qint64(1));
    // The old snapshot has to be written before FillLeaving takes the space, or it would not fit
    // itself.
    WriteFileBytes(path, "old;;;;;;\r\n");
    QVERIFY(disk.FillLeaving(freeBytes));

    const std::optional<QString> error = WriteSnapshot(rig.list->Store(), path);
    QVERIFY(error && !error->isEmpty());
    QCOMPARE(ReadSnapshot(path), QByteArray("old;;;;;;\r\n"));
    // The filler is the file that uses up the disk. Beside it only the old snapshot may remain,
    // with no part file still holding space.
    QCOMPARE(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden), Texts({"1.flt", "filler"}));
}

void TestSnapshots::highBytesRoundTrip()
{
    const QByteArray original = ReadFileBytes(DataPath(QStringLiteral("snapshot_cp1251.flt")));
    QVERIFY(!original.isEmpty());
    const QList<QStringList> rows = Parsed(original);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0], QStringLiteral("Проход"));
    QCOMPARE(rows[0][4], QStringLiteral("Матожидание выигрыша"));
    // Code page 1251 assigns no character to the byte 0x98. It must be read as U+0098 and written
    // as the same byte again, or the round trip below would change the file.
    QCOMPARE(rows[1][5], QString(QChar(0x98)));

    FilterRig rig;
    rig.Fill(rows);
    QCOMPARE(rig.list->Store().Text(1), QStringLiteral("Проход"));
    QCOMPARE(SnapshotBytes(rig.list->Store()), original);
}

void TestSnapshots::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    const auto row = [](std::initializer_list<const char*> texts) { return Row(texts); };

    QTest::newRow("empty file") << QByteArray() << QList<QStringList>{};
    QTest::newRow("one line") << QByteArray("1;2;3;4;5;6;7\r\n")
                              << QList<QStringList>{row({"1", "2", "3", "4", "5", "6", "7"})};
    QTest::newRow("no CR LF after the last line")
        << QByteArray("1;2;3;4;5;6;7\r\n8;9;10;11;12;13;14")
        << QList<QStringList>{row({"1", "2", "3", "4", "5", "6", "7"}),
                              row({"8", "9", "10", "11", "12", "13", "14"})};
    QTest::newRow("all fields empty")
        << QByteArray(";;;;;;\r\n") << QList<QStringList>{row({"", "", "", "", "", "", ""})};
    // Parsing is lenient: a row is filled up with empty texts to seven cells, so callers can index
    // all seven. CheckSnapshot is the one that reports such a line as damaged.
    QTest::newRow("short lines keep what they hold")
        << QByteArray("5;10,5\r\n6\r\n")
        << QList<QStringList>{row({"5", "10,5", "", "", "", "", ""}),
                              row({"6", "", "", "", "", "", ""})};
    QTest::newRow("fields beyond the seventh are dropped")
        << QByteArray("1;2;3;4;5;6;7;8;9\r\n")
        << QList<QStringList>{row({"1", "2", "3", "4", "5", "6", "7"})};
    QTest::newRow("empty lines hold no row")
        << QByteArray("\r\n\r\n1;2;3;4;5;6;7\r\n\r\n")
        << QList<QStringList>{row({"1", "2", "3", "4", "5", "6", "7"})};
    // Only the pair CR LF ends a line. Splitting at either byte alone would break this single row
    // into several.
    QTest::newRow("lone LF and CR stay in their field")
        << QByteArray("a\nb;c\rd;;;;;\r\n")
        << QList<QStringList>{row({"a\nb", "c\rd", "", "", "", "", ""})};
    // Without an LF after it the CR is text, so the seventh cell is 7 followed by CR.
    QTest::newRow("CR at the very end")
        << QByteArray("1;2;3;4;5;6;7\r")
        << QList<QStringList>{row({"1", "2", "3", "4", "5", "6", "7\r"})};
    // The second CR pairs with the LF and the first stays in the cell. A parser that stripped
    // every CR before the LF would lose it.
    QTest::newRow("CR CR LF") << QByteArray("1\r\r\n2\r\n")
                              << QList<QStringList>{row({"1\r", "", "", "", "", "", ""}),
                                                    row({"2", "", "", "", "", "", ""})};
    // The octal escape takes three digits, so \000 is the NUL and the 2 after it is text. The
    // length 7 is passed because the constructor would otherwise stop at the NUL.
    QTest::newRow("NUL bytes are text")
        << QByteArray("1\0002;x\r\n", 7)
        << QList<QStringList>{{QStringLiteral("1") + QChar(0) + QStringLiteral("2"),
                               QStringLiteral("x"), QString(), QString(), QString(), QString(),
                               QString()}};
    QTest::newRow("fixture with short lines")
        << ReadFileBytes(DataPath(QStringLiteral("snapshot_short_lines.flt")))
        << QList<QStringList>{
               row({"5", "10,5", "", "", "", "", ""}), row({"6", "", "", "", "", "", ""}),
               row({"7", "1", "2", "3", "4", "5", "6"}), row({"8", "1", "2", "3", "4", "5", ""})};
}

void TestSnapshots::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    QCOMPARE(Parsed(bytes), rows);
}

void TestSnapshots::readSnapshotTellsMissingFromEmpty()
{
    FilterRig rig;
    QCOMPARE(ReadSnapshot(rig.PathOf(QStringLiteral("1.flt"))), std::nullopt);
    WriteFileBytes(rig.PathOf(QStringLiteral("2.flt")), {});
    // An empty file gives an optional that holds an empty array, while an absent one gives
    // nullopt. The first is a valid list without rows, so the two must not be merged.
    QCOMPARE(ReadSnapshot(rig.PathOf(QStringLiteral("2.flt"))), QByteArray());
    QVERIFY(QDir(rig.Folder()).mkdir(QStringLiteral("3.flt")));
    QCOMPARE(ReadSnapshot(rig.PathOf(QStringLiteral("3.flt"))), std::nullopt);

    const QString locked = rig.PathOf(QStringLiteral("4.flt"));
    WriteFileBytes(locked, "1;2;3;4;5;6;7\r\n");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Root can open a file that has no permission bits. The probe finds that out, and the last
    // check is then skipped.
    QFile probe(locked);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("permissions do not keep this user out (running as root?)");
    QCOMPARE(ReadSnapshot(locked), std::nullopt);
}

void TestSnapshots::readSnapshotBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("read");
    QTest::newRow("below the limit") << qint64(99) << qint64(100) << true;
    QTest::newRow("at the limit") << qint64(100) << qint64(100) << true;
    // The limit itself is still allowed: 100 bytes are read at limit 100 and 101 are refused. A
    // file beyond the limit gives nullopt, never its first 100 bytes.
    QTest::newRow("one byte beyond") << qint64(101) << qint64(100) << false;
    QTest::newRow("far beyond") << qint64(100000) << qint64(100) << false;
    QTest::newRow("empty, limit 0") << qint64(0) << qint64(0) << true;
}

void TestSnapshots::readSnapshotBound()
{
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(bool, read);
    FilterRig rig;
    const QString path = rig.PathOf(QStringLiteral("1.flt"));
    QByteArray bytes;
    // Whole lines of 15 bytes are added until the size is reached and the excess is cut: for 101
    // bytes that is seven lines, 105 bytes, cut by 4. Size 0 skips the loop.
    while (bytes.size() < size)
        bytes += "1;2;3;4;5;6;7\r\n";
    bytes.truncate(size);
    WriteFileBytes(path, bytes);
    QCOMPARE(ReadSnapshot(path, limit), read ? std::optional(bytes) : std::nullopt);
    // The program's own bound is the report reader's.
    QCOMPARE(MaxSnapshotBytes, qint64(1) << 30);
}

void TestSnapshots::readSnapshotRefusesAFifoAtOnce()
{
    FilterRig rig;
    const QString path = rig.PathOf(QStringLiteral("1.flt"));
    // mkfifo is a POSIX call and takes bytes, so the path goes through QFile::encodeName, the
    // encoding QFile itself uses for file names.
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    // A blocking open would wait here for a writer for ever.
    QCOMPARE(ReadSnapshot(path), std::nullopt);
}

void TestSnapshots::removeSnapshotsAbove_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<qint64>("level");
    QTest::addColumn<qint64>("highest");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("none at level 0")
        << QStringList{} << QStringList{} << qint64(0) << qint64(0) << QStringList{};
    // Level 0 is the state with no snapshot, so every numbered file goes. 007.flt and x.flt stay
    // because their names give no snapshot number, although they end in .flt.
    QTest::newRow("level 0 deletes every snapshot")
        << Texts({"1.flt", "2.flt", "999.flt", "1000.flt", "007.flt", "x.flt", "1.txt"})
        << QStringList{} << qint64(0) << qint64(0) << Texts({"007.flt", "1.txt", "x.flt"});
    QTest::newRow("level 2 with a stale 3") << Texts({"1.flt", "2.flt", "3.flt"}) << QStringList{}
                                            << qint64(2) << qint64(2) << Texts({"1.flt", "2.flt"});
    QTest::newRow("a missing snapshot below the level")
        << Texts({"1.flt", "3.flt"}) << QStringList{} << qint64(3) << qint64(3)
        << Texts({"1.flt", "3.flt"});
    // The result is the highest snapshot still there at or below the level, not the level itself:
    // level 2 with just 1.flt on disk gives 1. A gap lower down does not matter, as the row before
    // shows.
    QTest::newRow("an earlier step wrote none")
        << Texts({"1.flt"}) << QStringList{} << qint64(2) << qint64(1) << Texts({"1.flt"});
    // A directory named like a snapshot is left alone and must not raise the result either: 2.flt
    // lies below level 3, yet the answer is 1.
    QTest::newRow("directories neither go nor count")
        << Texts({"1.flt"}) << Texts({"2.flt", "5.flt"}) << qint64(3) << qint64(1)
        << Texts({"1.flt", "2.flt", "5.flt"});
    QTest::newRow("level 999 drops a stale 1000")
        << Texts({"998.flt", "999.flt", "1000.flt"}) << QStringList{} << qint64(999) << qint64(999)
        << Texts({"998.flt", "999.flt"});
}

void TestSnapshots::removeSnapshotsAbove()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(qint64, level);
    QFETCH(qint64, highest);
    QFETCH(QStringList, left);

    FilterRig rig;
    for (const QString& name : files)
        WriteFileBytes(rig.PathOf(name), "x");
    for (const QString& name : folders)
        QVERIFY(QDir(rig.Folder()).mkdir(name));
    QCOMPARE(RemoveSnapshotsAbove(rig.Folder(), level), highest);
    QCOMPARE(QDir(rig.Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             left);
}

void TestSnapshots::removeSnapshotsAboveLevelBeyond999()
{
    FilterRig rig;
    // The names have different lengths so that numbers and text sort differently: as text 999.flt
    // comes after 1002.flt. Against level 1001 the comparison must be by value, and 1000 must
    // survive.
    for (const char* name : {"1.flt", "999.flt", "1000.flt", "1001.flt", "1002.flt", "20000.flt"})
        WriteFileBytes(rig.PathOf(QString::fromLatin1(name)), "x");
    QCOMPARE(RemoveSnapshotsAbove(rig.Folder(), 1001), qint64(1001));
    QVERIFY(rig.Exists(QStringLiteral("1000.flt")));
    QVERIFY(rig.Exists(QStringLiteral("1001.flt")));
    QVERIFY(!rig.Exists(QStringLiteral("1002.flt")));
    QVERIFY(!rig.Exists(QStringLiteral("20000.flt")));
}

void TestSnapshots::deleteAllSnapshotsTakesOnlyFltFilesAndLinks()
{
    FilterRig rig;
    QTemporaryDir outside;
    const QString target = QDir(outside.path()).filePath(QStringLiteral("target.flt"));
    WriteFileBytes(target, "kept");
    QVERIFY(QDir(outside.path()).mkdir(QStringLiteral("dir")));

    // Here the suffix alone decides, unlike in RemoveSnapshotsAbove: 007.flt, old.flt and even
    // .flt go. 1.flt.bak does not end in .flt and flt has no dot, so both stay.
    for (const char* name :
         {"1.flt", "1000.flt", "007.flt", "old.flt", ".flt", "keep.txt", "1.flt.bak", "flt"})
        WriteFileBytes(rig.PathOf(QString::fromLatin1(name)), "x");
    QVERIFY(QDir(rig.Folder()).mkpath(QStringLiteral("folder.flt/inner")));
    WriteFileBytes(rig.PathOf(QStringLiteral("folder.flt/2.flt")), "x");
    QVERIFY(QFile::link(target, rig.PathOf(QStringLiteral("link.flt"))));
    // A link to a directory is treated like a directory and stays, while links to a file or to
    // nothing are removed.
    QVERIFY(QFile::link(QDir(outside.path()).filePath(QStringLiteral("dir")),
                        rig.PathOf(QStringLiteral("dirlink.flt"))));
    QVERIFY(QFile::link(rig.PathOf(QStringLiteral("nowhere")),
                        rig.PathOf(QStringLiteral("dangling.flt"))));

    DeleteAllSnapshots(rig.Folder());

    // Hidden makes .flt visible and System makes a dangling link visible. Without these filters
    // either could be left behind and the list would still match.
    QCOMPARE(QDir(rig.Folder())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDir::Name),
             Texts({"1.flt.bak", "dirlink.flt", "flt", "folder.flt", "keep.txt"}));
    QVERIFY(QFileInfo(rig.PathOf(QStringLiteral("folder.flt/2.flt"))).isFile());
    // Removing link.flt must take away the link and leave the file it points to.
    QCOMPARE(ReadFileBytes(target), QByteArray("kept"));
}

void TestSnapshots::readSnapshotRefusesALink()
{
    // Snapshots are never written as links: one under a snapshot's name was put there by someone
    // else, to show any text file as the list.
    FilterRig rig;
    const QString text = rig.PathOf(QStringLiteral("notes.txt"));
    // The text is a well-formed snapshot line, so the link is the one reason left to refuse it.
    WriteFileBytes(text, "1;2;3;4;5;6;7\r\n");
    QVERIFY(QFile::link(text, rig.PathOf(QStringLiteral("1.flt"))));
    QCOMPARE(ReadSnapshot(rig.PathOf(QStringLiteral("1.flt"))), std::nullopt);
}

void TestSnapshots::checkSnapshot_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Lines are counted from 1, and 0 means that no line is damaged. For damaged input the last
    // two columns are placeholders that are not compared.
    QTest::addColumn<qint64>("damagedLine");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<qint64>("characters");
    QTest::newRow("empty") << QByteArray() << qint64(0) << qint64(0) << qint64(0);
    // Characters are those inside the cells, without semicolons and line ends: seven in the first
    // row and two for the 10 make 9.
    QTest::newRow("two rows") << QByteArray("1;2;3;4;5;6;7\r\n10;;;;;;\r\n") << qint64(0)
                              << qint64(2) << qint64(9);
    QTest::newRow("empty fields") << QByteArray(";;;;;;\r\n") << qint64(0) << qint64(1)
                                  << qint64(0);
    // The cells are a CR b, LF, four empty ones and c CR, which gives 3 + 1 + 2 = 6 characters.
    // The CR left in the last cell counts; the CR LF that ends the line does not.
    QTest::newRow("lone CR and LF are text")
        << QByteArray("a\rb;\n;;;;;c\r\r\n") << qint64(0) << qint64(1) << qint64(6);
    // ParseSnapshot accepts a last line without CR LF, but here it counts as damage: a file cut
    // off inside its last cell would look just the same.
    QTest::newRow("last line without its line end")
        << QByteArray("1;2;3;4;5;6;7\r\n8;2;3;4;5;6;7") << qint64(2) << qint64(0) << qint64(0);
    QTest::newRow("cut after the CR")
        << QByteArray("1;2;3;4;5;6;7\r") << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("cut inside a line")
        << QByteArray("1;2;3;4;5;6;7\r\n8;2;3") << qint64(2) << qint64(0) << qint64(0);
    QTest::newRow("six fields") << QByteArray("1;2;3;4;5;6\r\n") << qint64(1) << qint64(0)
                                << qint64(0);
    QTest::newRow("eight fields") << QByteArray("1;2;3;4;5;6;7\r\n1;2;3;4;5;6;7;8\r\n") << qint64(2)
                                  << qint64(0) << qint64(0);
    QTest::newRow("an empty line") << QByteArray("1;2;3;4;5;6;7\r\n\r\n1;2;3;4;5;6;7\r\n")
                                   << qint64(2) << qint64(0) << qint64(0);
    QTest::newRow("line feeds only")
        << QByteArray(4096, '\n') << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("Unix line ends")
        << QByteArray("1;2;3;4;5;6;7\n1;2;3;4;5;6;7\n") << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("a text file") << QByteArray("Dear diary,\r\ntoday;\r\n") << qint64(1)
                                 << qint64(0) << qint64(0);
}

void TestSnapshots::checkSnapshot()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, damagedLine);
    QFETCH(qint64, rows);
    QFETCH(qint64, characters);
    const SnapshotCheck check = CheckSnapshot(bytes);
    QCOMPARE(check.damagedLine, damagedLine);
    QCOMPARE(check.Sound(), damagedLine == 0);
    // Rows and characters are compared for sound input only, where they must also agree with
    // ParseSnapshot, which skips empty lines that CheckSnapshot reports.
    if (check.Sound()) {
        QCOMPARE(check.rows, rows);
        QCOMPARE(check.characters, characters);
        // A sound snapshot reads as exactly its rows, each of its seven fields.
        QCOMPARE(qint64(ParseSnapshot(bytes).size()), rows);
    }
}

void TestSnapshots::writeReplacesALinkAndNeverWritesThroughIt_data()
{
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<bool>("targetExists");
    // In a shared folder another user plants the name before the victim's filter step.
    QTest::newRow("dangling link into the home") << u"1.flt"_s << false;
    QTest::newRow("link to a file of the user") << u"1.flt"_s << true;
    // This is the name under which the new bytes are gathered before they take the place of 1.flt.
    // A link waiting there must be replaced too, or the bytes would end up in its target.
    QTest::newRow("dangling link under the hidden name") << u".1.flt.vantrel-part"_s << false;
    QTest::newRow("link under the hidden name to a file") << u".1.flt.vantrel-part"_s << true;
}

void TestSnapshots::writeReplacesALinkAndNeverWritesThroughIt()
{
    QFETCH(QString, linkName);
    QFETCH(bool, targetExists);
    FilterRig rig;
    rig.Fill({Row({"1", "2", "3", "4", "5", "6", "7"})});
    QTemporaryDir home;
    const QString target = QDir(home.path()).filePath(u".bashrc"_s);
    if (targetExists)
        WriteFileBytes(target, "the user's own");
    QVERIFY(QFile::link(target, rig.PathOf(linkName)));
    const QString path = rig.PathOf(u"1.flt"_s);

    QCOMPARE(WriteSnapshot(rig.list->Store(), path), std::nullopt);

    // A regular file with the new row must stand where the link could have been; the target is
    // looked at separately below.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(ReadFileBytes(path), QByteArray("1;2;3;4;5;6;7\r\n"));
    // Opening a dangling link for writing would create its target, and opening one to an existing
    // file would overwrite it. The two branches cover these two effects.
    if (targetExists)
        QCOMPARE(ReadFileBytes(target), QByteArray("the user's own"));
    else
        QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             targetExists ? Texts({".bashrc"}) : QStringList());
    // System lists dangling links as well, so a link left under the hidden name would appear
    // beside 1.flt.
    QCOMPARE(QDir(rig.Folder())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             Texts({"1.flt"}));
}

// QTEST_MAIN supplies main and the application object. The moc output has to be included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSnapshots)
#include "tst_snapshots.moc"
