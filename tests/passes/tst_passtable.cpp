/*
 * Checks the columns of the pass list and the table that keeps parameter texts by pass number. A
 * pass number arrives as an item's text, is read with the given decimal separator and rounded down
 * to an index; a number without a place is neither stored nor found. Other tests load texts over
 * earlier ones, put a PassParameterSource before the stored texts, and fill one table through
 * PassParameterWriter and a second one text by text to compare the two.
 */
#include "passes/PassTable.h"
#include "widgets/ListView.h"
#include "report/PassListColumns.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vantrel;
using namespace Qt::StringLiterals;

class TestPassTable : public QObject {
    Q_OBJECT
private slots:
    void columnsCarryCaptionsAndSortKind()
    {
        ListView list;
        AddPassColumns(list.Store());
        QCOMPARE(list.Store().ColumnCount(), 7);
        const QStringList captions{u"Проход"_s,
                                   u"Прибыль"_s,
                                   u"Всего сделок"_s,
                                   u"Прибыльность"_s,
                                   u"Матожидание выигрыша"_s,
                                   u"Просадка $"_s,
                                   u"Просадка %"_s};
        // The store counts its columns from 1 and the caption list from 0, hence the column - 1
        // below.
        for (int column = 1; column <= 7; ++column) {
            QCOMPARE(list.Store().ColumnText(column), captions[column - 1]);
            QCOMPARE(list.Store().ColumnTag(column), u"4"_s);
        }
    }

    void passNumberIndexesTheParameterTexts_data()
    {
        QTest::addColumn<QString>("itemText");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("index"); // -1: no place for it
        QTest::newRow("plain") << u"17"_s << u","_s << 17;
        QTest::newRow("leading zeros") << u"007"_s << u","_s << 7;
        QTest::newRow("fraction goes down") << u"12,9"_s << u","_s << 12;
        QTest::newRow("first") << u"0"_s << u"."_s << 0;
        QTest::newRow("last") << u"99999"_s << u"."_s << 99999;
        QTest::newRow("too large") << u"100000"_s << u"."_s << -1;
        QTest::newRow("negative") << u"-1"_s << u"."_s << -1;
        // Rounding down takes -0.5 to -1, which has no place. Cutting off the fraction instead
        // would file the text under pass 0.
        QTest::newRow("just below zero") << u"-0.5"_s << u"."_s << -1;
        // Far beyond a 64-bit integer, so the range has to be judged on the double: converting
        // such a value to an integer first is undefined in C++.
        QTest::newRow("huge") << u"1e300"_s << u"."_s << -1;
        QTest::newRow("no number") << u"abc"_s << u"."_s << -1;
        QTest::newRow("empty") << QString() << u"."_s << -1;
    }

    void passNumberIndexesTheParameterTexts()
    {
        QFETCH(QString, itemText);
        QFETCH(QString, separator);
        QFETCH(int, index);
        PassParameters parameters;
        parameters.Store(itemText, separator, u"A=1; "_s);
        // For index -1 this covers both calls at once: Store must have dropped the text, and
        // LookUp must find nothing.
        QCOMPARE(parameters.LookUp(itemText, separator), index < 0 ? QString() : u"A=1; "_s);
        if (index >= 0)
            QCOMPARE(parameters.At(index), u"A=1; "_s);
    }

    void laterLoadsOverwriteOnlyTheirOwnPasses()
    {
        PassParameters parameters;
        for (int pass = 1; pass <= 50; ++pass)
            parameters.Store(QString::number(pass), u"."_s, u"first %1"_s.arg(pass));
        for (int pass = 1; pass <= 20; ++pass)
            parameters.Store(QString::number(pass), u"."_s, u"second %1"_s.arg(pass));
        // Passes 20 and 21 lie on the two sides of the point where the second load ends.
        QCOMPARE(parameters.At(20), u"second 20"_s);
        QCOMPARE(parameters.At(21), u"first 21"_s);
        QCOMPARE(parameters.At(100000), QString());
        QCOMPARE(parameters.At(-1), QString());
    }

    void textsSurviveLoadsOverLoads()
    {
        // Texts of tens of megabytes over many loads: the blocks of overwritten texts go, the
        // passes a later load does not have keep theirs, texts beyond the code page keep every
        // character.
        PassParameters parameters;
        const QString big(3000, u'x');
        // Load 0 fills passes 0 to 19999 with about 60 million characters, and the five later
        // loads begin at pass 1. Pass 0 thus holds the one text of load 0 still in use, which must
        // survive while those stored around it are replaced.
        for (int load = 0; load < 6; ++load) {
            for (int pass = load == 0 ? 0 : 1; pass < 20000; ++pass)
                parameters.Store(QString::number(pass), u"."_s,
                                 u"L%1 P%2 "_s.arg(load).arg(pass) + big);
        }
        parameters.Store(u"19999"_s, u"."_s, u"Ω≈ 😀"_s);
        QCOMPARE(parameters.At(0), u"L0 P0 "_s + big);
        QCOMPARE(parameters.At(1), u"L5 P1 "_s + big);
        QCOMPARE(parameters.At(12345), u"L5 P12345 "_s + big);
        QCOMPARE(parameters.At(19999), u"Ω≈ 😀"_s);
        // An export's large pass numbers have places only while an export is loaded.
        parameters.AcceptAnyPassNumber(true);
        parameters.Store(u"4000000123"_s, u"."_s, u"Big=1"_s);
        QCOMPARE(parameters.LookUp(u"4000000123"_s, u"."_s), u"Big=1"_s);
        // Switching back hides the large pass number again, but the texts under small numbers have
        // to stay, as pass 0 shows below.
        parameters.AcceptAnyPassNumber(false);
        QCOMPARE(parameters.LookUp(u"4000000123"_s, u"."_s), QString());
        QCOMPARE(parameters.At(0), u"L0 P0 "_s + big);
    }

