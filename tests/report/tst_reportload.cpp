/*
 * Runs LoadReport from the file dialog to the filled list and checks what it leaves behind: rows,
 * selection, parameter table, progress values and the calls made on the main window. Load answers
 * a fake dialog with a path, LoadReport works on a real ListView and PassParameters, and FakeHost
 * takes the window's place and writes down what it is asked. The tests compare those records and
 * the list's texts with fixtures or with the expectations the report generator leaves beside its
 * file. SetUpLikeMainWindow has to come before a load, since the expected rows count on its column
 * order.
 */
#include "passes/PassTable.h"
#include "platform/Cp1251.h"
#include "widgets/ListView.h"
#include "report/PassListColumns.h"
#include "report/ReportLoad.h"
#include "report/ReportReader.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// Records what the load asks of the main window, and what the list looked like at the time.
class FakeHost final : public ReportLoadHost {
public:
    // The list is held by reference, and ShowList and FocusList act on it for real, so it has to
    // outlive the host. The tests declare the list first, which destroys it last.
    FakeHost(ListView& list, QString separator) : list_(list), separator_(std::move(separator)) {}

    // Showing and focusing the list, progress and event runs leave no entry here, so an exact
    // comparison does not depend on how many batches a file takes. Problems go to a list of their
    // own.
    QStringList calls;
    QString caption;
    std::vector<std::pair<qsizetype, qsizetype>> progress;
    int eventRunsAllowed = -1; // how many LetEventsRun calls answer true; -1 for all
    // Can only fall from true to false, so a single event run with the list in view fails the
    // check. It also stays true when no events ran at all.
    bool listHiddenWhileEventsRan = true;
    // -1 means the caption was never set, which keeps that case apart from a caption set over an
    // empty list, 0.
    int rowsWhenCaptionSet = -1;

    QString DecimalSeparator() override
    {
        calls.append(u"DecimalSeparator"_s);
        return separator_;
    }
    void ResetFilter() override { calls.append(u"ResetFilter"_s); }
    void ShowList(bool shown) override { list_.SetVisible(shown); }
    void FocusList() override { list_.SetFocus(); }
    void SetCaption(const QString& text) override
    {
        calls.append(u"SetCaption"_s);
        caption = text;
        rowsWhenCaptionSet = list_.Store().Count();
    }
    void SetProgress(qsizetype maximum, qsizetype value) override
    {
        progress.emplace_back(maximum, value);
    }
    bool LetEventsRun() override
    {
        listHiddenWhileEventsRan = listHiddenWhileEventsRan && !list_.Visible();
        // With a start value of 2, two calls answer true and later ones false, as the count stops
        // at 0. With -1 neither branch is taken and the answer stays true.
        if (eventRunsAllowed == 0)
            return false;
        if (eventRunsAllowed > 0)
            --eventRunsAllowed;
        return true;
    }
    void SortByPassNumber() override
    {
        calls.append(u"SortByPassNumber"_s);
        // A failed QVERIFY returns from this function only: the load goes on, and the test is
        // still reported as failed.
        QVERIFY(!list_.Visible());
    }
    void ShowSelectedRowParameters() override
    {
        calls.append(u"ShowSelectedRowParameters"_s);
        selectedWhenShown = list_.SelectedItem();
    }
    void EnableFilterCommand() override { calls.append(u"EnableFilterCommand"_s); }
    void ShowLoadProblem(const QString& message) override { problems.append(message); }

    QStringList problems;

    // Overwritten at each call, and a full load makes two, so what remains is the selection after
    // the sort. Empty can mean no call or no selection; calls tells the two apart.
    std::optional<int> selectedWhenShown;

private:
    ListView& list_;
    QString separator_;
};

const QStringList FinishingCalls{u"SortByPassNumber"_s, u"ShowSelectedRowParameters"_s,
                                 u"EnableFilterCommand"_s};
// The separator is read before anything changes; the reset comes with the first row.
const QStringList ReplacingCalls{u"DecimalSeparator"_s, u"ResetFilter"_s, u"SetCaption"_s,
                                 u"ShowSelectedRowParameters"_s};
// Seven calls, with ShowSelectedRowParameters once before the sort and once after it. The two
// lists must stay above this line, because objects at namespace scope in one source file are
// initialised in the order they are written.
const QStringList LoadCalls = ReplacingCalls + FinishingCalls;

