// The analysis window's tab "Области": its regions, the conditions a region gives, and the
// settings file of the next optimization, each held to what vantrel-report prints and writes for
// the same report.
#include "analysis/AnalysisWindow.h"
#include "analysis/RegionsLink.h"
#include "analysis/RegionsTab.h"
#include "app/Form1.h"
#include "cli/ReportCommands.h"
#include "cli/TableText.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace vantrel {

// Drives the regions tab of a real analysis window and holds its table, conditions and saved
// settings file to the window's own state and to RunReportCommand on the same report. A test gets
// a generated report from report() and passes it to open(), which builds the form, loads the
// report, opens the analysis window and returns the RegionsLink. That call has to come first,
// because it sets form_ and dialog_ and empties warnings_. The generated reports stay in the
// shared folder and are reused by later tests.
class TestRegionsTab : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Not owned: the dialog belongs to the services moved into form_. The pointer is good from
    // open() until cleanup() destroys the form.
    test::FakeCommonDialog* dialog_ = nullptr;
    QStringList warnings_;
    std::unique_ptr<Form1> form_;

    // The report of the kind: a landscape with a plateau and a spike, or a small XML export.
    QString report(const QString& kind)
    {
        if (kind == u"html") {
            const QString path = QDir(folder_.path()).filePath(u"плато.htm"_s);
            // The report is generated once; later rows and tests find the file in the folder and
            // reuse it.
            if (!QFileInfo::exists(path)) {
                test::MakeReport(folder_.path(), u"плато.htm"_s,
                                 {u"--landscape"_s, u"--grid"_s, u"FastPeriod=5:5:12"_s,
                                  u"--grid"_s, u"SlowPeriod=20:10:10"_s, u"--grid"_s,
                                  u"StopLoss=100:100:3"_s});
            }
            return path;
        }
        const QString path = QDir(folder_.path()).filePath(u"выгрузка.xml"_s);
        if (!QFileInfo::exists(path)) {
            QProcess generator;
            // The export script is looked for beside the generator that the environment variable
            // names.
            generator.start(u"python3"_s,
                            {QFileInfo(qEnvironmentVariable("VANTREL_REPORT_GENERATOR"))
                                 .dir()
                                 .filePath(u"make_export.py"_s),
                             u"--passes"_s, u"200"_s, u"--inputs"_s, u"3"_s, u"--lang"_s, u"ru"_s,
                             u"--seed"_s, u"4"_s, u"--out"_s, path});
            // QVERIFY returns without a value, so it cannot be used in a function that gives a
            // QString. A generator that fails or takes over 60 seconds ends the whole test program
            // instead.
            if (!generator.waitForFinished(60000) || generator.exitCode() != 0)
                qFatal("export generator failed");
        }
        return path;
    }

    // The report opened in the main window, and its analysis window with "Области" in sight.
    RegionsLink* open(const QString& path)
    {
        Form1Services services;
        auto dialog = std::make_unique<test::FakeCommonDialog>();
        // The raw pointer has to be taken before the move on the next line, which leaves the local
        // unique_ptr empty.
        dialog_ = dialog.get();
        services.dialog = std::move(dialog);
        services.decimalSeparator = [] { return u","_s; };
        services.programFolder = folder_.path();
        warnings_.clear();
        services.showWarning = [this](const QString& message) { warnings_.append(message); };
        // The analysis settings go to a file in the test's folder, so the settings of the user
        // running the test are not touched. The path is captured by value because the callback
        // outlives this function.
        const QString ini = QDir(folder_.path()).filePath(u"analysis.ini"_s);
        services.analysisSettings = [ini] {
            return std::make_unique<QSettings>(ini, QSettings::IniFormat);
        };
        form_ = std::make_unique<Form1>(std::move(services));
        // The answer has to be in place before the click, which asks the dialog for the path. The
        // analysis window is opened after the load, so that it has a report to show.
        dialog_->answers = {path};
        form_->Command1_Click();
        form_->Command5_Click();
        // A null return tells the caller that the tab is not there; each test checks it with
        // QVERIFY(link) before going on.
        auto* link = form_->Analysis()->findChild<RegionsLink*>();
        if (!link || !link->Tab())
            return nullptr;
        auto* tabs = form_->Analysis()->findChild<QTabWidget*>(u"chartTabs"_s);
        if (tabs->tabText(tabs->indexOf(link->Tab())) != u"Области"_s)
            return nullptr;
        tabs->setCurrentWidget(link->Tab());
        // Callers read the result and the table straight after open(), so the update is asked for
        // here, once the tab is in front.
        link->Update();
        return link;
    }

    // Sets the command and the report and leaves the rest at its defaults. Tests then set level,
    // or output, region and finer, on the returned value.
    static ReportCommandLine line(const QString& command, const QString& report)
    {
        ReportCommandLine line;
        line.command = command;
        line.reports = {report};
        return line;
    }

