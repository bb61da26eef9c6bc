// The XML spreadsheet export reader, its content check, the forward join, on small hand-written
// fixtures (tests/data/xml_*.xml) and on exports of the project's generator (tools/).
#include "platform/Conversions.h"
#include "platform/Cp1251.h"
#include "report/SpreadsheetExport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// One pass as a line: the pass text, the six figures and the parameter text, "|" between.
QString passLine(const SpreadsheetExport& table, qsizetype i)
{
    // A blank figure keeps its place, so the bars alone say which figure is missing:
    // "1|2||||||Profit=3" is pass 1 with profit 2, five blank figures and the parameter text. The
    // figures come as profit, trades, profit factor, expected payoff, drawdown, equity drawdown in
    // percent.
    QStringList parts{table.PassText(i)};
    for (const QString& figure : table.Figures(i))
        parts.append(figure);
    parts.append(table.ParameterText(i));
    return parts.join(u'|');
}

// The lines stand in the table's own row order. Comparing the whole list therefore checks the
// number of passes and their order along with their texts, and a table without passes gives an
// empty list.
QStringList passLines(const SpreadsheetExport& table)
{
    // This takes the figures as the cells hold them, "1250.50" with its final zero. For the form
    // after rounding and number formats use shownPassLines, or the expected texts will not match.
    QStringList lines;
    for (qsizetype i = 0; i < table.PassCount(); ++i)
        lines.append(passLine(table, i));
    return lines;
}

// The same with the figures as the list shows them, "." as the mark.
QStringList shownPassLines(const SpreadsheetExport& table)
{
    QStringList lines;
    for (qsizetype i = 0; i < table.PassCount(); ++i) {
        QStringList parts{table.PassText(i)};
        // The separator selects the shown form: the cell's number format is applied and whole
        // numbers lose their decimals where no format is set. The pass number and the parameter
        // text are the same as in passLine.
        for (const QString& figure : table.Figures(i, u"."))
            parts.append(figure);
        parts.append(table.ParameterText(i));
        lines.append(parts.join(u'|'));
    }
    return lines;
}

// The same document in another outward form.
QByteArray transformed(const QByteArray& bytes, const QString& how)
{
    // The form names are plain strings shared with the data functions, compared exactly. The forms
    // handled before the decoding further down work on the bytes themselves.
    if (how == u"as written")
        return bytes;
    // The copy is needed because replace() changes its object and `bytes` is const. The document
    // must hold bare LF line ends: a CR LF in it would come out as CR CR LF.
    if (how == u"CR LF")
        return QByteArray(bytes).replace("\n", "\r\n");
    // One line end is taken off, so a document that ends in two still ends in one. A document
    // without a final line end is returned as it is.
    if (how == u"no final line end")
        return bytes.endsWith('\n') ? bytes.chopped(1) : bytes;
    if (how == u"UTF-8 BOM")
        return "\xEF\xBB\xBF" + bytes;
    if (how == u"windows-1251 declared") {
        QString text = QString::fromUtf8(bytes);
        text.replace(u"<?xml version=\"1.0\"?>"_s,
                     u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>"_s);
        text.replace(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s,
                     u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>"_s);
        return EncodeCp1251(text);
    }
    // The UTF-16 forms work on decoded text, one 16-bit unit at a time. The XML declaration is
    // carried over unchanged, so an encoding it names no longer fits the bytes and the byte-order
    // mark has to decide.
    const QString text = QString::fromUtf8(bytes);
    if (how == u"UTF-16 LE BOM") {
        QByteArray out("\xFF\xFE");
        // Low byte first: U+041F becomes 1F 04, and "<" becomes 3C 00. Appending single chars
        // keeps the zero bytes, which appending a C string would take for its end.
        for (const QChar c : text)
            out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return out;
    }
    if (how == u"UTF-16 BE BOM") {
        QByteArray out("\xFE\xFF");
        // High byte first: U+041F becomes 04 1F. A character outside the 16-bit range is two units
        // in the QString, and each unit is written in turn, which is what UTF-16 asks for.
        for (const QChar c : text)
            out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        return out;
    }
    // A mistyped form name ends the whole run here; otherwise the test would go on with a document
    // that is not in the form its row claims.
    qFatal("unknown form");
}

// An export of a header and one row, each cell a text as it stands in the file; `doctype` goes
// between the XML declaration and the root.
QByteArray oneRowExport(const QList<QByteArray>& header, const QList<QByteArray>& row,
                        const QByteArray& doctype = QByteArray())
{
    // The texts go in without escaping, on purpose for the callers: "X&e;Y" must reach the file as
    // an entity reference. A text with a plain "<" or "&" would make the document malformed.
    const auto cells = [](const QList<QByteArray>& texts) {
        QByteArray out = "<Row>";
        for (const QByteArray& text : texts)
            out += "<Cell><Data>" + text + "</Data></Cell>";
        return out + "</Row>\n";
    };
    return "<?xml version=\"1.0\"?>\n" + doctype +
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
           "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
           "<Worksheet ss:Name=\"Tester Optimizator Results\"><Table>\n" +
           cells(header) + cells(row) + "</Table></Worksheet></Workbook>\n";
}

// Runs the generator script named by the VANTREL_EXPORT_TOOL environment variable and returns the
// path asked for, whether or not the run succeeded. A failed run leaves a warning in the test log,
// and the caller has to check that the file holds something.
QString makeExport(const QString& folder, const QString& name, const QStringList& options)
{
    const QString tool = qEnvironmentVariable("VANTREL_EXPORT_TOOL");
    const QString path = QDir(folder).filePath(name);
    QProcess process;
    // The caller's options come first and "--expect" and "--out" last. The expected rows are later
    // read from the same path with ".expect" added, so "--expect" must stay for generatedExports
    // to have something to compare with.
    process.start(u"python3"_s,
                  QStringList{tool} + options + QStringList{u"--expect"_s, u"--out"_s, path});
    // Two minutes at most for the generator. waitForFinished also returns false when python3
    // cannot be started, so that case is reported here too.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qWarning("generator failed: %s", process.readAllStandardError().constData());
    return path;
}

} // namespace

// Qt Test runs the private slots one after another. The class has no fields: each test builds its
// own input from fixtures, byte strings or a temporary folder, so tests can be run alone or moved
// without affecting one another. Many compare a plain read with one made with XmlParserOnly, which
// serves as the reference.
class TestSpreadsheet : public QObject {
    Q_OBJECT

private slots:
    // Qt Test takes a slot ending in _data as the source of rows for the slot with the same name
    // before the suffix, and runs that one once per row. The two names must change together, and
    // the column names must match those given to QFETCH.
    void readsFixtures_data();
    void readsFixtures();
    void documentProperties();
    void figuresInTheLocaleForm_data();
    void figuresInTheLocaleForm();
    void figuresInTheirNumberFormat_data();
    void figuresInTheirNumberFormat();
    void metricsByName_data();
    void metricsByName();
    void otherMetrics();
    void refusesWhatIsNoExport_data();
    void refusesWhatIsNoExport();
    void keepsWhatCanBeRead_data();
    void keepsWhatCanBeRead();
    void boundsHugeRowsAndFiles();
    void opensWithoutARace();
    void boundsStartTags_data();
    void boundsStartTags();
    void stopsWhenAsked();
    void boundsComputedFigures_data();
    void boundsComputedFigures();
    void attributeDeclarations_data();
    void attributeDeclarations();
    void sniffsContent_data();
    void sniffsContent();
    void forwardPath_data();
    void forwardPath();
    void joinsForwardFile();
    void ignoresForwardFile_data();
    void ignoresForwardFile();
    void forwardExportAlone();
    void generatedExports_data();
    void generatedExports();
    void scannerReadsAsTheParser_data();
    void scannerReadsAsTheParser();
    void largeTableReadsAsTheParser_data();
    void largeTableReadsAsTheParser();
    void tableInManyPartsReadsAsTheParser_data();
    void tableInManyPartsReadsAsTheParser();
};

void TestSpreadsheet::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("passes");

    // The fifth figure, the drawdown, is computed and not read: 1250.50 divided by the recovery
    // factor 2.5 gives 500.20. Pass 4000000123 does not fit a signed 32-bit integer. The order 17,
    // 0, 4000000123 is neither rising nor falling, so a reader that sorted the passes would fail
    // here.
    const QStringList english{
        u"17|1250.50|300|1.85|4.17|500.20|12.34|MovingPeriod=12; Lots=0.120; UseTrailing=true"_s,
        u"0|0|0||0||0|MovingPeriod=5; Lots=2.0; UseTrailing=false"_s,
        u"4000000123|-498.75|200|0.61|-2.49|1995.00|25.1|MovingPeriod=30; Lots=0.05; UseTrailing=true"_s,
    };
    // Here names and values of the inputs are Cyrillic or belong to Cyrillic columns, so a wrong
    // decoding in one of the outward forms shows up in the texts and not merely in the count of
    // passes.
    const QStringList russian{
        u"3|100.00|10|1.50|10.00|250.00|2.50|Период=14; Лот=0.10"_s,
        u"1|-100.00|5|0.50|-20.00|333.33|4.00|Период=21; Лот=0.20"_s,
    };
    // Cells left out by ss:Index are blank, not shifted: pass 5 has profit 10, no trades, profit
    // factor or payoff, and 2.50 in the fifth figure. An input without a value keeps its name, as
    // in "A=; B=; C=z".
    const QStringList gaps{
        u"5|10||||2.50||A=; B=; C=z"_s,
        u"6|-7.5||||||A=; B=; C="_s,
        u"7|1||||0.33||A=x&y; B=; C="_s,
    };
    // Six forms of three fixtures make eighteen rows. The fixture's file name and the form travel
    // in one column with a bar between them, which works as long as neither holds a bar.
    for (const QString& form : {u"as written"_s, u"CR LF"_s, u"no final line end"_s, u"UTF-8 BOM"_s,
                                u"UTF-16 LE BOM"_s, u"UTF-16 BE BOM"_s}) {
        QTest::addRow("English, %s", qPrintable(form)) << u"xml_english.xml|"_s + form << english;
        QTest::addRow("Russian, %s", qPrintable(form)) << u"xml_russian.xml|"_s + form << russian;
        QTest::addRow("ss:Index gaps, %s", qPrintable(form))
            << u"xml_index_gaps.xml|"_s + form << gaps;
    }
}

