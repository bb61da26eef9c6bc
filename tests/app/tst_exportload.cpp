// The newer terminal's XML export through the main window: the list, the parameter box and the
// .set file of its passes, forward files beside it, and the exports that cannot be read.
#include "analysis/AnalysisWindow.h"
#include "app/Form1.h"
#include "platform/ListView.h"
#include "report/SpreadsheetExport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

QStringList Row(const ListView& list, int row)
{
    QStringList cells{list.Text(row)};
    for (int k = 1; k <= 6; ++k)
        cells.append(list.SubItems(row, k));
    return cells;
}

} // namespace

class TestExportLoad : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    test::FakeCommonDialog* dialog_ = nullptr;
    QStringList warnings_;

    std::unique_ptr<Form1> makeForm(const QString& separator)
    {
        Form1Services services;
        auto dialog = std::make_unique<test::FakeCommonDialog>();
        dialog_ = dialog.get();
        services.dialog = std::move(dialog);
        services.decimalSeparator = [separator] { return separator; };
        services.programFolder = folder_.path();
        services.showWarning = [this](const QString& message) { warnings_.append(message); };
        const QString ini = QDir(folder_.path()).filePath(u"analysis.ini"_s);
        services.analysisSettings = [ini] {
            return std::make_unique<QSettings>(ini, QSettings::IniFormat);
        };
        return std::make_unique<Form1>(std::move(services));
    }

    // A fixture copied into the test's folder, so that its forward file (or none) lies beside it.
    QString fixture(const QString& name, const QString& as)
    {
        const QString path = QDir(folder_.path()).filePath(as);
        QFile::remove(path);
        QFile::copy(test::DataPath(name), path);
        return path;
    }

private slots:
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
        QCOMPARE(form->ListView1->Count(), 3);
        QCOMPARE(Row(*form->ListView1, 1), firstRow);
        QCOMPARE(Row(*form->ListView1, 3), lastRow);
        QCOMPARE(form->Loaded().kind, LoadedReport::XmlExport);
        QVERIFY(warnings_.isEmpty());
        QVERIFY(form->Command3->isEnabled());
    }

    void savesThePassInTheNewerTerminalsForm()
    {
        const auto form = makeForm(u","_s);
        QVERIFY(form->OpenReport(fixture(u"xml_english.xml"_s, u"english.xml"_s)));
        // The pass with the large number keeps its inputs too, written as the export wrote them.
        form->ListView1->SetSelected(3);
        form->ListView1_ItemClick();
        QCOMPARE(form->Text1->toPlainText(), u"MovingPeriod=30\nLots=0.05\nUseTrailing=true"_s);
        const QString target = QDir(folder_.path()).filePath(u"pass.set"_s);
        dialog_->answers = {target};
        form->Command2_Click();
        QString expected = u"MovingPeriod=30\r\nLots=0.05\r\nUseTrailing=true\r\n"_s;
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar c : expected) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        QCOMPARE(test::ReadFileBytes(target), bytes);
    }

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
        fixture(u"xml_joined.forward.xml"_s, u"run.forward.xml"_s);
        QVERIFY(form->OpenReport(path));
        QCOMPARE(form->ListView1->Count(), 3);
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
        const int result = table.ColumnNamed(u"Результат"_s);
        const int forward = table.ColumnNamed(u"Форвард: Прибыль"_s);
        QVERIFY(result >= 0);
        QVERIFY(forward >= 0);
        // Row 2 of the list is pass 1 (sorted by pass number): Result 10300.
        QCOMPARE(table.Number(1, result), 10300.0);
        // Every pass either has its forward profit or none.
        int withForward = 0;
        for (int row = 0; row < table.RowCount(); ++row)
            withForward += table.Empty(row, forward) ? 0 : 1;
        QVERIFY(withForward > 0);
    }

    void anExportThatCannotBeReadSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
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
        QVERIFY(form->OpenReport(test::DataPath(u"report_cyrillic.htm"_s)));
        const int rows = form->ListView1->Count();
        QVERIFY(rows > 0);
        const QString caption = form->windowTitle();
        const QString box = form->Text1->toPlainText();
        QVERIFY(form->OpenReport(fixture(name, u"bad.xml"_s)));
        // As a file without a pass leaves it: the old list, its caption and its parameters.
        QCOMPARE(form->ListView1->Count(), rows);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->Text1->toPlainText(), box);
        QVERIFY(form->ListView1->Visible());
        QVERIFY(form->Command3->isEnabled());
        QVERIFY(form->Command5->isEnabled());
        QCOMPARE(form->Loaded().kind, LoadedReport::HtmlReport);
        QCOMPARE(warnings_.size(), 1);
        QVERIFY2(warnings_.first().contains(said), qPrintable(warnings_.first()));
    }
};

QTEST_MAIN(TestExportLoad)
#include "tst_exportload.moc"