// The list as the main window shows it: seven pass columns and the hidden key column.
void SetUpLikeMainWindow(ListView& list)
{
    // The key column goes last: the pass columns take the item text and subitems 1 to 6, the key
    // becomes subitem 7, and ListRows relies on that.
    AddPassColumns(list.Store());
    AddSortKeyColumn(list.Store());
    list.show();
}

QStringList ListRows(const ListView& list)
{
    QStringList rows;
    for (int i = 1; i <= list.Store().Count(); ++i) {
        QStringList cells{list.Store().Text(i)};
        // Rows and subitems count from 1. The upper bound takes in the key column after the
        // figures, so a row with only pass 5 and profit 1,5 reads 5|1,5|||||| and has eight cells.
        for (int k = 1; k <= PassSubItem::FigureCount + 1; ++k)
            cells.append(list.Store().SubItems(i, k));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

QStringList AllParameters(const PassParameters& parameters)
{
    // Reads the whole table, not just the places a test expects to be filled, so a text stored
    // under a wrong number shows up in the comparison too.
    QStringList texts;
    for (int i = 0; i < PassParameters::Size; ++i)
        texts.append(parameters.At(i));
    return texts;
}

// Loads the file through the dialog; gives the files it was told were used.
QStringList Load(const QString& path, ListView& list, PassParameters& parameters, FakeHost& host)
{
    FakeCommonDialog dialog;
    dialog.answers = {path};
    LoadReport(dialog, list.Store(), list, parameters, host);
    return dialog.usedFiles;
}

} // namespace

class TestReportLoad : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cancelChangesNothing();
    void loadsGeneratedReport_data();
    void loadsGeneratedReport();
    void loadsFixture_data();
    void loadsFixture();
    void storesParametersByPassNumber_data();
    void storesParametersByPassNumber();
    void fileWithoutPassesChangesNothing_data();
    void fileWithoutPassesChangesNothing();
    void exportProgressNeverRunsBack();
    void closingWindowStopsLoad();
    void tooLargeReportIsTold();
    void loadingTwiceGivesSameTable();
    void laterLoadKeepsOtherParameters();

private:
    // Shared by the tests, so a file made by one stays there while the others run, and their file
    // names have to differ. The directory is removed with the test object.
    QTemporaryDir folder_;
};

void TestReportLoad::init()
{
    QVERIFY(folder_.isValid());
}

void TestReportLoad::cancelChangesNothing()
{
    ListView list;
    SetUpLikeMainWindow(list);
    // A row, a selection and a stored text are set up first: on an empty list, a load that cleared
    // things would look the same as one that left them alone.
    list.Store().Add(u"5"_s);
    list.Store().SetSubItems(1, 1, u"1,5"_s);
    list.SetSelected(1);
    PassParameters parameters;
    parameters.Store(u"5", u",", u"A=1;"_s);
    FakeHost host(list, u","_s);

    FakeCommonDialog dialog;
    dialog.SetFileName(u"earlier.htm"_s);
    dialog.answers = {QString()};
    LoadReport(dialog, list.Store(), list, parameters, host);

    QCOMPARE(dialog.shownKinds, QStringList{u"open"_s});
    QCOMPARE(dialog.shownFileNames, QStringList{QString()});
    QCOMPARE(dialog.shownFilters, QStringList{u"html файлы оптимизации|*.htm|xml файлы оптимизации (*.xml)|*.xml"_s});
    // A load that goes ahead starts by asking for DecimalSeparator, so no entry means it turned
    // back before that first step.
    QCOMPARE(host.calls, QStringList{});
    QVERIFY(host.progress.empty());
    QCOMPARE(ListRows(list), QStringList{u"5|1,5||||||"_s});
    QCOMPARE(list.SelectedItem(), std::optional<int>(1));
    QVERIFY(list.Visible());
    QCOMPARE(parameters.At(5), u"A=1;"_s);
}