// Every outward form of the same document gives the same passes: line ends, byte-order marks
// and encodings are the parser's business.
void TestSpreadsheet::readsFixtures()
{
    QFETCH(QString, file);
    QFETCH(QStringList, passes);
    // Undoes the joining done in the data function: parts[0] is the fixture's file name, parts[1]
    // the form that transformed() knows.
    const QStringList parts = file.split(u'|');
    const QByteArray bytes = transformed(ReadFileBytes(DataPath(parts[0])), parts[1]);
    // An empty document stops the test here, so that the reader's own refusal of an empty file is
    // not mistaken for trouble with one of the forms.
    QVERIFY(!bytes.isEmpty());
    const SpreadsheetExport table = ReadSpreadsheetExport(bytes);
    QVERIFY2(table.Ok(), qPrintable(table.Error()));
    // Asking for no warnings and no truncation catches a read that gives the right rows but
    // reports trouble on the way, for instance over the missing line end at the end of the file.
    QCOMPARE(table.Warnings(), QStringList());
    QVERIFY(!table.Truncated());
    QCOMPARE(passLines(table), passes);
    QCOMPARE(table.WorksheetName(), u"Tester Optimizator Results"_s);
}

void TestSpreadsheet::documentProperties()
{
    const SpreadsheetExport table =
        ReadSpreadsheetExport(ReadFileBytes(DataPath(u"xml_english.xml"_s)));
    QVERIFY(table.Ok());
    QCOMPARE(table.Property(u"Title"), u"Moving Average EURUSD,H1 2024.01.01-2025.01.01"_s);
    QCOMPARE(table.Property(u"Deposit"), u"10000 USD"_s);
    QCOMPARE(table.Property(u"Leverage"), u"1:100"_s);
    QCOMPARE(table.Property(u"Server"), u"Broker-Demo"_s);
    QCOMPARE(table.Property(u"Build"), u"4410"_s);
    // A name the file does not hold gives an empty text and no failure. QCOMPARE takes null and
    // empty strings as equal, so callers should not rely on telling an absent property from a
    // blank one.
    QCOMPARE(table.Property(u"Nothing"), QString());
    QCOMPARE(table.Properties().size(), 5);
    // The properties keep an order, with Title first, and are not a sorted or hashed map: sorted
    // by name, Build would come first.
    QCOMPARE(table.Properties().first().first, u"Title"_s);
    QCOMPARE(table.InputNames(), (QStringList{u"MovingPeriod"_s, u"Lots"_s, u"UseTrailing"_s}));
    // Input values are texts. "0.120" keeps its final zero, which a detour over a number would
    // lose.
    QCOMPARE(table.Inputs(0).at(1), (std::pair<QString, QString>(u"Lots"_s, u"0.120"_s)));
    QCOMPARE(table.PassNumber(2), qint64(4000000123));
    // The pass number and the row are different things: number 4000000123 stands in row 2 and
    // number 0 in row 1. A number not in the table gives nullopt, and it must not be confused with
    // row 0, which is a valid answer.
    QCOMPARE(table.IndexOfPass(4000000123), std::optional<qsizetype>(2));
    QCOMPARE(table.IndexOfPass(0), std::optional<qsizetype>(1));
    QCOMPARE(table.IndexOfPass(18), std::nullopt);
    QVERIFY(!table.IsForward());
}

// The expected line is the six figures of pass 4000000123 without pass number and parameters.
// Under "," each decimal point becomes a comma while 200 stays as it is.
void TestSpreadsheet::figuresInTheLocaleForm_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("figures");
    QTest::newRow(",") << u","_s << u"-498,75|200|0,61|-2,49|1995,00|25,1"_s;
    QTest::newRow(".") << u"."_s << u"-498.75|200|0.61|-2.49|1995.00|25.1"_s;
    // Without a decimal mark a figure with decimals cannot be written, so it is left blank and not
    // shown with a wrong mark. The whole number 200 needs no mark and stays.
    QTest::newRow("none") << QString() << u"|200||||"_s;
}

void TestSpreadsheet::figuresInTheLocaleForm()
{
    QFETCH(QString, separator);
    QFETCH(QString, figures);
    const SpreadsheetExport table =
        ReadSpreadsheetExport(ReadFileBytes(DataPath(u"xml_english.xml"_s)));
    QStringList texts;
    // Row 2 is chosen because it has all six figures, a negative sign and one whole number among
    // them.
    for (const QString& figure : table.Figures(2, separator))
        texts.append(figure);
    QCOMPARE(texts.join(u'|'), figures);
}

void TestSpreadsheet::figuresInTheirNumberFormat_data()
{
    QTest::addColumn<QByteArray>("styles"); // the Styles section's Style elements
    QTest::addColumn<QByteArray>("cell");   // the Profit cell's attributes
    QTest::addColumn<QByteArray>("text");   // and its number
    QTest::addColumn<QString>("shown");     // "." as the mark
    // One section serves most of the rows. s62, s63, s64, s66, s67 and "a b" carry patterns of
    // their own, s69 has none but names s62 as its parent, s65 has no NumberFormat at all, and s70
    // has one without a pattern.
    const QByteArray formats =
        "<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Font/></Style>"
        "<Style ss:ID=\"s62\"><NumberFormat ss:Format=\"0.00\"/></Style>"
        "<Style ss:ID=\"s63\"><NumberFormat ss:Format=\"Fixed\"/></Style>"
        "<Style ss:ID=\"s64\"><NumberFormat ss:Format=\"0.00000\"/></Style>"
        "<Style ss:ID=\"s65\"><Font ss:Bold=\"1\"/></Style>"
        "<Style ss:ID=\"s66\"><NumberFormat ss:Format=\"0\"/></Style>"
        "<Style ss:ID=\"s67\"><NumberFormat ss:Format=\"#,##0.000\"/></Style>"
        "<Style ss:ID=\"s68\"><NumberFormat ss:Format=\"Percent\"/></Style>"
        "<Style ss:ID=\"s69\" ss:Parent=\"s62\"><Font/></Style>"
        "<Style ss:ID=\"s70\"><NumberFormat/></Style>"
        "<Style ss:ID=\"a b\"><NumberFormat ss:Format=\"0.0\"/></Style>";
    // The lambda fills in the shared styles, so that a row states just what differs: the cell's
    // attributes, its number and the text expected with "." as the mark.
    const auto row = [&](const char* name, const char* cell, const char* text, const char* shown) {
        QTest::newRow(name) << formats << QByteArray(cell) << QByteArray(text)
                            << QString::fromUtf8(shown);
    };
    row("0.00: two decimals", " ss:StyleID=\"s62\"", "4.549000", "4.55");
    row("0.00000: five", " ss:StyleID=\"s64\"", "21.1864", "21.18640");
    // A zero is formatted like other numbers: under five decimals "0" becomes "0.00000".
    row("0.00000 beside a bare 0", " ss:StyleID=\"s64\"", "0", "0.00000");
    row("Fixed: two", " ss:StyleID=\"s63\"", "1617", "1617.00");
    row("none: as written", "", "4.549000", "4.549000");
    // Without a format a whole number loses its decimals, 1617.00 to 1617, but 4.549000 just above
    // keeps its zeros. The cut applies to whole values, not to trailing zeros in general.
    row("none: whole without decimals", "", "1617.00", "1617");
    // The sign goes with the decimals: leaving it would show "-0".
    row("none: a negative whole zero", "", "-0.00", "0");
    row("a style without a format", " ss:StyleID=\"s65\"", "21.1864", "21.1864");
    row("a format without a pattern", " ss:StyleID=\"s70\"", "3.50", "3.50");
    // An unknown style is handled like no style: 2.000 is whole and is shown as 2.
    row("a style no Styles section names", " ss:StyleID=\"s99\"", "2.000", "2");
    // The digit dropped is a 5, and the result moves away from zero: -2.345 becomes -2.35, where
    // rounding upwards would give -2.34.
    row("half away from zero", " ss:StyleID=\"s62\"", "-2.345", "-2.35");
    // The carry runs through all the nines and adds a digit in front: 9.999 becomes 10.00, one
    // character longer than its own digits would suggest.
    row("a carry to the next place", " ss:StyleID=\"s62\"", "9.999", "10.00");
    row("a rounded zero has no sign", " ss:StyleID=\"s62\"", "-0.001", "0.00");
    // Half goes away from zero here as well: 12.5 becomes 13, where rounding half to even would
    // give 12. With no decimals there must be no mark either.
    row("0: no decimals", " ss:StyleID=\"s66\"", "12.5", "13");
    row("grouping is not shown", " ss:StyleID=\"s67\"", "1234.5", "1234.500");
    // A format outside the decimal patterns is not applied, so 0.25 under Percent stays 0.25 and
    // does not become 25%.
    row("another format: as written", " ss:StyleID=\"s68\"", "0.25", "0.25");
    // s69 itself says nothing about numbers, so the pattern has to be found through ss:Parent: s62
    // gives "0.00" and 7 becomes 7.00.
    row("the parent's format", " ss:StyleID=\"s69\"", "7", "7.00");
    // The exponent is worked out before the rounding: 1.5E-3 is 0.0015, which has nothing left at
    // two decimals. Rounding the digits 1.5 first would give a wrong figure.
    row("an exponent", " ss:StyleID=\"s62\"", "1.5E-3", "0.00");
    row("an exponent, as written", "", "2E3", "2000");
    row("no number stays", " ss:StyleID=\"s62\"", "n/a", "n/a");
    // An XML parser turns a tab inside an attribute value into a blank, so StyleID "a&#9;b"
    // written with a bare tab means the style "a b". A reader that compares the raw bytes would
    // miss the style and show 2.25 in place of 2.3.
    row("blanks in the name, as the parser makes them", " ss:StyleID=\"a\tb\"", "2.25", "2.3");
    // The style must be found when another attribute follows it. Index 2 is the column the cell
    // would have anyway, so nothing else in the row moves.
    row("the style before the index", " ss:StyleID=\"s62\" ss:Index=\"2\"", "1", "1.00");
    // A cell with no StyleID takes the format of the style called Default: 1.5 becomes 1.500. The
    // Trades cell of the same row names s62, which this section lacks, and the test expects plain
    // 1617 there: an unknown style does not fall back to Default.
    QTest::newRow("the Default style's format")
        << QByteArray("<Style ss:ID=\"Default\"><NumberFormat ss:Format=\"0.000\"/></Style>")
        << QByteArray() << QByteArray("1.5") << u"1.500"_s;
    QTest::newRow("a style given twice keeps its first form")
        << QByteArray("<Style ss:ID=\"s1\"><NumberFormat ss:Format=\"0.0\"/></Style>"
                      "<Style ss:ID=\"s1\"><NumberFormat ss:Format=\"0.000\"/></Style>")
        << QByteArray(" ss:StyleID=\"s1\"") << QByteArray("1") << u"1.0"_s;
    // Styles p and q name each other as parent, so following parents must come to an end by
    // itself. No pattern is found on the way, and 1.0 is shown as the whole number 1.
    QTest::newRow("a parent loop")
        << QByteArray("<Style ss:ID=\"p\" ss:Parent=\"q\"/>"
                      "<Style ss:ID=\"q\" ss:Parent=\"p\"/>")
        << QByteArray(" ss:StyleID=\"p\"") << QByteArray("1.0") << u"1"_s;
}

