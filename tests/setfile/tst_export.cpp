/*
 * Checks how the parameter text of a pass travels from the loaded report to a .set file on disk.
 * ParametersOfRow finds the text and gives it CR LF lines, ToEditorText and FromEditorText carry
 * it into a QPlainTextEdit and back, and SetFileBytes encodes it. The first tests take these steps
 * one by one from data tables. The later ones run SaveSettings or WriteSetFile against real
 * folders, with a fake dialog that holds a prepared answer, and compare bytes and folder listings.
 * Each test builds its own list and dialog; save() also moves the process's current folder and has
 * to put it back.
 */
#include "setfile/ParameterText.h"
#include "setfile/SetFile.h"
#include "passes/PassTable.h"
#include "platform/Cp1251.h"
#include "widgets/ListView.h"
#include "report/PassListColumns.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TinyFilesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace vantrel;
using namespace Qt::StringLiterals;
using vantrel::test::FakeCommonDialog;
using vantrel::test::ReadFileBytes;

namespace {

// The decimal mark is passed to the tested functions explicitly, so the results do not depend on
// the locale of the machine that runs the tests.
const QString Comma = QStringLiteral(",");
const QString Dot = QStringLiteral(".");

// Written out here instead of being taken from the program, so that a changed filter text makes
// save() fail.
QString settingsFilter()
{
    return QStringLiteral("Файл настроек эксперта (*.set)|*.set");
}

// The pass list as the main window sets it up: seven figure columns and the hidden key column.
std::unique_ptr<ListView> makePassList()
{
    auto list = std::make_unique<ListView>();
    AddPassColumns(list->Store());
    AddSortKeyColumn(list->Store());
    return list;
}

// Returns the row number that Add gave, which the tests pass on to SetSelected or ParametersOfRow.
// It stays right because no test here sorts the list or removes rows. The other figure cells are
// left unset.
int addPass(ListView& list, const QString& pass, const QString& profit, const QString& drawdown)
{
    const int row = list.Store().Add(pass);
    list.Store().SetSubItems(row, PassSubItem::Profit, profit);
    list.Store().SetSubItems(row, PassSubItem::Drawdown, drawdown);
    return row;
}

// What the window does with a text: into the box, and back out of it as the box holds it.
QString throughTheBox(const QString& crlfText)
{
    QPlainTextEdit box;
    // setPlainText turns line breaks into blocks. toRawText gives them back as U+2029 and leaves
    // U+00A0 alone, whereas toPlainText would turn a no-break space into a plain blank and so
    // change a parameter value.
    box.setPlainText(ToEditorText(crlfText));
    return FromEditorText(box.document()->toRawText());
}

// Expected bytes are given in hex so that they do not depend on the encoding of this source.
// fromHex skips characters that are no hex digits, so a typing slip shows up as a wrong comparison
// and not as an error here.
QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

} // namespace

// Lets the outcome kind serve as a column of save_data(). The macro specialises a Qt template and
// therefore has to stand outside the namespaces.
Q_DECLARE_METATYPE(vantrel::SaveOutcome::Kind)

class TestExport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the private slots in the order of their declaration. A slot ending in _data is
    // not a test itself: it fills the table for the slot with the same name without the ending,
    // which then runs once per row.
    void displayForm_data();
    void displayForm();
    void editorRoundTrip_data();
    void editorRoundTrip();
    void everyCodePageCharacterReachesTheFile();
    void parametersOfRow_data();
    void parametersOfRow();
    void saveCommandEnabled_data();
    void saveCommandEnabled();
    void setFileBytes_data();
    void setFileBytes();
    void setFileBytesUtf16_data();
    void setFileBytesUtf16();
    void defaultSetFileName_data();
    void defaultSetFileName();
    void save_data();
    void save();
    void parameterBoxContent_data();
    void parameterBoxContent();
    void saveOnAFullDiskKeepsTheOldFile_data();
    void saveOnAFullDiskKeepsTheOldFile();
    void shortWriteFailsTheSave();
    void failedSave_data();
    void failedSave();
    void savedCyrillicMatchesTheCodePage();
    void editedTextIsSaved();
};

