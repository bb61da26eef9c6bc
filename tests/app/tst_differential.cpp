// Seeded random reports run through the main window (load, column clicks, filter steps, steps
// back) and, beside it, through a plain model of the list written here: rows of eight texts,
// keys made as texts and sorted as texts. After every step both must show the same texts in the
// same order, hidden key column and snapshot files included.
#include "analysis/AnalysisModel.h"
#include "analysis/AnalysisWindow.h"
#include "app/Form1.h"
#include "platform/Conversions.h"
#include "platform/Cp1251.h"
#include "platform/SortOrdering.h"
#include "tests/support/ReportWriter.h"
#include "tests/support/TestSupport.h"
#include "widgets/ListView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

using Row = std::array<QString, 8>; // the seven shown texts and the sort key

// One optimisation pass as raw texts. The pass number becomes column 1 of the list and the six
// figures columns 2 to 7. The parameters go into the report but are not copied into the reference
// rows.
struct ReportPass {
    QString pass;
    std::array<QString, 6> figures; // as the report writes them
    QString parameters;
};

// A report whose figures hold negative numbers, ties, texts that are no numbers and odd
// pass numbers.
std::vector<ReportPass> RandomPasses(QRandomGenerator& random, int count)
{
    const auto pick = [&random](const QStringList& from) {
        return from[random.bounded(qsizetype(from.size()))];
    };
    // Pass numbers with leading zeros, a sign, a leading blank or letters. Load sorts on the pass
    // column last, so a text here that does not read as a number makes that sort be refused, in
    // the window and in the model alike.
    const QStringList odd = {u"007"_s, u"-5"_s, u"100000"_s, u"0"_s, u"12.5"_s, u" 9"_s, u"x"_s};
    const QStringList unreadable = {u""_s, u"n/a"_s, u"1.2.3"_s, u"--1"_s, u"1e400"_s};
    std::vector<ReportPass> passes;
    for (int i = 0; i < count; ++i) {
        ReportPass pass;
        // About one pass in ten gets an odd number. The others are drawn from 1 to 399 without a
        // check for repeats, so two rows may carry the same pass number and tie in a sort.
        pass.pass = random.bounded(10) == 0 ? pick(odd) : QString::number(random.bounded(1, 400));
        for (int k = 0; k < 6; ++k) {
            QString figure;
            // Of the twenty values 0 picks an unreadable text, 1 to 5 pick a fixed text around
            // zero or a tie, and 6 to 19 make a random number.
            const int kind = random.bounded(20);
            if (kind == 0) {
                figure = pick(unreadable);
            } else if (kind < 6) {
                figure = pick({u"0"_s, u"-0"_s, u"1.5"_s, u"-1.5"_s, u"100"_s, u"0.00005"_s,
                               u"-0.00005"_s, u"0.03125"_s, u"2,5"_s});
            } else {
                // generateDouble gives 0 up to but not including 1, so the value runs from -8000
                // to just under 12000 and about two in five are negative. It is then written with
                // 0 to 6 decimals.
                const double value = (random.generateDouble() - 0.4) * 20000;
                figure = QString::number(value, 'f', random.bounded(0, 7));
            }
            // The second figure is a whole number from 0 to 49 unless the unreadable case was
            // drawn. Load takes this column over without changing its decimal mark, and a whole
            // number has none.
            if (k == 1 && kind != 0)
                figure = QString::number(random.bounded(0, 50));
            pass.figures[std::size_t(k)] = figure;
        }
        // The running index i goes into the parameters, so two passes with equal figures still
        // differ in the report.
        pass.parameters =
            u"A=%1; B=%2; C=Текст %3"_s.arg(random.bounded(100)).arg(random.bounded(5)).arg(i);
        passes.push_back(pass);
    }
    return passes;
}

QByteArray ReportBytes(const std::vector<ReportPass>& passes)
{
    std::vector<test::ReportPassText> rows;
    for (const ReportPass& pass : passes)
        rows.push_back(test::ReportPassOf(pass.parameters + u"; "_s, pass.pass, pass.figures));
    return test::ReportBytes(rows);
}

