// The newer terminal's XML export through the main window: the list, the parameter box and the
// .set file of its passes, forward files beside it, and the exports that cannot be read.
#include "analysis/AnalysisSource.h"
#include "analysis/AnalysisWindow.h"
#include "app/Form1.h"
#include "passes/PassRecords.h"
#include "platform/Conversions.h"
#include "widgets/ListView.h"
#include "report/SpreadsheetExport.h"
#include "sort/uSc_ListView_Xtended_Sort.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Rows count from 1. Text gives the pass number and SubItems 1 to 6 the figures after it, so the
// result has seven cells in column order. They are the texts as shown, so a wrong decimal mark, a
// lost trailing zero or a "0" in place of an empty cell fails a comparison.
QStringList Row(const ListView& list, int row)
{
    QStringList cells{list.Store().Text(row)};
    for (int k = 1; k <= 6; ++k)
        cells.append(list.Store().SubItems(row, k));
    return cells;
}

} // namespace

// QTest runs every slot on this one object, so the folder and what earlier tests left in it stay
// for the later ones. Each test makes its own window through makeForm.
class TestExportLoad : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Not owned: the form made last holds the dialog. The pointer is good only as long as that
    // form lives, and the next makeForm replaces it.
    test::FakeCommonDialog* dialog_ = nullptr;
    // Filled by the form's warning callback in place of a message box, in the order the warnings
    // come.
    QStringList warnings_;

    // Gives the form scripted services. The callbacks capture this object, so the form must not
    // outlive it.
    std::unique_ptr<Form1> makeForm(const QString& separator)
    {
        Form1Services services;
        auto dialog = std::make_unique<test::FakeCommonDialog>();
        // Taken before the move below, which leaves the local unique_ptr empty.
        dialog_ = dialog.get();
        services.dialog = std::move(dialog);
        // Held by value: the form may ask for the separator after the caller's string is gone.
        services.decimalSeparator = [separator] { return separator; };
        services.programFolder = folder_.path();
        services.showWarning = [this](const QString& message) { warnings_.append(message); };
        const QString ini = QDir(folder_.path()).filePath(u"analysis.ini"_s);
        // A factory, not one object: each call opens the same ini file in the temporary folder,
        // which keeps the user's own settings out of the tests.
        services.analysisSettings = [ini] {
            return std::make_unique<QSettings>(ini, QSettings::IniFormat);
        };
        return std::make_unique<Form1>(std::move(services));
    }

    // A fixture copied into the test's folder, so that its forward file (or none) lies beside it.
    QString fixture(const QString& name, const QString& as)
    {
        const QString path = QDir(folder_.path()).filePath(as);
        // QFile::copy does not overwrite. Names such as english.xml are used by several tests and
        // data rows, and without the removal a later one would read the copy left by an earlier
        // one.
        QFile::remove(path);
        QFile::copy(test::DataPath(name), path);
        return path;
    }