void TestExport::displayForm_data()
{
    QTest::addColumn<QString>("parameterText");
    QTest::addColumn<QString>("expected");

    // A semicolon becomes CR LF and swallows one blank directly after it. In "A=1; B=2;" the
    // second semicolon ends the text, which is why the result has a final break that "A=1;B=2"
    // does not get.
    QTest::newRow("blank and final semicolon") << u"A=1; B=2;"_s << u"A=1\r\nB=2\r\n"_s;
    QTest::newRow("no blank, no final semicolon") << u"A=1;B=2"_s << u"A=1\r\nB=2"_s;
    QTest::newRow("two blanks keep one") << u"A=1;  B=2"_s << u"A=1\r\n B=2"_s;
    // Semicolons are not merged: the second one in ";;" gives a break of its own, which leaves an
    // empty line.
    QTest::newRow("empty entry") << u"A=1;;B=2"_s << u"A=1\r\n\r\nB=2"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("lone semicolon") << u";"_s << u"\r\n"_s;
    QTest::newRow("blanks before stay") << u" A = 1 ; B=2 "_s << u" A = 1 \r\nB=2 "_s;
    QTest::newRow("only a blank counts")
        << u"A=1;\tB=2;\u00a0C=3"_s << u"A=1\r\n\tB=2\r\n\u00a0C=3"_s;
    // The first semicolon takes the blank with it and the second follows at once, so two breaks
    // remain with nothing between them.
    QTest::newRow("semicolon blank semicolon") << u"; ;"_s << u"\r\n\r\n"_s;
    QTest::newRow("Cyrillic") << u"Комментарий=Пробный запуск; Лот=0.1;"_s
                              << u"Комментарий=Пробный запуск\r\nЛот=0.1\r\n"_s;
}

void TestExport::displayForm()
{
    QFETCH(QString, parameterText);
    QFETCH(QString, expected);
    QCOMPARE(DisplayForm(parameterText), expected);
}

void TestExport::editorRoundTrip_data()
{
    QTest::addColumn<QString>("crlfText");
    QTest::addColumn<QString>("expected"); // after the box, read with toRawText

    QTest::newRow("display form") << u"A=1\r\nB=2\r\n"_s << u"A=1\r\nB=2\r\n"_s;
    QTest::newRow("no final break") << u"A=1\r\nB=2"_s << u"A=1\r\nB=2"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one break") << u"\r\n"_s << u"\r\n"_s;
    QTest::newRow("empty lines") << u"\r\n\r\nA=1\r\n\r\n"_s << u"\r\n\r\nA=1\r\n\r\n"_s;
    // These are characters an editor might alter or drop: U+00A0, a tab, the control character
    // U+0098 and the soft hyphen U+00AD. They can occur in a parameter value and must come back
    // unchanged.
    QTest::newRow("no-break space, tab, control")
        << u"A=\u00a0\t\u0098\u00ad\r\n"_s << u"A=\u00a0\t\u0098\u00ad\r\n"_s;
    QTest::newRow("Cyrillic") << u"Лот=0.1\r\nЗнак=№\r\n"_s << u"Лот=0.1\r\nЗнак=№\r\n"_s;
    // The box keeps where a line ends but not how the break was spelled, so a lone LF or a lone CR
    // comes back as CR LF.
    QTest::newRow("lone LF becomes CR LF") << u"A=1\nB=2\r\n"_s << u"A=1\r\nB=2\r\n"_s;
    QTest::newRow("lone CR becomes CR LF") << u"A=1\rB=2"_s << u"A=1\r\nB=2"_s;
    // The first CR is a break by itself and the CR LF after it is a second one, so an empty line
    // appears between the entries.
    QTest::newRow("CR before CR LF") << u"A=1\r\r\nB=2"_s << u"A=1\r\n\r\nB=2"_s;
    // LF followed by CR is no pair, unlike CR LF. It counts as two breaks.
    QTest::newRow("LF CR") << u"A\n\rB"_s << u"A\r\n\r\nB"_s;
}

void TestExport::editorRoundTrip()
{
    QFETCH(QString, crlfText);
    QFETCH(QString, expected);

    const QString editorText = ToEditorText(crlfText);
    // Checked before the box takes part, so that a CR left behind by ToEditorText is reported here
    // and not as an unclear difference after the round trip.
    QVERIFY(!editorText.contains(u'\r'));
    QCOMPARE(throughTheBox(crlfText), expected);
    // Whatever left the box is already in its final form.
    QCOMPARE(FromEditorText(expected), expected);
}

