// The main window with its analysis window: the button's life, keeping in step after every
// command on the list, apply-to-list as one filter level that "<" takes back, and selection.
#include "analysis/AnalysisWindow.h"
#include "app/Form1.h"
#include "filter/LevelDescriptions.h"
#include "passes/PassColumns.h"
#include "platform/Cp1251.h"
#include "widgets/ListView.h"
#include "tests/support/ReportWriter.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A report of 40 passes: ТейкПрофит 10..40 by pass, Режим alternating, Магик constant.
QByteArray ReportBytes()
{
    // Pass i gets ТейкПрофит 10 + (i % 4) * 10, so passes 1, 2, 3, 4 carry 20, 30, 40, 10. Its
    // profit text is i * 10 - 100 followed by ".50": pass 1 has -90.50, pass 9 has -10.50 and pass
    // 10 has 0.50. The counts and texts expected by the tests below are worked out from these
    // formulas.
    std::vector<test::ReportPassText> passes;
    for (int i = 1; i <= 40; ++i) {
        const QString params = u"ТейкПрофит=%1; Режим=%2; Магик=7; "_s.arg(10 + (i % 4) * 10)
                                   .arg(i % 2 ? u"тренд"_s : u"флэт"_s);
        passes.push_back(
            test::ReportPassOf(params, QString::number(i),
                               {u"%1.50"_s.arg(i * 10 - 100), QString::number(i * 5), u"1.20"_s,
                                u"2.00"_s, u"%1.00"_s.arg(100 + i), u"%1.00"_s.arg(i % 30)}));
    }
    return test::ReportBytes(passes);
}

} // namespace

// The temporary folder is shared by all the tests, while each test builds its own form. Files
// therefore outlive a form, and init() removes the ones that would disturb the next test.
class TestForm1Analysis : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Not owned: it points into the services of the form made last and is valid only as long as
    // they keep the dialog.
    test::FakeCommonDialog* dialog_ = nullptr;
    QStringList warnings_;

    // The raw pointer is taken before the dialog is moved into the services, so a test can still
    // set its answers afterwards. The settings factory captures the path by value because it may
    // run long after this function has returned.
    std::unique_ptr<Form1> makeForm()
    {
        Form1Services services;
        auto dialog = std::make_unique<test::FakeCommonDialog>();
        dialog_ = dialog.get();
        services.dialog = std::move(dialog);
        services.decimalSeparator = [] { return u","_s; };
        services.programFolder = folder_.path();
        services.showWarning = [this](const QString& message) { warnings_.append(message); };
        const QString ini = QDir(folder_.path()).filePath(u"analysis.ini"_s);
        services.analysisSettings = [ini] {
            return std::make_unique<QSettings>(ini, QSettings::IniFormat);
        };
        return std::make_unique<Form1>(std::move(services));
    }

    // Written on first use and then reused, since the bytes are the same for every test.
    QString report()
    {
        const QString path = QDir(folder_.path()).filePath(u"report.htm"_s);
        if (!QFile::exists(path))
            test::WriteFileBytes(path, ReportBytes());
        return path;
    }

    // The answer has to be in place before the click, as the fake dialog hands it out in place of
    // a user choosing a file.
    void load(Form1& form)
    {
        dialog_->answers = {report()};
        form.Command1_Click();
    }