// The list as the window should hold it, kept as plain texts.
class ReferenceList {
public:
    explicit ReferenceList(QString separator) : separator_(std::move(separator)) {}

    // Rows in shown order. Index 0 holds column 1 and index 7 the hidden key, which stays empty
    // until a click makes keys.
    std::vector<Row> rows;
    std::vector<std::vector<Row>> snapshots; // snapshot n at index n - 1
    // The number of filter steps in force. It can be lower than the number of snapshots after a
    // step back, because the snapshots are cut at the next filter step and not at once.
    int level = 0;

    // Builds the rows as the window should hold them after loading: decimal marks are turned to
    // the separator, then column 2 and column 1 are sorted in turn. With "," as separator "1.5"
    // becomes "1,5"; with "." the text "2,5" becomes "2.5". With any other separator five of the
    // six figures become empty.
    void Load(const std::vector<ReportPass>& passes)
    {
        rows.clear();
        snapshots.clear();
        level = 0;
        for (const ReportPass& pass : passes) {
            Row row;
            row[0] = pass.pass;
            for (int k = 0; k < 6; ++k) {
                QString figure = pass.figures[std::size_t(k)];
                // Index 1 is the whole-number column and keeps its text under any separator.
                if (k != 1) {
                    if (separator_ == u",")
                        figure.replace(u'.', u',');
                    else if (separator_ == u".")
                        figure.replace(u',', u'.');
                    else
                        figure.clear();
                }
                row[std::size_t(k + 1)] = figure;
            }
            rows.push_back(row);
        }
        // A first sort that cannot be made leaves the column to be forgotten.
        if (!Click(2))
            current_ = 0;
        (void)Click(1);
    }

    // A click on a column header (1 to 8): the pass list's columns carry kind 4, the hidden
    // key column none.
    bool Click(int column)
    {
        // A second click on the same column turns the order round and makes no new keys, nor does
        // it check the cells. After a step back the keys are empty, so such a click flips the
        // order but leaves the rows where they are.
        if (column == current_) {
            order_ = order_ == 0 ? 1 : 0;
            listOrder_ = order_;
            sortRows();
            return true;
        }
        // Column 8 sorts on the keys already there, whichever column they came from, so there is
        // nothing to read or to make.
        if (column != 8) {
            // A cell that is no number leaves everything as it was, keys and column included.
            for (const Row& row : rows) {
                // All cells are read before the first key is written. An unreadable cell in the
                // last row therefore cannot leave half the rows with new keys.
                if (!LocaleNumber(row[std::size_t(column - 1)], separator_))
                    return false;
            }
            for (Row& row : rows) {
                // Adding 0.0 turns a minus zero into plain zero, so "-0" and "0" get the same key
                // and tie.
                const double number = *LocaleNumber(row[std::size_t(column - 1)], separator_) + 0.0;
                // The pattern asks for thirteen whole digits and four decimals, so keys of one
                // sign are equally long and compare digit by digit as texts. Numbers from zero up
                // carry a plus sign.
                row[7] = PatternText(number,
                                     number >= 0 ? u"+0000000000000.0000" : u"0000000000000.0000",
                                     separator_);
            }
        }
        // Reached only when the new column can be sorted; it starts ascending. An empty list gets
        // here too, since it has no cell to refuse, and the column is remembered.
        current_ = column;
        order_ = 0;
        listOrder_ = 0;
        sortRows();
        return true;
    }