// As the terminal writes them: the styles in the head, each figure's on its Cell.
void TestSpreadsheet::figuresInTheirNumberFormat()
{
    QFETCH(QByteArray, styles);
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    // The document is put together around the three parts of the data row. The Pass and Trades
    // cells carry s62 in each document, whether the Styles section defines it or not, and the
    // checks at the end rely on that.
    const QByteArray bytes =
        "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n <Styles>\n  " +
        styles +
        "\n </Styles>\n <Worksheet ss:Name=\"Tester Optimizator Results\">\n  <Table>\n"
        "   <Row><Cell><Data ss:Type=\"String\">Pass</Data></Cell><Cell><Data ss:Type=\"String\">"
        "Profit</Data></Cell><Cell><Data ss:Type=\"String\">Trades</Data></Cell></Row>\n"
        "   <Row><Cell ss:StyleID=\"s62\"><Data ss:Type=\"Number\">1</Data></Cell><Cell" +
        cell + "><Data ss:Type=\"Number\">" + text +
        "</Data></Cell><Cell ss:StyleID=\"s62\"><Data ss:Type=\"Number\">1617.00</Data></Cell>"
        "</Row>\n  </Table>\n </Worksheet>\n</Workbook>\n";
    const SpreadsheetExport table = ReadSpreadsheetExport(bytes);
    QVERIFY2(table.Ok(), qPrintable(table.Error()));
    // Styled cells must not push the table off the scanner. The next check then compares the
    // scanned table with one read by the parser alone, so a rounding or style rule kept in one of
    // the two ways shows as a difference.
    QVERIFY(table.TableScanned());
    QVERIFY(table == ReadSpreadsheetExport(bytes, SpreadsheetParsing::XmlParserOnly));
    QCOMPARE(table.PassCount(), 1);
    // The cell's own text is kept as written; the list shows it in its format.
    QCOMPARE(table.Figures(0)[ExportFigure::Profit], QString::fromUtf8(text));
    QCOMPARE(table.Figures(0, u".")[ExportFigure::Profit], shown);
    // The expected text for the comma is derived from the one for the point, so the mark is the
    // one thing allowed to differ. A text without a point, such as 1617 or n/a, must be the same
    // in both.
    QCOMPARE(table.Figures(0, u",")[ExportFigure::Profit], QString(shown).replace(u'.', u','));
    // Trades in "0.00" where the section has that style, else as a whole number.
    QCOMPARE(table.Figures(0, u",")[ExportFigure::Trades],
             styles.contains("\"s62\"") ? u"1617,00"_s : u"1617"_s);
    // The Pass cell has the style s62 as well, yet its number is shown as 1 and not as 1.00:
    // number formats apply to the figures and not to the pass.
    QCOMPARE(table.PassText(0), u"1"_s);
}

void TestSpreadsheet::metricsByName_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("metric"); // -1: an input

    // The header goes through "%s" and is not used as the format itself, because some headers hold
    // a percent sign, as "Equity DD %" does.
    const auto row = [](const QString& header, int metric) {
        QTest::addRow("%s", qPrintable(header)) << header << metric;
    };
    row(u"Pass"_s, int(ExportMetric::Pass));
    // Letter case does not count, in Latin or in Cyrillic: PASS here, and "прибыль" in small
    // letters below.
    row(u"PASS"_s, int(ExportMetric::Pass));
    row(u"Проход"_s, int(ExportMetric::Pass));
    row(u"Result"_s, int(ExportMetric::Result));
    row(u"Результат"_s, int(ExportMetric::Result));
    row(u"Profit"_s, int(ExportMetric::Profit));
    row(u"прибыль"_s, int(ExportMetric::Profit));
    row(u"Expected Payoff"_s, int(ExportMetric::ExpectedPayoff));
    row(u"Матожидание выигрыша"_s, int(ExportMetric::ExpectedPayoff));
    // The same metric under a second spelling, with a point and a blank inside the name. Both have
    // to lead to one metric, since exports with either header must give the same column.
    row(u"Мат. ожидание выигрыша"_s, int(ExportMetric::ExpectedPayoff));
    row(u"Profit Factor"_s, int(ExportMetric::ProfitFactor));
    row(u"Прибыльность"_s, int(ExportMetric::ProfitFactor));
    row(u"Recovery Factor"_s, int(ExportMetric::RecoveryFactor));
    row(u"Фактор восстановления"_s, int(ExportMetric::RecoveryFactor));
    row(u"Sharpe Ratio"_s, int(ExportMetric::SharpeRatio));
    row(u"Коэффициент Шарпа"_s, int(ExportMetric::SharpeRatio));
    row(u"Custom"_s, int(ExportMetric::Custom));
    row(u"Equity DD %"_s, int(ExportMetric::EquityDdPercent));
    // Three liberties at once: small letters, a doubled blank between the words and no blank
    // before the percent sign. All still mean Equity DD %.
    row(u"equity  dd%"_s, int(ExportMetric::EquityDdPercent));
    row(u"Просадка средств %"_s, int(ExportMetric::EquityDdPercent));
    row(u"Просадка средств, %"_s, int(ExportMetric::EquityDdPercent));
    row(u"Trades"_s, int(ExportMetric::Trades));
    row(u"Всего трейдов"_s, int(ExportMetric::Trades));
    row(u"Трейды"_s, int(ExportMetric::Trades));
    row(u"Сделок"_s, int(ExportMetric::Trades));
    row(u"Forward Result"_s, int(ExportMetric::ForwardResult));
    row(u"Форвард результат"_s, int(ExportMetric::ForwardResult));
    row(u"Прямой результат"_s, int(ExportMetric::ForwardResult));
    row(u"Back Result"_s, int(ExportMetric::BackResult));
    row(u"Бэк результат"_s, int(ExportMetric::BackResult));
    row(u"Бэк-результат"_s, int(ExportMetric::BackResult));
    row(u"Обратный результат"_s, int(ExportMetric::BackResult));
    row(u"MovingPeriod"_s, -1);
    row(u"Lots"_s, -1);
    // The whole header has to match. ProfitTarget starts with the name of a metric, and taking it
    // for Profit would turn an input of the expert into a figure.
    row(u"ProfitTarget"_s, -1);
    // A blank header belongs to no metric either.
    row(u""_s, -1);
}

void TestSpreadsheet::metricsByName()
{
    QFETCH(QString, header);
    QFETCH(int, metric);
    const std::optional<ExportMetric> found = ExportMetricOfHeader(header);
    QCOMPARE(found ? int(*found) : -1, metric);
}

// The figures the list does not show stay reachable by name; a second column with a metric's
// name is an input of the expert.
void TestSpreadsheet::otherMetrics()
{
    const SpreadsheetExport table =
        ReadSpreadsheetExport(ReadFileBytes(DataPath(u"xml_english.xml"_s)));
    QCOMPARE(table.MetricValue(0, ExportMetric::Result), std::optional<double>(11250.5));
    QCOMPARE(table.MetricValue(0, ExportMetric::RecoveryFactor), std::optional<double>(2.5));
    QCOMPARE(table.MetricValue(0, ExportMetric::SharpeRatio), std::optional<double>(1.2));
    QCOMPARE(table.MetricValue(2, ExportMetric::Custom), std::optional<double>(1000));
    // The text of a cell and its value are kept apart: the value of "1e3" is 1000, and MetricText
    // still gives the three characters as written.
    QCOMPARE(table.MetricText(2, ExportMetric::Custom), u"1e3"_s);
    // A figure without a number gives nullopt and not 0, so a blank profit factor cannot pass for
    // a real zero. The next line has the same answer for a metric whose column this export does
    // not have.
    QCOMPARE(table.MetricValue(1, ExportMetric::ProfitFactor), std::nullopt);
    QCOMPARE(table.MetricValue(0, ExportMetric::ForwardResult), std::nullopt);
    QCOMPARE(table.Metrics().size(), 10);
    QCOMPARE(table.Metrics().first(), ExportMetric::Pass);

    // The first Profit column becomes the metric, the second an input: passLine gives 2 as the
    // profit and "Profit=3" as the parameter. The worksheet has no name here, and the document
    // must still be read.
    const QByteArray doubled =
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
        "<Worksheet><Table><Row><Cell><Data>Pass</Data></Cell><Cell><Data>Profit</Data></Cell>"
        "<Cell><Data>Profit</Data></Cell></Row><Row><Cell><Data>1</Data></Cell><Cell><Data>2"
        "</Data></Cell><Cell><Data>3</Data></Cell></Row></Table></Worksheet></Workbook>";
    const SpreadsheetExport second = ReadSpreadsheetExport(doubled);
    QVERIFY2(second.Ok(), qPrintable(second.Error()));
    QCOMPARE(second.WorksheetName(), QString());
    QCOMPARE(second.InputNames(), QStringList{u"Profit"_s});
    QCOMPARE(passLine(second, 0), u"1|2||||||Profit=3"_s);
}

void TestSpreadsheet::refusesWhatIsNoExport_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // The fixture names are plain ASCII, so fromLatin1 is enough. The lambda returns the whole
    // file, which a row may then cut or change.
    const auto file = [](const char* name) {
        return ReadFileBytes(DataPath(QString::fromLatin1(name)));
    };
    QTest::newRow("empty") << QByteArray() << u"файл пуст"_s;
    QTest::newRow("blanks") << QByteArray("  \n") << u"не XML"_s;
    QTest::newRow("not XML") << file("xml_bad_not_xml.xml") << u"не XML"_s;
    // The length 6 has to be given: the literal begins with a zero byte, and without a length the
    // array would be empty and test the "empty" row a second time.
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE\x00<", 6) << u"не XML"_s;
    QTest::newRow("an HTML report") << file("report_cyrillic.htm") << u"не является"_s;
    QTest::newRow("XML of another kind") << file("xml_bad_other_kind.xml") << u"«html»"_s;
    // The local name alone does not make an export. The message still quotes the root's name,
    // Workbook, even though the namespace is what rules it out.
    QTest::newRow("Workbook of another namespace")
        << QByteArray("<Workbook xmlns=\"urn:other\"><Worksheet/></Workbook>") << u"«Workbook»"_s;
    QTest::newRow("no worksheet")
        << QByteArray("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>")
        << u"нет листа"_s;
    QTest::newRow("no header row") << file("xml_bad_no_header.xml") << u"нет строки заголовка"_s;
    QTest::newRow("no Pass column") << file("xml_bad_no_pass.xml") << u"нет столбца Pass"_s;
    QTest::newRow("no Profit column") << file("xml_bad_no_profit.xml") << u"нет столбца Profit"_s;
    // Entities are never declared to the parser, so nothing can make it expand them.
    QTest::newRow("entity expansion")
        << file("xml_bad_entities.xml") << u"Entity 'a11' not defined"_s;
    // With a DTD outside the file, libxml2 only warns of an entity declared nowhere, and its
    // reference would vanish from the text.
    const QByteArray externalDtd = "<!DOCTYPE Workbook SYSTEM \"export.dtd\">\n";
    QTest::newRow("undeclared entity in a cell, external DTD")
        << oneRowExport({"Pass", "Profit", "X"}, {"1", "2", "X&e;Y"}, externalDtd)
        << u"ссылка на сущность, которая нигде в нём не объявлена (Entity 'e' not defined, "
           u"строка 6 файла)"_s;
    // The same reference in the header row, where dropping it silently would turn "&e;X" into an
    // input called X. The doctype has no line end after it, and so no line number is checked here.
    QTest::newRow("undeclared entity in the header, public DTD")
        << oneRowExport({"Pass", "Profit", "&e;X"}, {"1", "2", "3"},
                        "<!DOCTYPE Workbook PUBLIC \"-//x//y\" \"http://example.com/x.dtd\">")
        << u"Entity 'e' not defined"_s;
    // An attribute value goes another way through a parser than text does, hence a row of its own:
    // the reference is put into the worksheet's name.
    QTest::newRow("undeclared entity in an attribute, external DTD")
        << oneRowExport({"Pass", "Profit"}, {"1", "2"}, externalDtd)
               .replace("Tester Optimizator Results", "Tester Optimizator Results&e;")
        << u"Entity 'e' not defined"_s;
    // The first 1200 bytes of the fixture must end before its header row is complete. If the
    // fixture's head gets shorter, this length has to shrink with it, or the row tests something
    // else.
    QTest::newRow("cut before the header")
        << file("xml_english.xml").left(1200) << u"обрывается раньше строки заголовка"_s;
}