void TestExport::everyCodePageCharacterReachesTheFile()
{
    // A report's parameter value holding every byte but the line ends and the semicolon must
    // reach the .set file unchanged, through the display form and the box.
    QByteArray value;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    // CR, LF and the semicolon are left out since they turn into line breaks, which leaves 253
    // bytes, among them 0 and the blank.
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != ';')
            value.append(static_cast<char>(b));
    }
    const QString parameterText = DecodeCp1251(QByteArray("X=") + value + "; Y=1;");

    const QByteArray saved = SetFileBytes(throughTheBox(DisplayForm(parameterText)));

    // The semicolon after the value gives the first CR LF, the one after "Y=1" the second, and
    // SetFileBytes adds a third to whatever it gets. That is why the file ends with two breaks.
    QCOMPARE(saved, QByteArray("X=") + value + "\r\nY=1\r\n\r\n");
}

void TestExport::parametersOfRow_data()
{
    QTest::addColumn<QString>("passText");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("expected");

    const QString pass7 = u"A=1\r\nB=2\r\n"_s;
    QTest::newRow("7") << u"7"_s << true << pass7;
    // The cell is read as a number and not compared as text, so leading zeros do not matter.
    QTest::newRow("007 finds pass 7") << u"007"_s << true << pass7;
    // The fraction is dropped, not rounded: 7,9 gives pass 7. Rounding would give 8, which has
    // nothing stored, and the result would be empty.
    QTest::newRow("7,9 finds pass 7") << u"7,9"_s << true << pass7;
    QTest::newRow("0") << u"0"_s << true << u"Z=0\r\n"_s;
    // The stored text has no semicolon, so the result has no line break at the end.
    QTest::newRow("99999") << u"99999"_s << true << u"L=9"_s;
    QTest::newRow("nothing stored") << u"8"_s << true << QString();
    QTest::newRow("100000") << u"100000"_s << true << QString();
    // Numbers go down to the next whole one, also below zero. Cutting the fraction off towards
    // zero would find pass 0 and return its "Z=0".
    QTest::newRow("-0,5 is pass -1") << u"-0,5"_s << true << QString();
    QTest::newRow("no number") << u"abc"_s << true << QString();
    QTest::newRow("empty") << QString() << true << QString();
    QTest::newRow("no row") << u"7"_s << false << QString();
}

void TestExport::parametersOfRow()
{
    QFETCH(QString, passText);
    QFETCH(bool, selected);
    QFETCH(QString, expected);

    PassParameters parameters;
    parameters.Store(u"7", Comma, u"A=1; B=2;"_s);
    parameters.Store(u"0", Comma, u"Z=0;"_s);
    parameters.Store(u"99999", Comma, u"L=9"_s);
    const auto list = makePassList();
    // A row in front of the tested one, for a pass without stored parameters. Code that read the
    // first row instead of the given one would return an empty text.
    addPass(*list, u"1"_s, u"1"_s, u"1"_s);
    const int row = addPass(*list, passText, u"1"_s, u"1"_s);

    // Without a selection the function gets an empty optional, although the list does hold a row
    // for pass 7.
    QCOMPARE(ParametersOfRow(list->Store(), selected ? std::optional<int>(row) : std::nullopt,
                             parameters, Comma),
             expected);
}

void TestExport::saveCommandEnabled_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("enabled");

    // Text in the box and at least one row in the list are both required; the four combinations
    // are covered in turn.
    QTest::newRow("empty, no rows") << QString() << 0 << false;
    QTest::newRow("empty, rows") << QString() << 1 << false;
    QTest::newRow("text, no rows") << u"A"_s << 0 << false;
    QTest::newRow("text, rows") << u"A"_s << 1 << true;
    // The text is not trimmed before the test for emptiness, so a box that holds a single empty
    // line can be saved.
    QTest::newRow("a line break is text") << u"\r\n"_s << 3 << true;
}

void TestExport::saveCommandEnabled()
{
    QFETCH(QString, text1);
    QFETCH(int, rowCount);
    QFETCH(bool, enabled);
    QCOMPARE(SaveCommandEnabled(text1, rowCount), enabled);
}

