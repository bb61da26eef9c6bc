/*
 * Checks how a report's markup is cut into rows, first on a text held in memory and then on a file
 * read piece by piece. ReportScanner is tested against rows written out by hand and then serves as
 * the reference for ReportReader, which has to give the same rows from the same bytes whatever the
 * piece size. ScanAll and ReadAll drain the two and turn rows into plain strings, failing the test
 * if the cursor stands still or leaves the text. The remaining tests cover what only a reader can
 * meet: missing, oversized, special and shrinking files.
 */
#include "platform/Cp1251.h"
#include "report/ReportReader.h"
#include "tests/support/ReportScanner.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// A row as "pass|profit|trades|factor|payoff|drawdown|drawdown%|parameters".
QString RowText(const ReportRow& row)
{
    // Empty cells keep their bars, so a missing figure cannot shift the others: 17||29|||||A=1;
    // B=2; has six figures, of which only the trades are filled.
    QStringList parts{row.passText};
    for (const QString& figure : row.figures)
        parts.append(figure);
    parts.append(row.parameterText);
    return parts.join(u'|');
}

// Every row the scanner gives; fails the test when it gives more rows than the text could hold,
// which is how a scan that loops would show.
QStringList ScanAll(QStringView text, const QString& separator)
{
    // The text comes as a view, so the caller's string must live until the scan is done; a
    // temporary made in the call does.
    ReportScanner scanner(text, separator);
    QStringList rows;
    qsizetype cursor = scanner.Cursor();
    while (std::optional<ReportRow> row = scanner.Next()) {
        rows.append(RowText(*row));
        // A row has to move the cursor forward by at least one, within Length, so a text of n
        // characters gives at most n rows and the loop ends. QFAIL would return without a value,
        // which this function cannot do; qFail only records the failure, hence the break.
        if (scanner.Cursor() <= cursor || scanner.Cursor() > scanner.Length()) {
            QTest::qFail("the row cursor did not move forward inside the text", __FILE__, __LINE__);
            break;
        }
        cursor = scanner.Cursor();
    }
    // The end is final.
    if (scanner.Next())
        QTest::qFail("a row after the end", __FILE__, __LINE__);
    return rows;
}

// Every row the reader gives, checking its cursor as ScanAll does.
QStringList ReadAll(const QString& path, const QString& separator, qsizetype pieceBytes)
{
    ReportReader reader(path, separator, pieceBytes);
    QStringList rows;
    qsizetype cursor = reader.Cursor();
    while (std::optional<ReportRow> row = reader.Next()) {
        rows.append(RowText(*row));
        if (reader.Cursor() <= cursor || reader.Cursor() > reader.Length()) {
            QTest::qFail("the row cursor did not move forward inside the text", __FILE__, __LINE__);
            break;
        }
        cursor = reader.Cursor();
    }
    // The extra Next checks that the end is final. Failed is asked after it, since an error can
    // turn up as late as the last piece.
    if (reader.Next() || reader.Failed())
        QTest::qFail("a row after the end, or a failure", __FILE__, __LINE__);
    return rows;
}

// The parameter list goes into the title of the first cell and the pass number is that cell's
// text. The trades, index 2, get a plain td and the other figures one with a class, so the scan
// has to cope with opening tags of different lengths.
QString Row(QStringView title, const QStringList& cells)
{
    QString row = u"<tr align=right><td title=\""_s + title.toString() + u"\">"_s + cells.value(0) +
                  u"</td>"_s;
    for (qsizetype i = 1; i < cells.size(); ++i)
        row += (i == 2 ? u"<td>"_s : u"<td class=mspt>"_s) + cells[i] + u"</td>"_s;
    return row + u"</tr>\r\n"_s;
}

// The title ends in a blank, which the scan drops together with the closing quote: its ten
// characters come out as the nine of A=1; B=2;.
const QString WorkedExample = Row(
    u"A=1; B=2; ", {u"17"_s, u"-48.79"_s, u"29"_s, u"0.87"_s, u"-1.68"_s, u"235.44"_s, u"2.34"_s});

} // namespace

