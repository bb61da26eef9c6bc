// vantrel-report: its command line, its conditions and order, and its table held to the analysis
// window's CSV of the same report; the program itself for its exit statuses and outputs.
#include "analysis/AnalysisWindow.h"
#include "analysis/ComparisonTab.h"
#include "analysis/ForwardTab.h"
#include "analysis/ForwardVerdict.h"
#include "analysis/ImportanceTab.h"
#include "analysis/InputImportance.h"
#include "analysis/OptimizationProfile.h"
#include "passes/PassRecords.h"
#include "report/PassFileLoad.h"
#include "analysis/PassTabs.h"
#include "analysis/ProfileTab.h"
#include "app/Form1.h"
#include "cli/ImportanceCommand.h"
#include "cli/PassesCommand.h"
#include "cli/PreparedTable.h"
#include "cli/ProfileCommand.h"
#include "cli/ReportCommandLine.h"
#include "cli/ReportCommands.h"
#include "cli/TableConditions.h"
#include "cli/TableText.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <QSet>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Four passes over two numeric inputs and a text one.
SourceRows SmallRows()
{
    // The cells are texts, as a report gives them; the table does the parsing. figures is indexed
    // by column first and by row second, and each vector needs one entry per pass.
    SourceRows rows;
    rows.pass = {u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    rows.figures[0] = {u"-10.5"_s, u"0"_s, u"20.25"_s, u"100"_s};
    rows.figures[1] = {u"5"_s, u"6"_s, u"7"_s, u"8"_s};
    // The figures not used by the tests get a plain 1, so that no column is shorter than the
    // others.
    for (std::size_t k = 2; k < rows.figures.size(); ++k)
        rows.figures[k] = {u"1"_s, u"1"_s, u"1"_s, u"1"_s};
    // Inputs come as one text per pass. Mode goes with A ("up" for 1, "down" for 2), while A and B
    // together make a 2 x 2 grid.
    rows.parameters = {u"A=1; B=10; Mode=up"_s, u"A=2; B=10; Mode=down"_s, u"A=1; B=20; Mode=up"_s,
                       u"A=2; B=20; Mode=down"_s};
    return rows;
}

QString GeneratorPath(const QString& name)
{
    // The environment variable holds the path of one generator script, and the others are looked
    // up in the same folder.
    return QFileInfo(qEnvironmentVariable("VANTREL_REPORT_GENERATOR")).dir().filePath(name);
}

} // namespace