void TestSpreadsheet::refusesWhatIsNoExport()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const SpreadsheetExport table = ReadSpreadsheetExport(bytes);
    QVERIFY(!table.Ok());
    QVERIFY2(table.Error().contains(message), qPrintable(table.Error()));
    // A refused file leaves no rows and no input names behind, so a caller that looks at the table
    // anyway finds it empty and not half filled.
    QCOMPARE(table.PassCount(), 0);
    QVERIFY(table.InputNames().isEmpty());
}

void TestSpreadsheet::keepsWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("passes");
    QTest::addColumn<QStringList>("warnings"); // a part of each warning, in order
    QTest::addColumn<bool>("truncated");

    const auto file = [](const char* name) {
        return ReadFileBytes(DataPath(QString::fromLatin1(name)));
    };
    // Two different outcomes. A row whose Pass is no whole number is dropped and counted in a
    // warning; a row with a text under Profit stays, with the text as written. "1,5" counts as no
    // number, because cells use the point.
    QTest::newRow("texts where numbers belong")
        << file("xml_bad_numbers.xml") << QStringList{u"1|abc||||||X=7"_s, u"3|1,5||||||X=9"_s}
        << QStringList{u"без номера прохода (в столбце Pass не целое число): 1, первая — строка 3"_s,
                       u"в столбце Profit не число в 2 строках, первая — строка 2"_s}
        << false;
    // The file ends within a row. That row is dropped whole, the two complete ones before it are
    // kept, and the warning gives their number, 2.
    QTest::newRow("truncated inside a row")
        << file("xml_bad_truncated.xml")
        << QStringList{u"17|1250.50|300|1.85|4.17|500.20|12.34|MovingPeriod=12; Lots=0.120; UseTrailing=true"_s,
                       u"0|0|0||0||0|MovingPeriod=5; Lots=2.0; UseTrailing=false"_s}
        << QStringList{u"обрывается: прочитаны только первые 2 проходов"_s} << true;
    // The trouble comes after the header but before a row is complete, so the export is accepted
    // with no passes, one warning and the truncated mark.
    QTest::newRow("external entity") << file("xml_bad_external_entity.xml") << QStringList()
                                     << QStringList{u"Entity 'x' not defined"_s} << true;
    // One stray "<" after the third pass number makes the XML malformed at that place. Should the
    // fixture change so that the searched text is no longer in it, nothing is replaced and the row
    // fails with three passes in place of two.
    QByteArray broken = file("xml_english.xml");
    broken.replace("<Cell><Data ss:Type=\"Number\">4000000123",
                   "<Cell><Data ss:Type=\"Number\">4000000123<");
    QTest::newRow("broken XML inside the table")
        << broken
        << QStringList{u"17|1250.50|300|1.85|4.17|500.20|12.34|MovingPeriod=12; Lots=0.120; UseTrailing=true"_s,
                       u"0|0|0||0||0|MovingPeriod=5; Lots=2.0; UseTrailing=false"_s}
        << QStringList{u"ошибка XML в файле"_s} << true;
}

void TestSpreadsheet::keepsWhatCanBeRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, passes);
    QFETCH(QStringList, warnings);
    QFETCH(bool, truncated);
    const SpreadsheetExport table = ReadSpreadsheetExport(bytes);
    // What separates these files from those of refusesWhatIsNoExport is a usable header row: from
    // there on trouble costs rows and adds warnings, but the table remains usable.
    QVERIFY2(table.Ok(), qPrintable(table.Error()));
    QCOMPARE(passLines(table), passes);
    QCOMPARE(table.Truncated(), truncated);
    // The number of warnings is compared first. A mismatch ends the test there, and the loop below
    // cannot index past the end of the reader's list.
    QCOMPARE(table.Warnings().size(), warnings.size());
    for (int k = 0; k < warnings.size(); ++k)
        QVERIFY2(table.Warnings()[k].contains(warnings[k]), qPrintable(table.Warnings()[k]));
}

// A 100 MB row costs no more than its pass: the long cell is refused with its row and the rows
// around it stay; a file over the size bound is refused before it is read.
void TestSpreadsheet::boundsHugeRowsAndFiles()
{
    QByteArray bytes =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
        "<Worksheet ss:Name=\"Tester Optimizator Results\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Table>\n"
        "<Row><Cell><Data>Pass</Data></Cell><Cell><Data>Profit</Data></Cell><Cell><Data>X</Data>"
        "</Cell></Row>\n<Row><Cell><Data>1</Data></Cell><Cell><Data>5</Data></Cell><Cell><Data>";
    // 100 << 20 is 104,857,600 bytes, all in the X cell of pass 1. The cell belongs to a named
    // column, so it cannot be skipped as surplus.
    bytes.append(QByteArray(100 << 20, 'x'));
    bytes.append(
        "</Data></Cell></Row>\n<Row><Cell><Data>2</Data></Cell><Cell><Data>6</Data></Cell>");
    // cells past the header cost nothing either
    for (int k = 0; k < 1000; ++k)
        bytes.append("<Cell><Data>wide</Data></Cell>");
    bytes.append("</Row>\n</Table></Worksheet></Workbook>\n");
    const SpreadsheetExport table = ReadSpreadsheetExport(bytes);
    QVERIFY2(table.Ok(), qPrintable(table.Error()));
    QCOMPARE(passLines(table), QStringList{u"2|6||||||X=wide"_s});
    QCOMPARE(table.Warnings().size(), 1);
    QVERIFY(table.Warnings()[0].contains(u"ячейкой длиннее 1 МБ: 1"_s));
    // 64 KB for a document of more than 100 MB: nothing of the refused cell, nor of the surplus
    // cells, may stay in the table after the read.
    QVERIFY(table.StorageBytes() < 64 * 1024);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"export.xml"_s);
    WriteFileBytes(path, ReadFileBytes(DataPath(u"xml_english.xml"_s)));
    // The bound of 1000 bytes is below the size of the fixture. The same file read with the
    // default bound just after shows that its size alone was the reason for the refusal.
    const SpreadsheetExport limited = ReadSpreadsheetExportFile(path, 1000);
    QVERIFY(!limited.Ok());
    QVERIFY2(limited.Error().contains(u"файл больше"_s), qPrintable(limited.Error()));
    QVERIFY(ReadSpreadsheetExportFile(path).Ok());
    // a device whose size is not known beforehand is bounded while it is read
    QByteArray english = ReadFileBytes(DataPath(u"xml_english.xml"_s));
    QBuffer device(&english);
    device.open(QIODevice::ReadOnly);
    QVERIFY(!ReadSpreadsheetExport(device, 1000).Ok());
    const SpreadsheetExport missing = ReadSpreadsheetExportFile(folder.filePath(u"none.xml"_s));
    QVERIFY(missing.Error().startsWith(u"файл не открывается"_s));
    // a folder, and a pipe that no one writes to, are refused without a read that would block
    QVERIFY(ReadSpreadsheetExportFile(folder.path()).Error().startsWith(u"это не обычный файл"_s));
    const QString pipe = folder.filePath(u"pipe.xml"_s);
    QCOMPARE(QProcess::execute(u"mkfifo"_s, {pipe}), 0);
    // The content check opens files as well and needs the same care as the full read: a plain open
    // of a FIFO for reading waits until someone opens it for writing, and the test would hang.
    QVERIFY(!LooksLikeSpreadsheetExportFile(pipe));
    QVERIFY(ReadSpreadsheetExportFile(pipe).Error().startsWith(u"это не обычный файл"_s));
}

// What a name stands for is checked on the opened file: a name that turns from an export into a
// FIFO between a look at it and the open must neither block the open nor read the FIFO.
void TestSpreadsheet::opensWithoutARace()
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(u"export.xml"_s));
    const QByteArray regular = QFile::encodeName(folder.filePath(u"regular"_s));
    const QByteArray fifo = QFile::encodeName(folder.filePath(u"fifo"_s));
    WriteFileBytes(QFile::decodeName(regular), ReadFileBytes(DataPath(u"xml_english.xml"_s)));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // The name under test starts out as a second hard link to the regular file. Links can then be
    // swapped without copying data.
    QCOMPARE(::link(regular.constData(), path.constData()), 0);

    // Shared by three threads: the main loop sets it, the swapper and the writer poll it. It has
    // to be atomic, as a plain bool read in a loop while another thread writes it is a data race.
    std::atomic<bool> done{false};
    // Swaps the name between the two, each time at once (a link renamed over it).
    std::thread swapper([&] {
        const QByteArray spare = path + ".new";
        // The first swap must go to the FIFO. rename() does nothing when both names are links to
        // the same file: starting with `regular` would leave the spare name in place, the next
        // link() would fail because it exists, and the name would stay the regular file for good.
        // Alternating keeps the two names different each time.
        for (bool toFifo = true; !done; toFifo = !toFifo) {
            ::link(toFifo ? fifo.constData() : regular.constData(), spare.constData());
            ::rename(spare.constData(), path.constData());
        }
    });
    // Lets an open that blocks on the FIFO go on, so that a fault ends the test instead of
    // holding it.
    std::thread writer([&] {
        // Opening a FIFO for writing without blocking fails while nobody reads it, so the loop
        // costs nothing in the normal case. When a reader is waiting in its open, this one
        // succeeds, releases it, and the close then gives it the end of the file.
        while (!done) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    });
    // Both outcomes are right at one moment or another, and they are counted apart to prove later
    // that the swapping took place during the reads.
    int read = 0;
    int refused = 0;
    QStringList faults;
    // The loop ends at the first unexpected message and merely records it. A QCOMPARE in here
    // would return from the function with both threads still running.
    for (int k = 0; k < 4000 && faults.isEmpty(); ++k) {
        const SpreadsheetExport table = ReadSpreadsheetExportFile(QFile::decodeName(path));
        if (table.Ok())
            ++read;
        else if (table.Error().startsWith(u"это не обычный файл"_s))
            ++refused;
        else
            faults.append(table.Error());
    }
    // The threads must be stopped and joined before the checks that follow: a failing check
    // returns, and destroying a std::thread that has not been joined ends the program.
    done = true;
    swapper.join();
    writer.join();
    QCOMPARE(faults, QStringList());
    // Without at least one read of each kind the name never changed between reads, and the test
    // would have shown nothing about the race.
    QVERIFY(read > 0 && refused > 0);
}