class TestReportScanner : public QObject {
    Q_OBJECT
private slots:
    void scansText_data();
    void scansText();
    void scansFixture_data();
    void scansFixture();
    void truncationAtEveryPosition();
    void randomTextEnds();
    void cursorServesAsProgress();
    void readerMatchesScanner_data();
    void readerMatchesScanner();
    void readerMatchesScannerOnRandomFiles();
    void readerEndsUnendingRow_data();
    void readerEndsUnendingRow();
    void readerFailure_data();
    void readerFailure();
    void readerRefusesSpecialFiles_data();
    void readerRefusesSpecialFiles();
    void readerFailsOnAFileThatShrinks_data();
    void readerFailsOnAFileThatShrinks();

private:
    QTemporaryDir folder_;
};

void TestReportScanner::scansText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("worked example, comma")
        << WorkedExample << u","_s
        << QStringList{u"17|-48,79|29|0,87|-1,68|235,44|2,34|A=1; B=2;"_s};
    QTest::newRow("worked example, point")
        << WorkedExample << u"."_s
        << QStringList{u"17|-48.79|29|0.87|-1.68|235.44|2.34|A=1; B=2;"_s};
    // The same 1,5 stands in the pass, profit and trades cells, so one row shows which cells are
    // converted: with a point, only the profit of the three becomes 1.5.
    const QString commas =
        Row(u"C=3; ", {u"1,5"_s, u"1,5"_s, u"1,5"_s, u"2,25"_s, u"0"_s, u"10,5"_s, u"1.0"_s});
    QTest::newRow("pass and trades never change, point")
        << commas << u"."_s << QStringList{u"1,5|1.5|1,5|2.25|0|10.5|1.0|C=3;"_s};
    QTest::newRow("pass and trades never change, comma")
        << commas << u","_s << QStringList{u"1,5|1,5|1,5|2,25|0|10,5|1,0|C=3;"_s};
    // With a separator that is neither mark, the converted figures come out empty; the pass number
    // and the trades, which are not converted, remain.
    QTest::newRow("separator neither point nor comma")
        << WorkedExample << u";"_s << QStringList{u"17||29|||||A=1; B=2;"_s};
    QTest::newRow("separator unreadable")
        << WorkedExample << QString() << QStringList{u"17||29|||||A=1; B=2;"_s};

    QTest::newRow("empty text") << QString() << u","_s << QStringList{};
    QTest::newRow("no marker") << u"<table><tr><td>1</td><td>2</td></tr></table>"_s << u","_s
                               << QStringList{};
    QString capitals = WorkedExample;
    capitals.replace(u"td title="_s, u"TD TITLE="_s);
    // The search for the marker is case-sensitive, so the row is not seen at all.
    QTest::newRow("marker in capitals") << capitals << u","_s << QStringList{};
    QString oneCapital = WorkedExample;
    oneCapital.replace(u"td title="_s, u"td Title="_s);
    QTest::newRow("marker with one capital") << oneCapital << u","_s << QStringList{};
    QTest::newRow("marker with a blank more")
        << u"<td  title=\"A; \">1</td><td>1</td><td>2</td><td>3</td><td>4</td><td>5</td><td>6</td>"_s
        << u","_s << QStringList{};

    // The list is cut by position: the G - M - 12 characters after the marker and its quote.
    const QString cells = u"</td><td>1</td><td>2</td><td>3</td><td>4</td><td>5</td><td>6</td>"_s;
    // With the marker at 0, the quote is at 9, the list starts at 10 and the tag's > is at 13, so
    // 13 - 0 - 12 = 1 character is kept: x.
    QTest::newRow("list of two characters keeps one")
        << u"td title=\"xy\">9"_s + cells << u","_s << QStringList{u"9|1|2|3|4|5|6|x"_s};
    QTest::newRow("list of one character is empty")
        << u"td title=\"x\">9"_s + cells << u","_s << QStringList{u"9|1|2|3|4|5|6|"_s};
    // Here the > is at 11 and the count is -1; in the next case it is at 10 and the count is -2.
    // Both have to give an empty list.
    QTest::newRow("empty list") << u"td title=\"\">9"_s + cells << u","_s
                                << QStringList{u"9|1|2|3|4|5|6|"_s};
    QTest::newRow("tag closed right after the quote")
        << u"td title=\">9"_s + cells << u","_s << QStringList{u"9|1|2|3|4|5|6|"_s};
    // The > is at 14, so two characters from position 10 on are taken. The A at 9 is passed over
    // as if it were the quote.
    QTest::newRow("unquoted list: first character skipped, two dropped")
        << u"td title=A=1; >9"_s + cells << u","_s << QStringList{u"9|1|2|3|4|5|6|=1"_s};

    // Cells are taken by count, whatever they hold.
    QTest::newRow("cells hold semicolons and line breaks")
        << Row(u"X=1;\r\nY=2; ",
               {u"5"_s, u"1.5;2.5"_s, u"3\r\n4"_s, u"a;b"_s, u"\n"_s, QString(), u"9.9"_s})
        << u","_s << QStringList{u"5|1,5;2,5|3\r\n4|a;b|\n||9,9|X=1;\r\nY=2;"_s};
    QTest::newRow("pass numbers are kept as written")
        << Row(u"P; ", {u"007"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}) +
               Row(u"P; ", {u"-5"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}) +
               Row(u"P; ", {u"100000"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}) +
               Row(u"P; ", {u"abc"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s})
        << u","_s
        << QStringList{u"007|1|2|3|4|5|6|P;"_s, u"-5|1|2|3|4|5|6|P;"_s, u"100000|1|2|3|4|5|6|P;"_s,
                       u"abc|1|2|3|4|5|6|P;"_s};

    // A row with three figure cells takes the other three from what follows: the end of its own
    // row, the next row's opening tag, and the next row's pass number; that row is then passed.
    const QString shortRow = u"<tr><td title=\"S=1; \">1</td><td>10.5</td><td>3</td><td>0.5</td>"
                             u"</tr>\r\n"_s;
    const QString next =
        Row(u"T=2; ", {u"2"_s, u"20.5"_s, u"4"_s, u"1.5"_s, u"2.5"_s, u"3.5"_s, u"4.5"_s});
    const QString third =
        Row(u"U=3; ", {u"3"_s, u"30.5"_s, u"5"_s, u"1.5"_s, u"2.5"_s, u"3.5"_s, u"4.5"_s});
    // The search for the next marker goes on from where the first row ended, which is already past
    // the marker of T=2. That row is lost as a row of its own, and pass 3 comes next, intact.
    QTest::newRow("fewer than seven cells")
        << shortRow + next + third << u","_s
        << QStringList{u"1|10,5|3|0,5|\r\n||2|S=1;"_s, u"3|30,5|5|1,5|2,5|3,5|4,5|U=3;"_s};

    // A text that ends inside a row gives the rows before it only.
    QTest::newRow("ends after the marker")
        << WorkedExample + u"<td title="_s << u","_s
        << QStringList{u"17|-48,79|29|0,87|-1,68|235,44|2,34|A=1; B=2;"_s};
    // The last figure needs the < after it as its end. Without one the figure might be cut short,
    // so the row is withheld.
    QTest::newRow("ends in the last cell")
        << WorkedExample + WorkedExample.left(WorkedExample.lastIndexOf(u"</td>"_s)) << u","_s
        << QStringList{u"17|-48,79|29|0,87|-1,68|235,44|2,34|A=1; B=2;"_s};
    QTest::newRow("marker alone") << u"td title="_s << u","_s << QStringList{};
}

