// A report read without a window, held to the main window's load of the same file: the same
// records with the same texts and parameter texts, in the list's order.
#include "app/Form1.h"
#include "passes/PassRecords.h"
#include "widgets/ListView.h"
#include "report/PassFileLoad.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;
using namespace Qt::StringLiterals;

class TestPassFileLoad : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

    // A fixture copied into the test's folder with the forward file beside it, if it has one.
    QString fixture(const QString& name)
    {
        // For "xml_joined.xml" the second name is "xml_joined.forward.xml". A ".htm" name holds no
        // ".xml", so both entries are equal and the file is simply copied again.
        for (const QString& file : {name, QString(name).replace(u".xml"_s, u".forward.xml"_s)}) {
            const QString to = QDir(folder_.path()).filePath(file);
            // QFile::copy does not overwrite, so a copy left from before has to go first.
            QFile::remove(to);
            QFile::copy(test::DataPath(file), to);
        }
        return QDir(folder_.path()).filePath(name);
    }

private slots:
    void givesTheWindowsRecordsInTheListsOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromExport");
        for (const char* name : {"report_cyrillic.htm", "report_pass_numbers_of_every_kind.htm",
                                 "report_decimal_marks.htm", "report_pass_numbers.htm"})
            QTest::addRow("%s", name) << QString::fromLatin1(name) << false;
        for (const char* name : {"xml_joined.xml", "xml_sparse_inputs.xml", "xml_index_gaps.xml",
                                 "xml_pass_numbers_of_every_kind.xml", "xml_russian.xml"})
            QTest::addRow("%s", name) << QString::fromLatin1(name) << true;
    }

    void givesTheWindowsRecordsInTheListsOrder()
    {
        QFETCH(QString, name);
        QFETCH(bool, fromExport);
        const QString path = fixture(name);
        Form1Services services;
        services.dialog = std::make_unique<test::FakeCommonDialog>();
        services.decimalSeparator = [] { return u"."_s; };
        services.programFolder = folder_.path();
        services.showWarning = [](const QString&) {};
        Form1 form(std::move(services));
        QVERIFY(form.OpenReport(path));
        const ListView& list = *form.ListView1;
        const PassRecords& shown = *form.Records();

        const PassFileLoad file = LoadPassFile(path);
        // Checked before the records are dereferenced: on failure the macro leaves the test here.
        QVERIFY2(file.Ok(), qPrintable(file.error));
        QCOMPARE(file.fromExport, fromExport);
        const PassRecords& read = *file.records;
        QCOMPARE(read.RecordCount(), shown.RecordCount());
        // The equal sizes keep the index into file.order within range in the loop below.
        QCOMPARE(file.order.size(), std::size_t(list.Store().Count()));
        for (int row = 1; row <= list.Store().Count(); ++row) {
            // List rows count from 1 and the order from 0, so row 1 is held to order[0].
            const std::uint32_t record = file.order[std::size_t(row - 1)];
            QCOMPARE(record, list.Store().RowOrigin(row));
            for (int column = 1; column <= 7; ++column)
                QCOMPARE(read.Text(record, column), list.Store().Cell(row, column));
            // Parameter texts are asked for by record, not by list row, so a sorted list does not
            // disturb the comparison.
            QCOMPARE(read.ParameterText(record), shown.ParameterText(record));
        }
        QCOMPARE(read.FurtherFigures().size(), shown.FurtherFigures().size());
        // Figure names are compared by position, so their order must match too. Their texts are
        // compared in record order, not list order.
        for (std::size_t f = 0; f < read.FurtherFigures().size(); ++f) {
            QCOMPARE(read.FurtherFigures()[f].name, shown.FurtherFigures()[f].name);
            for (std::size_t record = 0; record < read.RecordCount(); ++record)
                QCOMPARE(read.FurtherFigureText(f, record), shown.FurtherFigureText(f, record));
        }
    }

    void aFileWithoutPassesSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("forward");
        QTest::addColumn<QString>("said");
        QTest::addRow("no such file") << u"missing.htm"_s << QString() << u"не удалось прочитать"_s;
        QTest::addRow("no passes") << u"report_empty.htm"_s << QString() << u"нет проходов"_s;
        QTest::addRow("no xml") << u"xml_bad_no_profit.xml"_s << QString()
                                << u"не прочитан как xml-отчет"_s;
        // The same report loads in the test above, so the refusal here must come from the forward
        // file given with it.
        QTest::addRow("forward to a report")
            << u"report_cyrillic.htm"_s << u"xml_joined.xml"_s << u"только к xml-выгрузке"_s;
    }

    void aFileWithoutPassesSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, forward);
        QFETCH(QString, said);
        const PassFileLoad file = LoadPassFile(
            test::DataPath(name), forward.isEmpty() ? QString() : test::DataPath(forward));
        QVERIFY(!file.Ok());
        QVERIFY2(file.error.contains(said), qPrintable(file.error));
        // A failed load must leave neither records nor an order behind, not just a message.
        QVERIFY(!file.records);
        QVERIFY(file.order.empty());
    }
};

QTEST_MAIN(TestPassFileLoad)
#include "tst_passfileload.moc"