void TestReportLoad::loadsGeneratedReport_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("comma, shuffled, Cyrillic")
        << u","_s << QStringList{u"--passes"_s, u"3000"_s, u"--params"_s, u"6"_s, u"--cyrillic"_s};
    // Counting up from 99800, 500 passes run beyond 99999, the last number with a place in the
    // table, so hasPlace below is both true and false here.
    QTest::newRow("point, comma marks in the report")
        << u"."_s
        << QStringList{u"--passes"_s, u"500"_s, u"--first"_s, u"99800"_s, u"--mark"_s, u","_s};
    // Rows reach the list in batches of a few thousand, cut, decoded and appended on threads of
    // their own: many batches, more than are ever on their way at once, keep the file's order.
    QTest::newRow("comma, many batches")
        << u","_s << QStringList{u"--passes"_s, u"30000"_s, u"--params"_s, u"3"_s};
}

// The rows in file order (the fake host does not sort) against what the generator says a
// reader must extract.
void TestReportLoad::loadsGeneratedReport()
{
    QFETCH(QString, separator);
    QFETCH(QStringList, options);
    const QString path = MakeReport(folder_.path(), u"report.htm"_s, options);
    const QString mark = options.contains(u"--mark"_s) ? u","_s : u"."_s;

    QStringList expectedRows;
    std::vector<std::pair<QString, QString>> expectedParameters;
    const QString expect = DecodeCp1251(ReadFileBytes(path + u".expect"_s));
    for (const QString& line : expect.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
        // Parameter texts hold semicolons themselves, so only the first seven fields are cells and
        // the rest is joined again. A line ending in 2.34;A=1; B=2; has ten fields; the last three
        // give back A=1; B=2; and the empty tenth one keeps the final semicolon.
        QStringList fields = line.split(u';');
        QVERIFY(fields.size() >= 8);
        QStringList cells = fields.mid(0, 7);
        for (int k = 1; k <= 6; ++k)
            if (k != PassSubItem::TotalTrades)
                cells[k].replace(mark, separator);
        cells.append(QString()); // the sort key column
        expectedRows.append(cells.join(u'|'));
        expectedParameters.emplace_back(fields[0], fields.mid(7).join(u';'));
    }

    ListView list;
    SetUpLikeMainWindow(list);
    // Attached before the load, so it watches the model's signals while rows are appended in
    // batches, and an inconsistent change fails the test.
    QAbstractItemModelTester tester(&list.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    PassParameters parameters;
    FakeHost host(list, separator);
    Load(path, list, parameters, host);

    QCOMPARE(host.calls, LoadCalls);
    QCOMPARE(host.caption, u"Vantrel - "_s + path);
    // The caption is set before the first new row is appended.
    QCOMPARE(host.rowsWhenCaptionSet, 0);
    QCOMPARE(ListRows(list), expectedRows);
    for (const auto& [pass, text] : expectedParameters) {
        // Numbers from Size up have no place in the table; looking one up has to give an empty
        // text, not that of another pass.
        const bool hasPlace = pass.toInt() < PassParameters::Size;
        QCOMPARE(parameters.LookUp(pass, separator), hasPlace ? text : QString());
    }
    QVERIFY(list.Visible());
    QVERIFY(host.listHiddenWhileEventsRan);
    QCOMPARE(list.SelectedItem(), std::optional<int>(1));
    QCOMPARE(host.selectedWhenShown, std::optional<int>(1));

    // The progress bar runs from the start of the text to its end.
    const qsizetype length = QFileInfo(path).size();
    // Comes before front, which is undefined on an empty vector. Windows-1251 has one byte per
    // character, so the file size is also the length of the text that progress is measured
    // against.
    QVERIFY(!host.progress.empty());
    QCOMPARE(host.progress.front(), std::make_pair(length, qsizetype(1)));
    for (std::size_t i = 0; i < host.progress.size(); ++i) {
        QCOMPARE(host.progress[i].first, length);
        QVERIFY(host.progress[i].second >= 1 && host.progress[i].second <= length);
        if (i > 0)
            QVERIFY(host.progress[i].second >= host.progress[i - 1].second);
    }
}

void TestReportLoad::loadsFixture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("rows");
    // The empty last cell is the key column, which the load leaves blank. In pass 17 only the
    // figures with a decimal mark change, such as -48.79 to -48,79.
    QTest::newRow("worked example")
        << u"report_decimal_marks.htm"_s
        << QStringList{u"17|-48,79|29|0,87|-1,68|235,44|2,34|"_s, u"18|1,5|7|2,25|0|10,5|1,0|"_s};
    QTest::newRow("truncated") << u"report_truncated.htm"_s
                               << QStringList{u"1|-2432,04|391|0,59|-6,22|1902,41|28,33|"_s,
                                              u"2|-2155,26|107|0,29|-20,14|2089,41|25,97|"_s};
}