void TestSpreadsheet::boundsStartTags_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");

    // Numbered names keep the attributes distinct, since a repeated name is an error of its own:
    // attributes(2, "a") gives a0="" and a1="", each with a blank in front.
    const auto attributes = [](int count, const char* prefix) {
        QByteArray out;
        for (int k = 0; k < count; ++k)
            out += " " + QByteArray(prefix) + QByteArray::number(k) + "=\"\"";
        return out;
    };
    const QByteArray plain = oneRowExport({"Pass", "Profit", "X"}, {"1", "2", "3"});
    // `more` goes right behind the root's name, ahead of its own namespace declarations, and
    // `before` goes in front of the whole tag. The blank in the searched text keeps the end tag
    // out of it.
    const auto withRoot = [&plain](const QByteArray& more, const QByteArray& before = {}) {
        QByteArray bytes = plain;
        bytes.replace("<Workbook ", before + "<Workbook" + more + " ");
        return bytes;
    };
    QTest::newRow("320,000 attributes on a cell")
        << QByteArray(plain).replace("<Cell><Data>3", "<Cell" + attributes(320000, "a") +
                                                          "><Data>3")
        << true;
    // the root declares two namespaces of its own
    QTest::newRow("257 attributes on the root") << withRoot(attributes(255, "a")) << true;
    // The limit itself is still read: 254 attributes and the root's two namespace declarations
    // make 256, while 255 and two make 257 and are refused. Namespace declarations count like
    // other attributes.
    QTest::newRow("256 attributes on the root") << withRoot(attributes(254, "a")) << false;
    // Declarations alone can exceed the limit too: 300 prefixes, p0 to p299, on the Table tag and
    // no ordinary attribute beside them.
    QTest::newRow("300 namespace declarations")
        << QByteArray(plain).replace("<Table>", "<Table" + attributes(300, "xmlns:p") + ">")
        << true;
    // One attribute is enough here: the value has 2,097,152 bytes, so the length of the tag
    // refuses it and not the number of attributes.
    QTest::newRow("a tag of 2 MB")
        << QByteArray(plain).replace("<Table>", "<Table a=\"" + QByteArray(2 << 20, 'x') + "\">")
        << true;
    // What looks like a tag inside a comment is text. Counting its thousand attributes would
    // refuse an export that the parser reads without effort.
    QTest::newRow("a tag of 1000 attributes in a comment")
        << withRoot(QByteArray(), "<!-- <a" + attributes(1000, "a") + "> -->") << false;
    // The opposite trap: "<!--" inside a quoted literal opens no comment. A check that took it for
    // one would skip ahead and miss the root with its thousand attributes.
    QTest::newRow("a comment's start in a quoted literal of the DOCTYPE")
        << withRoot(attributes(1000, "a"), "<!DOCTYPE Workbook [<!ENTITY c \"<!--\">]>") << true;
    // Each "<" is two bytes here, so a check that looks at the file's bytes as ASCII would find no
    // tag. The refusal must not depend on the encoding.
    QTest::newRow("UTF-16") << transformed(withRoot(attributes(1000, "a")), u"UTF-16 LE BOM"_s)
                            << true;
    // "<" is "+ADw-" in UTF-7: only the text the parser reads shows the tag
    QByteArray utf7 = withRoot(attributes(1000, "a"));
    // The declaration has to name UTF-7, or the parser would read "+ADw-" as plain text. The
    // search for "<Workbook a0" depends on withRoot putting the attributes directly behind the
    // name.
    utf7.replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>");
    utf7.replace("<Workbook a0", "+ADw-Workbook a0");
    QTest::newRow("UTF-7") << utf7 << true;
}

// A start tag far beyond any export's refuses the file before the parser, whose time grows with
// the square of a tag's attributes, reads it; wherever it stands, in whatever encoding.
void TestSpreadsheet::boundsStartTags()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    const SpreadsheetExport fast = ReadSpreadsheetExport(bytes);
    const SpreadsheetExport parsed =
        ReadSpreadsheetExport(bytes, SpreadsheetParsing::XmlParserOnly);
    // The limit applies in both ways of reading: asking for the parser alone must not bypass the
    // check, and both have to come to the same refusal.
    QVERIFY(fast == parsed);
    if (!refused) {
        QVERIFY2(fast.Ok(), qPrintable(fast.Error()));
        QCOMPARE(passLines(fast), QStringList{u"1|2||||||X=3"_s});
        return;
    }
    QVERIFY(!fast.Ok());
    QVERIFY2(fast.Error().contains(u"файла тег с более чем 256 атрибутами или длиннее 1 МБ: "
                                   u"такой таблицы программа не читает"_s),
             qPrintable(fast.Error()));
    QCOMPARE(fast.PassCount(), 0);
}

// A read in progress asks whether to stop between pieces of the file, and stops at once.
void TestSpreadsheet::stopsWhenAsked()
{
    // A comment in the table leaves the rows to the parser, which reads them piece by piece.
    QByteArray bytes = oneRowExport({"Pass", "Profit", "X"}, {"1", "2", "3"});
    QByteArray rows = "<!-- the parser reads the rows -->";
    // The loop adds passes 2 to 39999, which is 39,998 rows. With the one from oneRowExport the
    // table has 39,999 passes, the number expected from the second, uninterrupted read. They have
    // no X cell, which is allowed.
    for (int k = 2; k < 40000; ++k)
        rows += "<Row><Cell><Data>" + QByteArray::number(k) + "</Data></Cell><Cell><Data>5</Data>"
                "</Cell></Row>\n";
    bytes.replace("</Table>", rows + "</Table>");
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    int asked = 0;
    // The callback says yes at its fifth call. The count checked below must then be exactly 5: a
    // reader that went on asking after the yes would raise it. Nothing read up to then is handed
    // out.
    const SpreadsheetExport stopped =
        ReadSpreadsheetExport(device, MaxExportBytes, [&asked] { return ++asked == 5; });
    QCOMPARE(stopped.Error(), u"чтение прервано"_s);
    QCOMPARE(stopped.PassCount(), 0);
    QCOMPARE(asked, 5);

    // The stopped read has moved the device's position. Without going back to the start the second
    // read would see just the rest of the file.
    device.seek(0);
    int all = 0;
    // The comparison with 0 is false throughout, so this callback counts the questions and lets
    // the read run to its end.
    const SpreadsheetExport read =
        ReadSpreadsheetExport(device, MaxExportBytes, [&all] { return ++all < 0; });
    QVERIFY2(read.Ok(), qPrintable(read.Error()));
    QCOMPARE(read.PassCount(), 39999);
    QVERIFY(all > 5); // asked while reading the device and between pieces of the parse

    QTemporaryDir folder;
    const QString path = folder.filePath(u"export.xml"_s);
    WriteFileBytes(path, bytes);
    // The version that opens a file by name has to pass the callback on as well. A yes at the
    // first question is enough to stop it.
    QCOMPARE(ReadSpreadsheetExportFile(path, MaxExportBytes, [] { return true; }).Error(),
             u"чтение прервано"_s);
}

// The columns are the two cells the drawdown comes from and the text expected for it: profit
// divided by recovery factor, 500 / 2 = 250.00.
void TestSpreadsheet::boundsComputedFigures_data()
{
    QTest::addColumn<QByteArray>("profit");
    QTest::addColumn<QByteArray>("factor");
    QTest::addColumn<QString>("drawdown");
    QTest::newRow("two decimals") << QByteArray("500") << QByteArray("2") << u"250.00"_s;
    QTest::newRow("a half away from zero") << QByteArray("-0.125") << QByteArray("0.1") << u"-1.25"_s;
    // Here the form changes. Below 1e15 the text has two decimals, 999999999999999.00; from 1e15
    // on it has an exponent, since 1e308 in plain digits would run to more than three hundred
    // characters.
    QTest::newRow("just below 1e15")
        << QByteArray("999999999999999") << QByteArray("1") << u"999999999999999.00"_s;
    QTest::newRow("1e15") << QByteArray("1e15") << QByteArray("1") << u"1e+15"_s;
    QTest::newRow("1e308") << QByteArray("1e308") << QByteArray("1") << u"1e+308"_s;
    QTest::newRow("a third of -1e20")
        << QByteArray("-1e20") << QByteArray("3") << u"-3.333333333333333e+19"_s;
    QTest::newRow("the largest double")
        << QByteArray("1.7976931348623157e308") << QByteArray("1")
        << u"1.7976931348623157e+308"_s;
    // 1e308 / 0.01 would be 1e310, beyond the largest double. The quotient is then no finite
    // number and the drawdown is left blank.
    QTest::newRow("overflow") << QByteArray("1e308") << QByteArray("0.01") << QString();
}

// The drawdown is the one figure the reader computes: its text is short whatever the cells hold,
// and reads back as the value it stands for.
void TestSpreadsheet::boundsComputedFigures()
{
    QFETCH(QByteArray, profit);
    QFETCH(QByteArray, factor);
    QFETCH(QString, drawdown);
    const SpreadsheetExport table =
        ReadSpreadsheetExport(oneRowExport({"Pass", "Profit", "Recovery Factor"}, {"1", profit, factor}));
    QVERIFY2(table.Ok(), qPrintable(table.Error()));
    QCOMPARE(table.DrawdownText(0), drawdown);
    QCOMPARE(table.Figures(0)[ExportFigure::Drawdown], drawdown);
    // 24 is the length of the longest double in this form: "-1.7976931348623157e+308" has a sign,
    // 17 digits, a point and the five characters of the exponent.
    QVERIFY(drawdown.size() <= 24);
    // The overflow row ends here: with no text there is nothing to read back, and its quotient is
    // not finite.
    if (drawdown.isEmpty())
        return;
    const double value = *table.MetricValue(0, ExportMetric::Profit) /
                         *table.MetricValue(0, ExportMetric::RecoveryFactor);
    // Reading back to the identical double is asked just of the exponent form. The two decimals of
    // smaller values are rounded, so they may differ from the quotient.
    if (std::abs(value) >= 1e15)
        QCOMPARE(LocaleNumber(drawdown, u"."), std::optional<double>(value));
    // Only the mark may change with the locale. "1e+15" has none and must come out the same under
    // both, and each text read with its own mark must give the same number.
    QString comma = drawdown;
    comma.replace(u'.', u',');
    QCOMPARE(table.Figures(0, u",")[ExportFigure::Drawdown], comma);
    QCOMPARE(LocaleNumber(comma, u","), LocaleNumber(drawdown, u"."));
}