void TestExport::setFileBytes_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QByteArray>("bytes");

    // SetFileBytes appends one CR LF whatever the text ends with. This text brings its own final
    // break and so ends in 0d0a0d0a, the next one ends in a single 0d0a, and an empty text still
    // yields two bytes.
    QTest::newRow("two entries, final break")
        << u"A=1\r\nB=2\r\n"_s << hexBytes("413d310d0a423d320d0a0d0a");
    QTest::newRow("two entries") << u"A=1\r\nB=2"_s << hexBytes("413d310d0a423d320d0a");
    QTest::newRow("empty") << QString() << hexBytes("0d0a");
    // Windows-1251 has one byte for each of these characters, also for the signs that are no
    // letters: № is b9 and € is 88.
    QTest::newRow("Cyrillic") << u"Лот=Ёж№€"_s << hexBytes("cbeef23da8e6b9880d0a");
    // A character that the code page lacks becomes one question mark, 3f, and the save goes on.
    QTest::newRow("unmappable") << u"A=日本\r\n"_s << hexBytes("413d3f3f0d0a0d0a");
    // U+1F600 takes two UTF-16 units but must give a single question mark. The exclamation mark
    // after it shows that the following text keeps its place.
    QTest::newRow("beyond the basic plane") << u"A=\U0001F600!"_s << hexBytes("413d3f210d0a");
}

void TestExport::setFileBytes()
{
    QFETCH(QString, text1);
    QFETCH(QByteArray, bytes);
    QCOMPARE(SetFileBytes(text1), bytes);
}

// The newer terminal's form: every character as two bytes, low byte first, after FF FE.
void TestExport::setFileBytesUtf16_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QByteArray>("bytes");

    // The mark FF FE stands once at the start, and the appended line break is written as two-byte
    // characters too: 0d00 0a00.
    QTest::newRow("two entries") << u"A=1\r\nB=2.0"_s
                                 << hexBytes(
                                        "fffe41003d0031000d000a0042003d0032002e0030000d000a00");
    QTest::newRow("final break kept")
        << u"A=1\r\n"_s << hexBytes("fffe41003d0031000d000a000d000a00");
    QTest::newRow("empty") << QString() << hexBytes("fffe0d000a00");
    // The last character, U+65E5, is kept here as e5 65, where the one-byte form would have to
    // write a question mark.
    QTest::newRow("Cyrillic and what no code page holds")
        << u"Лот=日"_s << hexBytes("fffe1b043e0442043d00e5650d000a00");
    // The surrogate pair D83D DE00 keeps its order, high half first, while each half is written
    // low byte first: 3dd8 00de.
    QTest::newRow("beyond the basic plane")
        << u"A=\U0001F600"_s << hexBytes("fffe41003d003dd800de0d000a00");
}

void TestExport::setFileBytesUtf16()
{
    QFETCH(QString, text1);
    QFETCH(QByteArray, bytes);
    QCOMPARE(SetFileBytesUtf16(text1), bytes);
}