void TestReportLoad::loadsFixture()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, rows);
    ListView list;
    SetUpLikeMainWindow(list);
    PassParameters parameters;
    FakeHost host(list, u","_s);
    // The path comes back as used because rows were found; for a file without passes the same call
    // gives an empty list.
    QCOMPARE(Load(DataPath(fixture), list, parameters, host), QStringList{DataPath(fixture)});

    QCOMPARE(host.calls, LoadCalls);
    QCOMPARE(ListRows(list), rows);
    QVERIFY(list.Visible());
    const std::optional<int> top = rows.isEmpty() ? std::nullopt : std::optional<int>(1);
    QCOMPARE(list.SelectedItem(), top);
    QCOMPARE(host.selectedWhenShown, top);
}

void TestReportLoad::storesParametersByPassNumber_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("stored"); // "index=text"
    // 100000, -5, a huge number, "abc" and the empty text have no place.
    QTest::newRow("comma") << u","_s
                           << QStringList{u"7=P=007;"_s, u"99999=P=99999;"_s, u"0=P=0;"_s,
                                          u"1000=P=1e3;"_s};
    // -0.5 is a number here, whose whole part -1 has no place either.
    QTest::newRow("point") << u"."_s
                           << QStringList{u"7=P=007;"_s, u"99999=P=99999;"_s, u"0=P=0;"_s,
                                          u"1000=P=1e3;"_s};
}

void TestReportLoad::storesParametersByPassNumber()
{
    QFETCH(QString, separator);
    QFETCH(QStringList, stored);
    ListView list;
    SetUpLikeMainWindow(list);
    PassParameters parameters;
    FakeHost host(list, separator);
    Load(DataPath(u"report_pass_numbers.htm"_s), list, parameters, host);

    // Every row is listed, with its pass number as written.
    QStringList passes;
    for (int i = 1; i <= list.Store().Count(); ++i)
        passes.append(list.Store().Text(i));
    QCOMPARE(passes, (QStringList{u"007"_s, u"100000"_s, u"-5"_s, u"99999"_s, u"0"_s,
                                  u"123456789012345678901234567890"_s, u"abc"_s, QString(),
                                  u"-0.5"_s, u"1e3"_s}));

    // A list as long as the table, of null strings, which compare equal to empty ones. Only the
    // named places are filled in, so the comparison also proves that 100000, -5 and abc were
    // stored nowhere.
    QStringList expected(PassParameters::Size);
    for (const QString& entry : stored) {
        // Split at the first equals sign only, as the text has one too: 7=P=007; gives place 7 and
        // the text P=007;.
        const qsizetype equals = entry.indexOf(u'=');
        expected[entry.left(equals).toInt()] = entry.mid(equals + 1);
    }
    QCOMPARE(AllParameters(parameters), expected);
}

void TestReportLoad::fileWithoutPassesChangesNothing_data()
{
    QTest::addColumn<QString>("path"); // a fixture, or a name in the temporary folder
    // An empty entry stands for the general wording: the test then looks for "нет проходов" in the
    // message.
    QTest::addColumn<QString>("told");
    const QString none = u"В файле нет проходов оптимизации"_s;
    const QString unread = u"Не удалось прочитать файл"_s;
    QTest::newRow("UTF-16") << DataPath(u"report_utf16.htm"_s) << none;
    QTest::newRow("binary") << DataPath(u"report_binary.htm"_s) << none;
    QTest::newRow("empty") << DataPath(u"report_empty.htm"_s) << none;
    QTest::newRow("no marker") << DataPath(u"report_no_marker.htm"_s) << none;
    QTest::newRow("XML, no export") << DataPath(u"xml_bad_other_kind.xml"_s) << QString();
    QTest::newRow("export, no Pass column")
        << DataPath(u"xml_bad_no_pass.xml"_s) << u"Файл не прочитан как xml-отчет"_s;
    QTest::newRow("export, header only") << DataPath(u"xml_no_rows.xml"_s) << none;
    QTest::newRow("missing") << u"no such report.htm"_s << unread;
    QTest::newRow("folder") << QString() << unread; // the temporary folder itself
}