    // Gives false when the dialog refuses the threshold: no step is taken.
    bool Filter(int choice, int comparison, const QString& threshold)
    {
        // Either decimal mark is taken.
        std::optional<double> limit = LocaleNumber(threshold, separator_);
        // The list's own separator is tried first, then ".", then ",". The first reading that
        // succeeds stands, so a later mark cannot replace it.
        for (const QString& mark : {u"."_s, u","_s})
            limit = limit ? limit : LocaleNumber(threshold, mark);
        // The refusal comes before anything is changed: rows, level and snapshots stay as they
        // were.
        if (!limit)
            return false;
        // Drops the snapshots of steps that were taken back, so the new one lands at index level.
        // After three steps and two steps back, level is 1 with three snapshots; they are cut to
        // one, the new one becomes the second and level becomes 2.
        snapshots.resize(std::size_t(level));
        snapshots.push_back(rows);
        ++level;
        std::vector<Row> kept;
        for (const Row& row : rows) {
            const std::optional<double> value =
                LocaleNumber(row[std::size_t(choice + 1)], separator_);
            // Comparison 0 keeps values at or above the limit, the other those at or below it, so
            // a row equal to the limit stays either way. A row whose cell is no number drops out.
            // Choice 0 means index 1, which is column 2.
            if (value && (comparison == 0 ? !(*value < *limit) : !(*value > *limit)))
                kept.push_back(row);
        }
        rows = kept;
        return true;
    }

    // Brings back the rows in the order they had just before the last filter step, so sorts made
    // since are lost. The keys are emptied, while the current column and its direction stay. With
    // no step in force nothing happens.
    void StepBack()
    {
        if (level < 1)
            return;
        rows = snapshots[std::size_t(level - 1)];
        for (Row& row : rows)
            row[7].clear();
        --level;
    }

    // The bytes snapshot file n should hold: the seven shown texts of each row joined by ";",
    // without the key, and a line end after each row, the last included. n counts from 1 and must
    // not exceed the number of snapshots.
    QByteArray SnapshotBytes(int n) const
    {
        QString text;
        for (const Row& row : snapshots[std::size_t(n - 1)]) {
            QStringList shown(row.begin(), row.begin() + 7);
            text += shown.join(u';') + u"\r\n"_s;
        }
        return EncodeCp1251(text);
    }

private:
    void sortRows()
    {
        // Every figure column sorts on the key column, and so does the key column itself.
        std::stable_sort(rows.begin(), rows.end(), [this](const Row& a, const Row& b) {
            // Ties keep the order they had before the sort in both directions: descending asks for
            // a greater key instead of reversing the ascending list. A click on one column thus
            // leaves the earlier sort visible among equal keys.
            const int order = CompareSortTexts(a[7], b[7]);
            return listOrder_ == 1 ? order > 0 : order < 0;
        });
    }

    QString separator_;
    int current_ = 1; // the window's sorter starts on column 1
    // 0 is ascending, 1 descending; sortRows reads the copy in listOrder_.
    int order_ = 0;
    int listOrder_ = 0;
};

// Must be called before the click that opens the dialog, because that click does not return while
// the dialog is open. The zero timer fires once the dialog's own event loop runs, and the action
// then works the dialog from inside. The action has to close it, or the click would never come
// back.
template <typename Action> void WhenModalOpens(Action action)
{
    QTimer::singleShot(0, qApp, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(*dialog);
    });
}

// The store counts rows and columns from 1, the array from 0. Column 8, the hidden key, is read as
// well, so a wrong key shows up even when the order is right.
std::vector<Row> ShownRows(const ListView& list)
{
    std::vector<Row> rows;
    for (int i = 1; i <= list.Store().Count(); ++i) {
        Row row;
        for (int c = 1; c <= 8; ++c)
            row[std::size_t(c - 1)] = list.Store().Cell(i, c);
        rows.push_back(row);
    }
    return rows;
}

QString Describe(const Row& row)
{
    return QStringList(row.begin(), row.end()).join(u" | ");
}