void TestExport::defaultSetFileName_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("profit");
    QTest::addColumn<QString>("drawdown");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("expected");

    // The name is made of profit and drawdown, both taken down to the next whole number: -48,79
    // gives -49 and 235,44 gives 235. The minus between them is the joining sign.
    QTest::newRow(", downwards") << Comma << u"17"_s << u"-48,79"_s << u"235,44"_s << true
                                 << u"-49-235.set"_s;
    QTest::newRow(", below one") << Comma << u"17"_s << u"1234,56"_s << u"0,5"_s << true
                                 << u"1234-0.set"_s;
    QTest::newRow(". downwards") << Dot << u"17"_s << u"-48.79"_s << u"235.44"_s << true
                                 << u"-49-235.set"_s;
    QTest::newRow(". below one") << Dot << u"17"_s << u"1234.56"_s << u"0.5"_s << true
                                 << u"1234-0.set"_s;
    QTest::newRow("whole figures")
        << Comma << u"17"_s << u"100"_s << u"20"_s << true << u"100-20.set"_s;
    // Downwards also holds close to zero, so -0,4 becomes -1. Minus zero in the next row, however,
    // is written as a plain 0.
    QTest::newRow("small loss") << Comma << u"17"_s << u"-0,4"_s << u"0"_s << true << u"-1-0.set"_s;
    QTest::newRow("minus zero") << Comma << u"17"_s << u"-0"_s << u"-0,0"_s << true << u"0-0.set"_s;
    QTest::newRow("empty cells") << Comma << u"17"_s << QString() << QString() << true
                                 << u"17.set"_s;
    // Both figures are needed. If one of them cannot be read, the name falls back to the pass
    // number, even though the profit alone would be usable.
    QTest::newRow("empty drawdown")
        << Comma << u"17"_s << u"5,5"_s << QString() << true << u"17.set"_s;
    // With a comma as the separator "-48.79" is no number, so this row falls back to the pass
    // number as well.
    QTest::newRow("other separator")
        << Comma << u"17"_s << u"-48.79"_s << u"235,44"_s << true << u"17.set"_s;
    QTest::newRow("unreadable locale")
        << QString() << u"17"_s << QString() << QString() << true << u"17.set"_s;
    // The pass text is used as it stands and keeps its zeros, unlike the look-up in
    // ParametersOfRow, which reads it as a number.
    QTest::newRow("pass as written")
        << Comma << u"007"_s << QString() << QString() << true << u"007.set"_s;
    // A pass text that does not consist of digits alone is not used, and the fixed name takes its
    // place. For "1/2" this also keeps a path separator out of the proposed file name.
    QTest::newRow("pass no digits")
        << Comma << u"abc"_s << QString() << QString() << true << u"settings.set"_s;
    QTest::newRow("pass with decimals")
        << Comma << u"7,5"_s << QString() << QString() << true << u"settings.set"_s;
    QTest::newRow("pass with slash")
        << Comma << u"1/2"_s << QString() << QString() << true << u"settings.set"_s;
    QTest::newRow("no row") << Comma << u"17"_s << u"-48,79"_s << u"235,44"_s << false
                            << u"settings.set"_s;
}

void TestExport::defaultSetFileName()
{
    QFETCH(QString, separator);
    QFETCH(QString, pass);
    QFETCH(QString, profit);
    QFETCH(QString, drawdown);
    QFETCH(bool, selected);
    QFETCH(QString, expected);

    const auto list = makePassList();
    // A row with other figures in front, so that taking the wrong row would show as "999-999.set".
    addPass(*list, u"1"_s, u"999"_s, u"999"_s);
    const int row = addPass(*list, pass, profit, drawdown);

    QCOMPARE(DefaultSetFileName(list->Store(), selected ? std::optional<int>(row) : std::nullopt,
                                separator),
             expected);
}

// The save button over a list of two passes, 3 and 17, with the dialog's answer, the folder's
// files before and after, and the bytes the answer's file holds. The program's folder is the
// temporary one, so that a save that wrongly wrote under the default name shows there too.
void TestExport::save_data()
{
    QTest::addColumn<bool>("selected"); // pass 17's row
    // The box as the window fills it from the row's parameters ("A=1; B=2;"), or this text.
    QTest::addColumn<bool>("boxOfRow");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("answer");    // a name in the folder; empty: the dialog is cancelled
    QTest::addColumn<QByteArray>("before"); // the answer's file before, if not null
    QTest::addColumn<SaveOutcome::Kind>("outcome");
    QTest::addColumn<QString>("offeredName");
    QTest::addColumn<QByteArray>("bytes"); // the answer's file after
    QTest::addColumn<QStringList>("filesAfter");

    const QByteArray twoEntries = hexBytes("413d310d0a423d320d0a0d0a");
    // The box text comes from pass 17's parameters "A=1; B=2;". Their last semicolon and the break
    // added on saving give the two line ends in twoEntries.
    QTest::newRow("offers the default name and writes the box")
        << true << true << QString() << u"out.set"_s << QByteArray() << SaveOutcome::Written
        << u"-49-235.set"_s << twoEntries << QStringList{u"out.set"_s};
    // No ".set" is appended to a name that the dialog returns without one.
    QTest::newRow("uses the name exactly as returned")
        << true << false << u"A=1"_s << u"Проход 17"_s << QByteArray() << SaveOutcome::Written
        << u"-49-235.set"_s << QByteArray("A=1\r\n") << QStringList{u"Проход 17"_s};
    QTest::newRow("without a selected row proposes settings.set")
        << false << false << u"A=1\r\n"_s << u"kept.set"_s << QByteArray() << SaveOutcome::Written
        << u"settings.set"_s << QByteArray("A=1\r\n\r\n") << QStringList{u"kept.set"_s};
    QTest::newRow("cancel writes nothing")
        << true << false << u"A=1\r\n"_s << QString() << QByteArray() << SaveOutcome::Cancelled
        << u"-49-235.set"_s << QByteArray() << QStringList();
    // No temporary file is left beside it.
    QTest::newRow("replaces a whole longer file")
        << true << false << u"A=1\r\nB=2\r\n"_s << u"old.set"_s << QByteArray(4096, 'x')
        << SaveOutcome::Written << u"-49-235.set"_s << twoEntries << QStringList{u"old.set"_s};
}