// A file in which no pass is found is told, naming it, and changes nothing: the rows, the
// selection, the parameter table, the levels, the caption. The user goes on with the old list.
void TestReportLoad::fileWithoutPassesChangesNothing()
{
    QFETCH(QString, path);
    QFETCH(QString, told);
    // Data rows hold absolute fixture paths or bare names. A bare name is resolved in the
    // temporary folder, where no test creates "no such report.htm".
    if (path.isEmpty())
        path = folder_.path();
    else if (!QFileInfo(path).isAbsolute())
        path = folder_.filePath(path);

    ListView list;
    SetUpLikeMainWindow(list);
    list.Store().Add(u"5"_s);
    list.Store().SetSubItems(1, 1, u"1,5"_s);
    list.SetSelected(1);
    PassParameters parameters;
    parameters.AcceptAnyPassNumber(true); // as an export left it
    // 123456 lies beyond the normal range, so it finds a place only while any number is accepted.
    // Finding it again at the end shows that the text survived the failed load.
    parameters.Store(u"123456", u",", u"A=1;"_s);
    FakeHost host(list, u","_s);
    QCOMPARE(Load(path, list, parameters, host), QStringList{}); // no folder to come back to

    // The separator is asked for before the file is known to hold passes. ResetFilter and
    // SetCaption wait until a row is there, which is what spares the old list.
    QCOMPARE(host.calls, QStringList{u"DecimalSeparator"_s});
    QCOMPARE(host.caption, QString());
    QCOMPARE(ListRows(list), QStringList{u"5|1,5||||||"_s});
    QCOMPARE(list.SelectedItem(), std::optional<int>(1));
    QVERIFY(list.Visible());
    QCOMPARE(parameters.LookUp(u"123456", u","), u"A=1;"_s);
    // One problem gives one message. QCOMPARE returns on failure, so this also guards the index 0
    // used below.
    QCOMPARE(host.problems.size(), 1);
    QVERIFY2(host.problems[0].contains(path), qPrintable(host.problems[0]));
    QVERIFY2(host.problems[0].contains(told.isEmpty() ? u"нет проходов"_s : told),
             qPrintable(host.problems[0]));
    QVERIFY2(host.problems[0].contains(u"Список проходов остался прежним"_s),
             qPrintable(host.problems[0]));
}

// Reading an export and making the list's texts are two halves of one bar: it runs from the
// start to the end once, never back.
void TestReportLoad::exportProgressNeverRunsBack()
{
    const QString path = folder_.filePath(u"big.xml"_s);
    QProcess generator;
    // The tool's path comes from the environment, so the test needs python3 and that variable. The
    // wait lasts up to two minutes, and exitCode is read only once the process has finished.
    generator.start(u"python3"_s, {qEnvironmentVariable("VANTREL_EXPORT_TOOL"), u"--passes"_s,
                                   u"60000"_s, u"--inputs"_s, u"6"_s, u"--out"_s, path});
    QVERIFY(generator.waitForFinished(120000) && generator.exitCode() == 0);

    ListView list;
    SetUpLikeMainWindow(list);
    PassParameters parameters;
    FakeHost host(list, u","_s);
    Load(path, list, parameters, host);
    QCOMPARE(list.Store().Count(), 60000);

    QVERIFY(host.progress.size() >= 3);
    double last = 0;
    for (const auto& [maximum, value] : host.progress) {
        QVERIFY(value >= 1 && value <= maximum);
        // Fractions are compared because the two halves may count to different maxima: 100 of 200
        // followed by 600 of 1000 is a step from 0.5 to 0.6, while 400 of 1000 would be a step
        // back to 0.4.
        const double fraction = double(value) / double(maximum);
        QVERIFY2(fraction >= last, qPrintable(u"%1 after %2"_s.arg(fraction).arg(last)));
        last = fraction;
    }
    QVERIFY(last > 0.9);
}