private slots:
    // Runs before each test and each of its data rows, so a count of warnings is that of one run.
    void init() { warnings_.clear(); }

    void listsThePassesInBothLocales_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<QStringList>("lastRow");
        // Sorted by pass number; drawdown $ is profit / recovery factor, empty for a factor of 0.
        QTest::addRow("comma") << u","_s
                               << QStringList{u"0"_s, u"0"_s, u"0"_s, u""_s, u"0"_s, u""_s, u"0"_s}
                               << QStringList{u"4000000123"_s, u"-498,75"_s, u"200"_s, u"0,61"_s,
                                              u"-2,49"_s, u"1995,00"_s, u"25,1"_s};
        // The same figures as in the comma row, with only the mark changed. In the last row a
        // profit of -498.75 and a drawdown of 1995.00 belong to a recovery factor of -0.25.
        QTest::addRow("point") << u"."_s
                               << QStringList{u"0"_s, u"0"_s, u"0"_s, u""_s, u"0"_s, u""_s, u"0"_s}
                               << QStringList{u"4000000123"_s, u"-498.75"_s, u"200"_s, u"0.61"_s,
                                              u"-2.49"_s, u"1995.00"_s, u"25.1"_s};
    }

    void listsThePassesInBothLocales()
    {
        QFETCH(QString, separator);
        QFETCH(QStringList, firstRow);
        QFETCH(QStringList, lastRow);
        const auto form = makeForm(separator);
        const QString path = fixture(u"xml_english.xml"_s, u"english.xml"_s);
        QVERIFY(form->OpenReport(path));
        QCOMPARE(form->windowTitle(), u"Vantrel - "_s + path);
        QCOMPARE(form->ListView1->Store().Count(), 3);
        QCOMPARE(Row(*form->ListView1, 1), firstRow);
        // 4000000123 is above 2147483647, the largest signed 32-bit number. Read into an int it
        // could not keep its value, and with it its place as the last row.
        QCOMPARE(Row(*form->ListView1, 3), lastRow);
        QCOMPARE(form->Loaded().kind, LoadedReport::XmlExport);
        QVERIFY(warnings_.isEmpty());
        QVERIFY(form->Command3->isEnabled());
    }

    // As the terminal styles its figures: each shown in its cell's number format.
    void showsTheFiguresInTheirNumberFormats_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<QStringList>("secondRow");
        // Trailing zeros belong to the format, as in 4,54900. Pass 13 shows the difference between
        // a zero and no value: its profit is 0,00, while its profit factor and drawdown $ stay
        // empty and do not become 0,00.
        QTest::addRow("comma") << u","_s
                               << QStringList{u"12"_s, u"450,30"_s, u"1617"_s, u"1,86"_s,
                                              u"4,54900"_s, u"225,15"_s, u"21,19"_s}
                               << QStringList{u"13"_s, u"0,00"_s, u"0"_s, u""_s, u"0,00000"_s,
                                              u""_s, u"0,00"_s};
        QTest::addRow("point") << u"."_s
                               << QStringList{u"12"_s, u"450.30"_s, u"1617"_s, u"1.86"_s,
                                              u"4.54900"_s, u"225.15"_s, u"21.19"_s}
                               << QStringList{u"13"_s, u"0.00"_s, u"0"_s, u""_s, u"0.00000"_s,
                                              u""_s, u"0.00"_s};
    }

    void showsTheFiguresInTheirNumberFormats()
    {
        QFETCH(QString, separator);
        QFETCH(QStringList, firstRow);
        QFETCH(QStringList, secondRow);
        const auto form = makeForm(separator);
        QVERIFY(form->OpenReport(fixture(u"xml_styled.xml"_s, u"styled.xml"_s)));
        QCOMPARE(form->ListView1->Store().Count(), 2);
        QCOMPARE(Row(*form->ListView1, 1), firstRow);
        QCOMPARE(Row(*form->ListView1, 2), secondRow);
        QVERIFY(warnings_.isEmpty());
        // The inputs stay as written.
        form->ListView1->SetSelected(1);
        // The handler takes no row and works on the selection, so the selection has to be set
        // first. It is called directly because no mouse event happens here.
        form->ListView1_ItemClick();
        QCOMPARE(form->ParameterBoxText(), u"Period=14"_s);
    }

    // The terminal's own export leaves the profit factor and the drawdown of a pass without
    // trades empty: every figure column still sorts, the empty cells as the lowest value.
    void everyColumnOfAnExportSorts()
    {
        const auto form = makeForm(u","_s);
        QVERIFY(form->OpenReport(fixture(u"xml_english.xml"_s, u"english.xml"_s)));
        const ListView& list = *form->ListView1;
        // Columns count from 1, so the figures are 2 to 7, and column 2 is what SubItems calls 1.
        // Column 1 is left out: the list is already sorted by it after a load.
        for (int column = 2; column <= 7; ++column) {
            // The first click on a new column sorts ascending (0), the second turns it round (1).
            // That holds for each column because the one before it was a different column.
            for (int order = 0; order <= 1; ++order) {
                form->ListView1_ColumnClick(column);
                QCOMPARE(form->Sorter()->CurrentState().CurrentSortIndex, column);
                QCOMPARE(form->Sorter()->CurrentState().CurrentSortOrder, order);
                QVERIFY(list.Store().HeaderImageShown(column));
                QCOMPARE(list.Store().SortOrder(), order);
                std::vector<double> values; // empty cells as -infinity
                for (int row = 1; row <= list.Store().Count(); ++row) {
                    const QString cell = list.Store().Cell(row, column);
                    values.push_back(cell.isEmpty() ? -qInf()
                                                    : LocaleNumber(cell, u",").value_or(qQNaN()));
                }
                // A descending list is ascending when read from its end, and equal neighbours pass
                // either way. In column 4 the empty cell of pass 0 has to come before 0,61 in
                // ascending order and after it in descending order.
                QVERIFY2(order == 0 ? std::is_sorted(values.begin(), values.end())
                                    : std::is_sorted(values.rbegin(), values.rend()),
                         qPrintable(u"column %1"_s.arg(column)));
            }
        }
        // An HTML report's empty figure is no number again: the click changes nothing.
        const QString report = QDir(folder_.path()).filePath(u"empty_figure.htm"_s);
        // Pass 2 is written first and has the empty profit factor. The load puts pass 1 on top; a
        // sort by column 4 with empty cells lowest would put pass 2 there instead, so the top row
        // tells whether the click sorted.
        test::WriteFileBytes(report,
                             "<table>\r\n"
                             "<tr><td title=\"A=1; \">2</td><td>5</td><td>0</td><td></td>"
                             "<td>0</td><td>0</td><td>0</td></tr>\r\n"
                             "<tr><td title=\"A=2; \">1</td><td>6</td><td>3</td><td>1.5</td>"
                             "<td>0</td><td>0</td><td>0</td></tr>\r\n</table>");
        // The same form as before, so the load must also take back the export's rule that empty
        // cells sort.
        QVERIFY(form->OpenReport(report));
        QCOMPARE(form->Loaded().kind, LoadedReport::HtmlReport);
        QCOMPARE(list.Store().Count(), 2);
        const auto before = form->Sorter()->CurrentState();
        // The loop above ended on column 7, descending; the load has set the sort back to column
        // 1.
        QCOMPARE(before.CurrentSortIndex, 1);
        form->ListView1_ColumnClick(4);
        QCOMPARE(form->Sorter()->CurrentState(), before);
        QCOMPARE(list.Store().Text(1), u"1"_s);
        QVERIFY(list.Store().HeaderImageShown(1));
    }

    // The newer terminal's form is UTF-16 with the low byte first and a byte order mark in front,
    // with each line ended by CR LF, the last one too.
    void savesThePassInTheNewerTerminalsForm()
    {
        const auto form = makeForm(u","_s);
        QVERIFY(form->OpenReport(fixture(u"xml_english.xml"_s, u"english.xml"_s)));
        // The pass with the large number keeps its inputs too, written as the export wrote them.
        form->ListView1->SetSelected(3);
        form->ListView1_ItemClick();
        // toPlainText separates lines with a bare LF whatever was put in. The CR LF and the
        // closing line end appear only in the saved file.
        QCOMPARE(form->Text1->toPlainText(), u"MovingPeriod=30\nLots=0.05\nUseTrailing=true"_s);
        const QString target = QDir(folder_.path()).filePath(u"pass.set"_s);
        // The save asks the dialog for its path, so the answer has to be ready before the click.
        dialog_->answers = {target};
        form->Command2_Click();
        QString expected = u"MovingPeriod=30\r\nLots=0.05\r\nUseTrailing=true\r\n"_s;
        QByteArray bytes("\xFF\xFE", 2);
        // Built by hand, byte by byte, so that the expected bytes depend neither on the program's
        // encoder nor on the byte order of the machine: "M" is 4D 00.
        for (const QChar c : expected) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        QCOMPARE(test::ReadFileBytes(target), bytes);
    }

    // The encoding of a save follows the report loaded now, not the one the window opened first.
    // The order of the two loads is what this test is about.
    void anHtmlReportAfterAnExportSavesEightBitsAgain()
    {
        const auto form = makeForm(u","_s);
        QVERIFY(form->OpenReport(fixture(u"xml_english.xml"_s, u"english.xml"_s)));
        QVERIFY(form->OpenReport(test::DataPath(u"report_cyrillic.htm"_s)));
        QCOMPARE(form->Loaded().kind, LoadedReport::HtmlReport);
        const QString target = QDir(folder_.path()).filePath(u"html.set"_s);
        dialog_->answers = {target};
        form->Command2_Click();
        QVERIFY(!test::ReadFileBytes(target).startsWith("\xFF\xFE"));
    }

    void joinsTheForwardFileBesideIt()
    {
        const auto form = makeForm(u","_s);
        const QString path = fixture(u"xml_joined.xml"_s, u"run.xml"_s);
        // OpenReport is given only run.xml. The forward file is found by its name, run.forward.xml
        // for run.xml, so it has to lie in the same folder before the load.
        fixture(u"xml_joined.forward.xml"_s, u"run.forward.xml"_s);
        QVERIFY(form->OpenReport(path));
        QCOMPARE(form->ListView1->Store().Count(), 3);
        // Checked first because the next lines dereference it.
        QVERIFY(form->Loaded().forward);
        QCOMPARE(form->Loaded().forward->kind, ForwardJoin::Joined);
        QVERIFY(form->Loaded().forward->columns.contains(u"Форвард: Прибыль"_s));
    }

    void theAnalysisWindowHasTheExportsFurtherFigures()
    {
        const auto form = makeForm(u","_s);
        const QString path = fixture(u"xml_joined.xml"_s, u"run.xml"_s);
        fixture(u"xml_joined.forward.xml"_s, u"run.forward.xml"_s);
        QVERIFY(form->OpenReport(path));
        // A report opened from the command line or by a drop enables "Анализ" as the button's.
        QVERIFY(form->Command5->isEnabled());
        form->Command5_Click();
        AnalysisWindow* window = form->Analysis();
        QVERIFY(window);
        const AnalysisTable& table = window->Table();
        // The test takes an index of 0 or more as a found column. Both are checked before use, as
        // Number and Empty below need a real column.
        const int result = table.ColumnNamed(u"Результат"_s);
        const int forward = table.ColumnNamed(u"Форвард: Прибыль"_s);
        QVERIFY(result >= 0);
        QVERIFY(forward >= 0);
        // Row 2 of the list is pass 1 (sorted by pass number): Result 10300.
        QCOMPARE(table.Number(1, result), 10300.0);
        // Every pass either has its forward profit or none.
        int withForward = 0;
        // Empty tells a pass without a forward result from one whose forward profit is 0. At least
        // one pass must have been joined; how many is left open.
        for (int row = 0; row < table.RowCount(); ++row)
            withForward += table.Empty(row, forward) ? 0 : 1;
        QVERIFY(withForward > 0);
    }

    // A pass that lacks inputs names them all the same, as the export's header does; the texts
    // are the export's, made when shown, saved or analysed, and not stored for every pass.
    void aSparseExportsPassesNameEveryInput()
    {
        const auto form = makeForm(u","_s);
        // An HTML report comes first as the contrast: its parameter texts are stored with the
        // records, so bytes are in use and nothing is made on demand.
        QVERIFY(form->OpenReport(test::DataPath(u"report_cyrillic.htm"_s)));
        QVERIFY(form->Records()->StoredBytes() > 0);
        QVERIFY(!form->Records()->ParametersMade());
        QVERIFY(form->OpenReport(fixture(u"xml_sparse_inputs.xml"_s, u"sparse.xml"_s)));
        QCOMPARE(form->ListView1->Store().Count(), 4);
        QVERIFY(form->Records()->ParametersMade());
        form->ListView1->SetSelected(1);
        form->ListView1_ItemClick();
        // An input the pass lacks keeps its name with nothing after the "=", in the place it has
        // among the inputs. Lots stays "0.10" as written, zero and point included, although the
        // form's decimal mark is a comma.
        QCOMPARE(form->ParameterBoxText(), u"Период_скользящей_средней=\r\nLots=0.10\r\nMode="_s);
        // A pass number given twice: each of its rows shows its own inputs.
        for (const int row : {4, 3}) {
            form->ListView1->SetSelected(row);
            form->ListView1_ItemClick();
            QCOMPARE(form->ParameterBoxText(),
                     form->ListView1->Store().SubItems(row, 1) == u"31"_s
                         ? u"Период_скользящей_средней=14\r\nLots=\r\nMode=два"_s
                         : u"Период_скользящей_средней=\r\nLots=\r\nMode=один"_s);
        }
        // The loop ends with row 3 selected. If the pass with profit 31 is row 4 instead, it is
        // selected here, so that the save below has one fixed expected text.
        if (form->ListView1->Store().SubItems(3, 1) != u"31"_s) {
            form->ListView1->SetSelected(4);
            form->ListView1_ItemClick();
        }
        const QString target = QDir(folder_.path()).filePath(u"sparse.set"_s);
        dialog_->answers = {target};
        form->Command2_Click();
        const QString expected = u"Период_скользящей_средней=14\r\nLots=\r\nMode=два\r\n"_s;
        QByteArray bytes("\xFF\xFE", 2);
        // The Cyrillic letters give high bytes that are not zero, which a plain Latin text would
        // not test: "П" is U+041F and is written 1F 04.
        for (const QChar c : expected)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QCOMPARE(test::ReadFileBytes(target), bytes);

        form->Command5_Click();
        const AnalysisTable& table = form->Analysis()->Table();
        const int lots = table.ColumnNamed(u"Lots"_s);
        const int period = table.ColumnNamed(u"Период_скользящей_средней"_s);
        const int mode = table.ColumnNamed(u"Mode"_s);
        QVERIFY(lots >= 0 && period >= 0 && mode >= 0);
        // The text "0.10" becomes the number 0.1: inputs are read with a point even when the list
        // shows commas.
        QCOMPARE(table.Number(0, lots), 0.1);
        // Table row 1 is a pass without Lots. It must stay empty and not turn into 0, which would
        // look like a real value.
        QVERIFY(table.Empty(1, lots));
        // The two passes with the same number again, as table rows 2 and 3. The list needs row + 1
        // for the same pass.
        for (const int row : {2, 3}) {
            const bool second = form->ListView1->Store().SubItems(row + 1, 1) == u"31"_s;
            QCOMPARE(table.Text(row, mode, u","), second ? u"два"_s : u"один"_s);
            if (second)
                QCOMPARE(table.Number(row, period), 14.0);
            else
                QVERIFY(table.Empty(row, period));
        }

        // Another load takes the export's texts away.
        QVERIFY(form->OpenReport(test::DataPath(u"report_cyrillic.htm"_s)));
        // Checked after a load of the other kind, so that the HTML passes cannot be shown with
        // texts made from the export.
        QVERIFY(!form->Records()->ParametersMade());
    }

    // Every row shows and saves its own inputs, whatever its pass number: 100,000 and above,
    // negative, beyond 2^53 (where two numbers read as one double), written "007", a number given
    // twice, a pass "number" that is no number. Each fixture's input Id is the row's profit.
    void everyRowShowsAndSavesItsOwnInputs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("utf16");
        // Runs the same checks once more on rows that were filtered and put back, because a step
        // back rebuilds the list and must tie each row to its own record again.
        QTest::addColumn<bool>("afterStepBack");
        const QString html = u"report_pass_numbers_of_every_kind.htm"_s;
        const QString xml = u"xml_pass_numbers_of_every_kind.xml"_s;
        QTest::addRow("html") << html << 10 << false << false;
        QTest::addRow("xml") << xml << 8 << true << false;
        QTest::addRow("html, after a step back") << html << 10 << false << true;
        QTest::addRow("xml, after a step back") << xml << 8 << true << true;
    }

    void everyRowShowsAndSavesItsOwnInputs()
    {
        QFETCH(QString, name);
        QFETCH(int, rows);
        QFETCH(bool, utf16);
        QFETCH(bool, afterStepBack);
        const auto form = makeForm(u"."_s);
        QVERIFY(form->OpenReport(fixture(name, name)));
        QCOMPARE(form->ListView1->Store().Count(), rows);
        if (afterStepBack) {
            // A filter step and a step back give every row its own record again.
            std::vector<bool> keep(std::size_t(rows), true);
            // The mask counts from 0, so this drops list row 2 and every row after it moves up by
            // one. A link kept by row position would then be wrong.
            keep[1] = false;
            // Goes straight to the records, without the filter dialog. The mask has one entry for
            // each row shown.
            form->AnalysisBridge().ApplyFilterToRecords(keep, u"без второго"_s);
            QCOMPARE(form->ListView1->Store().Count(), rows - 1);
            form->undo_Click();
            QCOMPARE(form->ListView1->Store().Count(), rows);
        }
        QSet<QString> seen;
        for (int row = 1; row <= rows; ++row) {
            form->ListView1->SetSelected(row);
            form->ListView1_ItemClick();
            // The profit goes through a number to lose its decimals, so a cell of "31.00" would
            // give "Id=31", as the fixture writes it.
            const QString id =
                u"Id="_s +
                QString::number(int(form->ListView1->Store().SubItems(row, 1).toDouble()));
            // Only the first line is compared, so a fixture may have more inputs after Id.
            QCOMPARE(form->ParameterBoxText().section(u"\r\n"_s, 0, 0), id);
            QVERIFY(form->Command2->isEnabled());
            // A file for each row, so that within a run one row's save cannot pass for another's.
            const QString target = QDir(folder_.path()).filePath(u"row%1.set"_s.arg(row));
            dialog_->answers = {target};
            form->Command2_Click();
            const QByteArray bytes = test::ReadFileBytes(target);
            // The UTF-16 text starts after the two bytes of the mark, and two bytes make one unit:
            // a file of 22 bytes holds 10. Latin-1 is enough for the other case, since the line
            // compared is plain ASCII.
            const QString saved =
                utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                           (bytes.size() - 2) / 2)
                      : QString::fromLatin1(bytes);
            QCOMPARE(saved.section(u"\r\n"_s, 0, 0), id);
            seen.insert(id);
        }
        // As many different Ids as rows: no two rows gave the same inputs, even where they share a
        // pass number.
        QCOMPARE(seen.size(), rows);
        QVERIFY(warnings_.isEmpty());
    }

    void anExportThatCannotBeReadSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        // A part of the warning, not the whole: it names what was wrong, and the wording around it
        // is free to change.
        QTest::addColumn<QString>("said");
        QTest::addRow("no pass") << u"xml_bad_no_pass.xml"_s << u"нет столбца Pass"_s;
        QTest::addRow("no profit") << u"xml_bad_no_profit.xml"_s << u"Profit"_s;
        QTest::addRow("no header") << u"xml_bad_no_header.xml"_s << u"xml-отчет"_s;
    }

    void anExportThatCannotBeReadSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, said);
        const auto form = makeForm(u","_s);
        // A good report goes in first, so there is a list, a caption and a parameter text that the
        // failed load could damage.
        QVERIFY(form->OpenReport(test::DataPath(u"report_cyrillic.htm"_s)));
        const int rows = form->ListView1->Store().Count();
        QVERIFY(rows > 0);
        const QString caption = form->windowTitle();
        const QString box = form->Text1->toPlainText();
        // OpenReport returns true here although the export cannot be read, so its result does not
        // mean that a report was taken in. The failure shows in the warning and in Loaded, which
        // stays as it was.
        QVERIFY(form->OpenReport(fixture(name, u"bad.xml"_s)));
        // As a file without a pass leaves it: the old list, its caption and its parameters.
        QCOMPARE(form->ListView1->Store().Count(), rows);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->Text1->toPlainText(), box);
        QVERIFY(form->ListView1->Visible());
        QVERIFY(form->Command3->isEnabled());
        QVERIFY(form->Command5->isEnabled());
        // The list on view is still the HTML report's, so the kind must not have become that of
        // the failed export.
        QCOMPARE(form->Loaded().kind, LoadedReport::HtmlReport);
        // Exactly one: the failure is told, and not told again by a later stage of the load.
        QCOMPARE(warnings_.size(), 1);
        QVERIFY2(warnings_.first().contains(said), qPrintable(warnings_.first()));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestExportLoad)
#include "tst_exportload.moc"