// The same question is put to two or three sides and the answers are compared: the commands called
// as functions, the analysis window driven through a fake file dialog, and the analysis functions
// called directly. One test also starts the built program. The folder is shared by the tests of a
// run, so reports carry different names and a finished file can be used again by the next data
// row.
class TestReportCli : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Belongs to the form made last by makeForm and is replaced by the next call, so it may be
    // used only while that form is alive.
    test::FakeCommonDialog* dialog_ = nullptr;
    QStringList warnings_; // what the windows of makeForm told the user

    // Builds a form whose surroundings are under the test's control: file dialogs answer from a
    // list, the decimal mark is a comma, warnings are collected in warnings_, and settings go to a
    // file in the test's folder. Forms of one run share that settings file.
    std::unique_ptr<Form1> makeForm()
    {
        Form1Services services;
        auto dialog = std::make_unique<test::FakeCommonDialog>();
        // Taken before the move below hands the dialog over to the services.
        dialog_ = dialog.get();
        services.dialog = std::move(dialog);
        services.decimalSeparator = [] { return u","_s; };
        services.programFolder = folder_.path();
        services.showWarning = [this](const QString& message) { warnings_ << message; };
        const QString ini = QDir(folder_.path()).filePath(u"analysis.ini"_s);
        // The path is captured by value because the form calls this function after makeForm has
        // returned. A call opens a new QSettings on the same file.
        services.analysisSettings = [ini] {
            return std::make_unique<QSettings>(ini, QSettings::IniFormat);
        };
        return std::make_unique<Form1>(std::move(services));
    }

    // The analysis window's CSV ("," and ".") of the report, as a user exports it, after the
    // change of its query.
    void windowCsv(const QString& report, QByteArray& bytes,
                   const std::function<void(RowQuery&)>& change = {})
    {
        // The result goes out through bytes because the QTRY_VERIFY below leaves the function with
        // a bare return, which works only in a function returning void. On a failure bytes stays
        // as the caller passed it.
        const auto form = makeForm();
        // The answer has to be in place before the click, since the click takes the report's path
        // from the dialog. The second click is what makes form->Analysis() available.
        dialog_->answers = {report};
        form->Command1_Click();
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        const AnalysisTable& table = window->Table();
        // The stability score arrives some time after the window opens, and its cells are NaN
        // until then. An export made earlier would lack them and differ from the command's. A
        // negative column number means the table has no such score.
        if (table.StabilityColumn() >= 0) {
            QTRY_VERIFY(!std::isnan(window->Table().Number(0, window->Table().StabilityColumn())));
        }
        if (change) {
            // The query is altered inside Model().Change, and ConditionsChanged then lets the
            // window follow. Both come before the export, which writes the rows as they are then.
            window->Model().Change([&] { change(window->Query()); });
            window->ConditionsChanged();
        }
        const QString csv = QDir(folder_.path()).filePath(u"окно.csv"_s);
        dialog_->answers = {csv};
        window->ExportCsvThroughDialog(CsvForm::CommaPoint);
        bytes = test::ReadFileBytes(csv);
    }

    static QString program()
    {
        // The program is expected two folders above the one holding this test.
        return QDir(QCoreApplication::applicationDirPath() + u"/../.."_s)
            .filePath(u"vantrel-report"_s);
    }

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The action is stored as int, as are the expected values below, so that the comparison
        // needs no registered type.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("error");
        using A = ReportCommandLine::Action;
        QTest::newRow("passes") << QStringList{u"passes"_s, u"r.htm"_s} << int(A::Run) << QString();
        // Options may stand before the command, between it and the report, and after it. The words
        // after -o and --where are their values and must not be taken for a second report.
        QTest::newRow("options anywhere")
            << QStringList{u"--csv"_s, u"passes"_s,  u"-o"_s,         u"x.csv"_s,
                           u"r.htm"_s, u"--where"_s, u"Прибыль > 0"_s}
            << int(A::Run) << QString();
        // Help is shown although no report is named, which without --help would be an error.
        QTest::newRow("help") << QStringList{u"passes"_s, u"--help"_s} << int(A::ShowHelp)
                              << QString();
        QTest::newRow("nothing") << QStringList{} << int(A::Fail) << u"Не указана команда."_s;
        QTest::newRow("unknown command") << QStringList{u"pases"_s, u"r.htm"_s} << int(A::Fail)
                                         << u"Неизвестная команда pases."_s;
        QTest::newRow("no report")
            << QStringList{u"passes"_s} << int(A::Fail) << u"Не указан отчет."_s;
        QTest::newRow("two reports") << QStringList{u"passes"_s, u"a"_s, u"b"_s} << int(A::Fail)
                                     << u"Команда passes читает один отчет."_s;
        QTest::newRow("where without condition")
            << QStringList{u"passes"_s, u"r.htm"_s, u"--where"_s} << int(A::Fail)
            << u"После --where нужно значение."_s;
        QTest::newRow("unknown option") << QStringList{u"passes"_s, u"r.htm"_s, u"--tsv"_s}
                                        << int(A::Fail) << u"Неизвестный параметр --tsv."_s;
        // 0.5 is a proper level, so the complaint is about the command: passes has no use for it.
        QTest::newRow("option the command does not take")
            << QStringList{u"passes"_s, u"r.htm"_s, u"--level"_s, u"0.5"_s} << int(A::Fail)
            << u"Команда passes не принимает параметр --level."_s;
        // passes does not take --level at all, yet the message is about the value: the range is
        // checked before the command's list of options.
        QTest::newRow("level out of range")
            << QStringList{u"passes"_s, u"r.htm"_s, u"--level"_s, u"2"_s} << int(A::Fail)
            << u"--level - число от 0 до 1, а не 2."_s;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, error);
        // Only the words are looked at here. r.htm does not exist and the action is still Run, so
        // a report that cannot be read is found out later, by the command.
        const ReportCommandLine line = ParseReportCommandLine(arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.error, error);
    }

    void conditionsAndOrder_data()
    {
        QTest::addColumn<QStringList>("where");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("passes"); // shown, in order; or "error"
        QTest::newRow("none") << QStringList{} << QString() << u"1 2 3 4"_s;
        // The profits of passes 1 to 4 are -10.5, 0, 20.25 and 100. Pass 2 sits exactly on the
        // limit: it is left out here and kept by the next row.
        QTest::newRow("strictly above 0") << QStringList{u"Прибыль > 0"_s} << QString() << u"3 4"_s;
        QTest::newRow("at least 0") << QStringList{u"Прибыль>=0"_s} << QString() << u"2 3 4"_s;
        // The condition may use a comma although the table is read with a point. Pass 3 equals
        // 20.25 and is left out by "<", then kept by "<=" in the next row.
        QTest::newRow("strictly below, comma mark")
            << QStringList{u"Прибыль < 20,25"_s} << QString() << u"1 2"_s;
        QTest::newRow("at most") << QStringList{u"Прибыль <= 20.25"_s} << QString() << u"1 2 3"_s;
        QTest::newRow("equal on an input") << QStringList{u"A = 2"_s} << QString() << u"2 4"_s;
        QTest::newRow("text column") << QStringList{u"Mode = up"_s} << QString() << u"1 3"_s;
        // Above 0 leaves 20.25 and 100, below 50 removes 100. A second condition on a column
        // narrows the first and does not replace it.
        QTest::newRow("two on one column hold together")
            << QStringList{u"Прибыль > 0"_s, u"Прибыль < 50"_s} << QString() << u"3"_s;
        // Nothing can be both "up" and "down", so no pass is shown. An empty result is not an
        // error.
        QTest::newRow("two values of one text column")
            << QStringList{u"Mode = up"_s, u"Mode = down"_s} << QString() << QString();
        // Profit divided by the number of trades: -10.5 / 5 = -2.1, 0 / 6 = 0, 20.25 / 7 is about
        // 2.89 and 100 / 8 = 12.5. The name has blanks, so a condition cannot simply be cut at the
        // first one.
        QTest::newRow("derived column with blanks in its name")
            << QStringList{u"Прибыль на сделку > 2"_s} << QString() << u"3 4"_s;
        // B descending puts passes 3 and 4 (20) before 1 and 2 (10). Within each pair the profit
        // ascends, as a key without a direction does: 20.25 before 100, -10.5 before 0.
        QTest::newRow("sorted descending, then by an input")
            << QStringList{} << u"B:desc,Прибыль"_s << u"3 4 1 2"_s;
        QTest::newRow("unknown column") << QStringList{u"Убыток > 0"_s} << QString() << u"error"_s;
        QTest::newRow("not a number")
            << QStringList{u"Прибыль > много"_s} << QString() << u"error"_s;
        QTest::newRow("order on a text column")
            << QStringList{u"Mode > a"_s} << QString() << u"error"_s;
        QTest::newRow("sort by unknown column") << QStringList{} << u"Нет"_s << u"error"_s;
        // All four columns exist, so it is the number of keys that is refused.
        QTest::newRow("four sort keys") << QStringList{} << u"A,B,Mode,Прибыль"_s << u"error"_s;
    }
    void conditionsAndOrder()
    {
        QFETCH(QStringList, where);
        QFETCH(QString, sort);
        QFETCH(QString, passes);
        InputParser parser;
        const SourceRows rows = SmallRows();
        AnalysisTable table(rows, u".", parser);
        RowQuery query;
        // The table comes first, because conditions and sort keys are looked up by its column
        // names.
        query.SetTable(&table);
        bool failed = false;
        // AddWhere returns a message on failure and nothing on success. After the first failure
        // the remaining conditions are not tried.
        for (const QString& condition : where)
            failed = failed || AddWhere(query, condition).has_value();
        if (!sort.isEmpty())
            failed = failed || SetSortSpec(query, sort).has_value();
        // For these rows any failure will do; the wording of the message is not compared.
        if (passes == u"error") {
            QVERIFY(failed);
            return;
        }
        QVERIFY(!failed);
        QStringList shown;
        // Shown() gives row numbers counted from 0, in display order, and rows.pass turns them
        // into pass numbers: row 2 is pass "3".
        for (const int row : query.Shown())
            shown.append(rows.pass[std::size_t(row)]);
        QCOMPARE(shown.join(u' '), passes);
    }

    void tsvKeepsTheReportsTextsAndShortestNumbers()
    {
        InputParser parser;
        SourceRows rows = SmallRows();
        // The number is the same as -10.5. Only the report's own text has the final zero, and that
        // text must come out.
        rows.figures[0][0] = u"-10.50"_s; // as the report writes it
        AnalysisTable table(rows, u".", parser);
        RowQuery query;
        query.SetTable(&table);
        const QList<QByteArray> lines = TsvBytes(query).split('\n');
        QCOMPARE(lines.size(), 6); // header, four rows, the empty piece after the last LF
        QVERIFY(lines[0].startsWith("Проход\tПрибыль\tВсего сделок\t"));
        const QList<QByteArray> first = lines[1].split('\t');
        QCOMPARE(first[0], "1");
        QCOMPARE(first[1], "-10.50");
        const int perTrade = table.ColumnNamed(AnalysisTable::ProfitPerTradeCaption());
        // Derived columns have no text in the report, so the number is printed: -10.5 / 5 with as
        // few digits as bring the same double back.
        QCOMPARE(first[perTrade], "-2.1");
        // The sum is not the double nearest to 0.3, and it takes all 17 digits to tell them apart.
        // Very large numbers go to exponent form, and NaN becomes an empty cell.
        QCOMPARE(ShortestNumberText(0.1 + 0.2), "0.30000000000000004");
        QCOMPARE(ShortestNumberText(1e300 * 10), "1e+301");
        QVERIFY(ShortestNumberText(std::nan("")).isEmpty());
    }

    void passesEqualTheWindowsCsv_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("HTML report, Cyrillic inputs") << u"html"_s;
        QTest::newRow("XML export with its forward file") << u"xml"_s;
    }
    void passesEqualTheWindowsCsv()
    {
        QFETCH(QString, kind);
        QString report;
        if (kind == u"html") {
            // 300 passes in shuffled order with Cyrillic input names, so that row order and text
            // encoding both have to agree between the two outputs.
            report = test::MakeReport(folder_.path(), u"сравнение.htm"_s,
                                      {u"--passes"_s, u"300"_s, u"--params"_s, u"4"_s, u"--order"_s,
                                       u"shuffle"_s, u"--cyrillic"_s, u"--seed"_s, u"7"_s});
        } else {
            // With --forward the generator writes a second file next to the export, and both sides
            // are expected to find it on their own.
            report = QDir(folder_.path()).filePath(u"выгрузка.xml"_s);
            QProcess generator;
            generator.start(u"python3"_s,
                            {GeneratorPath(u"make_export.py"_s), u"--passes"_s, u"300"_s,
                             u"--inputs"_s, u"3"_s, u"--lang"_s, u"ru"_s, u"--forward"_s,
                             u"--order"_s, u"random"_s, u"--seed"_s, u"5"_s, u"--out"_s, report});
            QVERIFY(generator.waitForFinished(60000));
            QCOMPARE(generator.exitCode(), 0);
        }
        // The command line is filled in by hand, so this test depends on the command alone and not
        // on the parser.
        ReportCommandLine line;
        line.command = u"passes"_s;
        line.reports = {report};
        // The command's CSV has to take the same form as the window's CommaPoint export: commas
        // between cells, points in numbers.
        line.csv = true;
        const CommandOutcome outcome = RunPassesCommand(line);
        QCOMPARE(outcome.status, CommandOutcome::Done);
        QByteArray window;
        windowCsv(report, window);
        // Makes sure there is a real table to compare; two empty outputs would be equal as well.
        QVERIFY(window.size() > 1000);
        QCOMPARE(outcome.output, window);
    }

    void forwardVerdictOfAJoinedAndOfAForwardFile()
    {
        const QString report = QDir(folder_.path()).filePath(u"вперед.xml"_s);
        QProcess generator;
        generator.start(u"python3"_s,
                        {GeneratorPath(u"make_export.py"_s), u"--passes"_s, u"400"_s, u"--inputs"_s,
                         u"3"_s, u"--forward"_s, u"--seed"_s, u"9"_s, u"--out"_s, report});
        QVERIFY(generator.waitForFinished(60000));
        QCOMPARE(generator.exitCode(), 0);
        // The name the generator gives the forward file: "forward" set before the extension of the
        // export.
        const QString forwardFile = QDir(folder_.path()).filePath(u"вперед.forward.xml"_s);
        const QString elsewhere = QDir(folder_.path()).filePath(u"другое имя.xml"_s);
        // Under this name the file has no tie to the export, so it can be joined only when
        // --forward points to it.
        QVERIFY(QFile::copy(forwardFile, elsewhere));

        // Goes through the parser and the choice of command, as the program does with its
        // arguments.
        const auto run = [](QStringList arguments) {
            return RunReportCommand(ParseReportCommandLine(arguments));
        };
        const CommandOutcome joined = run({u"forward"_s, report});
        QCOMPARE(joined.status, CommandOutcome::Done);
        // The verdict covers 100 passes of the 400 in the export.
        QVERIFY(joined.output.startsWith("Показатель\tЗначение\nПроходов\t100\n"));
        // The forward file holds both results itself; joined by name, the same passes.
        QCOMPARE(run({u"forward"_s, forwardFile}).output, joined.output);
        QCOMPARE(run({u"forward"_s, report, u"--forward"_s, elsewhere}).output, joined.output);

        // The command prints what the analysis gives.
        CommandOutcome outcome;
        ReportCommandLine line;
        line.forward = elsewhere;
        // Gives nothing when the report cannot be prepared, and outcome then tells why. It is
        // checked before use.
        const auto prepared = PrepareTable(line, report, outcome);
        QVERIFY(prepared);
        const auto columns = FindForwardColumns(prepared->table);
        QVERIFY(columns);
        const ForwardVerdict verdict =
            ComputeForwardVerdict(prepared->table, prepared->query.Shown(), *columns);
        // Only the start is compared, because the command prints more text after the table.
        QVERIFY(joined.output.startsWith(ResultTsv(ForwardVerdictTable(verdict))));

        const CommandOutcome none =
            run({u"forward"_s, test::MakeReport(folder_.path(), u"без форварда.htm"_s, {})});
        // The HTML report itself reads well. The command still ends with ReportUnreadable, because
        // it holds no forward results to judge.
        QCOMPARE(none.status, CommandOutcome::ReportUnreadable);
        QVERIFY(none.error.contains(u"нет форвардных результатов"_s));
    }

    void compareJoinsReportsOfOtherPassNumbers()
    {
        // One grid written twice with other pass numbers and in another order.
        const QString one = test::MakeReport(folder_.path(), u"период 1.htm"_s,
                                             {u"--passes"_s, u"60"_s, u"--params"_s, u"3"_s});
        // The same 60 combinations as in the first report, numbered from 1001 and shuffled.
        // Neither pass numbers nor positions match, so only the inputs can join them.
        const QString two = test::MakeReport(folder_.path(), u"период 2.htm"_s,
                                             {u"--passes"_s, u"60"_s, u"--params"_s, u"3"_s,
                                              u"--first"_s, u"1001"_s, u"--order"_s, u"shuffle"_s});
        const CommandOutcome outcome =
            RunReportCommand(ParseReportCommandLine({u"compare"_s, one, two}));
        QCOMPARE(outcome.status, CommandOutcome::Done);
        const QList<QByteArray> lines = outcome.output.split('\n');
        // One header, 60 combinations and the empty piece after the last line feed. Lines that had
        // not been joined would make it more.
        QCOMPARE(lines.size(), 62);
        const QList<QByteArray> header = lines[0].split('\t');
        // The inputs come before this column, so its index must be above 0. indexOf gives -1 when
        // the name is not there, and the check catches that too.
        const int reports = int(header.indexOf("Отчётов"));
        QVERIFY(reports > 0);
        QCOMPARE(header[reports + 4], "Прибыль: средний ранг");
        for (int r = 1; r <= 60; ++r)
            QCOMPARE(lines[r].split('\t')[reports], "2");

        // An export whose inputs differ from those of the HTML report, so there is nothing to join
        // by.
        const QString other = QDir(folder_.path()).filePath(u"другие входы.xml"_s);
        QProcess generator;
        generator.start(u"python3"_s, {GeneratorPath(u"make_export.py"_s), u"--passes"_s, u"5"_s,
                                       u"--out"_s, other});
        QVERIFY(generator.waitForFinished(60000));
        const CommandOutcome refused =
            RunReportCommand(ParseReportCommandLine({u"compare"_s, one, other}));
        QCOMPARE(refused.status, CommandOutcome::ReportUnreadable);
        // A refusal prints no part of a table, only the error.
        QVERIFY(refused.output.isEmpty());
        QVERIFY(refused.error.contains(u"разные входы"_s));
    }

    // "Вперёд" shows what `forward` prints, of an export joined with its forward file and of
    // the forward file opened on its own; an HTML report has no forward results.
    void forwardTabEqualsTheCommand_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::newRow("export joined with its forward file") << u"вкладка вперед.xml"_s;
        QTest::newRow("forward file on its own") << u"вкладка вперед.forward.xml"_s;
    }
    void forwardTabEqualsTheCommand()
    {
        QFETCH(QString, opened);
        const QString report = QDir(folder_.path()).filePath(u"вкладка вперед.xml"_s);
        // The folder lives as long as the test object, so the second data row finds the files of
        // the first and does not run the generator again.
        if (!QFileInfo::exists(report)) {
            QProcess generator;
            generator.start(u"python3"_s, {GeneratorPath(u"make_export.py"_s), u"--passes"_s,
                                           u"400"_s, u"--inputs"_s, u"3"_s, u"--forward"_s,
                                           u"--seed"_s, u"13"_s, u"--out"_s, report});
            QVERIFY(generator.waitForFinished(60000));
            QCOMPARE(generator.exitCode(), 0);
        }
        const QString path = QDir(folder_.path()).filePath(opened);
        const CommandOutcome outcome =
            RunReportCommand(ParseReportCommandLine({u"forward"_s, path}));
        QCOMPARE(outcome.status, CommandOutcome::Done);

        const auto form = makeForm();
        dialog_->answers = {path};
        form->Command1_Click();
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        auto* forward = window->findChild<ForwardTab*>();
        QVERIFY(forward);
        auto* tabs = window->findChild<QTabWidget*>(u"chartTabs"_s);
        const int index = tabs->indexOf(forward);
        QCOMPARE(tabs->tabText(index), u"Вперёд"_s);
        QVERIFY(tabs->isTabEnabled(index));
        // The tab is brought to the front before it is read, and the comparison below waits, as
        // the table may be filled a little later.
        tabs->setCurrentWidget(forward);
        // The command prints the table, an empty line and then more text. Cutting at the first
        // double line feed, plus one, keeps the table with its own last line feed.
        QTRY_COMPARE(ResultTsv(forward->Table()),
                     outcome.output.left(outcome.output.indexOf("\n\n") + 1));
        QVERIFY(outcome.output.startsWith("Показатель\tЗначение\nПроходов\t"));
        QVERIFY(!forward->Verdict().isEmpty());
        // The tab keeps the limits of the verdict in a text of their own, so they must not be
        // repeated inside the verdict.
        QVERIFY(!forward->Verdict().contains(ForwardVerdictLimits()));
        QCOMPARE(forward->Limits(), ForwardVerdictLimits());
    }

    void forwardTabIsDisabledForAnHtmlReport()
    {
        const QString report = test::MakeReport(folder_.path(), u"без форварда окно.htm"_s,
                                                {u"--passes"_s, u"50"_s});
        const auto form = makeForm();
        dialog_->answers = {report};
        form->Command1_Click();
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        auto* forward = window->findChild<ForwardTab*>();
        QVERIFY(forward);
        auto* tabs = window->findChild<QTabWidget*>(u"chartTabs"_s);
        const int index = tabs->indexOf(forward);
        // The tab stays in its place but cannot be chosen, and its tooltip tells why.
        QVERIFY(!tabs->isTabEnabled(index));
        QVERIFY(tabs->tabToolTip(index).contains(u"нет форвардных результатов"_s));
    }

    // "Сравнение" shows what `compare` prints of the window's report and the reports added;
    // a report of other inputs is refused with the command's message and changes nothing.
    void comparisonTabEqualsTheCommand()
    {
        QStringList reports;
        // Three copies of one grid, the same seed and 80 passes, numbered from 1, 501 and 9001 and
        // shuffled, so the same inputs carry other pass numbers in each.
        for (const QString& first : {u"1"_s, u"501"_s, u"9001"_s}) {
            reports << test::MakeReport(folder_.path(), u"сетка %1.htm"_s.arg(first),
                                        {u"--passes"_s, u"80"_s, u"--params"_s, u"3"_s,
                                         u"--seed"_s, u"4"_s, u"--first"_s, first, u"--order"_s,
                                         u"shuffle"_s});
        }
        // The command gets the reports in the order in which the window meets them: the opened one
        // first, then the added ones.
        const CommandOutcome outcome =
            RunReportCommand(ParseReportCommandLine(QStringList{u"compare"_s} + reports));
        QCOMPARE(outcome.status, CommandOutcome::Done);

        const auto form = makeForm();
        dialog_->answers = {reports[0]};
        form->Command1_Click();
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        auto* comparison = window->findChild<ComparisonTab*>();
        QVERIFY(comparison);
        auto* tabs = window->findChild<QTabWidget*>(u"chartTabs"_s);
        QCOMPARE(tabs->tabText(tabs->indexOf(comparison)), u"Сравнение"_s);
        // Nothing has been added yet, so there is nothing to remove. The report of the window
        // itself does not count.
        QVERIFY(!comparison->RemoveButton()->isEnabled());
        // warnings_ belongs to the test object and may still hold texts from an earlier test.
        warnings_.clear();
        for (int i = 1; i < 3; ++i) {
            dialog_->answers = {reports[i]};
            comparison->AddButton()->click();
        }
        QVERIFY(warnings_.isEmpty());
        // The list has the added reports only; mid(1) leaves out the one the window was opened
        // with.
        QCOMPARE(comparison->ReportPaths(), reports.mid(1));
        QCOMPARE(ResultTsv(comparison->Table()), outcome.output);
        // One row for each of the 80 combinations, however many reports contain it.
        QCOMPARE(comparison->View()->rowCount(), 80);
        QVERIFY(comparison->RemoveButton()->isEnabled());

        const QString other = QDir(folder_.path()).filePath(u"другие входы окно.xml"_s);
        QProcess generator;
        generator.start(u"python3"_s, {GeneratorPath(u"make_export.py"_s), u"--passes"_s, u"5"_s,
                                       u"--out"_s, other});
        QVERIFY(generator.waitForFinished(60000));
        dialog_->answers = {other};
        comparison->AddButton()->click();
        // Exactly one warning for the refused report, and the table stays as it was.
        QCOMPARE(warnings_.size(), 1);
        QVERIFY(warnings_[0].contains(u"разные входы"_s));
        QCOMPARE(ResultTsv(comparison->Table()), outcome.output);
        // A path with no file behind it is treated the same way: another warning, and the list of
        // reports keeps its content.
        dialog_->answers = {QDir(folder_.path()).filePath(u"нет такого.htm"_s)};
        comparison->AddButton()->click();
        QCOMPARE(warnings_.size(), 2);
        QCOMPARE(comparison->ReportPaths(), reports.mid(1));

        // One click takes away both added reports and the table with them, after which the button
        // is disabled again.
        comparison->RemoveButton()->click();
        QVERIFY(comparison->ReportPaths().isEmpty());
        QVERIFY(comparison->Table().rows.empty());
        QVERIFY(!comparison->RemoveButton()->isEnabled());
    }

    // The comparison's columns of the window's table hold, for every pass of the window's
    // report, exactly what `compare` prints in the line of the pass's inputs: a report with
    // other pass numbers and combinations of its own, lacking some of report 1's, and a report
    // of the same grid under other numbers.
    void comparisonColumnsEqualTheCommand()
    {
        const QString one =
            test::MakeReport(folder_.path(), u"столбцы 1.htm"_s,
                             {u"--passes"_s, u"80"_s, u"--params"_s, u"3"_s, u"--seed"_s, u"4"_s});
        // The grid of 70 passes differs from that of 80, so some combinations are found in one
        // report only. Report 3 below repeats the grid of report 1 under other numbers.
        const QString two = test::MakeReport(folder_.path(), u"столбцы 2.htm"_s,
                                             {u"--passes"_s, u"70"_s, u"--params"_s, u"3"_s,
                                              u"--seed"_s, u"4"_s, u"--first"_s, u"501"_s});
        const QString three = test::MakeReport(folder_.path(), u"столбцы 3.htm"_s,
                                               {u"--passes"_s, u"80"_s, u"--params"_s, u"3"_s,
                                                u"--seed"_s, u"4"_s, u"--first"_s, u"9001"_s});
        const CommandOutcome outcome =
            RunReportCommand(ParseReportCommandLine({u"compare"_s, one, two, three}));
        QCOMPARE(outcome.status, CommandOutcome::Done);
        QList<QByteArray> lines = outcome.output.split('\n');
        // Removes the empty piece after the last line feed, which would otherwise be taken for a
        // line without cells.
        lines.removeLast();
        const QList<QByteArray> header = lines.takeFirst().split('\t');
        // The command lists the combinations of all reports, the window only the 80 passes of its
        // own, so the lines are looked up by inputs and not by position.
        QVERIFY(lines.size() > 80); // report 2's own combinations too

        const auto form = makeForm();
        dialog_->answers = {one};
        form->Command1_Click();
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        auto* comparison = window->findChild<ComparisonTab*>();
        QVERIFY(comparison);
        warnings_.clear();
        for (const QString& report : {two, three}) {
            dialog_->answers = {report};
            comparison->AddButton()->click();
        }
        QVERIFY2(warnings_.isEmpty(), qPrintable(warnings_.join(u'\n')));
        const AnalysisTable& table = window->Table();
        QCOMPARE(table.RowCount(), 80);

        // The command's lines by the inputs' texts (its first three columns).
        QHash<QByteArray, QList<QByteArray>> byInputs;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> cells = line.split('\t');
            // Joined with tabs, which cannot occur inside a cell here because the line was split
            // at them.
            byInputs.insert(cells[0] + '\t' + cells[1] + '\t' + cells[2], cells);
        }
        QStringList compared;
        // Skips the three inputs. Columns marked [1] repeat the window's own report, so the
        // comparison does not add them to its table.
        for (qsizetype c = 3; c < header.size(); ++c) {
            if (!header[c].endsWith(" [1]"))
                compared.append(QString::fromUtf8(header[c]));
        }
        // Seven columns for each of the two added reports and five over all reports together: 2 *
        // 7 + 5 = 19.
        QCOMPARE(compared.size(), 2 * 7 + 5);
        int missing = 0;
        for (int r = 0; r < table.RowCount(); ++r) {
            // Built in the order of the command's first three columns, with the numbers as texts
            // using a point, so that it equals a key of byInputs.
            QByteArray key;
            for (const QString& input : {u"TakeProfit"_s, u"StopLoss"_s, u"TrailingStop"_s})
                key += (key.isEmpty() ? "" : "\t") +
                       table.Text(r, table.ColumnNamed(input), u".").toUtf8();
            QVERIFY2(byInputs.contains(key), key.constData());
            const QList<QByteArray>& cells = byInputs[key];
            for (const QString& name : compared) {
                // The columns are found by the command's own header, so the names in both places
                // have to be the same to the letter.
                const int column = table.ColumnNamed(name);
                QVERIFY2(column >= 0, qPrintable(name));
                // The number is put into the form the command prints, so the texts can be compared
                // directly. A value that is not there is NaN in the table and an empty cell in the
                // output, and these agree too.
                QVERIFY2(ShortestNumberText(table.Number(r, column)) ==
                             cells[header.indexOf(name.toUtf8())],
                         qPrintable(name + u": "_s + QString::fromUtf8(ShortestNumberText(table.Number(r, column))) +
                                    u" / "_s +
                                    QString::fromUtf8(cells[header.indexOf(name.toUtf8())])));
            }
            // Adds 1 for each pass of the window that has no counterpart in report 2.
            missing += table.Empty(r, table.ColumnNamed(u"Проход [2]"_s));
        }
        // At least one such pass has to exist, or the empty cells would not have been tested.
        QVERIFY(missing > 0);
    }

    // importance and profile print the analysis's own tables of the rows kept and the figure.
    void importanceAndProfileEqualTheAnalysis_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QStringList>("where");
        // An empty figure stands for the default, which is profit.
        QTest::newRow("profit, all passes") << QString() << QStringList{};
        QTest::newRow("drawdown, some passes")
            << u"Просадка %"_s << QStringList{u"Всего сделок > 100"_s};
        QTest::newRow("stability score") << u"Устойчивость"_s << QStringList{};
    }
    void importanceAndProfileEqualTheAnalysis()
    {
        QFETCH(QString, figure);
        QFETCH(QStringList, where);
        // Written again for each data row from the same seed, so the rows differ only in figure
        // and conditions.
        const QString report = test::MakeReport(
            folder_.path(), u"важность.htm"_s,
            {u"--passes"_s, u"400"_s, u"--params"_s, u"4"_s, u"--cyrillic"_s, u"--seed"_s, u"9"_s});
        ReportCommandLine line;
        line.reports = {report};
        line.figure = figure;
        line.where = where;
        const CommandOutcome importance = RunImportanceCommand(line);
        const CommandOutcome profile = RunProfileCommand(line);
        QCOMPARE(importance.status, CommandOutcome::Done);
        QCOMPARE(profile.status, CommandOutcome::Done);

        // The same analyses over a table made here from the same report.
        const PassFileLoad file = LoadPassFile(report);
        AnalysisTable table(file.records, u".");
        // Gives the table the order in which the file lists its passes.
        table.SetListed(file.order);
        // The same rule as the command's: no figure named means the profit column, otherwise the
        // column of that name.
        const int column =
            figure.isEmpty() ? int(AnalysisTable::ProfitColumn) : table.ColumnNamed(figure);
        QVERIFY(column >= 0);
        table.ComputeStability(column);
        RowQuery query;
        query.SetTable(&table);
        for (const QString& condition : where)
            QVERIFY(!AddWhere(query, condition));
        // With hardly any rows kept, both sides could agree on tables with nothing in them.
        QVERIFY(query.Shown().size() > 10);
        // The conditions act through the list of shown rows. The column itself is passed whole, so
        // its numbers can be reached by row number.
        const ImportanceResult result = ComputeImportance(
            ImportanceColumnsOf(table), table.Column(column).numbers, query.Shown());
        // Each table ends with its own line feed, so the single one between them makes the empty
        // line that parts the two.
        QCOMPARE(importance.output,
                 ResultTsv(ImportanceTable(result)) + '\n' + ResultTsv(InteractionTable(result)));
        // The profile needs the profit beside the chosen figure; for the default figure both
        // arguments are the same column.
        QCOMPARE(profile.output,
                 ResultTsv(ProfileTable(ComputeProfile(
                     table.Column(column).numbers,
                     table.Column(AnalysisTable::ProfitColumn).numbers, query.Shown()))));
        const QList<QByteArray> lines = importance.output.split('\n');
        QCOMPARE(lines[0], "Вход\tДоля дисперсии\tРанговая корреляция\tЗначений\t"
                           "Лучшие 10 %: от\tЛучшие 10 %: до\tИнтервалов");
        QCOMPARE(lines[6], QByteArray()); // four inputs and the text one, then the empty line
        QCOMPARE(lines[7], "Вход 1\tВход 2\tДоля дисперсии пары\tВзаимодействие");
        QVERIFY(profile.output.startsWith("Показатель\tЗначение\nПроходов\t"));
    }

    // The tabs "Важность" and "Профиль" show what the commands print, for the rows shown.
    void windowTabsEqualTheCommands()
    {
        const QString report = test::MakeReport(folder_.path(), u"вкладки.htm"_s,
                                                {u"--passes"_s, u"300"_s, u"--params"_s, u"4"_s,
                                                 u"--cyrillic"_s, u"--seed"_s, u"11"_s});
        const auto form = makeForm();
        dialog_->answers = {report};
        form->Command1_Click();
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        // AddWhere returns a message when it fails, so "not" means the condition was taken. The
        // window is told of it by the next call.
        QVERIFY(!AddWhere(window->Query(), u"Всего сделок > 100"_s));
        window->ConditionsChanged();
        auto* passTabs = window->findChild<PassTabs*>();
        QVERIFY(passTabs);
        auto* tabs = window->findChild<QTabWidget*>(u"chartTabs"_s);
        QCOMPARE(tabs->tabText(tabs->indexOf(passTabs->Importance())), u"Важность"_s);
        QCOMPARE(tabs->tabText(tabs->indexOf(passTabs->Profile())), u"Профиль"_s);

        ReportCommandLine line;
        line.reports = {report};
        // The same condition as in the window, so both sides work on the same rows.
        line.where = {u"Всего сделок > 100"_s};
        // The tab is made the current one first, then updated, then read. The profile below goes
        // through the same three steps.
        tabs->setCurrentWidget(passTabs->Importance());
        passTabs->Update();
        const ImportanceTab* importance = passTabs->Importance();
        // Put together the way the command prints it: both tables with an empty line between them.
        QCOMPARE(ResultTsv(importance->Table()) + '\n' + ResultTsv(importance->Interactions()),
                 RunImportanceCommand(line).output);
        tabs->setCurrentWidget(passTabs->Profile());
        passTabs->Update();
        QCOMPARE(ResultTsv(passTabs->Profile()->Table()), RunProfileCommand(line).output);
        QVERIFY(passTabs->Profile()->Verdict().contains(u"грубая оценка"_s));
    }

    void frontRanksEqualTheWindows_data()
    {
        QTest::addColumn<QStringList>("objectives");
        QTest::addColumn<QStringList>("where");
        // No objectives named: the command and the window must fall back on the same ones.
        QTest::newRow("default objectives") << QStringList{} << QStringList{};
        QTest::newRow("three objectives over a condition")
            << QStringList{u"Прибыль:max"_s, u"Всего сделок:min"_s, u"Прибыльность:max"_s}
            << QStringList{u"Просадка % < 20"_s};
        // Two conditions at once, one of them on the rank itself. The rank depends on the
        // objectives, so both sides have to work these out in the same order.
        QTest::newRow("the front of what a condition keeps")
            << QStringList{u"Прибыль на сделку:max"_s, u"Просадка $:min"_s}
            << QStringList{u"Фронт <= 1"_s, u"Всего сделок >= 100"_s};
    }
    void frontRanksEqualTheWindows()
    {
        QFETCH(QStringList, objectives);
        QFETCH(QStringList, where);
        const QString report =
            test::MakeReport(folder_.path(), u"фронт.htm"_s,
                             {u"--passes"_s, u"400"_s, u"--params"_s, u"3"_s, u"--seed"_s, u"3"_s});
        ReportCommandLine line;
        line.command = u"passes"_s;
        line.reports = {report};
        line.objectives = objectives;
        line.where = where;
        line.csv = true;
        const CommandOutcome outcome = RunPassesCommand(line);
        QCOMPARE(outcome.status, CommandOutcome::Done);
        QByteArray window;
        windowCsv(report, window, [&](RowQuery& query) {
            std::vector<ParetoObjective> chosen;
            // "Прибыль:max" becomes the column "Прибыль" and true for maximise. Any other ending,
            // here ":min", gives false.
            for (const QString& spec : objectives)
                chosen.push_back({spec.section(u':', 0, 0), spec.endsWith(u":max"_s)});
            // An empty list leaves the window's own objectives in place, which is the case the
            // first data row is about.
            if (!chosen.empty())
                query.SetObjectives(chosen);
            for (const QString& condition : where)
                QVERIFY(!AddWhere(query, condition));
        });
        QCOMPARE(outcome.output, window);
        // Ranks there are, and the front kept only rank 1.
        const QList<QByteArray> lines = outcome.output.trimmed().split('\n');
        const int front = int(lines[0].trimmed().split(',').indexOf("Фронт"));
        QVERIFY(front > 0);
        QSet<QByteArray> ranks;
        // value() gives an empty text for a line that is too short, where plain indexing would
        // stop the program.
        for (qsizetype i = 1; i < lines.size(); ++i)
            ranks.insert(lines[i].trimmed().split(',').value(front));
        QVERIFY(ranks.contains("1"));
        // Holds in both directions: with the condition only rank 1 is left, and without it there
        // must be further ranks.
        QCOMPARE(ranks.size() == 1, where.contains(u"Фронт <= 1"_s));
    }

    void objectivesOnTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("objectives");
        QTest::addColumn<QString>("error");
        QTest::newRow("two") << QStringList{u"A:max"_s, u"B:min"_s} << QString();
        // One objective makes no front, and more than three are not taken, so both numbers are
        // refused with the same message.
        QTest::newRow("one") << QStringList{u"A:max"_s}
                             << u"Целей (--objective) нужно две или три, а не 1."_s;
        QTest::newRow("four") << QStringList{u"A:max"_s, u"B:min"_s, u"Прибыль:max"_s,
                                             u"Просадка %:min"_s}
                              << u"Целей (--objective) нужно две или три, а не 4."_s;
        QTest::newRow("no direction")
            << QStringList{u"A"_s, u"B:min"_s}
            << u"Цель \"A\" не понята: нужно \"СТОЛБЕЦ:max\" или \"СТОЛБЕЦ:min\"."_s;
        QTest::newRow("unknown column")
            << QStringList{u"Нет:max"_s, u"B:min"_s} << u"В таблице нет столбца \"Нет\"."_s;
        QTest::newRow("text column") << QStringList{u"Mode:max"_s, u"B:min"_s}
                                     << u"Столбец \"Mode\" не может быть целью: нужен числовой "
                                        u"столбец, кроме \"Фронт\"."_s;
        // The ranks are worked out from the objectives, so the column cannot be one of them.
        QTest::newRow("the front itself") << QStringList{u"Фронт:min"_s, u"B:min"_s}
                                          << u"Столбец \"Фронт\" не может быть целью: нужен "
                                             u"числовой столбец, кроме \"Фронт\"."_s;
        // The directions differ, but a column may be named only once whichever way it is to go.
        QTest::newRow("twice") << QStringList{u"A:max"_s, u"A:min"_s}
                               << u"Столбец \"A\" указан целью дважды."_s;
    }
    void objectivesOnTheCommandLine()
    {
        QFETCH(QStringList, objectives);
        QFETCH(QString, error);
        InputParser parser;
        AnalysisTable table(SmallRows(), u".", parser);
        RowQuery query;
        query.SetTable(&table);
        // No message means success. value_or turns that into an empty text, so good and bad rows
        // share one comparison.
        QCOMPARE(SetObjectiveSpecs(query, objectives).value_or(QString()), error);
        if (error.isEmpty()) {
            QCOMPARE(query.Objectives().front().column, u"A"_s);
            // A = 1, 2, 1, 2 maximised; B = 10, 10, 20, 20 minimised: pass 2 alone is best.
            QCOMPARE(table.Number(1, table.FrontColumn()), 1.0);
            QCOMPARE(table.Number(2, table.FrontColumn()), 3.0);
        }
        // A single objective passes the parser, since the number is checked only once the
        // objectives are applied to a table.
        QCOMPARE(ParseReportCommandLine({u"passes"_s, u"r.htm"_s, u"--objective"_s, u"A:max"_s})
                     .objectives,
                 QStringList{u"A:max"_s});
    }

    void programExitsAsDocumented()
    {
        const QString report =
            test::MakeReport(folder_.path(), u"программа.htm"_s, {u"--passes"_s, u"20"_s});
        const QString notReport = QDir(folder_.path()).filePath(u"readme.txt"_s);
        test::WriteFileBytes(notReport, "no passes here\n");
        const QString out = QDir(folder_.path()).filePath(u"вывод.tsv"_s);
        // One run of the program: its arguments, the exit status, and whether standard output and
        // standard error have anything in them.
        struct Case {
            QStringList arguments;
            int status;
            bool output;
            bool error;
        };
        // Status 0 is success, 1 a report that cannot be read, 2 a mistake in the request, such as
        // an unknown column or an option the command does not take. With -o the table goes to the
        // file, so standard output stays empty.
        const QList<Case> cases = {
            {{u"passes"_s, report}, 0, true, false},
            {{u"passes"_s, report, u"-o"_s, out}, 0, false, false},
            {{u"passes"_s, QDir(folder_.path()).filePath(u"нет.htm"_s)}, 1, false, true},
            {{u"passes"_s, notReport}, 1, false, true},
            {{u"passes"_s, report, u"--where"_s, u"Нет > 1"_s}, 2, false, true},
            {{u"passes"_s}, 2, false, true},
            {{u"--help"_s}, 0, true, false},
            {{u"importance"_s, report, u"--figure"_s, u"Прибыль"_s}, 0, true, false},
            {{u"profile"_s, report, u"--where"_s, u"Прибыль > 0"_s}, 0, true, false},
            {{u"profile"_s, report, u"--figure"_s, u"Нет"_s}, 2, false, true},
            {{u"importance"_s, report, u"--sort"_s, u"Прибыль"_s}, 2, false, true},
        };
        for (const Case& c : cases) {
            QProcess process;
            process.start(program(), c.arguments);
            // The streams are read only after the program has ended, so each holds the full
            // output. A program that hangs fails after 30 seconds with its arguments as the
            // message.
            QVERIFY2(process.waitForFinished(30000), qPrintable(c.arguments.join(u' ')));
            QCOMPARE(process.exitCode(), c.status);
            QCOMPARE(!process.readAllStandardOutput().isEmpty(), c.output);
            QCOMPARE(!process.readAllStandardError().isEmpty(), c.error);
        }
        // Left by the second case, so the file can be read only after the loop.
        const QByteArray written = test::ReadFileBytes(out);
        QVERIFY(written.startsWith("Проход\tПрибыль\t"));
        // The header and 20 passes, each ended by a line feed.
        QCOMPARE(written.count('\n'), 21);
    }
};

} // namespace vantrel

// With widgets in use this makes a QApplication, which the windows of these tests need.
QTEST_MAIN(vantrel::TestReportCli)
#include "tst_reportcli.moc"