// The analysis window as it should show the list: the rows in the order the list had when the
// window opened, only those the list holds now, whatever the list's own order since.
std::vector<Row> AnalysisRowsOf(const std::vector<Row>& openedOn, const std::vector<Row>& listed)
{
    // Counts how often each row is still listed, known by its seven shown texts. The key is left
    // out because a later sort rewrites it. Counting copes with equal rows: opened on A, B, A with
    // A and B listed now, the result is A, B and the second A is passed over.
    std::map<QString, int> left;
    const auto shown = [](const Row& row) { return QStringList(row.begin(), row.begin() + 7); };
    for (const Row& row : listed)
        ++left[shown(row).join(u'\x1f')];
    std::vector<Row> rows;
    for (const Row& row : openedOn) {
        // A row no longer listed gets a fresh count of 0 here and is skipped.
        int& count = left[shown(row).join(u'\x1f')];
        if (count > 0) {
            --count;
            rows.push_back(row);
        }
    }
    return rows;
}

// A figure's text as the analysis reads it: a number with the separator or ".", else empty.
double FigureOf(const QString& text, const QString& separator)
{
    if (const auto value = LocaleNumber(text, separator))
        return *value;
    if (const auto value = LocaleNumber(text, u"."))
        return *value;
    // Not-a-number stands for an empty figure. It equals nothing, itself included, so the
    // comparison of figures has to ask isnan on both sides.
    return std::nan("");
}

// A report of 1 to 249 random passes written to path; the passes it holds.
std::vector<ReportPass> WriteRandomReport(QRandomGenerator& random, const QString& path)
{
    std::vector<ReportPass> passes = RandomPasses(random, random.bounded(1, 250));
    test::WriteFileBytes(path, ReportBytes(passes));
    return passes;
}

// The main window's surroundings for a run: the given separator and folder, a scripted file
// dialog (answers), no message boxes.
Form1Services QuietServices(const QString& separator, const QString& folder,
                            test::FakeCommonDialog*& answers)
{
    Form1Services services;
    auto dialog = std::make_unique<test::FakeCommonDialog>();
    // The pointer is taken before the dialog moves into the services. It does not own the dialog,
    // and stays valid as long as the object that received the services keeps it.
    answers = dialog.get();
    services.dialog = std::move(dialog);
    services.decimalSeparator = [separator] { return separator; };
    services.programFolder = folder;
    services.showWarning = [](const QString&) {};
    return services;
}

} // namespace