void TestReportScanner::scansText()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, rows);
    QCOMPARE(ScanAll(text, separator), rows);
}

void TestReportScanner::scansFixture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("decimal marks, comma")
        << u"report_decimal_marks.htm"_s << u","_s
        << QStringList{u"17|-48,79|29|0,87|-1,68|235,44|2,34|A=1; B=2;"_s,
                       u"18|1,5|7|2,25|0|10,5|1,0|C=3;"_s};
    QTest::newRow("decimal marks, point")
        << u"report_decimal_marks.htm"_s << u"."_s
        << QStringList{u"17|-48.79|29|0.87|-1.68|235.44|2.34|A=1; B=2;"_s,
                       u"18|1.5|7|2.25|0|10.5|1.0|C=3;"_s};
    const QString comment = u"Comment=Тестовый проход;"_s;
    const QStringList cyrillic{
        u"1|-2432.04|391|0.59|-6.22|1902.41|28.33|TakeProfit=68; StopLoss=291; "_s + comment,
        u"2|-2155.26|107|0.29|-20.14|2089.41|25.97|TakeProfit=194; StopLoss=403; "_s + comment,
        u"3|3262.50|1|1.08|3262.50|2004.57|35.47|TakeProfit=390; StopLoss=392; "_s + comment};
    QTest::newRow("Windows-1251 text") << u"report_cyrillic.htm"_s << u"."_s << cyrillic;
    QTest::newRow("truncated inside the third row")
        << u"report_truncated.htm"_s << u"."_s << cyrillic.mid(0, 2);
    QTest::newRow("cells with breaks")
        << u"report_cells_with_breaks.htm"_s << u","_s
        << QStringList{u"5|1,5;2,5|3\r\n4|a;b|\r\n||9,9|Имя=тест; X=1;\r\nY=2;"_s};
    QTest::newRow("short row") << u"report_short_row.htm"_s << u"."_s
                               << QStringList{u"1|10.5|3|0.5|\r\n||2|S=1;"_s,
                                              u"3|30.5|5|1.5|2.5|3.5|4.5|U=3;"_s};
    // In UTF-16 a zero byte stands between the letters of the marker, so a text decoded one byte
    // at a time does not contain it.
    QTest::newRow("UTF-16") << u"report_utf16.htm"_s << u","_s << QStringList{};
    QTest::newRow("binary") << u"report_binary.htm"_s << u","_s << QStringList{};
    QTest::newRow("empty") << u"report_empty.htm"_s << u","_s << QStringList{};
    QTest::newRow("no marker") << u"report_no_marker.htm"_s << u","_s << QStringList{};
}

