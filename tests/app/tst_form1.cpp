// The main window driven headless through its seams: a scripted file dialog, a fixed decimal
// separator, a temporary program folder and a recorder in place of the message box.
#include "app/Form1.h"
#include "platform/Cp1251.h"
#include "widgets/ListView.h"
#include "sort/uSc_ListView_Xtended_Sort.h"
#include "tests/support/ReportWriter.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

struct ExpectedPass {
    QString pass;
    QStringList figures; // as the report has them, "." marks
    QString parameters;
};

QList<ExpectedPass> ReadExpected(const QString& reportPath)
{
    QList<ExpectedPass> passes;
    const QString text = DecodeCp1251(test::ReadFileBytes(reportPath + u".expect"_s));
    for (const QString& line : text.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u';');
        passes.append({fields[0], fields.mid(1, 6), fields.mid(7).join(u';')});
    }
    return passes;
}

QString CommaForm(QString figure)
{
    return figure.replace(u'.', u',');
}

// The rows of the list, each as its seven visible texts joined by ";".
QStringList ShownRows(const ListView& list)
{
    QStringList rows;
    for (int row = 1; row <= list.Store().Count(); ++row) {
        QStringList cells{list.Store().Text(row)};
        for (int k = 1; k <= 6; ++k)
            cells.append(list.Store().SubItems(row, k));
        rows.append(cells.join(u';'));
    }
    return rows;
}

// Runs the action while the next modal dialog is open, then lets it close as the action leaves it.
template <typename Action> void WhenModalOpens(Action action)
{
    QTimer::singleShot(0, qApp, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(*dialog);
    });
}

// A report of the given rows, each as its title and its seven cells.
QByteArray ReportBytes(const QList<std::pair<QByteArray, QList<QByteArray>>>& rows)
{
    std::vector<test::ReportPassText> passes;
    for (const auto& [title, cells] : rows) {
        test::ReportPassText pass{title, cells.value(0), {}};
        for (std::size_t k = 0; k < pass.figures.size(); ++k)
            pass.figures[k] = cells.value(qsizetype(k) + 1);
        passes.push_back(std::move(pass));
    }
    return test::ReportBytes(passes);
}

// The giant parameter text of the tests: 100 MB, less under the sanitizers, which multiply time
// and memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr qsizetype GiantParameterBytes = qsizetype(20) << 20;
#else
constexpr qsizetype GiantParameterBytes = qsizetype(100) << 20;
#endif

} // namespace

class TestForm1 : public QObject {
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
        return std::make_unique<Form1>(std::move(services));
    }

    QString report(const QString& name, int passes)
    {
        const QString path = QDir(folder_.path()).filePath(name);
        if (!QFile::exists(path)) {
            test::MakeReport(folder_.path(), name,
                             {u"--passes"_s, QString::number(passes), u"--params"_s, u"3"_s,
                              u"--cyrillic"_s, u"--order"_s, u"shuffle"_s});
        }
        return path;
    }

    void load(Form1& form, const QString& path)
    {
        dialog_->answers = {path};
        form.Command1_Click();
    }

    void filter(Form1& form, int column, int comparison, const QString& threshold)
    {
        WhenModalOpens([=](QDialog& dialog) {
            dialog.findChild<QComboBox*>(u"Combo1"_s)->setCurrentIndex(column);
            dialog.findChild<QComboBox*>(u"Combo2"_s)->setCurrentIndex(comparison);
            dialog.findChild<QLineEdit*>(u"Text1"_s)->setText(threshold);
            dialog.findChild<QPushButton*>(u"Command2"_s)->click();
        });
        form.Command3_Click();
    }

    QStringList snapshotFiles() const
    {
        return QDir(folder_.path()).entryList({u"*.flt"_s}, QDir::Files, QDir::Name);
    }