void TestSpreadsheet::attributeDeclarations_data()
{
    QTest::addColumn<QByteArray>("doctype");
    QTest::addColumn<QString>("error"); // a part of it; empty when the file is read

    // The parser would give the header cell a MergeAcross the file does not hold, and "Прибыль"
    // would show the trades.
    QTest::newRow("a default MergeAcross")
        << QByteArray("<!DOCTYPE Workbook [<!ATTLIST Cell ss:MergeAcross CDATA \"1\">]>\n")
        << u"атрибуту ss:MergeAcross элемента Cell дано значение по умолчанию"_s;
    // #FIXED is a default as well: the parser adds the attribute to each Cell that lacks it, which
    // would put all cells into column 2.
    QTest::newRow("a fixed Index")
        << QByteArray("<!DOCTYPE Workbook [<!ATTLIST Cell ss:Index CDATA #FIXED \"2\">]>")
        << u"атрибуту ss:Index элемента Cell дано значение по умолчанию"_s;
    // The first two attributes of the list have no default and are harmless by themselves. The
    // third has one, in single quotes, so the check must walk the whole list and accept both kinds
    // of quotes.
    QTest::newRow("a default among others")
        << QByteArray("<!DOCTYPE Workbook [<!ATTLIST Row a CDATA #IMPLIED b CDATA #REQUIRED "
                      "ss:Index CDATA '3'>]>")
        << u"атрибуту ss:Index элемента Row"_s;
    // a type without a default changes how values are read: the parser alone reads the rows
    QTest::newRow("a typed Index")
        << QByteArray("<!DOCTYPE Workbook [<!ATTLIST Cell ss:Index NMTOKEN #IMPLIED>]>")
        << QString();
    // The cells lack the required attribute, which makes the document invalid but not malformed.
    // The reader does not validate, so the file is read.
    QTest::newRow("a required attribute")
        << QByteArray("<!DOCTYPE Workbook [<!ATTLIST Cell x CDATA #REQUIRED>]>") << QString();
}

// Attribute defaults in the DOCTYPE would make the parser read cells the file does not hold
// (and the table scanner, which reads what is written, would disagree): such a file is refused.
// Other attribute declarations leave the file to the parser alone.
void TestSpreadsheet::attributeDeclarations()
{
    QFETCH(QByteArray, doctype);
    QFETCH(QString, error);
    const QByteArray bytes =
        oneRowExport({"Pass", "Profit", "Trades"}, {"1", "500", "7"}, doctype);
    const SpreadsheetExport fast = ReadSpreadsheetExport(bytes);
    const SpreadsheetExport parsed =
        ReadSpreadsheetExport(bytes, SpreadsheetParsing::XmlParserOnly);
    QVERIFY(fast == parsed);
    // The messages are compared on their own as well, because QCOMPARE prints both texts when they
    // differ.
    QCOMPARE(fast.Error(), parsed.Error());
    if (!error.isEmpty()) {
        QVERIFY(!fast.Ok());
        QVERIFY2(fast.Error().contains(error), qPrintable(fast.Error()));
        QCOMPARE(fast.PassCount(), 0);
        return;
    }
    QVERIFY2(fast.Ok(), qPrintable(fast.Error()));
    // The declaration alone has to keep the scanner away, though the rows themselves are in a form
    // it could read. The passes still come out in full.
    QVERIFY(!fast.TableScanned());
    QCOMPARE(passLines(fast), QStringList{u"1|500|7|||||"_s});
}

void TestSpreadsheet::sniffsContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("isExport");

    const QByteArray english = ReadFileBytes(DataPath(u"xml_english.xml"_s));
    QTest::newRow("export") << english << true;
    // The check is meant for the head of a file, so it has to give its answer from a piece that
    // ends anywhere, long before the table begins.
    QTest::newRow("first 100 bytes") << english.left(100) << true;
    QTest::newRow("UTF-8 BOM") << transformed(english, u"UTF-8 BOM"_s) << true;
    QTest::newRow("UTF-16 LE") << transformed(english, u"UTF-16 LE BOM"_s) << true;
    QTest::newRow("UTF-16 BE") << transformed(english, u"UTF-16 BE BOM"_s) << true;
    QTest::newRow("CR LF") << transformed(english, u"CR LF"_s) << true;
    // The sniff is more lenient than a parser: a declaration after a blank line and a comment is
    // no well-formed XML, yet the root shows what the file is meant to be. The prefix must be
    // resolved through its xmlns declaration.
    QTest::newRow("prefixed root, no instruction")
        << QByteArray("\n <!-- x --><?xml version=\"1.0\"?>\r\n<ss:Workbook "
                      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">")
        << true;
    QTest::newRow("Workbook of another namespace")
        << QByteArray("<Workbook xmlns=\"urn:x\">") << false;
    // The instruction names another program, and the bare Workbook has no namespace to speak for
    // it, so the answer is no.
    QTest::newRow("another program's instruction")
        << QByteArray("<?mso-application progid=\"Word.Document\"?><Workbook>") << false;
    QTest::newRow("XHTML") << ReadFileBytes(DataPath(u"xml_bad_other_kind.xml"_s)) << false;
    QTest::newRow("HTML report") << ReadFileBytes(DataPath(u"report_cyrillic.htm"_s)) << false;
    QTest::newRow("text") << ReadFileBytes(DataPath(u"xml_bad_not_xml.xml"_s)) << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Input that ends inside the declaration is answered with no; the search for its end must stop
    // at the end of the data.
    QTest::newRow("unclosed declaration") << QByteArray("<?xml version=") << false;
}

void TestSpreadsheet::sniffsContent()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, isExport);
    QCOMPARE(LooksLikeSpreadsheetExport(head), isExport);
}

// An empty expected path means that no forward file belongs to the name. The check works on the
// text of the path alone, and the files named here need not exist.
void TestSpreadsheet::forwardPath_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("forward");
    QTest::newRow("beside") << u"/a b/Опт.xml"_s << u"/a b/Опт.forward.xml"_s;
    // The ending is recognised in capitals too, but the new one is written in small letters:
    // run.XML leads to run.forward.xml.
    QTest::newRow("capitals") << u"run.XML"_s << u"run.forward.xml"_s;
    // A forward file has no forward file of its own. Without this case opening one would start a
    // search for run.forward.forward.xml.
    QTest::newRow("itself a forward file") << u"run.forward.xml"_s << QString();
    QTest::newRow("no xml") << u"run.htm"_s << QString();
}

void TestSpreadsheet::forwardPath()
{
    QFETCH(QString, main);
    QFETCH(QString, forward);
    QCOMPARE(ForwardExportPath(main), forward);
}

void TestSpreadsheet::joinsForwardFile()
{
    const QString mainPath = DataPath(u"xml_joined.xml"_s);
    const SpreadsheetExport main = ReadSpreadsheetExportFile(mainPath);
    QVERIFY(main.Ok());
    // The path is passed along with the table because the forward file is found by name:
    // xml_joined.xml leads to xml_joined.forward.xml beside it.
    const ForwardJoin join = JoinForwardExport(main, mainPath);
    QCOMPARE(join.kind, ForwardJoin::Joined);
    QCOMPARE(join.reason, QString());
    // The column numbers used below follow this order: 2 is the profit, and 10, the last, is the
    // drawdown, which is computed from the forward file's own figures. Pass and the inputs are
    // left out, as the main table shows them already.
    QCOMPARE(join.columns,
             (QStringList{u"Форвард: Форвард результат"_s, u"Форвард: Бэк результат"_s,
                          u"Форвард: Прибыль"_s, u"Форвард: Матожидание выигрыша"_s,
                          u"Форвард: Прибыльность"_s, u"Форвард: Фактор восстановления"_s,
                          u"Форвард: Коэффициент Шарпа"_s, u"Форвард: Custom"_s,
                          u"Форвард: Просадка %"_s, u"Форвард: Всего сделок"_s,
                          u"Форвард: Просадка $"_s}));
    const auto rowOf = [&](qsizetype pass) {
        QStringList texts;
        for (int k = 0; k < join.columns.size(); ++k)
            texts.append(join.Text(pass, k));
        return texts.join(u'|');
    };
    QCOMPARE(rowOf(0), u"||||||||||"_s); // pass 0 is not in the forward file
    // Rows are matched by pass number and not by position: forwardExportAlone shows that the
    // forward file lists pass 2 before pass 1. The last column is worked out anew, -10 / -0.1 =
    // 100.00 here and 40 / 0.5 = 80.00 for the next pass.
    QCOMPARE(rowOf(1), u"9990|10300|-10|-5|0.9|-0.1|-0.1|0|1.5|2|100.00"_s);
    QCOMPARE(rowOf(2), u"10040|10200|40|10|1.3|0.5|0.2|0|3.5|4|80.00"_s);
    QCOMPARE(join.Value(2, 2), std::optional<double>(40));
    QCOMPARE(join.Value(0, 2), std::nullopt);
    // A column number past the end gives an empty text, so a caller with a stale number gets a
    // blank cell.
    QCOMPARE(join.Text(2, 99), QString());
}

void TestSpreadsheet::ignoresForwardFile_data()
{
    QTest::addColumn<QString>("forwardFile");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    // A missing forward file is the ordinary case and has its own kind, with no reason to show.
    // Ignored is for a file that is there but does not fit.
    QTest::newRow("none") << QString() << int(ForwardJoin::NoFile) << QString();
    QTest::newRow("other inputs") << u"xml_forward_other_inputs.xml"_s << int(ForwardJoin::Ignored)
                                  << u"другие входные параметры (Shift, Lots)"_s;
    // The inputs have the same names here, so the values of a shared pass must be compared too.
    // The reason names the pass, the input and both values, because the file alone would not tell
    // the user which run it belongs to.
    QTest::newRow("other input values")
        << u"xml_forward_other_values.xml"_s << int(ForwardJoin::Ignored)
        << u"у прохода 2 в нём Lots=0.3, а в основном файле Lots=0.2"_s;
    QTest::newRow("no Pass column")
        << u"xml_bad_no_pass.xml"_s << int(ForwardJoin::Ignored) << u"нет столбца Pass"_s;
    QTest::newRow("not XML") << u"xml_bad_not_xml.xml"_s << int(ForwardJoin::Ignored)
                             << u"не XML"_s;
    QTest::newRow("no pass in common")
        << u"xml_russian.xml"_s << int(ForwardJoin::Ignored) << u"другие входные параметры"_s;
}