void TestReportScanner::scansFixture()
{
    QFETCH(QString, fixture);
    QFETCH(QString, separator);
    QFETCH(QStringList, rows);
    const QString text = DecodeCp1251(ReadFileBytes(DataPath(fixture)));
    QCOMPARE(ScanAll(text, separator), rows);
}

// Cut a well-formed report at every position: the scan ends, and gives exactly the rows that
// end before the cut, each intact.
void TestReportScanner::truncationAtEveryPosition()
{
    const QString text = DecodeCp1251(ReadFileBytes(DataPath(u"report_cyrillic.htm"_s)));
    const QStringList full = ScanAll(text, u","_s);
    QCOMPARE(full.size(), 3);

    // A row is complete once the "<" that ends its sixth figure is there: the seventh "</td>"
    // after its marker.
    std::vector<qsizetype> rowEnds;
    for (qsizetype marker = text.indexOf(u"td title="_s); marker >= 0;
         marker = text.indexOf(u"td title="_s, marker + 1)) {
        // Of the seven closing tags counted from here, the first ends the pass cell and the other
        // six end the figures.
        qsizetype end = marker;
        for (int i = 0; i < 7; ++i)
            end = text.indexOf(u"</td>"_s, end + 1);
        rowEnds.push_back(end);
    }
    QCOMPARE(rowEnds.size(), std::size_t(3));

    // Both ends count: length 0 is the empty text, and a length equal to the size is the uncut
    // one, which must give all three rows.
    for (qsizetype length = 0; length <= text.size(); ++length) {
        const QStringList rows = ScanAll(QStringView(text).left(length), u","_s);
        // A text cut at length holds the indexes 0 to length - 1. If a row's closing < is at 500,
        // a cut at 500 just misses it and one at 501 includes it, hence the strict comparison.
        const auto complete = std::count_if(rowEnds.begin(), rowEnds.end(),
                                            [&](qsizetype end) { return end < length; });
        if (rows != full.mid(0, complete))
            QFAIL(qPrintable(u"cut at %1 of %2"_s.arg(length).arg(text.size())));
    }
}