void TestExport::save()
{
    QFETCH(bool, selected);
    QFETCH(bool, boxOfRow);
    QFETCH(QString, text1);
    QFETCH(QString, answer);
    QFETCH(QByteArray, before);
    QFETCH(SaveOutcome::Kind, outcome);
    QFETCH(QString, offeredName);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, filesAfter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    // Runs on every way out of the function, including the early return of a failed check. It is
    // declared after dir and is therefore destroyed before it, so the process has left the
    // temporary folder by the time that is deleted.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(QDir::setCurrent(dir.path()));
    // An empty answer has to stay empty: filePath would turn it into the path of the folder
    // itself, and the cancelled case would no longer be tested.
    const QString path = answer.isEmpty() ? QString() : dir.filePath(answer);
    // The test is for null and not for empty, as a null array means that there was no file before.
    if (!before.isNull())
        vantrel::test::WriteFileBytes(path, before);

    PassParameters parameters;
    parameters.Store(u"17", Comma, u"A=1; B=2;"_s);
    const auto list = makePassList();
    addPass(*list, u"3"_s, u"1,5"_s, u"2,5"_s);
    const int row = addPass(*list, u"17"_s, u"-48,79"_s, u"235,44"_s);
    if (selected)
        list->SetSelected(row);
    // Also makes sure that a newly filled list has no selection of its own, on which the "without
    // a selected row" case depends.
    QCOMPARE(list->SelectedItem().has_value(), selected);
    if (boxOfRow)
        text1 = throughTheBox(ParametersOfRow(list->Store(), list->SelectedItem(), parameters, Comma));

    FakeCommonDialog dialog;
    dialog.answers = QStringList{path};
    const SaveOutcome saved = SaveSettings(dialog, list->Store(), *list, text1, Comma);

    QCOMPARE(saved.kind, outcome);
    // The one-element lists also prove that exactly one dialog was shown, including in the
    // cancelled case.
    QCOMPARE(dialog.shownKinds, QStringList{u"save"_s});
    QCOMPARE(dialog.shownFileNames, QStringList{offeredName});
    QCOMPARE(dialog.shownFilters, QStringList{settingsFilter()});
    if (outcome == SaveOutcome::Written) {
        QCOMPARE(saved.path, path);
        QCOMPARE(ReadFileBytes(path), bytes);
    }
    // Hidden entries are listed too, since a temporary file that was left behind may have a hidden
    // name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             filesAfter);
}

void TestExport::parameterBoxContent_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("empty") << qsizetype(0) << false;
    QTest::newRow("a real pass's few KB") << qsizetype(3000) << false;
    // The bound itself is still shown in full and one character more is not. The rows use the
    // program's constant, so they follow when it is changed.
    QTest::newRow("at the bound") << MaxShownParameterChars << false;
    QTest::newRow("one beyond the bound") << MaxShownParameterChars + 1 << true;
    QTest::newRow("10 MB") << qsizetype(10'000'000) << true;
}