void TestSpreadsheet::ignoresForwardFile()
{
    QFETCH(QString, forwardFile);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    // The files are copied under the names run.xml and run.forward.xml, since the join looks for
    // its partner by name and the fixtures are called otherwise.
    QTemporaryDir folder;
    const QString mainPath = folder.filePath(u"run.xml"_s);
    WriteFileBytes(mainPath, ReadFileBytes(DataPath(u"xml_joined.xml"_s)));
    if (!forwardFile.isEmpty())
        WriteFileBytes(folder.filePath(u"run.forward.xml"_s), ReadFileBytes(DataPath(forwardFile)));
    const SpreadsheetExport main = ReadSpreadsheetExportFile(mainPath);
    const ForwardJoin join = JoinForwardExport(main, mainPath);
    QCOMPARE(int(join.kind), kind);
    QVERIFY2(join.reason.contains(reason), qPrintable(join.reason));
    // One entry for each of the three main passes, -1 for "no forward row". The list keeps its
    // full length even when nothing is joined, so it can be indexed by row without asking for the
    // kind first.
    QCOMPARE(join.forwardRow, std::vector<qint32>(3, -1));
    QCOMPARE(join.Text(1, 2), QString());
}

// A forward file opened on its own is an export like any other.
void TestSpreadsheet::forwardExportAlone()
{
    const SpreadsheetExport table =
        ReadSpreadsheetExportFile(DataPath(u"xml_joined.forward.xml"_s));
    QVERIFY2(table.Ok(), qPrintable(table.Error()));
    QVERIFY(table.IsForward());
    // The forward file has Forward Result and Back Result where the main one has Result, so asking
    // for the plain Result must not be answered with one of those two.
    QVERIFY(!table.HasMetric(ExportMetric::Result));
    QCOMPARE(passLines(table), (QStringList{u"2|40|4|1.3|10|80.00|3.5|Period=30; Lots=0.2"_s,
                                            u"1|-10|2|0.9|-5|100.00|1.5|Period=20; Lots=0.1"_s}));
    QCOMPARE(table.MetricValue(0, ExportMetric::ForwardResult), std::optional<double>(10040));
    QCOMPARE(table.MetricValue(0, ExportMetric::BackResult), std::optional<double>(10200));
}

void TestSpreadsheet::generatedExports_data()
{
    // The options go to the generator as they stand; generatedExports adds the number of passes.
    // "--forward" has a second meaning there: the test looks for it to decide whether a forward
    // file is to be read.
    QTest::addColumn<QStringList>("options");
    QTest::newRow("English") << QStringList{u"--lang"_s, u"en"_s};
    QTest::newRow("Russian") << QStringList{u"--lang"_s, u"ru"_s};
    QTest::newRow("ss:Index gaps, CR LF, random order") << QStringList{
        u"--index-gaps"_s, u"--crlf"_s, u"--order"_s, u"random"_s, u"--seed"_s, u"7"_s};
    QTest::newRow("Russian, no final line end, by result, sparse")
        << QStringList{u"--lang"_s, u"ru"_s,       u"--no-final-newline"_s, u"--order"_s,
                       u"result"_s, u"--sparse"_s, u"--first-pass"_s,       u"1000000"_s};
    QTest::newRow("UTF-16, forward") << QStringList{u"--encoding"_s, u"utf-16"_s, u"--forward"_s};
    QTest::newRow("UTF-8 BOM, 20 inputs, gaps, forward") << QStringList{
        u"--encoding"_s, u"utf-8-bom"_s, u"--inputs"_s, u"20"_s, u"--index-gaps"_s, u"--forward"_s};
}

// Whatever the generator writes, the reader gives the rows the generator expects, byte for byte.
void TestSpreadsheet::generatedExports()
{
    QFETCH(QStringList, options);
    QTemporaryDir folder;
    const QString path =
        makeExport(folder.path(), u"run.xml"_s, options + QStringList{u"--passes"_s, u"500"_s});
    // The main file and its forward file go through the same checks. Without the option no forward
    // file is asked for, and its path is skipped.
    for (const QString& file : {path, ForwardExportPath(path)}) {
        if (file == ForwardExportPath(path) && !options.contains(u"--forward"_s))
            continue;
        const QByteArray bytes = ReadFileBytes(file);
        QVERIFY2(!bytes.isEmpty(), qPrintable(file));
        const SpreadsheetExport table = ReadSpreadsheetExport(bytes);
        QVERIFY2(table.Ok(), qPrintable(table.Error()));
        QCOMPARE(table.Warnings(), QStringList());
        // The expected rows have tabs between the fields and one row a line. The empty piece after
        // the last line end is removed, and the tabs become bars so that the lines compare with
        // those of shownPassLines.
        QStringList expected = QString::fromUtf8(ReadFileBytes(file + u".expect"_s)).split(u'\n');
        expected.removeAll(QString());
        for (QString& line : expected)
            line.replace(u'\t', u'|');
        QCOMPARE(shownPassLines(table), expected);
        // The table in memory has to be smaller than the file it came from, with 500 passes at
        // hand to make up for the fixed cost.
        QVERIFY(table.StorageBytes() < bytes.size());
        QCOMPARE(table.Property(u"Deposit"), u"10000 USD"_s);
        // the fast way is the way for what the terminal writes, UTF-16 converted to UTF-8 first
        QVERIFY(table.TableScanned());
        QVERIFY(table == ReadSpreadsheetExport(bytes, SpreadsheetParsing::XmlParserOnly));
    }
    if (options.contains(u"--forward"_s)) {
        const SpreadsheetExport main = ReadSpreadsheetExportFile(path);
        const ForwardJoin join = JoinForwardExport(main, path);
        QCOMPARE(join.kind, ForwardJoin::Joined);
        // An entry of 0 is a real row of the forward file, so the count takes everything from 0 up
        // and leaves out the -1 entries.
        const qsizetype joined = std::count_if(join.forwardRow.begin(), join.forwardRow.end(),
                                               [](qint32 r) { return r >= 0; });
        // Each forward pass must have found its main pass; a smaller count would mean rows lost in
        // the join. The number 125, a quarter of the 500 passes, keeps the check from passing on
        // two empty files.
        QCOMPARE(joined, join.forward.PassCount());
        QCOMPARE(joined, 125);
    }
}

void TestSpreadsheet::scannerReadsAsTheParser_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("scanned");
    // The usual end of the document. Rows that test a cut or broken ending bring their own tail in
    // its place.
    const QByteArray end = "</Table></Worksheet></Workbook>\n";
    // A plain pass 2 that goes before or after the special part, to show that reading is still in
    // step there and that rows before a break are kept.
    const QByteArray row = "<Row><Cell><Data>2</Data></Cell><Cell><Data>5</Data></Cell></Row>\n";
    // what the scanner reads itself
    QTest::newRow("entities and references")
        << QByteArray("<Row><Cell><Data>1</Data></Cell><Cell><Data>7</Data></Cell><Cell><Data>"
                      "a&amp;b &lt;&gt;&quot;&apos; &#1055;&#x41;&#x1F600;</Data></Cell></Row>\n")
        << end << true;
    // XML turns CR LF and a lone CR into LF, so the cell must read as x, y and z with single line
    // feeds between them. Blanks between the elements do not count as content.
    QTest::newRow("CR LF and CR in a cell")
        << QByteArray("<Row>\r\n<Cell><Data>1</Data></Cell>\r\n<Cell><Data>7</Data></Cell>"
                      "<Cell><Data>x\r\ny\rz</Data></Cell></Row>\r\n")
        << end << true;
    // The short forms of Row, Cell and Data. An empty Cell still takes up a column, or the cells
    // behind it would move to the left.
    QTest::newRow("empty elements")
        << QByteArray("<Row/><Row><Cell><Data>1</Data></Cell><Cell/><Cell><Data/></Cell></Row>") +
               row
        << end << true;
    // Forms XML allows but the terminal may not write: single quotes, blanks around "=" and before
    // ">", blanks inside the index. One Index has no prefix, and column 2 is named again after a
    // cell has taken it; both ways must agree on what stays.
    QTest::newRow("Index, MergeAcross, quotes and blanks")
        << QByteArray("<Row ss:AutoFitHeight='0' ><Cell ss:Index = ' 1 ' ><Data ss:Type=\"Number\""
                      " >3</Data ></Cell ><Cell ss:MergeAcross=\"0\" Index=\"2\"><Data>4</Data>"
                      "</Cell><Cell ss:Index=\"2\"><Data>lost</Data></Cell>"
                      "<Cell ss:Index=\"3\"><Data>v</Data></Cell></Row>\n")
        << end << true;
    // "]]>" is not allowed in text, but its near relatives are: single brackets, and a bracket
    // before "&gt;". A cell of nothing but blanks must also come out alike.
    QTest::newRow("Cyrillic and other text")
        << QByteArray("<Row><Cell><Data>1</Data></Cell><Cell><Data>текст] ]&gt;</Data></Cell>"
                      "<Cell><Data> \t </Data></Cell></Row>\n") +
               row
        << end << true;
    // The comment stands after the table here. The scanner's share ends with the table, so what
    // follows may hold things that would stop it among the rows.
    QTest::newRow("options after the table")
        << row
        << QByteArray("</Table><WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">"
                      "<FreezePanes/><!-- note --></WorksheetOptions></Worksheet>"
                      "<Worksheet ss:Name=\"x\"/></Workbook>")
        << true;
    // what it leaves to the parser
    QTest::newRow("comment") << QByteArray("<!-- x -->") + row << end << false;
    QTest::newRow("CDATA")
        << QByteArray("<Row><Cell><Data>3</Data></Cell><Cell><Data><![CDATA[<1>]]></Data></Cell>"
                      "</Row>\n")
        << end << false;
    // Markup inside a Data element: the text has to be collected across the inner tags, which the
    // scanner leaves to the parser.
    QTest::newRow("rich text")
        << QByteArray("<Row><Cell><Data>3</Data></Cell><Cell><Data><B>4</B></Data></Cell></Row>")
        << end << false;
    QTest::newRow("another element") << row + "<Column/>" + row << end << false;
    // q:Index belongs to the namespace urn:q and is not the spreadsheet's Index. Telling the two
    // apart takes the declaration on the row, so the rows go to the parser.
    QTest::newRow("namespace declared on a row")
        << QByteArray("<Row xmlns:q=\"urn:q\"><Cell q:Index=\"5\"><Data>3</Data></Cell></Row>")
        << end << false;
    QTest::newRow("undeclared prefix")
        << QByteArray("<Row><Cell z:Index=\"2\"><Data>3</Data></Cell></Row>") << end << false;
    // XML itself knows five named entities, and nbsp is not among them. Without a declaration the
    // reference is an error, and the message has to be the parser's.
    QTest::newRow("an entity it cannot expand")
        << QByteArray("<Row><Cell><Data>3&nbsp;</Data></Cell></Row>") << end << false;
    // faults: the parser's outcome, rows before them kept
    QTest::newRow("bad UTF-8") << row + "<Row><Cell><Data>3\xC3\x28</Data></Cell></Row>" << end
                               << false;
    QTest::newRow("control character")
        << row + "<Row><Cell><Data>\x01</Data></Cell></Row>" << end << false;
    QTest::newRow("]]> in text") << row + "<Row><Cell><Data>]]></Data></Cell></Row>" << end
                                 << false;
    QTest::newRow("mismatched end tag") << row + "<Row><Cell><Data>3</Cell></Row>" << end << false;
    // Both attributes say the same, so reading them would do no harm, but XML forbids the
    // repetition. The scanner must notice it and not just take the first.
    QTest::newRow("attribute twice")
        << row + "<Row><Cell ss:Index=\"1\" ss:Index=\"1\"/></Row>" << end << false;
    QTest::newRow("cut in a row") << row + "<Row><Cell><Data>3</Da" << QByteArray() << false;
    // The table is complete and could be scanned, but the document breaks off later. The result
    // then comes from the parser as a whole, with its warning, and TableScanned is false.
    QTest::newRow("cut after the table") << row << QByteArray("</Table></Worksheet") << false;
    QTest::newRow("broken after the table")
        << row << QByteArray("</Table><x></y></Worksheet></Workbook>") << false;
}