// Texts made of the pieces the scanner reacts to, in random order: every scan ends, with the
// cursor moving forward at every row (ScanAll checks that).
void TestReportScanner::randomTextEnds()
{
    const QStringList pieces{u"td title="_s, u">"_s,    u"<"_s,   u"\""_s, u"x"_s,
                             u"</td>"_s,     u"<td>"_s, u"1.5"_s, u";"_s,  u"\r\n"_s};
    // The fixed seed gives the same texts in every run, so a failing round can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int count = random.bounded(1, 60);
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(static_cast<int>(pieces.size()))];
        const QStringList rows = ScanAll(text, u","_s);
        // A row needs a marker of its own, but it can swallow later markers among its cells, so
        // there may be fewer rows than markers and never more.
        QVERIFY(rows.size() <= text.count(u"td title="_s));
    }
    QByteArray bytes(1 << 16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    // The marker is nine bytes and replaces nine, so the size stays at 65536, and the test on at +
    // 9 keeps the last one inside. Random bytes alone would hardly ever form a marker, and the
    // scan would have nothing to do.
    for (qsizetype at = 0; at + 9 < bytes.size(); at += 997)
        bytes.replace(at, 9, "td title=");
    const QString text = DecodeCp1251(bytes);
    QVERIFY(ScanAll(text, u","_s).size() <= text.count(u"td title="_s));
}

void TestReportScanner::cursorServesAsProgress()
{
    const QString text = WorkedExample + WorkedExample;
    ReportScanner scanner(text, u","_s);
    QCOMPARE(scanner.Length(), text.size());
    // Positions count from 1, so a progress bar with Length as its maximum starts at 1, not at 0.
    QCOMPARE(scanner.Cursor(), 1);
    QVERIFY(scanner.Next());
    // On the ">" that opened the first row's sixth figure cell, 1-based.
    const qsizetype sixthOpen = text.lastIndexOf(u'>', text.indexOf(u"2.34"_s));
    // sixthOpen is an index from 0, the cursor counts from 1. indexOf finds 2.34 in the first of
    // the two equal rows, and lastIndexOf goes back from there to the bracket before it.
    QCOMPARE(scanner.Cursor(), sixthOpen + 1);
    QCOMPARE(text.at(scanner.Cursor() - 1), u'>');
    QVERIFY(scanner.Next());
    QVERIFY(!scanner.Next());
    QVERIFY(scanner.Cursor() <= scanner.Length());
}

// Reading the file piece by piece gives the rows of its whole text, wherever the pieces end.
void TestReportScanner::readerMatchesScanner_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qsizetype>("pieceBytes");
    const QStringList fixtures =
        QDir(DataPath(QString())).entryList({u"report_*.htm"_s}, QDir::Files, QDir::Name);
    // Guards against a wrong data path: with no fixtures found, the loop would add no rows and the
    // test would pass with little checked.
    QVERIFY(fixtures.size() >= 5);
    // Pieces of 1 or 2 bytes split the nine-byte marker every time; with 9 it fits or straddles
    // two pieces, depending on where it starts.
    for (const QString& fixture : fixtures)
        for (const qsizetype piece : {1, 2, 9, 64, 4096})
            QTest::addRow("%s, pieces of %lld", qPrintable(fixture), qlonglong(piece))
                << DataPath(fixture) << piece;
    const QString large =
        MakeReport(folder_.path(), u"large.htm"_s,
                   {u"--passes"_s, u"15000"_s, u"--params"_s, u"12"_s, u"--cyrillic"_s});
    QTest::newRow("large, pieces of 1000") << large << qsizetype(1000);
    QTest::newRow("large, default pieces") << large << ReportReader::DefaultPieceBytes;
}

