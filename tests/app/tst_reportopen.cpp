// The ways a report opens besides the load button: a path on the command line and a file
// dropped on the window. Both must load exactly as the button does once its dialog gave the
// path. And Tab must leave the parameter box instead of typing a tab into the .set text.
#include "app/CommandLine.h"
#include "app/Form1.h"
#include "widgets/ListView.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace vantrel;
using namespace Qt::StringLiterals;

// Holds the other ways of opening a report to the load button: a path taken from the command line
// and files dropped on a widget. A form loaded through the button gives a Shown value, and a
// second form with its own program folder, loaded another way, must match it. Further tests cover
// argument parsing, drops that must be refused or end in a warning, and Tab in the parameter box.
// The reports are generated once in initTestCase(), and makeForm() points dialog_ at the newest
// form's dialog.
Q_DECLARE_METATYPE(vantrel::CommandLine::Action)

namespace {

// Turns the list into one string per row, the row's text and its six sub-items joined with
// semicolons, so that two lists can be compared with a single QCOMPARE.
QStringList ShownRows(const ListView& list)
{
    QStringList rows;
    // Store rows count from 1, so the last one is Count() itself.
    for (int row = 1; row <= list.Store().Count(); ++row) {
        QStringList cells{list.Store().Text(row)};
        for (int k = 1; k <= 6; ++k)
            cells.append(list.Store().SubItems(row, k));
        rows.append(cells.join(u';'));
    }
    return rows;
}

// Sends what a file manager sends when the files are dragged onto the widget and let go;
// gives whether the drop was taken.
bool DropFiles(QWidget& target, const QList<QUrl>& urls)
{
    // Both events hold a pointer to this data, so it has to live until the drop has been handled.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(target.width() / 2, target.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // A widget that refuses the drag gets no drop in a real drag either, so the drop event is not
    // sent.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    // sendEvent returns after the widget has handled the event, so the answer can be read at once.
    return drop.isAccepted();
}

} // namespace