void TestExport::parameterBoxContent()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, shortened);
    // A parameter text as reports hold it, "Pn=n; " after each other, cut to the size.
    QString text;
    // Whole entries are added until the size is reached or passed, then the text is cut to it
    // exactly. The cut may fall inside an entry. For size 0 the loop does not run.
    for (int i = 0; text.size() < size; ++i)
        text += u"P"_s + QString::number(i) + u'=' + QString::number(i) + u"; "_s;
    text.truncate(size);

    const ParameterBoxContent content = ParameterBoxContentOf(text);
    QCOMPARE(content.shortened, shortened);
    if (!shortened) {
        QCOMPARE(content.editorText, ToEditorText(DisplayForm(text)));
        return;
    }
    // A note in Russian, then the start of the display form, then the mark that it goes on.
    QVERIFY(content.editorText.startsWith(u"[Параметры этого прохода слишком длинные"_s));
    QVERIFY(content.editorText.contains(QString::number(size)));
    // The cut is made in the raw parameter text and the piece is converted afterwards, so the
    // length shown is counted before semicolons become breaks.
    const QString start =
        ToEditorText(DisplayForm(QStringView(text).first(ShortenedParameterChars)));
    QVERIFY(content.editorText.endsWith(u"\n\n"_s + start + u'…'));
    // The shortened start must also agree with the full text. This holds even for a cut between a
    // semicolon and its blank, because the blank disappears in both conversions.
    QVERIFY(ToEditorText(DisplayForm(text)).startsWith(start));
    // In the editor "; " shrinks to one LF, so the start is no longer than its raw piece. The rest
    // of the limit is room for the note.
    QVERIFY(content.editorText.size() < 2 * ShortenedParameterChars + 400);
}

void TestExport::saveOnAFullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<qsizetype>("textSize");
    // Smaller than Qt's write buffer: before, the save reported success and left 0 bytes, or
    // 4096 bytes when 4 KiB were free.
    QTest::newRow("no byte free") << qint64(0) << qsizetype(200);
    QTest::newRow("4 KiB free, 6 KB of text") << qint64(4096) << qsizetype(6000);
    // With a text larger than the buffer the error can come up during the write itself, and not
    // just when the buffer is flushed at the end.
    QTest::newRow("no byte free, beyond the buffer") << qint64(0) << qsizetype(30000);
}

void TestExport::saveOnAFullDiskKeepsTheOldFile()
{
    QFETCH(qint64, freeBytes);
    QFETCH(qsizetype, textSize);
    const vantrel::test::TinyFilesystem disk;
    if (!disk.Mounted())
        QSKIP("a tmpfs cannot be mounted here (needs root)");
    const QString path = disk.FilePath(u"прошлый.set"_s);
    vantrel::test::WriteFileBytes(path, "Old=1\r\n");
    // The old file has to exist before the disk is filled, because afterwards there would be no
    // room to write it.
    QVERIFY(disk.FillLeaving(freeBytes));
    const auto list = makePassList();
    list->SetSelected(addPass(*list, u"17"_s, u"1"_s, u"2"_s));

    FakeCommonDialog dialog;
    dialog.answers = QStringList{path};
    const SaveOutcome outcome =
        SaveSettings(dialog, list->Store(), *list, QString(textSize, u'x'), Comma);

    QCOMPARE(outcome.kind, SaveOutcome::Failed);
    QCOMPARE(outcome.path, path);
    QVERIFY2(!outcome.error.isEmpty(), "the reason is told");
    QCOMPARE(ReadFileBytes(path), QByteArray("Old=1\r\n"));
    // The filler file belongs to the full disk. Anything beyond these two names would be a partly
    // written file left by the save.
    QCOMPARE(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"filler"_s, u"прошлый.set"_s}));
}

void TestExport::shortWriteFailsTheSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.set"_s);
    vantrel::test::WriteFileBytes(path, "Old=1\r\n");
    // Stands in for a device that accepts fewer bytes than it is given. "A=1\r\nB=2" and the added
    // break make 10 bytes; this writes 9 and returns 9, which is no error value, so WriteSetFile
    // has to compare the count with the size.
    const auto oneByteShort = [](QIODevice& file, QByteArrayView bytes) {
        return file.write(bytes.data(), bytes.size() - 1);
    };
    const SaveOutcome outcome = WriteSetFile(path, u"A=1\r\nB=2"_s, oneByteShort);
    QCOMPARE(outcome.kind, SaveOutcome::Failed);
    QVERIFY(!outcome.error.isEmpty());
    // The short content must never take the place of the old file, so the count has to be checked
    // before the new file replaces it.
    QCOMPARE(ReadFileBytes(path), QByteArray("Old=1\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.set"_s});
}

void TestExport::failedSave_data()
{
    QTest::addColumn<QString>("name"); // inside a fresh folder
    // The missing folder must not be created for the save; the folder listing in failedSave()
    // would show it.
    QTest::newRow("folder does not exist") << u"nowhere/a.set"_s;
    QTest::newRow("name of a folder") << u"folder.set"_s;
    QTest::newRow("below a file") << u"file.set/a.set"_s;
}