    void aSourceIsAskedBeforeTheStoredTexts()
    {
        // A source with texts for the even pass numbers only.
        class Even final : public PassParameterSource {
        public:
            // An empty optional passes the question on to the stored texts; a text in it settles
            // the answer.
            std::optional<QString> Text(qint64 number) const override
            {
                if (number % 2 != 0)
                    return std::nullopt;
                return u"N=%1"_s.arg(number);
            }
        };
        PassParameters parameters;
        parameters.AcceptAnyPassNumber(true);
        parameters.Store(u"4"_s, u"."_s, u"stored 4"_s);
        parameters.Store(u"5"_s, u"."_s, u"stored 5"_s);
        parameters.SetSource(std::make_shared<const Even>());
        QCOMPARE(parameters.LookUp(u"4"_s, u"."_s), u"N=4"_s);
        // The source is asked with the number that was read and not with the item's text, so 004
        // and 4 are one pass.
        QCOMPARE(parameters.LookUp(u"004"_s, u"."_s), u"N=4"_s);
        // Beyond a signed 32-bit integer, and answered by the source although nothing was stored
        // under it.
        QCOMPARE(parameters.LookUp(u"4000000000"_s, u"."_s), u"N=4000000000"_s);
        QCOMPARE(parameters.LookUp(u"5"_s, u"."_s), u"stored 5"_s);
        // No place, no text, whatever the source holds.
        QCOMPARE(parameters.LookUp(u"-2"_s, u"."_s), QString());
        QCOMPARE(parameters.LookUp(u"x"_s, u"."_s), QString());
        // The source covers the stored texts without replacing them: once it is taken away, the
        // text stored for pass 4 before it was set shows again.
        parameters.SetSource(nullptr);
        QCOMPARE(parameters.LookUp(u"4"_s, u"."_s), u"stored 4"_s);
    }

    void theWriterStoresAsStoreBytesDoes()
    {
        // Loads over loads in random pass order, with passes given twice (close together and far
        // apart) and numbers without a place: the writer's table must end as the one filled text
        // by text, also when blocks are freed and the table compacted while texts are pending.
        PassParameters byText;
        PassParameters byWriter;
        // The fixed seed gives the same pass numbers and text lengths in every run, so a
        // difference found here can be repeated.
        QRandomGenerator random(5);
        for (int load = 0; load < 5; ++load) {
            std::vector<QString> numbers;
            // Even loads draw from 0 to 39999 and odd ones from 0 to 99999, so loads overlap in
            // part and older texts stay in use between newer ones.
            for (int pass = 0; pass < 30000; ++pass)
                numbers.push_back(QString::number(random.bounded(load % 2 == 0 ? 40000 : 100000)));
            // Three numbers without a place, then pass 7 twice in a row. The line after it repeats
            // the load's first number at the very end, for the pair far apart.
            numbers.insert(numbers.begin() + 100, {u"x"_s, u"-1"_s, u"100000"_s, u"7"_s, u"7"_s});
            numbers.push_back(numbers.front());
            // Lives for one load and is gone before the tables are compared. The last Flush comes
            // at k = 28000 of 30006 texts, so the 2005 texts after it must have reached the table
            // by the time the writer is destroyed.
            PassParameterWriter writer(byWriter);
            for (std::size_t k = 0; k < numbers.size(); ++k) {
                // The load and the position k make each text unlike the others, so a pass left
                // with an older text shows even when the lengths agree.
                const QByteArray text = QByteArray::number(load) + ' ' +
                                        QByteArray::number(qulonglong(k)) +
                                        QByteArray(random.bounded(1, 600), 'p');
                byText.StoreBytes(numbers[k], u"."_s, text);
                writer.StoreBytes(numbers[k], u"."_s, text);
                if (k % 7000 == 0)
                    writer.Flush();
            }
        }
        // Goes through the whole table, so passes that no load touched are compared as well.
        for (int pass = 0; pass < PassParameters::Size; ++pass) {
            if (byWriter.At(pass) != byText.At(pass))
                QFAIL(qPrintable(u"pass %1 differs"_s.arg(pass)));
        }
    }
};

QTEST_MAIN(TestPassTable)
#include "tst_passtable.moc"