// The table scanner reads what it reads exactly as the parser alone does, hands everything else
// to it, and where the parser finds a fault, the outcome is the parser's.
void TestSpreadsheet::scannerReadsAsTheParser()
{
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, tail);
    QFETCH(bool, scanned);
    // The fixed part holds a good pass 1 before the rows under test. That gives even the broken
    // documents a pass to keep, which the last check relies on.
    const QByteArray bytes =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        "<Worksheet ss:Name=\"Tester Optimizator Results\"><Table>\n"
        "<Row><Cell><Data>Pass</Data></Cell><Cell><Data>Profit</Data></Cell>"
        "<Cell><Data>X</Data></Cell></Row>\n"
        "<Row><Cell><Data>1</Data></Cell><Cell><Data>9</Data></Cell><Cell><Data>a</Data></Cell>"
        "</Row>\n" +
        rows + tail;
    const SpreadsheetExport fast = ReadSpreadsheetExport(bytes);
    const SpreadsheetExport parsed =
        ReadSpreadsheetExport(bytes, SpreadsheetParsing::XmlParserOnly);
    // Messages, warnings and rows are compared one by one first, since QCOMPARE prints what
    // differs. The comparison of the whole tables after them covers the rest but would merely say
    // that they are unequal.
    QCOMPARE(fast.Error(), parsed.Error());
    QCOMPARE(fast.Warnings(), parsed.Warnings());
    QCOMPARE(passLines(fast), passLines(parsed));
    QVERIFY(fast == parsed);
    QVERIFY(!parsed.TableScanned());
    // Equal results alone would also come from a scanner that hands over everything. This check
    // pins down which documents it must read itself and which it must not.
    QCOMPARE(fast.TableScanned(), scanned);
    QVERIFY(fast.PassCount() >= 1);
}

void TestSpreadsheet::largeTableReadsAsTheParser_data()
{
    QTest::addColumn<QByteArray>("early"); // a row a tenth of the way in
    QTest::addColumn<QByteArray>("late");  // and one nine tenths of the way in
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("scanned");
    const QByteArray end = "</Table></Worksheet></Workbook>\n";
    QTest::newRow("plain") << QByteArray() << QByteArray() << end << true;
    // Both kinds of bad row stand in both halves, so the counts must be added and the first row of
    // each warning must come from the early half, numbered through the whole table. The late part
    // also has a cell one byte over the limit, which appears in that half alone.
    QTest::newRow("faults in both halves")
        << QByteArray("<Row><Cell><Data>x</Data></Cell><Cell><Data>1</Data></Cell></Row>"
                      "<Row><Cell><Data>7</Data></Cell><Cell><Data>one</Data></Cell></Row>")
        << QByteArray("<Row><Cell><Data>-1</Data></Cell><Cell><Data>2</Data></Cell></Row>"
                      "<Row><Cell><Data>8</Data></Cell><Cell><Data>two</Data></Cell></Row>") +
               "<Row><Cell><Data>9</Data></Cell><Cell><Data>" + QByteArray(MaxCellBytes + 1, 'z') +
               "</Data></Cell></Row>"
        << end << true;
    // The text "<Row>" inside the comment is no row. A cut of the table at what looks like the
    // start of a row must not fall for it.
    QTest::newRow("a comment late") << QByteArray() << QByteArray("<!-- <Row> -->") << end << false;
    // With an empty tail the table is never closed. The scanner cannot vouch for its end, so the
    // parser reads the file and reports the cut.
    QTest::newRow("cut off") << QByteArray() << QByteArray() << QByteArray() << false;
}

// A table too large for one stretch is read in two halves at once; the outcome is the parser's
// all the same, the rows and the warnings' first rows included.
void TestSpreadsheet::largeTableReadsAsTheParser()
{
    QFETCH(QByteArray, early);
    QFETCH(QByteArray, late);
    QFETCH(QByteArray, tail);
    QFETCH(bool, scanned);
    QByteArray bytes =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
        "<Worksheet xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "ss:Name=\"Tester Optimizator Results\"><Table>\n"
        "<Row><Cell><Data>Pass</Data></Cell><Cell><Data>Profit</Data></Cell>"
        "<Cell><Data>X</Data></Cell></Row>\n";
    constexpr int rows = 250000;
    for (int k = 0; k < rows; ++k) {
        // `early` goes in before pass 25,000 and `late` before pass 225,000 of 250,000, far enough
        // from the middle to lie in different halves.
        if (k == rows / 10)
            bytes.append(early);
        if (k == rows - rows / 10)
            bytes.append(late);
        // The values repeat with periods of 977 and 13, so neighbouring rows differ and a row
        // lost, doubled or out of order at the seam is noticed. The explicit Index 2 is the column
        // the cell has anyway.
        bytes.append("<Row><Cell><Data>" + QByteArray::number(k) +
                     "</Data></Cell><Cell ss:Index=\"2\"><Data>" +
                     QByteArray::number(k % 977 - 400) + ".5</Data></Cell><Cell><Data>v" +
                     QByteArray::number(k % 13) + "</Data></Cell></Row>\n");
    }
    bytes.append(tail);
    // Guards the premise of the test: 16 << 20 is 16,777,216 bytes, and 250,000 rows of some 115
    // bytes make about 29 million. With shorter or fewer rows the table might be read in one
    // stretch.
    QVERIFY(bytes.size() > (qsizetype(16) << 20));
    const SpreadsheetExport fast = ReadSpreadsheetExport(bytes);
    const SpreadsheetExport parsed =
        ReadSpreadsheetExport(bytes, SpreadsheetParsing::XmlParserOnly);
    QCOMPARE(fast.Error(), parsed.Error());
    QCOMPARE(fast.Warnings(), parsed.Warnings());
    QCOMPARE(fast.PassCount(), parsed.PassCount());
    QVERIFY(fast == parsed);
    QCOMPARE(fast.TableScanned(), scanned);
}

void TestSpreadsheet::tableInManyPartsReadsAsTheParser_data()
{
    // What goes in a tenth of the way into each fifth of the rows.
    QTest::addColumn<QByteArrayList>("inserts");
    QTest::addColumn<bool>("scanned");
    const QByteArray badPass = "<Row><Cell><Data>x</Data></Cell><Cell><Data>1</Data></Cell></Row>";
    const QByteArray badProfit =
        "<Row><Cell><Data>7</Data></Cell><Cell><Data>one</Data></Cell></Row>";
    // Five empty arrays, one for each fifth of the rows; the test indexes the list from 0 to 4, so
    // each data row must bring exactly five.
    QTest::newRow("plain") << QByteArrayList(5) << true;
    // Counts have to be summed over the parts: a bad pass in the first, third and fifth insert
    // makes 3, a bad profit in the second, third and fourth also 3. The first bad profit lies in a
    // later insert than the first bad pass, so row numbers must be carried across parts.
    QTest::newRow("faults in every part")
        << QByteArrayList{badPass, badProfit, badPass + badProfit, badProfit, badPass} << true;
    QTest::newRow("a comment in a middle part")
        << QByteArrayList{{}, {}, "<!-- <Row> -->", {}, {}} << false;
}

// A table many times the parts' length is cut at row starts into parts read at once, and each
// part's rows are appended in order: the outcome is the parser's, the warnings' rows included.
void TestSpreadsheet::tableInManyPartsReadsAsTheParser()
{
    QFETCH(QByteArrayList, inserts);
    QFETCH(bool, scanned);
    QByteArray bytes =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
        "<Worksheet ss:Name=\"Tester Optimizator Results\"><Table>\n"
        "<Row><Cell><Data>Pass</Data></Cell><Cell><Data>Profit</Data></Cell></Row>\n";
    constexpr int rows = 600000;
    for (int k = 0; k < rows; ++k) {
        // A fifth is 120,000 rows and the insert comes at 60,000 within it, so the five go in
        // before passes 60,000, 180,000, 300,000, 420,000 and 540,000, with k / 120,000 giving the
        // indices 0 to 4.
        if (k % (rows / 5) == rows / 10)
            bytes.append(inserts[k / (rows / 5)]);
        // The cells name the styles s0, s1 and s2 in turn although the document has no Styles
        // section, so styles are carried through each part without changing the figures.
        bytes.append("<Row><Cell><Data>" + QByteArray::number(k) +
                     "</Data></Cell><Cell ss:StyleID=\"s" + QByteArray::number(k % 3) +
                     "\"><Data>" + QByteArray::number(k % 977 - 400) + ".25</Data></Cell></Row>\n");
    }
    bytes.append("</Table></Worksheet></Workbook>\n");
    // 40 << 20 is 41,943,040 bytes; 600,000 rows of some 90 bytes give about 55 million. The check
    // keeps the table large enough to be cut into several parts if the rows are ever changed.
    QVERIFY(bytes.size() > (qsizetype(40) << 20));
    const SpreadsheetExport fast = ReadSpreadsheetExport(bytes);
    const SpreadsheetExport parsed =
        ReadSpreadsheetExport(bytes, SpreadsheetParsing::XmlParserOnly);
    QCOMPARE(fast.Error(), parsed.Error());
    QCOMPARE(fast.Warnings(), parsed.Warnings());
    QCOMPARE(fast.PassCount(), parsed.PassCount());
    QVERIFY(fast == parsed);
    QCOMPARE(fast.TableScanned(), scanned);
}

// Gives the program a main() with a QCoreApplication and no window system, so the tests run
// without a display. The moc output is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