void TestReportLoad::closingWindowStopsLoad()
{
    ListView list;
    SetUpLikeMainWindow(list);
    PassParameters parameters;
    FakeHost host(list, u","_s);
    // The first LetEventsRun already answers false, which is how the load learns that the window
    // is closing.
    host.eventRunsAllowed = 0;
    Load(DataPath(u"report_decimal_marks.htm"_s), list, parameters, host);

    // The stop comes before the replacing calls, so neither a row nor the text of pass 17, the
    // first in this file, is stored.
    QCOMPARE(host.calls, (QStringList{u"DecimalSeparator"_s}));
    QCOMPARE(list.Store().Count(), 0);
    QCOMPARE(parameters.At(17), QString());
}

// A report over the size bound loads no rows, as any unreadable one, but the user is told why,
// as for an export. (A sparse file: nothing of it is read.)
void TestReportLoad::tooLargeReportIsTold()
{
    const QString path = folder_.filePath(u"huge.htm"_s);
    {
        // The inner block closes the file before the load opens it. The marker at the start makes
        // it look like a report, so only its size can be the reason for the refusal.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("<html><td title=") > 0);
        QVERIFY(file.resize(ReportReader::MaxReportBytes + 1));
    }
    ListView list;
    SetUpLikeMainWindow(list);
    list.Store().Add(u"1"_s);
    PassParameters parameters;
    FakeHost host(list, u","_s);
    Load(path, list, parameters, host);

    // Told, and the list as it was, as for any file that gives no pass.
    QCOMPARE(list.Store().Count(), 1);
    QVERIFY(list.Visible());
    QCOMPARE(host.problems.size(), 1);
    QVERIFY2(host.problems.front().contains(u"Отчет больше 1 ГБ: такой не читается."_s),
             qPrintable(host.problems.front()));
    QVERIFY(host.problems.front().contains(path));

    // a report that is read says nothing
    FakeHost readable(list, u","_s);
    Load(DataPath(u"report_decimal_marks.htm"_s), list, parameters, readable);
    // The row added by hand is replaced, not kept beside the new ones: two rows, not three.
    QCOMPARE(list.Store().Count(), 2);
    QCOMPARE(readable.problems, QStringList());
}

void TestReportLoad::loadingTwiceGivesSameTable()
{
    const QString path =
        MakeReport(folder_.path(), u"twice.htm"_s, {u"--passes"_s, u"2000"_s, u"--cyrillic"_s});
    ListView list;
    SetUpLikeMainWindow(list);
    PassParameters parameters;
    FakeHost first(list, u","_s);
    Load(path, list, parameters, first);
    const QStringList rows = ListRows(list);
    const QStringList texts = AllParameters(parameters);
    QCOMPARE(rows.size(), 2000);

    FakeHost second(list, u","_s);
    Load(path, list, parameters, second);
    // Appending instead of replacing would give 4000 rows here.
    QCOMPARE(ListRows(list), rows);
    QCOMPARE(AllParameters(parameters), texts);
}

// The parameter table is never cleared: passes the new report lacks keep the earlier texts.
void TestReportLoad::laterLoadKeepsOtherParameters()
{
    const QString fifty =
        MakeReport(folder_.path(), u"fifty.htm"_s, {u"--passes"_s, u"50"_s, u"--seed"_s, u"1"_s});
    const QString twenty =
        MakeReport(folder_.path(), u"twenty.htm"_s, {u"--passes"_s, u"20"_s, u"--seed"_s, u"2"_s});
    ListView list;
    SetUpLikeMainWindow(list);
    PassParameters parameters;
    FakeHost first(list, u","_s);
    Load(fifty, list, parameters, first);
    const QStringList before = AllParameters(parameters);

    FakeHost second(list, u","_s);
    Load(twenty, list, parameters, second);
    QCOMPARE(list.Store().Count(), 20);
    const QStringList after = AllParameters(parameters);
    // The seeds differ, so the texts at places 1 to 20 must have changed; equal ones would mean
    // the second report was never stored. From 21 on nothing may move: passes 21 to 50 keep the
    // first report's texts and later places stay empty.
    QVERIFY(after.mid(1, 20) != before.mid(1, 20));
    QCOMPARE(after.mid(21), before.mid(21));
}

// Creates the application object that ListView, a widget, needs. The moc output is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestReportLoad)
#include "tst_reportload.moc"