void TestReportScanner::readerMatchesScanner()
{
    QFETCH(QString, path);
    QFETCH(qsizetype, pieceBytes);
    const QByteArray bytes = ReadFileBytes(path);
    for (const QString& separator : {u","_s, u"."_s})
        QCOMPARE(ReadAll(path, separator, pieceBytes), ScanAll(DecodeCp1251(bytes), separator));
    ReportReader reader(path, u","_s, pieceBytes);
    // The reader takes its length from the bytes of the file, one to a character, so its cursor
    // and the scanner's are on the same scale.
    QCOMPARE(reader.Length(), bytes.size());
}

void TestReportScanner::readerMatchesScannerOnRandomFiles()
{
    // Besides the pieces of markup: cells longer than the scanner's blocks, and near misses of
    // the marker, so that the rows' brackets and markers fall anywhere in a block of 16 or 64.
    const QList<QByteArray> pieces{"td title=",
                                   ">",
                                   "<",
                                   "\"",
                                   "x",
                                   "</td>",
                                   "<td>",
                                   "1.5",
                                   ";",
                                   "t title=",
                                   "td title",
                                   "tdxtitle=",
                                   QByteArray(23, 'y'),
                                   QByteArray(70, 'z')};
    QRandomGenerator random(11);
    const QString path = QDir(folder_.path()).filePath(u"random.htm"_s);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        // bounded leaves out its upper end: even rounds get 1 to 79 pieces, odd ones up to 399, so
        // short and long files alternate.
        const int count = random.bounded(1, round % 2 == 0 ? 80 : 400);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random.bounded(static_cast<int>(pieces.size()))];
        WriteFileBytes(path, bytes);
        const QStringList expected = ScanAll(DecodeCp1251(bytes), u","_s);
        // Pieces of 3 and 13 bytes divide neither 16 nor 64, so their ends drift across the
        // scanner's blocks instead of falling at the same place in each.
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(8), qsizetype(13),
                                      ReportReader::DefaultPieceBytes})
            QCOMPARE(ReadAll(path, u","_s, piece), expected);
    }
}

// A row that never ends, and a file without any row: the reader gets through both.
void TestReportScanner::readerEndsUnendingRow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 3 << 20 is 3 MiB, or 768 pieces of 4096 bytes, in which no < ever ends the first figure. The
    // reader has to reach the end of the file and give nothing.
    QTest::newRow("unending row") << QByteArray("td title=\"A; \">1</td><td>") +
                                         QByteArray(3 << 20, 'x');
    // The marker is the last nine bytes, with nothing after it to make a row.
    QTest::newRow("no marker") << QByteArray(3 << 20, 'x') + QByteArray("td title=");
}

void TestReportScanner::readerEndsUnendingRow()
{
    QFETCH(QByteArray, bytes);
    const QString path = QDir(folder_.path()).filePath(u"unending.htm"_s);
    WriteFileBytes(path, bytes);
    QCOMPARE(ReadAll(path, u","_s, 4096), QStringList{});
}

void TestReportScanner::readerFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<bool>("failed");
    const QString report = DataPath(u"report_decimal_marks.htm"_s);
    const qint64 size = ReadFileBytes(report).size();
    QTest::newRow("missing") << u"no such report.htm"_s << ReportReader::MaxReportBytes << true;
    QTest::newRow("folder") << DataPath(QString()) << ReportReader::MaxReportBytes << true;
    // The bound itself is allowed: a limit equal to the size lets the report through, and one byte
    // less refuses it.
    QTest::newRow("larger than the limit") << report << size - 1 << true;
    QTest::newRow("as large as the limit") << report << size << false;
}