class TestReportOpen : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Not owned, and it follows the last makeForm() call: with two forms alive it is the second
    // one's dialog.
    test::FakeCommonDialog* dialog_ = nullptr;
    QStringList warnings_;
    QString report_;
    QString otherReport_;

    std::unique_ptr<Form1> makeForm(const QString& programFolder)
    {
        Form1Services services;
        auto dialog = std::make_unique<test::FakeCommonDialog>();
        dialog_ = dialog.get();
        services.dialog = std::move(dialog);
        services.decimalSeparator = [] { return u","_s; };
        services.programFolder = programFolder;
        services.showWarning = [this](const QString& message) { warnings_.append(message); };
        return std::make_unique<Form1>(std::move(services));
    }

    // Creates the folder if needed. Separate folders keep one form's *.flt files out of another
    // form's snapshot list.
    QString programFolder(const QString& name) const
    {
        const QString path = QDir(folder_.path()).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // What the load button shows for the report: the reference every other way must meet.
    struct Shown {
        QString caption;
        QStringList rows;
        QString box;
        bool filterEnabled;
        QStringList snapshots;
    };
    // The snapshots are read from disk and not from the form, so programFolder must be the folder
    // the form was made with.
    static Shown ShownBy(const Form1& form, const QString& programFolder)
    {
        return {form.windowTitle(), ShownRows(*form.ListView1), form.ParameterBoxText(),
                form.Command3->isEnabled(),
                QDir(programFolder).entryList({u"*.flt"_s}, QDir::Files)};
    }

private slots:
    void initTestCase()
    {
        report_ = test::MakeReport(
            folder_.path(), u"отчет 1.htm"_s,
            {u"--passes"_s, u"120"_s, u"--params"_s, u"3"_s, u"--cyrillic"_s, u"--seed"_s, u"4"_s});
        // The large report serves the test that drops a file during a load, which needs a load
        // that lets window events run before it ends.
        otherReport_ = test::MakeReport(folder_.path(), u"other.htm"_s,
                                        {u"--passes"_s, u"30000"_s, u"--seed"_s, u"5"_s});
    }

    // Runs before every test function and data row, so a count of warnings covers the current row
    // alone.
    void init() { warnings_.clear(); }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // An enum can be a test column because Q_DECLARE_METATYPE above makes it known to
        // QVariant. That macro has to stand outside any namespace.
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("reportPath");
        QTest::addColumn<QString>("textHolds");

        QTest::newRow("nothing") << QStringList{} << CommandLine::Action::Run << QString()
                                 << QString();
        QTest::newRow("absolute report")
            << QStringList{u"/data/отчеты/run 1.htm"_s} << CommandLine::Action::Run
            << u"/data/отчеты/run 1.htm"_s << QString();
        // From /home/u/w, ".." climbs to /home/u and "." drops out, which gives /home/u/r/a.htm.
        QTest::newRow("relative report, from the working folder")
            << QStringList{u"../r/./a.htm"_s} << CommandLine::Action::Run << u"/home/u/r/a.htm"_s
            << QString();
        // After "--" an argument is a file name even with a leading dash, and it is still resolved
        // against the working folder.
        QTest::newRow("a name that looks like an option, after --")
            << QStringList{u"--"_s, u"-x.htm"_s} << CommandLine::Action::Run
            << u"/home/u/w/-x.htm"_s << QString();
        QTest::newRow("help") << QStringList{u"--help"_s} << CommandLine::Action::ShowHelp
                              << QString() << u"отчет"_s;
        // Both kinds of file the program reads, by name.
        QTest::newRow("help names HTML reports")
            << QStringList{u"--help"_s} << CommandLine::Action::ShowHelp << QString() << u".htm"_s;
        QTest::newRow("help names XML exports")
            << QStringList{u"--help"_s} << CommandLine::Action::ShowHelp << QString()
            << u"xml-экспорт"_s;
        QTest::newRow("version") << QStringList{u"--version"_s} << CommandLine::Action::ShowVersion
                                 << QString() << u"Vantrel 1."_s;
        QTest::newRow("unknown option")
            << QStringList{u"--frobnicate"_s} << CommandLine::Action::Fail << QString()
            << u"frobnicate"_s;
        // A second report is an error; it is neither ignored nor opened in place of the first.
        QTest::newRow("two reports")
            << QStringList{u"a.htm"_s, u"b.htm"_s} << CommandLine::Action::Fail << QString()
            << u"только один отчет"_s;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, reportPath);
        QFETCH(QString, textHolds);
        // The program's name goes in front, as in a real argument list, where the first entry is
        // not an argument.
        const CommandLine parsed =
            ParseCommandLine(QStringList{u"vantrel"_s} + arguments, u"/home/u/w"_s);
        QCOMPARE(parsed.action, action);
        QCOMPARE(parsed.reportPath, reportPath);
        QVERIFY2(parsed.text.contains(textHolds), qPrintable(parsed.text));
    }

    // The command line's path and a dropped file (on the list and on the parameter box) load
    // just as the button does.
    void openedReportLoadsAsTheButtonDoes_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("command line") << u"path"_s;
        QTest::newRow("dropped on the window") << u"drop"_s;
        QTest::newRow("dropped on the parameter box") << u"drop on box"_s;
    }

    void openedReportLoadsAsTheButtonDoes()
    {
        QFETCH(QString, way);
        const QString byButtonFolder = programFolder(u"button"_s);
        const auto byButton = makeForm(byButtonFolder);
        dialog_->answers = {report_};
        byButton->Command1_Click();
        // Taken while dialog_ still belongs to this form; the second makeForm() below redirects
        // it.
        const Shown want = ShownBy(*byButton, byButtonFolder);
        // Makes sure the reference holds a loaded report, since two empty lists would compare
        // equal as well.
        QCOMPARE(want.rows.size(), 120);

        const QString otherFolder = programFolder(way);
        const auto form = makeForm(otherFolder);
        // A snapshot of an earlier run goes, as it does at any load.
        test::WriteFileBytes(QDir(otherFolder).filePath(u"1.flt"_s), "x;1;2;3;4;5;6\r\n");
        form->resize(form->size());
        if (way == u"path"_s) {
            QVERIFY(form->OpenReport(ParseCommandLine({u"vantrel"_s, report_}, u"/"_s).reportPath));
        } else {
            // A text edit is a scroll area and receives drops on its viewport, so the event goes
            // there and not to the edit itself. The list takes it directly.
            QWidget& target = way == u"drop"_s ? static_cast<QWidget&>(*form->ListView1)
                                               : *form->Text1->viewport();
            QVERIFY(DropFiles(target, {QUrl::fromLocalFile(report_)}));
        }
        const Shown got = ShownBy(*form, otherFolder);
        QCOMPARE(got.caption, want.caption);
        QCOMPARE(got.rows, want.rows);
        QCOMPARE(got.box, want.box);
        // Checked for itself and not against the reference, so two forms that both left the button
        // disabled would not pass.
        QVERIFY(got.filterEnabled);
        // The 1.flt written above must be gone, and the load must not have left another.
        QCOMPARE(got.snapshots, QStringList{});
        QCOMPARE(dialog_->shownKinds, QStringList{}); // no dialog on the way
        QVERIFY(warnings_.isEmpty());
    }

    void dropWhileACommandRunsIsRefused()
    {
        const auto form = makeForm(programFolder(u"busy"_s));
        // Both start at the value that fails: if the timer does not fire during the load, running
        // stays false and taken stays true.
        bool taken = true;
        bool running = false;
        // Fires from inside the load, the first time it lets window events run.
        QTimer::singleShot(0, form.get(), [&] {
            running = form->CommandRunning();
            taken = DropFiles(*form->ListView1, {QUrl::fromLocalFile(report_)});
        });
        dialog_->answers = {otherReport_};
        // The click returns after the load has finished, so the timer's drop has been tried by the
        // next line.
        form->Command1_Click();
        QVERIFY(running);
        QVERIFY(!taken);
        // All 30000 rows of the large report are there, so the refused drop neither replaced nor
        // cut short the running load.
        QCOMPARE(form->ListView1->Store().Count(), 30000);
        QCOMPARE(form->windowTitle(), u"Vantrel - "_s + otherReport_);
        // Once the load has ended, the same drop is taken.
        QVERIFY(DropFiles(*form->ListView1, {QUrl::fromLocalFile(report_)}));
        QCOMPARE(form->ListView1->Store().Count(), 120);
    }

    void dropOfNoLocalFileIsNotTaken()
    {
        const auto form = makeForm(programFolder(u"web"_s));
        // The drag is valid but its URL names no local file. It must be refused quietly, with the
        // title unchanged and no warning.
        QVERIFY(!DropFiles(*form->ListView1, {QUrl(u"https://example.org/report.htm"_s)}));
        QCOMPARE(form->windowTitle(), u"Vantrel"_s);
        QVERIFY(warnings_.isEmpty());
    }

    void missingFileIsToldAndChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << u"нет такого.htm"_s;
        // "." resolves to the test's folder itself, a path that exists but is not a file.
        QTest::newRow("a folder") << u"."_s;
    }

    void missingFileIsToldAndChangesNothing()
    {
        QFETCH(QString, name);
        const auto form = makeForm(programFolder(u"missing"_s));
        dialog_->answers = {report_};
        form->Command1_Click();
        const QString path = QDir(folder_.path()).filePath(name);
        // The drop counts as taken although the file cannot be opened: a local path is enough for
        // that, and the failure is told by the warning.
        QVERIFY(DropFiles(*form->ListView1, {QUrl::fromLocalFile(path)}));
        QCOMPARE(warnings_.size(), 1);
        QVERIFY(warnings_.front().contains(u"Не удалось открыть отчет"_s));
        // The 120 passes loaded before must survive the failed attempt, and the title must still
        // name their report.
        QCOMPARE(form->ListView1->Store().Count(), 120);
        QCOMPARE(form->windowTitle(), u"Vantrel - "_s + report_);
    }

    void tabLeavesTheParameterBox()
    {
        const auto form = makeForm(programFolder(u"tab"_s));
        dialog_->answers = {report_};
        form->Command1_Click();
        form->show();
        QApplication::setActiveWindow(form.get());
        // Keyboard focus needs an active window, and activation may come late, so the test waits
        // for it.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const QString before = form->ParameterBoxText();
        // An empty box would make the comparisons after the key presses weak.
        QVERIFY(!before.isEmpty());

        form->Text1->setFocus();
        QTRY_VERIFY(form->Text1->hasFocus());
        QTest::keyClick(form->Text1, Qt::Key_Tab);
        QVERIFY(!form->Text1->hasFocus());
        // Focus must land on the load button, not merely leave the box. The unchanged text then
        // shows that no tab was typed on the way out.
        QCOMPARE(QApplication::focusWidget(), form->Command1);
        QCOMPARE(form->ParameterBoxText(), before);

        // Shift+Tab comes back into the box, which still takes no tab.
        QTest::keyClick(form->Command1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->Text1);
        QCOMPARE(form->ParameterBoxText(), before);
    }
};

QTEST_MAIN(TestReportOpen)

#include "tst_reportopen.moc"