void TestExport::failedSave()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"folder.set"_s));
    // The folder and the file are made for every row, so that the listing expected at the end is
    // the same whichever name is tried.
    vantrel::test::WriteFileBytes(dir.filePath(u"file.set"_s), "good");
    const QString path = dir.filePath(name);
    const auto list = makePassList();
    list->SetSelected(addPass(*list, u"17"_s, u"1"_s, u"2"_s));

    FakeCommonDialog dialog;
    dialog.answers = QStringList{path};
    const SaveOutcome outcome = SaveSettings(dialog, list->Store(), *list, u"A=1\r\n"_s, Comma);

    QCOMPARE(outcome.kind, SaveOutcome::Failed);
    QCOMPARE(outcome.path, path);
    QVERIFY2(!outcome.error.isEmpty(), "the reason is told");
    const QStringList entries =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(entries, (QStringList{u"file.set"_s, u"folder.set"_s}));
    QVERIFY(QFileInfo(dir.filePath(u"folder.set"_s)).isDir());
    // A temporary file could also have been put inside the folder that has the chosen name, where
    // the listing above would not show it.
    QVERIFY(QDir(dir.filePath(u"folder.set"_s)).isEmpty());
    QCOMPARE(ReadFileBytes(dir.filePath(u"file.set"_s)), QByteArray("good"));
}

void TestExport::savedCyrillicMatchesTheCodePage()
{
    // The fixture holds the expected bytes, encoded independently of the program.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"cyrillic.set"_s);
    PassParameters parameters;
    // Besides letters the text holds №, « and », which also lie outside ASCII and have their own
    // places in the code page.
    parameters.Store(u"5", Dot,
                     u"Комментарий=Пробный запуск; Лот=0.1; Символ=EURUSD; Знак=№5 «тест»;"_s);
    const auto list = makePassList();
    list->SetSelected(addPass(*list, u"5"_s, u"10.5"_s, u"3.25"_s));

    FakeCommonDialog dialog;
    dialog.answers = QStringList{path};
    const QString text1 =
        throughTheBox(ParametersOfRow(list->Store(), list->SelectedItem(), parameters, Dot));
    QCOMPARE(SaveSettings(dialog, list->Store(), *list, text1, Dot).kind, SaveOutcome::Written);

    // 10.5 and 3.25 are taken down to 10 and 3, read with the point as the separator.
    QCOMPARE(dialog.shownFileNames, QStringList{u"10-3.set"_s});
    QCOMPARE(ReadFileBytes(path),
             ReadFileBytes(vantrel::test::DataPath(u"export_cyrillic_pass.set"_s)));
}

void TestExport::editedTextIsSaved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"edited.set"_s);
    const auto list = makePassList();
    list->SetSelected(addPass(*list, u"17"_s, u"1"_s, u"2"_s));

    QPlainTextEdit box;
    // The text ends with a break, so the end of the box is an empty third line, and the typed
    // "C=3" becomes an entry of its own.
    box.setPlainText(ToEditorText(DisplayForm(u"A=1; B=2;")));
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, u"C=3"_s);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, u"D="_s);
    // keyClicks works from key codes for Latin characters. The Cyrillic letter is therefore sent
    // as an event that carries its text, with an unknown key.
    QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, u"Ж"_s, Qt::NoModifier);
    // Shift and Return put a line separator, U+2028, into the same block instead of starting a new
    // one. It must reach the file as CR LF like any other break.
    QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&box, u"E=5"_s);
    box.moveCursor(QTextCursor::Start);
    QTest::keyClick(&box, Qt::Key_Delete); // "A=1" becomes "=1"

    FakeCommonDialog dialog;
    dialog.answers = QStringList{path};
    const QString text1 = FromEditorText(box.document()->toRawText());
    QCOMPARE(SaveSettings(dialog, list->Store(), *list, text1, Comma).kind, SaveOutcome::Written);

    // Ж is the single byte c6. The typed text ends without a break, so the file has just the one
    // that is added on saving.
    QCOMPARE(ReadFileBytes(path), QByteArray("=1\r\nB=2\r\nC=3\r\nD=\xc6\r\nE=5\r\n"));
}

// Provides the application object that QPlainTextEdit and ListView need. The .moc include has to
// follow because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