private slots:
    // Runs before each test. Level snapshots are named by number (1.flt, 2.flt), so one left by an
    // earlier test could make a check for its existence pass wrongly. The report and the settings
    // file stay.
    void init()
    {
        for (const QString& name : QDir(folder_.path()).entryList({u"*.flt"_s}, QDir::Files))
            QFile::remove(QDir(folder_.path()).filePath(name));
        warnings_.clear();
    }

    void buttonSitsAfterUndoAndFollowsTheFilterButton()
    {
        const auto form = makeForm();
        QPushButton* button = form->Command5;
        QVERIFY(button);
        QCOMPARE(button->text(), u"Анализ"_s);
        QCOMPARE(button->geometry(), QRect(392, 464, 136, 25));
        // Qt's focus chain also holds widgets that never take focus, such as labels, so these are
        // skipped to find where Tab really goes from "<".
        QWidget* next = form->undo->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        QCOMPARE(next, button);
        QVERIFY(!button->isEnabled());
        load(*form);
        QVERIFY(form->Command3->isEnabled());
        QVERIFY(button->isEnabled());
    }

    void oneWindowFollowsLoadSortFilterAndStepBack()
    {
        const auto form = makeForm();
        load(*form);
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), u"Анализ проходов"_s);
        QVERIFY(!window->isModal());
        form->Command5_Click();
        QCOMPARE(form->findChildren<AnalysisWindow*>().size(), 1);
        QCOMPARE(window->Table().RowCount(), 40);
        // The inputs come last among the columns, and one with the same value in every pass still
        // gets its column.
        QCOMPARE(window->Table().Column(window->Table().ColumnCount() - 1).name, u"Магик"_s);

        // A sort of the main list: the table keeps its records and its own order, and the
        // selection follows the pass, not the place.
        const QString firstShown = window->Model().data(window->Model().index(0, 0)).toString();
        form->ListView1_ColumnClick(2);
        form->ListView1_ColumnClick(2);
        QApplication::processEvents();
        QCOMPARE(window->Table().RowCount(), 40);
        QCOMPARE(window->Model().data(window->Model().index(0, 0)).toString(), firstShown);
        // Without this the selection check below would prove little: if both tables began with the
        // same pass, matching rows by place would succeed too.
        QVERIFY(form->ListView1->Store().Text(1) != firstShown);
        form->ListView1->SetSelected(1);
        form->ListView1_ItemClick();
        QCOMPARE(
            window->Table().Text(window->SelectedStorageRow(), AnalysisTable::PassColumn, u","),
            form->ListView1->Store().Text(1));

        // The filter dialog narrows the list: the window follows and lists the level.
        QTimer::singleShot(0, qApp, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A failed QVERIFY leaves only this lambda; the test function itself goes on.
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>(u"Text1"_s)->setText(u"0"_s);
            dialog->findChild<QPushButton*>(u"Command2"_s)->click();
        });
        // This call returns only once the modal dialog has closed. The zero timer must be set
        // beforehand, since it fires inside the dialog's own event loop and fills in and confirms
        // the dialog there.
        form->Command3_Click();
        // Passes 10 to 40 have a profit above 0, starting with 0.50 for pass 10, which makes 31.
        QCOMPARE(form->ListView1->Store().Count(), 31);
        QCOMPARE(window->CountLabel()->text(), u"показано 31 из 31"_s);
        QVERIFY(window->ShownLevelLines().join(u'\n').contains(u"1: Прибыль Больше 0"_s));

        // Conditions on an input and on the recovery factor, applied as level 2.
        window->Query().SetRange({u"ТейкПрофит"_s, 20.0, 30.0});
        // An absent upper bound leaves the range open, and the level's text then reads "≥ 1"
        // instead of two ends.
        window->Query().SetRange({AnalysisTable::RecoveryFactorCaption(), 1.0, std::nullopt});
        // The query was changed directly and not through the window's controls, so the window has
        // to be told before its shown rows are read.
        window->ConditionsChanged();
        const int shown = int(window->ShownRows().size());
        // The conditions must drop some rows but not all, or the checks after applying would be
        // empty. ТейкПрофит 20 to 30 alone leaves 15 of passes 10 to 40: seven with 20 and eight
        // with 30.
        QVERIFY(shown > 0 && shown < 31);
        window->ApplyButton()->click();
        QCOMPARE(form->ListView1->Store().Count(), shown);
        QCOMPARE(form->filterfile->text(), u"2"_s);
        QVERIFY(form->undo->isEnabled());
        QVERIFY(QFile::exists(QDir(folder_.path()).filePath(u"2.flt"_s)));
        QCOMPARE(form->Levels().Lines(),
                 (QStringList{u"1: Прибыль Больше 0"_s,
                              u"2: ТейкПрофит 20…30, Фактор восстановления ≥ 1"_s}));
        QVERIFY(window->ShownLevelLines().join(u'\n').contains(u"2: ТейкПрофит 20…30"_s));
        // Once applied, the conditions live on as a level of the list, so the window's own query
        // starts empty again.
        QVERIFY(!window->Query().HasConditions());
        QCOMPARE(window->Table().ListedCount(), shown);
        QCOMPARE(window->Table().RowCount(), 40); // the records of the load, all of them

        // "<" takes the level back: rows and the list of levels come back.
        form->undo_Click();
        QCOMPARE(form->ListView1->Store().Count(), 31);
        QCOMPARE(window->Table().ListedCount(), 31);
        QCOMPARE(form->Levels().Lines(), QStringList{u"1: Прибыль Больше 0"_s});
        QVERIFY(!window->ShownLevelLines().join(u'\n').contains(u"2:"_s));
        QVERIFY(form->Command5->isEnabled());

        // A new load starts over without levels.
        load(*form);
        QCOMPARE(window->Table().RowCount(), 40);
        QVERIFY(form->Levels().Lines().isEmpty());
    }

    // The records the analysis window reads stay one object through sorts, filter steps and
    // steps back; the listed records follow the list.
    void theRecordsStayThroughSortFilterAndStepBack()
    {
        const auto form = makeForm();
        load(*form);
        AnalysisSource& bridge = form->AnalysisBridge();
        // Holding this pointer keeps the first object alive, so a rebuilt one could not reuse its
        // address and pass the equality checks below.
        const std::shared_ptr<const PassColumns> records = bridge.Records();
        QVERIFY(records);
        QCOMPARE(records->RecordCount(), std::size_t(40));
        // Asks the bridge afresh on every call, because the listed records change with each
        // command, and turns them into pass numbers through the records held since the load.
        // Equality with listPasses() therefore proves both the set and the order.
        const auto listedPasses = [&] {
            QStringList passes;
            for (const std::uint32_t record : bridge.ListedRecords())
                passes.append(records->Text(record, 1));
            return passes;
        };
        const auto listPasses = [&] {
            QStringList passes;
            for (int row = 1; row <= form->ListView1->Store().Count(); ++row)
                passes.append(form->ListView1->Store().Text(row));
            return passes;
        };
        QCOMPARE(listedPasses(), listPasses());

        form->ListView1_ColumnClick(2);
        QCOMPARE(bridge.Records(), records);
        QCOMPARE(listedPasses(), listPasses());

        // The flags are indexed by record and not by list row; the two differ once the list has
        // been sorted.
        std::vector<bool> keep(records->RecordCount());
        for (std::size_t record = 0; record < keep.size(); ++record)
            keep[record] = record % 3 == 0;
        bridge.ApplyFilterToRecords(keep, u"каждый третий"_s);
        // Records 0, 3, 6 and so on up to 39 are kept, which makes 14.
        QCOMPARE(form->ListView1->Store().Count(), 14);
        QCOMPARE(bridge.Records(), records);
        for (const std::uint32_t record : bridge.ListedRecords())
            QVERIFY(record % 3 == 0);
        QCOMPARE(listedPasses(), listPasses());
        QCOMPARE(form->Levels().Lines(), QStringList{u"1: каждый третий"_s});

        bridge.SelectRecord(bridge.ListedRecords()[5]);
        // List rows count from 1 and the listed records from 0, so index 5 is row 6.
        QCOMPARE(form->ListView1->SelectedItem(), std::optional<int>(6));
        QCOMPARE(bridge.SelectedRecord(), std::optional(bridge.ListedRecords()[5]));

        form->undo_Click();
        QCOMPARE(form->ListView1->Store().Count(), 40);
        QCOMPARE(bridge.Records(), records);
        QCOMPARE(listedPasses(), listPasses());
        // The key column is empty again, as a fresh read leaves it.
        for (int row = 1; row <= 40; ++row)
            QCOMPARE(form->ListView1->Store().Cell(row, 8), QString());
    }

    // A snapshot changed on disk comes back as the file says, as new records; each row's
    // parameters are those of the first old record of its pass.
    void aChangedSnapshotGivesNewRecords()
    {
        const auto form = makeForm();
        load(*form);
        AnalysisSource& bridge = form->AnalysisBridge();
        const std::shared_ptr<const PassColumns> records = bridge.Records();
        std::vector<bool> keep(records->RecordCount(), false);
        keep[0] = true;
        bridge.ApplyFilterToRecords(keep, u"один"_s);
        QCOMPARE(form->ListView1->Store().Count(), 1);
        // 1.flt holds the list as it was before level 1, all 40 rows, and is what "<" reads back.
        const QString snapshot = QDir(folder_.path()).filePath(u"1.flt"_s);
        QByteArray bytes = test::ReadFileBytes(snapshot);
        const qsizetype at = bytes.indexOf("-90");
        QVERIFY(at >= 0);
        // Turns the profit of pass 1 from -90.50 into -91.50. Replacing one digit keeps the
        // length, so the rest of the file still reads as before.
        bytes[at + 2] = '1';
        test::WriteFileBytes(snapshot, bytes);

        form->undo_Click();
        QCOMPARE(form->ListView1->Store().Count(), 40);
        const std::shared_ptr<const PassColumns> now = bridge.Records();
        // The rows read back no longer match the old records, so a new object has to replace them.
        QVERIFY(now != records);
        QCOMPARE(now->RecordCount(), std::size_t(40));
        for (int row = 1; row <= 40; ++row) {
            const std::uint32_t record = bridge.ListedRecords()[std::size_t(row - 1)];
            QCOMPARE(now->Text(record, 1), form->ListView1->Store().Text(row));
            // The expected input follows from the pass number as in ReportBytes(): pass 7 gives 10
            // + 3 * 10 = 40.
            const int pass = form->ListView1->Store().Text(row).toInt();
            QVERIFY(now->ParameterText(record).startsWith(
                u"ТейкПрофит=%1;"_s.arg(10 + (pass % 4) * 10)));
        }
        QVERIFY(warnings_.isEmpty());
    }

    // "Применить к списку" through the bridge: the open window follows the narrowed list once
    // the step is over, its level lines and the "Анализ" button too.
    void theWindowFollowsAFilterStepOfItsOwn()
    {
        const auto form = makeForm();
        load(*form);
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        QCOMPARE(window->Table().RowCount(), 40);
        // One flag for each of the 40 records; only the first two stay.
        std::vector<bool> keep(40, false);
        keep[0] = keep[1] = true;
        form->AnalysisBridge().ApplyFilterToRecords(keep, u"два"_s);
        QCOMPARE(form->ListView1->Store().Count(), 2);
        QCOMPARE(window->Table().ListedCount(), 2);
        const auto* levels = window->findChild<QListWidget*>(u"levels"_s);
        QVERIFY(levels);
        QCOMPARE(levels->count(), 1);
        QCOMPARE(levels->item(0)->text(), u"1: два"_s);
        // Checked after the step because the button's state follows the running command as well as
        // the list; it must not stay disabled.
        QVERIFY(form->Command5->isEnabled());
        QVERIFY(!form->CommandRunning());
    }

    void selectionGoesBothWaysAndSavesTheSet()
    {
        const auto form = makeForm();
        load(*form);
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        // Storage rows count from 0, so row 4 is list row 5. That is pass 5, whose ТейкПрофит is
        // 10 + 1 * 10 = 20.
        window->ActivateRow(4);
        QCOMPARE(form->ListView1->SelectedItem(), std::optional<int>(5));
        QVERIFY(form->Text1->toPlainText().startsWith(u"ТейкПрофит=20"_s));

        form->ListView1->SetSelected(9);
        form->ListView1_ItemClick();
        // The way back: list row 9 is storage row 8.
        QCOMPARE(window->SelectedStorageRow(), 8);

        const QString setPath = QDir(folder_.path()).filePath(u"проход.set"_s);
        dialog_->answers = {setPath};
        // Saving also selects the row in the main list. Storage row 2 is pass 3, an odd one, hence
        // ТейкПрофит 40 and the mode тренд.
        window->SaveSetOfRow(2);
        QCOMPARE(form->ListView1->SelectedItem(), std::optional<int>(3));
        // Compared byte for byte, so the Cp1251 encoding, the CRLF line ends and the empty closing
        // line are all part of what is checked.
        QCOMPARE(test::ReadFileBytes(setPath),
                 EncodeCp1251(u"ТейкПрофит=40\r\nРежим=тренд\r\nМагик=7\r\n\r\n"_s));
        QVERIFY(warnings_.isEmpty());
    }
};

} // namespace vantrel

// Creates the QApplication that widgets need before any form is built, then runs the private slots
// as tests.
QTEST_MAIN(vantrel::TestForm1Analysis)
#include "tst_form1_analysis.moc"