private slots:
    void init()
    {
        for (const QString& name : snapshotFiles())
            QFile::remove(QDir(folder_.path()).filePath(name));
        warnings_.clear();
    }

    void startsEmptyWithOnlyLoadAndAboutEnabled()
    {
        const auto form = makeForm();
        QCOMPARE(form->windowTitle(), u"Vantrel"_s);
        QCOMPARE(ProgramIcon().size(), QSize(128, 128));
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->size(), QSize(1001, 498));
        QCOMPARE(form->minimumSize(), form->size());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));

        QCOMPARE(form->ListView1->Store().Count(), 0);
        QCOMPARE(form->ListView1->Store().ColumnCount(), 8);
        QCOMPARE(form->ListView1->Store().ColumnText(8), u"---Xtra---"_s);
        QCOMPARE(form->ListView1->Store().ColumnWidth(8), 0);
        QCOMPARE(form->ListView1->Store().ColumnTag(8), QString());
        QVERIFY(form->Text1->toPlainText().isEmpty());

        QVERIFY(form->Command1->isEnabled());
        QVERIFY(form->Command4->isEnabled());
        QVERIFY(!form->Command2->isEnabled());
        QVERIFY(!form->Command3->isEnabled());
        QVERIFY(!form->undo->isEnabled());
        QCOMPARE(form->undo->toolTip(), u"Отменить фильтр"_s);
        QCOMPARE(form->filterfile->text(), u"0"_s);
        QVERIFY(form->filterfile->isHidden());
        QVERIFY(form->waitplease->isHidden());

        // The sorter's set-up: column 1, ascending, the arrow on column 1 only.
        QCOMPARE(form->Sorter()->CurrentState().CurrentSortIndex, 1);
        QCOMPARE(form->ListView1->Store().SortOrder(), 0);
        for (int column = 1; column <= 8; ++column)
            QCOMPARE(form->ListView1->Store().HeaderImageShown(column), column == 1);

        // The list lies in front of the wait panel, which lies in front of the analysing panel.
        const QObjectList children = form->children();
        QVERIFY(children.indexOf(form->Picture1) < children.indexOf(form->waitplease));
        QVERIFY(children.indexOf(form->waitplease) < children.indexOf(form->ListView1));
        QCOMPARE(form->Picture1->geometry(), form->ListView1->geometry());
        QCOMPARE(form->waitplease->geometry(), form->ListView1->geometry());

        // Tab order: list, text, load, save, filter, about, "<".
        const QList<QWidget*> order{form->ListView1, form->Text1,    form->Command1, form->Command2,
                                    form->Command3,  form->Command4, form->undo};
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            // The chain also runs through the controls' own inner widgets; skip those.
            QWidget* next = order[i]->nextInFocusChain();
            while (!order.contains(next) && next != form.get())
                next = next->nextInFocusChain();
            QCOMPARE(next, order[i + 1]);
        }
    }

    void loadListsThePassesByNumberAndShowsTheTopRow()
    {
        const auto form = makeForm();
        const QString path = report(u"shuffled.htm"_s, 300);
        load(*form, path);

        QList<ExpectedPass> expected = ReadExpected(path);
        std::sort(expected.begin(), expected.end(),
                  [](const auto& a, const auto& b) { return a.pass.toInt() < b.pass.toInt(); });
        QStringList expectedRows;
        for (const ExpectedPass& pass : expected) {
            QStringList cells{pass.pass};
            for (const QString& figure : pass.figures)
                cells.append(CommaForm(figure));
            expectedRows.append(cells.join(u';'));
        }
        QCOMPARE(ShownRows(*form->ListView1), expectedRows);

        QCOMPARE(form->windowTitle(), u"Vantrel - "_s + path);
        QCOMPARE(form->ListView1->SelectedItem(), std::optional<int>(1));
        QVERIFY(form->ListView1->Visible());
        QString parameters = expected.first().parameters;
        QCOMPARE(form->ParameterBoxText(),
                 parameters.replace(u"; "_s, u"\r\n"_s).replace(u";"_s, u"\r\n"_s));
        QVERIFY(form->Command3->isEnabled());
        QVERIFY(form->Command2->isEnabled());
        QVERIFY(!form->undo->isEnabled());
        QCOMPARE(dialog_->shownFilters.last(), u"html файлы оптимизации|*.htm|xml файлы оптимизации (*.xml)|*.xml"_s);
        QCOMPARE(dialog_->shownFileNames.last(), QString());

        // Cancel afterwards changes nothing.
        const QStringList rows = ShownRows(*form->ListView1);
        dialog_->answers = {QString()};
        form->Command1_Click();
        QCOMPARE(ShownRows(*form->ListView1), rows);
        QCOMPARE(form->windowTitle(), u"Vantrel - "_s + path);
    }

    void columnClicksSortByValueBothWays()
    {
        const auto form = makeForm();
        load(*form, report(u"shuffled.htm"_s, 300));
        const auto profits = [&form] {
            QList<double> values;
            for (int row = 1; row <= form->ListView1->Store().Count(); ++row)
                values.append(QString(form->ListView1->Store().SubItems(row, 1))
                                  .replace(u',', u'.')
                                  .toDouble());
            return values;
        };
        form->ListView1_ColumnClick(2);
        const QList<double> ascending = profits();
        QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
        form->ListView1_ColumnClick(2);
        const QList<double> descending = profits();
        QVERIFY(std::is_sorted(descending.rbegin(), descending.rend()));
        QVERIFY(form->ListView1->Store().HeaderImageShown(2));
        QVERIFY(!form->ListView1->Store().HeaderImageShown(1));
    }

    void filterStepsAndStepsBackToTheLoadedList()
    {
        const auto form = makeForm();
        load(*form, report(u"shuffled.htm"_s, 300));
        const QStringList loaded = ShownRows(*form->ListView1);

        filter(*form, 0, 0, u"0"_s);  // profit of 0 or more
        filter(*form, 5, 1, u"20"_s); // drawdown of 20 % or less
        QCOMPARE(form->filterfile->text(), u"2"_s);
        QVERIFY(form->undo->isEnabled());
        QCOMPARE(snapshotFiles(), (QStringList{u"1.flt"_s, u"2.flt"_s}));
        for (int row = 1; row <= form->ListView1->Store().Count(); ++row) {
            QVERIFY(
                QString(form->ListView1->Store().SubItems(row, 1)).replace(u',', u'.').toDouble() >=
                0);
            QVERIFY(
                QString(form->ListView1->Store().SubItems(row, 6)).replace(u',', u'.').toDouble() <=
                20);
        }
        QVERIFY(form->ListView1->Store().Count() < loaded.size());

        form->undo_Click();
        QCOMPARE(form->filterfile->text(), u"1"_s);
        form->undo_Click();
        QCOMPARE(form->filterfile->text(), u"0"_s);
        QVERIFY(!form->undo->isEnabled());
        QVERIFY(form->ListView1->Visible());
        QVERIFY(form->waitplease->isHidden());
        QCOMPARE(ShownRows(*form->ListView1), loaded);

        // A new load at level 2 starts again at level 0 without snapshots.
        filter(*form, 0, 0, u"0"_s);
        filter(*form, 0, 0, u"0"_s);
        load(*form, report(u"shuffled.htm"_s, 300));
        QVERIFY(snapshotFiles().isEmpty());
        QCOMPARE(form->filterfile->text(), u"0"_s);
        QVERIFY(!form->undo->isEnabled());
    }

    // The filter step and "<" tell their snapshot failures through the window's message seam.
    void snapshotFailuresAreToldAndKeepTheList()
    {
        const auto form = makeForm();
        load(*form, report(u"shuffled.htm"_s, 300));
        const QDir folder(folder_.path());
        // The first step's snapshot cannot be written: its hidden name is taken by a folder.
        QVERIFY(folder.mkdir(u".1.flt.vantrel-part"_s));
        filter(*form, 0, 0, u"0"_s);
        QVERIFY(folder.rmdir(u".1.flt.vantrel-part"_s));
        QCOMPARE(warnings_.size(), 1);
        QVERIFY(warnings_.first().contains(u"Не удалось записать снимок"_s));
        QCOMPARE(form->filterfile->text(), u"1"_s);
        filter(*form, 5, 1, u"20"_s);
        QCOMPARE(warnings_.size(), 1);
        QCOMPARE(snapshotFiles(), QStringList{u"2.flt"_s});

        // Snapshot 2 damaged: "<" says so and keeps the list and the level.
        const QString damaged = folder.filePath(u"2.flt"_s);
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() - 1));
        file.close();
        const QStringList shown = ShownRows(*form->ListView1);
        form->undo_Click();
        QCOMPARE(warnings_.size(), 2);
        QVERIFY(warnings_.last().contains(u"повреждён"_s));
        QCOMPARE(form->filterfile->text(), u"2"_s);
        QCOMPARE(ShownRows(*form->ListView1), shown);
        QVERIFY(form->ListView1->Visible());
        QVERIFY(form->waitplease->isHidden());
    }

    void cancelledFilterChangesNothing()
    {
        const auto form = makeForm();
        load(*form, report(u"shuffled.htm"_s, 300));
        const QStringList rows = ShownRows(*form->ListView1);
        WhenModalOpens([](QDialog& dialog) { dialog.reject(); });
        form->Command3_Click();
        QCOMPARE(ShownRows(*form->ListView1), rows);
        QVERIFY(snapshotFiles().isEmpty());
        QCOMPARE(form->filterfile->text(), u"0"_s);
    }

    void keyboardSelectionShowsTheRowsParameters()
    {
        const auto form = makeForm();
        const QString path = report(u"shuffled.htm"_s, 300);
        load(*form, path);
        const QString first = form->ParameterBoxText();
        form->ListView1->setFocus();
        QTest::keyClick(form->ListView1, Qt::Key_Down);
        QCOMPARE(form->ListView1->SelectedItem(), std::optional<int>(2));
        QVERIFY(form->ParameterBoxText() != first);
        QTest::keyClick(form->ListView1, Qt::Key_Home);
        QCOMPARE(form->ParameterBoxText(), first);
    }

    void saveWritesTheBoxTextAsSetFile()
    {
        const auto form = makeForm();
        load(*form, report(u"shuffled.htm"_s, 300));
        const QString target = QDir(folder_.path()).filePath(u"выбор прохода.set"_s);
        dialog_->answers = {target};
        form->Command2_Click();

        QCOMPARE(dialog_->shownKinds.last(), u"save"_s);
        QCOMPARE(dialog_->shownFilters.last(), u"Файл настроек эксперта (*.set)|*.set"_s);
        const QString profit = form->ListView1->Store().SubItems(1, 1);
        const QString drawdown = form->ListView1->Store().SubItems(1, 5);
        const auto whole = [](QString text) {
            return QString::number(
                static_cast<qint64>(std::floor(text.replace(u',', u'.').toDouble())));
        };
        QCOMPARE(dialog_->shownFileNames.last(),
                 whole(profit) + u'-' + whole(drawdown) + u".set"_s);
        QCOMPARE(test::ReadFileBytes(target),
                 EncodeCp1251(form->ParameterBoxText()) + QByteArray("\r\n"));
        QVERIFY(warnings_.isEmpty());
        // The load and the save each tell their dialog that its file was used.
        QCOMPARE(dialog_->usedFiles, (QStringList{report(u"shuffled.htm"_s, 300), target}));
    }

    void saveThatCannotWriteTellsTheUser()
    {
        const auto form = makeForm();
        load(*form, report(u"shuffled.htm"_s, 300));
        form->Text1->setPlainText(u"edited=1"_s);
        const QString target = QDir(folder_.path()).filePath(u"no such folder/x.set"_s);
        dialog_->answers = {target};
        form->Command2_Click();
        QCOMPARE(warnings_.size(), 1);
        QVERIFY(warnings_.first().contains(target));
        QCOMPARE(form->Text1->toPlainText(), u"edited=1"_s);
        QVERIFY(!QFile::exists(target));
        // A folder nothing could be saved into is none to come back to.
        QVERIFY(!dialog_->usedFiles.contains(target));
    }

    void fifoChosenAsReportReadsAsUnreadable()
    {
        const auto form = makeForm();
        const QString good = QDir(folder_.path()).filePath(u"two passes.htm"_s);
        test::WriteFileBytes(
            good, ReportBytes({{"A=1; ", {"1", "10.5", "3", "1.2", "0.5", "4.0", "1.0"}},
                               {"A=2; ", {"2", "-3.0", "4", "0.8", "-0.7", "5.0", "2.0"}}}));
        load(*form, good);
        QCOMPARE(form->ListView1->Store().Count(), 2);

        // Nothing ever writes to it: a blocking open would hold the window here for ever.
        const QString fifo = QDir(folder_.path()).filePath(u"fifo.htm"_s);
        QFile::remove(fifo);
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        load(*form, fifo);

        // As any file that cannot be read: told, the list as it was, and the window free again.
        QCOMPARE(form->ListView1->Store().Count(), 2);
        QCOMPARE(form->windowTitle(), u"Vantrel - "_s + good);
        QVERIFY(!form->CommandRunning());
        QVERIFY(form->ListView1->Visible());
        QVERIFY(form->Command3->isEnabled());
        QCOMPARE(warnings_.size(), 1);
        QVERIFY2(warnings_.first().contains(u"Не удалось прочитать файл"_s) &&
                     warnings_.first().contains(fifo),
                 qPrintable(warnings_.first()));
        load(*form, good);
        QCOMPARE(form->ListView1->Store().Count(), 2);
        QFile::remove(fifo);
    }

    void giantParameterTextIsShownShortenedAndSavedWhole()
    {
        const auto form = makeForm();
        const QString path = QDir(folder_.path()).filePath(u"giant.htm"_s);
        {
            // One parameter of GiantParameterBytes characters, and a pass as real reports have.
            const QByteArray giant = "Big=" + QByteArray(GiantParameterBytes, 'x') + "; ";
            test::WriteFileBytes(
                path,
                ReportBytes({{giant, {"1", "10.5", "3", "1.2", "0.5", "4.0", "1.0"}},
                             {"A=2; B=3; ", {"2", "-3.0", "4", "0.8", "-0.7", "5.0", "2.0"}}}));
        }
        load(*form, path);
        QCOMPARE(form->ListView1->Store().Count(), 2);
        QCOMPARE(form->ListView1->SelectedItem(), std::optional<int>(1));

        // The box holds a short, read-only text with the note; laying out the whole would hold
        // the window for about a minute.
        QVERIFY(form->ParameterBoxShortened());
        QVERIFY(form->Text1->isReadOnly());
        const QString shown = form->Text1->toPlainText();
        QVERIFY(shown.size() < 10000);
        QVERIFY(shown.startsWith(u"[Параметры этого прохода слишком длинные"_s));
        QVERIFY(shown.contains(u"\n\nBig=xxxx"_s));
        QVERIFY(form->Command2->isEnabled());

        // The save writes the pass's whole text, byte for byte.
        const QString target = QDir(folder_.path()).filePath(u"giant.set"_s);
        dialog_->answers = {target};
        form->Command2_Click();
        QVERIFY(warnings_.isEmpty());
        const QByteArray saved = test::ReadFileBytes(target);
        QCOMPARE(saved.size(), 4 + GiantParameterBytes + 4);
        QVERIFY(saved == "Big=" + QByteArray(GiantParameterBytes, 'x') + "\r\n\r\n");

        // A pass of usual size is shown whole again, editable, and its edited text is saved.
        form->ListView1->SetSelected(2);
        form->ListView1_ItemClick();
        QVERIFY(!form->ParameterBoxShortened());
        QVERIFY(!form->Text1->isReadOnly());
        QCOMPARE(form->ParameterBoxText(), u"A=2\r\nB=3\r\n"_s);
        form->Text1->setPlainText(u"A=5"_s);
        dialog_->answers = {target};
        form->Command2_Click();
        QCOMPARE(test::ReadFileBytes(target), QByteArray("A=5\r\n"));
        QFile::remove(path);
        QFile::remove(target);
    }

    void parameterBoxRuleFollowsTextAndRows()
    {
        const auto form = makeForm();
        form->Text1->setPlainText(u"x"_s); // an empty list keeps save disabled
        QVERIFY(!form->Command2->isEnabled());
        load(*form, report(u"shuffled.htm"_s, 300));
        form->Text1->clear();
        QVERIFY(!form->Command2->isEnabled());
        form->Text1->setPlainText(u"x"_s);
        QVERIFY(form->Command2->isEnabled());
    }

    void commandsWaitWhileALoadRuns()
    {
        const auto form = makeForm();
        const QString big = report(u"big.htm"_s, 40000);
        bool ranDuringLoad = false;
        // Fires from inside the load, the first time it lets window events run.
        QTimer::singleShot(0, form.get(), [&] {
            ranDuringLoad = form->CommandRunning();
            dialog_->answers = {big};
            form->Command1_Click();
            form->Command2_Click();
            form->Command3_Click();
            form->undo_Click();
        });
        load(*form, big);
        QVERIFY(ranDuringLoad);
        QCOMPARE(dialog_->shownKinds, QStringList{u"open"_s});
        QCOMPARE(form->ListView1->Store().Count(), 40000);
        QVERIFY(snapshotFiles().isEmpty());
    }

    void closingDuringALoadEndsItAtOnce()
    {
        const auto form = makeForm();
        const QString big = report(u"big.htm"_s, 40000);
        form->show();
        QTimer::singleShot(0, form.get(), [&form] { form->close(); });
        load(*form, big);
        QCOMPARE(form->ListView1->Store().Count(), 0);
        QVERIFY(!form->Command3->isEnabled());
    }

    // A file in which no pass is found is told and leaves the window as it was: rows, levels
    // and their snapshots, caption, parameter box, "Фильтр" and "Анализ".
    void fileWithoutPassesLeavesTheWindowAsItWas()
    {
        const auto form = makeForm();
        load(*form, report(u"shuffled.htm"_s, 300));
        filter(*form, 0, 0, u"0"_s);
        const QStringList rows = ShownRows(*form->ListView1);
        const QString caption = form->windowTitle();
        const QString box = form->Text1->toPlainText();
        const QString readme = QDir(folder_.path()).filePath(u"README"_s);
        test::WriteFileBytes(readme, "Vantrel\n=======\n\n<table><tr><td>1</td></tr></table>\n");

        load(*form, readme);
        QCOMPARE(warnings_.size(), 1);
        QVERIFY2(warnings_.first().contains(u"нет проходов оптимизации"_s) &&
                     warnings_.first().contains(readme),
                 qPrintable(warnings_.first()));
        QCOMPARE(ShownRows(*form->ListView1), rows);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->Text1->toPlainText(), box);
        QCOMPARE(form->filterfile->text(), u"1"_s);
        QCOMPARE(snapshotFiles(), QStringList{u"1.flt"_s});
        QVERIFY(form->undo->isEnabled());
        QVERIFY(form->Command3->isEnabled());
        QVERIFY(form->Command5->isEnabled());
        QVERIFY(form->ListView1->Visible());
        // The step back still goes to the loaded list.
        form->undo_Click();
        QCOMPARE(form->ListView1->Store().Count(), 300);
    }

    // After any change of the list the box offers the selected row's pass, or nothing.
    void parameterBoxFollowsEveryChangeOfTheList()
    {
        const auto form = makeForm();
        load(*form, report(u"shuffled.htm"_s, 300));
        const auto selectFirstWithProfit = [&](bool positive) {
            for (int row = 1; row <= form->ListView1->Store().Count(); ++row) {
                const double profit = QString(form->ListView1->Store().SubItems(row, 1))
                                          .replace(u',', u'.')
                                          .toDouble();
                if ((profit > 0) == positive) {
                    form->ListView1->SetSelected(row);
                    form->ListView1_ItemClick();
                    return form->ListView1->Store().Text(row);
                }
            }
            return QString();
        };

        // A step that removes the shown pass empties the box and disables the save.
        QVERIFY(!selectFirstWithProfit(false).isEmpty());
        QVERIFY(form->Command2->isEnabled());
        filter(*form, 0, 0, u"0,01"_s); // profit of 0.01 or more
        QCOMPARE(form->ListView1->SelectedItem(), std::nullopt);
        QCOMPARE(form->Text1->toPlainText(), QString());
        QVERIFY(!form->Command2->isEnabled());

        // A step that keeps it keeps the box, edits and all.
        const QString kept = selectFirstWithProfit(true);
        QVERIFY(!kept.isEmpty());
        form->Text1->setPlainText(form->Text1->toPlainText() + u"edited=1"_s);
        filter(*form, 0, 0, u"0,01"_s);
        QVERIFY(form->Text1->toPlainText().endsWith(u"edited=1"_s));
        QVERIFY(form->Command2->isEnabled());

        // The step back puts rows back without a selection: nothing to offer.
        form->undo_Click();
        QCOMPARE(form->ListView1->SelectedItem(), std::nullopt);
        QCOMPARE(form->Text1->toPlainText(), QString());
        QVERIFY(!form->Command2->isEnabled());

        // While a load runs the old list is gone: so are its parameters.
        const QString big = report(u"big.htm"_s, 40000);
        selectFirstWithProfit(true);
        QString boxDuringLoad = u"unseen"_s;
        bool saveDuringLoad = true;
        // Looks in when the new report's first rows come in, once it took the old one's place.
        const QMetaObject::Connection watch = connect(
            &form->ListView1->Model(), &QAbstractItemModel::rowsInserted, form.get(), [&] {
                if (boxDuringLoad == u"unseen" && form->CommandRunning() &&
                    form->windowTitle().endsWith(u"big.htm"_s)) {
                    boxDuringLoad = form->Text1->toPlainText();
                    saveDuringLoad = form->Command2->isEnabled();
                }
            });
        load(*form, big);
        disconnect(watch);
        QVERIFY2(boxDuringLoad.isEmpty(), qPrintable(boxDuringLoad.left(80)));
        QVERIFY(!saveDuringLoad);
    }

    // While a load runs the buttons it ignores look disabled, the About box too, and come back
    // as the load left them.
    void buttonsLookDisabledWhileALoadRuns()
    {
        const auto form = makeForm();
        const QString big = report(u"big.htm"_s, 40000);
        load(*form, report(u"shuffled.htm"_s, 300));
        filter(*form, 0, 0, u"0"_s);
        QList<QPushButton*> buttons{form->Command1, form->Command2, form->Command3,
                                    form->Command4, form->undo,     form->Command5};
        for (QPushButton* button : buttons)
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));

        QStringList enabledDuringLoad;
        bool aboutOpened = false;
        QTimer::singleShot(0, form.get(), [&] {
            for (QPushButton* button : buttons) {
                if (button->isEnabled())
                    enabledDuringLoad.append(button->objectName());
            }
            QTimer::singleShot(0, qApp, [&aboutOpened] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    aboutOpened = true;
                    dialog->reject();
                }
            });
            form->Command4_Click();
        });
        load(*form, big);
        QCoreApplication::processEvents(); // the watch for a modal box, if the load left it
        QCOMPARE(enabledDuringLoad, QStringList());
        QVERIFY(!aboutOpened);

        QCOMPARE(form->ListView1->Store().Count(), 40000);
        QVERIFY(form->Command1->isEnabled());
        QVERIFY(form->Command2->isEnabled());
        QVERIFY(form->Command3->isEnabled());
        QVERIFY(form->Command4->isEnabled());
        QVERIFY(form->Command5->isEnabled());
        QVERIFY(!form->undo->isEnabled()); // the load went back to level 0
    }

    void aboutBoxOpensBeforeAnyLoad()
    {
        const auto form = makeForm();
        QString caption;
        WhenModalOpens([&caption](QDialog& dialog) {
            caption = dialog.windowTitle();
            dialog.reject();
        });
        form->Command4_Click();
        QCOMPARE(caption, u"О программе"_s);
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