void TestReportScanner::readerFailure()
{
    QFETCH(QString, path);
    QFETCH(qint64, sizeLimit);
    QFETCH(bool, failed);
    ReportReader reader(path, u","_s, ReportReader::DefaultPieceBytes, sizeLimit);
    int rows = 0;
    // Next gives nothing both at the end of the file and after a failure, so Failed has to be
    // asked afterwards to tell them apart.
    while (reader.Next())
        ++rows;
    QCOMPARE(reader.Failed(), failed);
    QCOMPARE(rows, failed ? 0 : 2);
}

// Only regular files are read, and the open never waits: a FIFO without a writer would block a
// plain open for ever, and a device reads as no report at all.
void TestReportScanner::readerRefusesSpecialFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("character device") << u"/dev/null"_s;
    QTest::newRow("endless device") << u"/dev/zero"_s;
}

void TestReportScanner::readerRefusesSpecialFiles()
{
    QFETCH(QString, kind);
    QString path = kind;
    if (kind == u"fifo"_s) {
        path = QDir(folder_.path()).filePath(u"fifo.htm"_s);
        // mkfifo fails when the name is taken, so a FIFO from an earlier run of this function is
        // removed first.
        QFile::remove(path);
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    }
    ReportReader reader(path, u","_s);
    // The refusal is known right after construction, before a row is asked for. Next then gives
    // nothing and does not clear the failure.
    QVERIFY(reader.Failed());
    QVERIFY(!reader.Next());
    QVERIFY(reader.Failed());
}

// A report cut while it is read (by another program, or a disk that goes away) is no report:
// its rows so far must not count as the whole list.
void TestReportScanner::readerFailsOnAFileThatShrinks_data()
{
    QTest::addColumn<qsizetype>("pieceBytes");
    // The part of the file that stays after the cut: 0.5 is half and 0.0 nothing, while a negative
    // value means all but one byte.
    QTest::addColumn<double>("keptShare");
    QTest::newRow("pieces of 1 KiB, cut to half") << qsizetype(1024) << 0.5;
    QTest::newRow("pieces of 64 bytes, cut by one byte") << qsizetype(64) << -1.0;
    QTest::newRow("pieces of 1 KiB, emptied") << qsizetype(1024) << 0.0;
}

void TestReportScanner::readerFailsOnAFileThatShrinks()
{
    QFETCH(qsizetype, pieceBytes);
    QFETCH(double, keptShare);
    QString text;
    // The 200 rows come to about 38,000 bytes, many times the largest piece used, so the first row
    // needs only a small part of the file.
    for (int pass = 1; pass <= 200; ++pass)
        text += Row(u"A=1; B=2; ", {QString::number(pass), u"-48.79"_s, u"29"_s, u"0.87"_s,
                                    u"-1.68"_s, u"235.44"_s, u"2.34"_s});
    const QByteArray bytes = EncodeCp1251(text);
    const QString path = QDir(folder_.path()).filePath(u"shrinking.htm"_s);
    WriteFileBytes(path, bytes);

    ReportReader reader(path, u","_s, pieceBytes);
    // The first row is taken before the cut, so the reader has opened the file at its full size.
    QVERIFY(reader.Next());
    const qint64 kept = keptShare < 0 ? bytes.size() - 1 : qint64(bytes.size() * keptShare);
    QVERIFY(QFile::resize(path, kept));
    int rows = 1;
    while (reader.Next())
        ++rows;
    // Even when every row survived the cut (only the last line break went), the file ended
    // before its size at the open.
    QVERIFY(rows <= 200);
    QVERIFY(reader.Failed());

    // The same file, whole as it is now, reads without failure.
    ReportReader again(path, u","_s, pieceBytes);
    // The rows are drained first, because a failure may show only at the last Next. In the emptied
    // case there are none, and an empty file is not a failure.
    while (again.Next()) {
    }
    QVERIFY(!again.Failed());
}

// No application object is made: these tests work on strings and files, without widgets or an
// event loop.
QTEST_APPLESS_MAIN(TestReportScanner)
#include "tst_reportscanner.moc"