private slots:
    // Runs after every data row as well, so each row starts with a new form and window.
    void cleanup() { form_.reset(); }

    // The table is the command's, at the default level and at another the slider gives.
    void tableEqualsTheCommand_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("landscape report") << u"html"_s;
        QTest::newRow("export") << u"xml"_s;
    }
    void tableEqualsTheCommand()
    {
        QFETCH(QString, kind);
        const QString path = report(kind);
        RegionsLink* link = open(path);
        QVERIFY(link);
        RegionsTab* tab = link->Tab();
        QCOMPARE(tab->Level(), 0.8);
        const QByteArray atDefault = ResultTsv(tab->Table());
        // Without rows, an equal output would prove little.
        QVERIFY(!tab->Table().rows.empty());
        // No level is set on this command line, so the tab's 0.8 is also held to the command's own
        // default.
        QCOMPARE(atDefault, RunReportCommand(line(u"regions"_s, path)).output);
        QVERIFY(tab->Note().startsWith(u"Областей: "_s));

        // Slider position 50 stands for level 0.5, shown as "0,50".
        tab->LevelSlider()->setValue(50);
        QCOMPARE(tab->Level(), 0.5);
        QCOMPARE(tab->findChild<QLabel*>(u"regionLevelValue"_s)->text(), u"0,50"_s);
        // The table is read right after this, so the update for the new level must have run first.
        link->Update();
        ReportCommandLine lower = line(u"regions"_s, path);
        lower.level = 0.5;
        QCOMPARE(ResultTsv(tab->Table()), RunReportCommand(lower).output);
        // Guards against a slider that changes the level's figure but leaves the table alone.
        QVERIFY(ResultTsv(tab->Table()) != atDefault);
    }

    // A click on a region selects its best pass; "Условия по области" makes its ranges the
    // window's conditions, and the rows shown are within them.
    void regionClickedAndMadeConditions()
    {
        RegionsLink* link = open(report(u"html"_s));
        QVERIFY(link);
        RegionsTab* tab = link->Tab();
        AnalysisWindow* window = form_->Analysis();
        QVERIFY(!link->Result().regions.empty());
        // A copy, so that the checks after the clicks do not depend on the link still holding the
        // same result.
        const RobustRegion region = link->Result().regions.front();
        QVERIFY(!tab->ConditionsButton()->isEnabled());
        // Were the best pass selected already, the check after selectRow would pass without the
        // selection doing anything.
        QVERIFY(window->SelectedStorageRow() != region.bestRow);
        // Table row 0 stands for the first region of the result, the one copied above.
        tab->View()->selectRow(0);
        QCOMPARE(window->SelectedStorageRow(), region.bestRow);
        QVERIFY(tab->ConditionsButton()->isEnabled());

        QTest::mouseClick(tab->ConditionsButton(), Qt::LeftButton);
        // With no ranges, the loops below would check nothing and still pass.
        QVERIFY(!region.ranges.empty());
        for (const RobustRegion::InputRange& range : region.ranges) {
            const std::optional<RangeCondition> set = window->Query().RangeOf(range.name);
            QVERIFY(set);
            QCOMPARE(set->from, std::optional<double>(range.from));
            QCOMPARE(set->to, std::optional<double>(range.to));
        }
        // At least as many, not equally many: the conditions are ranges of inputs, and a pass
        // outside the region can still lie within all of them.
        QVERIFY(window->ShownRows().size() >= region.rows.size());
        for (const int row : window->ShownRows()) {
            // Both ends of a range belong to it, so a value equal to from or to passes.
            for (const RobustRegion::InputRange& range : region.ranges) {
                const double value = window->Table().Number(row, range.column);
                QVERIFY(value >= range.from && value <= range.to);
            }
        }
        QVERIFY(window->ConditionsLabel()->text().startsWith(u"Условия: "_s));
    }

    // The file saved through the dialog holds what next-set writes, in the report's form.
    void nextOptimizationEqualsTheCommand_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("region"); // -1: none chosen
        QTest::addColumn<bool>("finer");
        QTest::newRow("report, first region") << u"html"_s << -1 << false;
        QTest::newRow("report, finer") << u"html"_s << -1 << true;
        QTest::newRow("export, second region chosen") << u"xml"_s << 1 << false;
        QTest::newRow("export, first region") << u"xml"_s << -1 << false;
        QTest::newRow("export, finer, first chosen") << u"xml"_s << 0 << true;
    }
    void nextOptimizationEqualsTheCommand()
    {
        QFETCH(QString, kind);
        QFETCH(int, region);
        QFETCH(bool, finer);
        const QString path = report(kind);
        RegionsLink* link = open(path);
        QVERIFY(link);
        RegionsTab* tab = link->Tab();
        // The count is turned into int so that -1, for no region chosen, compares as a negative
        // number and does not cause a skip.
        if (region >= int(link->Result().regions.size()))
            QSKIP("the report has fewer regions");
        if (region >= 0)
            tab->View()->selectRow(region);
        tab->FinerBox()->setChecked(finer);
        const QString saved = QDir(folder_.path()).filePath(u"окно.set"_s);
        // Every row saves under this name, so a file left by an earlier row could pass for the new
        // one.
        QFile::remove(saved);
        dialog_->answers = {saved};
        QTest::mouseClick(tab->NextButton(), Qt::LeftButton);
        QVERIFY(warnings_.isEmpty());
        // The command counts regions from 1 and the table from 0: table row 1 is region 2, and
        // with none chosen region 1 is expected.
        const int number = region < 0 ? 1 : region + 1;
        QCOMPARE(dialog_->shownKinds.last(), u"save"_s);
        QCOMPARE(dialog_->shownFilters.last(), u"Файл настроек эксперта (*.set)|*.set"_s);
        // For the export with its second region chosen, the proposed name is
        // "выгрузка-область-2.set".
        QCOMPARE(dialog_->shownFileNames.last(),
                 QFileInfo(path).completeBaseName() + u"-область-%1.set"_s.arg(number));
        QCOMPARE(dialog_->usedFiles.last(), saved);

        ReportCommandLine next = line(u"next-set"_s, path);
        // The command writes to a file of its own, so that the two results can be compared byte by
        // byte.
        next.output = QDir(folder_.path()).filePath(u"команда.set"_s);
        next.region = number;
        next.finer = finer;
        const CommandOutcome outcome = RunReportCommand(next);
        QCOMPARE(outcome.status, CommandOutcome::Done);
        const QByteArray bytes = test::ReadFileBytes(saved);
        QCOMPARE(bytes, test::ReadFileBytes(next.output));
        // FF FE is the byte order mark of little-endian UTF-16. The file made from the XML export
        // must begin with it, and the one made from the HTML report must not.
        QCOMPARE(bytes.startsWith("\xFF\xFE"), kind == u"xml");
        // The note is the command's output on one line. Trimming comes first, or the final line
        // break would become a trailing space.
        QCOMPARE(tab->PlanNote(), QString::fromUtf8(outcome.output).trimmed().replace(u'\n', u' '));
        QVERIFY(tab->PlanNote().startsWith(u"Проходов в следующей оптимизации: "_s));
    }

    // A file that cannot be written is told, and the note stays as it was.
    void unwritableFileTold()
    {
        RegionsLink* link = open(report(u"html"_s));
        QVERIFY(link);
        // The folder in this path does not exist, so the file cannot be created.
        dialog_->answers = {QDir(folder_.path()).filePath(u"нет такой папки/x.set"_s)};
        QTest::mouseClick(link->Tab()->NextButton(), Qt::LeftButton);
        // Exactly one warning is expected, and the check also guards the index on the next line.
        QCOMPARE(warnings_.size(), 1);
        QVERIFY(warnings_[0].startsWith(u"Не удалось записать файл настроек\n"_s));
        QVERIFY(link->Tab()->PlanNote().isEmpty());
        // The failed path must not be remembered as used, though the list may hold files from
        // earlier steps.
        QVERIFY(dialog_->usedFiles.isEmpty() || !dialog_->usedFiles.last().endsWith(u"x.set"_s));
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::TestRegionsTab)
#include "tst_regionstab.moc"
