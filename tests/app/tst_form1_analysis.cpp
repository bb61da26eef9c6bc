// The main window with its analysis window: the button's life, keeping in step after every
// command on the list, apply-to-list as one filter level that "<" takes back, and selection.
#include "analysis/AnalysisWindow.h"
#include "app/Form1.h"
#include "filter/LevelDescriptions.h"
#include "platform/Cp1251.h"
#include "platform/ListView.h"
#include "tests/support/ReportWriter.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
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

class TestForm1Analysis : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    test::FakeCommonDialog* dialog_ = nullptr;
    QStringList warnings_;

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

    QString report()
    {
        const QString path = QDir(folder_.path()).filePath(u"report.htm"_s);
        if (!QFile::exists(path))
            test::WriteFileBytes(path, ReportBytes());
        return path;
    }

    void load(Form1& form)
    {
        dialog_->answers = {report()};
        form.Command1_Click();
    }

private slots:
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
        QCOMPARE(window->Table().Column(window->Table().ColumnCount() - 1).name, u"Магик"_s);

        // A sort of the main list: the table keeps its records and its own order, and the
        // selection follows the pass, not the place.
        const QString firstShown = window->Model().data(window->Model().index(0, 0)).toString();
        form->ListView1_ColumnClick(2);
        form->ListView1_ColumnClick(2);
        QApplication::processEvents();
        QCOMPARE(window->Table().RowCount(), 40);
        QCOMPARE(window->Model().data(window->Model().index(0, 0)).toString(), firstShown);
        QVERIFY(form->ListView1->Text(1) != firstShown);
        form->ListView1->SetSelected(1);
        form->ListView1_ItemClick();
        QCOMPARE(
            window->Table().Text(window->SelectedStorageRow(), AnalysisTable::PassColumn, u","),
            form->ListView1->Text(1));

        // The filter dialog narrows the list: the window follows and lists the level.
        QTimer::singleShot(0, qApp, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>(u"Text1"_s)->setText(u"0"_s);
            dialog->findChild<QPushButton*>(u"Command2"_s)->click();
        });
        form->Command3_Click();
        QCOMPARE(form->ListView1->Count(), 31);
        QCOMPARE(window->CountLabel()->text(), u"показано 31 из 31"_s);
        QVERIFY(window->ShownLevelLines().join(u'\n').contains(u"1: Прибыль Больше 0"_s));

        // Conditions on an input and on the recovery factor, applied as level 2.
        window->Query().SetRange({u"ТейкПрофит"_s, 20.0, 30.0});
        window->Query().SetRange({AnalysisTable::RecoveryFactorCaption(), 1.0, std::nullopt});
        window->ConditionsChanged();
        const int shown = int(window->ShownRows().size());
        QVERIFY(shown > 0 && shown < 31);
        window->ApplyButton()->click();
        QCOMPARE(form->ListView1->Count(), shown);
        QCOMPARE(form->filterfile->text(), u"2"_s);
        QVERIFY(form->undo->isEnabled());
        QVERIFY(QFile::exists(QDir(folder_.path()).filePath(u"2.flt"_s)));
        QCOMPARE(form->Levels().Lines(),
                 (QStringList{u"1: Прибыль Больше 0"_s,
                              u"2: ТейкПрофит 20…30, Фактор восстановления ≥ 1"_s}));
        QVERIFY(window->ShownLevelLines().join(u'\n').contains(u"2: ТейкПрофит 20…30"_s));
        QVERIFY(!window->Query().HasConditions());
        QCOMPARE(window->Table().ListedCount(), shown);
        QCOMPARE(window->Table().RowCount(), 40); // the records of the load, all of them

        // "<" takes the level back: rows and the list of levels come back.
        form->undo_Click();
        QCOMPARE(form->ListView1->Count(), 31);
        QCOMPARE(window->Table().ListedCount(), 31);
        QCOMPARE(form->Levels().Lines(), QStringList{u"1: Прибыль Больше 0"_s});
        QVERIFY(!window->ShownLevelLines().join(u'\n').contains(u"2:"_s));
        QVERIFY(form->Command5->isEnabled());

        // A new load starts over without levels.
        load(*form);
        QCOMPARE(window->Table().RowCount(), 40);
        QVERIFY(form->Levels().Lines().isEmpty());
    }

    void selectionGoesBothWaysAndSavesTheSet()
    {
        const auto form = makeForm();
        load(*form);
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        window->ActivateRow(4);
        QCOMPARE(form->ListView1->SelectedItem(), std::optional<int>(5));
        QVERIFY(form->Text1->toPlainText().startsWith(u"ТейкПрофит=20"_s));

        form->ListView1->SetSelected(9);
        form->ListView1_ItemClick();
        QCOMPARE(window->SelectedStorageRow(), 8);

        const QString setPath = QDir(folder_.path()).filePath(u"проход.set"_s);
        dialog_->answers = {setPath};
        window->SaveSetOfRow(2);
        QCOMPARE(form->ListView1->SelectedItem(), std::optional<int>(3));
        QCOMPARE(test::ReadFileBytes(setPath),
                 EncodeCp1251(u"ТейкПрофит=40\r\nРежим=тренд\r\nМагик=7\r\n\r\n"_s));
        QVERIFY(warnings_.isEmpty());
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::TestForm1Analysis)
#include "tst_form1_analysis.moc"