// Each data row seeds its own generator, which makes the report and then the steps. A failing run
// can therefore be repeated by its row name, and an added or removed random draw changes
// everything drawn after it.
class TestDifferential : public QObject {
    Q_OBJECT

private slots:
    void windowMatchesTheTextModel_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 12; ++seed) {
            QTest::addRow("comma-%d", seed) << u","_s << seed;
            QTest::addRow("point-%d", seed) << u"."_s << seed;
        }
        // ";" is neither decimal mark, so Load empties the figures apart from the whole-number
        // column. This run covers a list in which most columns hold no numbers.
        QTest::addRow("no-separator") << u";"_s << 99;
    }

    void windowMatchesTheTextModel()
    {
        QFETCH(QString, separator);
        QFETCH(int, seed);
        QRandomGenerator random(static_cast<quint32>(seed));
        // The folder holds the report and also serves as the program folder, where the snapshot
        // files are looked for.
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(u"report.htm"_s);
        const std::vector<ReportPass> passes = WriteRandomReport(random, path);
        test::FakeCommonDialog* answers = nullptr;
        Form1Services services = QuietServices(separator, folder.path(), answers);
        Form1 form(std::move(services));
        ReferenceList reference(separator);

        const auto check = [&](const QString& step) {
            const std::vector<Row> shown = ShownRows(*form.ListView1);
            // The sizes are compared first because the loop below uses one index for both lists.
            QVERIFY2(shown.size() == reference.rows.size(),
                     qPrintable(
                         step +
                         u": %1 rows, expected %2"_s.arg(shown.size()).arg(reference.rows.size())));
            for (std::size_t i = 0; i < shown.size(); ++i) {
                QVERIFY2(
                    shown[i] == reference.rows[i],
                    qPrintable(step + u", row %1:\n  shown    %2\n  expected %3"_s.arg(i + 1).arg(
                                          Describe(shown[i]), Describe(reference.rows[i]))));
            }
        };

        // The scripted answer has to be in place before the click, which asks the file dialog for
        // the report.
        answers->answers = {path};
        form.Command1_Click();
        reference.Load(passes);
        check(u"load"_s);

        for (int step = 0; step < 40; ++step) {
            // Half of the steps click a column, three in ten filter, and two in ten step back.
            const int action = random.bounded(10);
            if (action < 5) {
                // One click in ten goes to the hidden key column; the others go to 1 to 7, as the
                // upper bound is left out.
                const int column = random.bounded(10) == 0 ? 8 : random.bounded(1, 8);
                form.ListView1_ColumnClick(column);
                // The result is not needed: when the model refuses a click, the check expects the
                // window to have stayed unchanged too.
                reference.Click(column);
                check(u"click on column %1"_s.arg(column));
            } else if (action < 8) {
                const int choice = random.bounded(6);
                const int comparison = random.bounded(2);
                QString threshold;
                // Four thresholds in five come from a cell of the filtered column, which tests
                // rows exactly on the limit and, now and then, an unreadable threshold. Otherwise,
                // and with an empty list, it is "0" or "abc".
                if (!reference.rows.empty() && random.bounded(5) != 0) {
                    threshold = reference.rows[std::size_t(
                        random.bounded(qsizetype(reference.rows.size())))][std::size_t(choice + 1)];
                } else {
                    threshold = random.bounded(2) ? u"0"_s : u"abc"_s;
                }
                // Set up before Command3_Click, which opens the filter dialog. The values are
                // captured by copy.
                WhenModalOpens([=](QDialog& filter) {
                    filter.findChild<QComboBox*>(u"Combo1"_s)->setCurrentIndex(choice);
                    filter.findChild<QComboBox*>(u"Combo2"_s)->setCurrentIndex(comparison);
                    filter.findChild<QLineEdit*>(u"Text1"_s)->setText(threshold);
                    filter.findChild<QPushButton*>(u"Command2"_s)->click();
                    // A refused threshold keeps the dialog open: it is cancelled then.
                    if (filter.isVisible())
                        filter.reject();
                });
                form.Command3_Click();
                const bool stepped = reference.Filter(choice, comparison, threshold);
                check(u"filter %1 %2 %3"_s.arg(choice).arg(comparison).arg(threshold));
                // The model has already raised its level, so the first step is compared with
                // 1.flt, which holds the rows from before that step. A refused threshold takes no
                // step and has no file to compare.
                if (stepped) {
                    QCOMPARE(test::ReadFileBytes(
                                 QDir(folder.path()).filePath(u"%1.flt"_s.arg(reference.level))),
                             reference.SnapshotBytes(reference.level));
                }
            } else {
                // Also drawn when no filter step is in force; then both sides must stay as they
                // are.
                form.undo_Click();
                reference.StepBack();
                check(u"step back"_s);
            }
        }
    }

    // The same runs with the analysis window open: after every sort, filter step and step back
    // its rows are those of the list in the order the list had when the window opened, each
    // with the list's figures.
    void analysisTableMatchesItsPlainModel_data() { windowMatchesTheTextModel_data(); }

    void analysisTableMatchesItsPlainModel()
    {
        QFETCH(QString, separator);
        QFETCH(int, seed);
        QRandomGenerator random(static_cast<quint32>(seed));
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(u"report.htm"_s);
        const std::vector<ReportPass> passes = WriteRandomReport(random, path);
        test::FakeCommonDialog* answers = nullptr;
        Form1Services services = QuietServices(separator, folder.path(), answers);
        // The analysis settings go to a temporary file, so nothing stored on the machine can
        // influence the run and no run influences another.
        QTemporaryDir settings;
        services.analysisSettings = [&settings] {
            return std::make_unique<QSettings>(QDir(settings.path()).filePath(u"a.ini"_s),
                                               QSettings::IniFormat);
        };
        Form1 form(std::move(services));
        ReferenceList reference(separator);
        answers->answers = {path};
        form.Command1_Click();
        reference.Load(passes);
        form.Command5_Click();
        AnalysisWindow* window = form.Analysis();
        QVERIFY(window);
        // The window may still be computing after it opens; this waits, with events running, until
        // it has finished.
        QTRY_VERIFY(!window->Working());
        // A copy, because the reference rows are sorted and filtered further while the analysis
        // window keeps this order.
        const std::vector<Row> openedOn = reference.rows;

        const auto check = [&](const QString& step) {
            // Lets updates still waiting in the event queue reach the analysis window before it is
            // read.
            QApplication::processEvents();
            const std::vector<Row> expected = AnalysisRowsOf(openedOn, reference.rows);
            const AnalysisTable& table = window->Table();
            // These are row numbers of the table in shown order, so a figure is looked up through
            // shown[i] and not through i.
            const std::vector<int>& shown = window->ShownRows();
            QVERIFY2(shown.size() == expected.size() &&
                         table.ListedCount() == int(reference.rows.size()),
                     qPrintable(
                         step +
                         u": %1 rows shown, expected %2"_s.arg(shown.size()).arg(expected.size())));
            // Both numbers in the label come from the same argument: all rows the list holds are
            // expected to be shown.
            QCOMPARE(window->CountLabel()->text(),
                     u"показано %1 из %1"_s.arg(reference.rows.size()));
            for (std::size_t i = 0; i < shown.size(); ++i) {
                for (int c = 0; c < 7; ++c) {
                    // The texts are read back as numbers because the table gives figures, not
                    // texts. An unreadable cell must be not-a-number on both sides.
                    const double want = FigureOf(expected[i][std::size_t(c)], separator);
                    const double got = table.Number(shown[i], c);
                    QVERIFY2(
                        (std::isnan(want) && std::isnan(got)) || want == got,
                        qPrintable(step + u", row %1, column %2: %3, expected %4 (%5)"_s.arg(i + 1)
                                              .arg(c)
                                              .arg(got)
                                              .arg(want)
                                              .arg(Describe(expected[i]))));
                }
            }
        };
        check(u"opened"_s);

        for (int step = 0; step < 30; ++step) {
            const int action = random.bounded(10);
            if (action < 5) {
                // Columns 1 to 7 only; the hidden key column is not clicked in this run.
                const int column = random.bounded(1, 8);
                form.ListView1_ColumnClick(column);
                reference.Click(column);
                check(u"click on column %1"_s.arg(column));
            } else if (action < 8) {
                const int choice = random.bounded(6);
                const int comparison = random.bounded(2);
                // Taken from a cell of the filtered column, so the row it came from lies exactly
                // on the limit. An empty list has no cell to offer and gets "0".
                const QString threshold =
                    reference.rows.empty() ? u"0"_s
                                           : reference.rows[std::size_t(random.bounded(qsizetype(
                                                 reference.rows.size())))][std::size_t(choice + 1)];
                WhenModalOpens([=](QDialog& filter) {
                    filter.findChild<QComboBox*>(u"Combo1"_s)->setCurrentIndex(choice);
                    filter.findChild<QComboBox*>(u"Combo2"_s)->setCurrentIndex(comparison);
                    filter.findChild<QLineEdit*>(u"Text1"_s)->setText(threshold);
                    filter.findChild<QPushButton*>(u"Command2"_s)->click();
                    if (filter.isVisible())
                        filter.reject();
                });
                form.Command3_Click();
                // Whether the step was taken is not asked: after a refused threshold the rows are
                // the same as before, and the check covers both cases.
                reference.Filter(choice, comparison, threshold);
                check(u"filter %1 %2 %3"_s.arg(choice).arg(comparison).arg(threshold));
            } else {
                form.undo_Click();
                reference.StepBack();
                check(u"step back"_s);
            }
        }
    }
};

// The main function made here creates the application object that the windows need before a test
// runs.
QTEST_MAIN(TestDifferential)
#include "tst_differential.moc"
