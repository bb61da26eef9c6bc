/*
 * Checks that records put together by PassRecordsBuilder read back unchanged from the PassRecords
 * that Finish hands out, and that parameter texts give the same input columns by different routes.
 * The tests build a small or a deliberately awkward load, then ask it by record index and column
 * number. For the input columns the reference is one InputParser::Build over all texts; parsing in
 * parts and parsing from stored pieces are both held against it with SameInputColumns, over one
 * shared table of texts. Number columns are checked for sharing between threads and over a load
 * large enough to be read in parts.
 */
#include "passes/InputColumns.h"
#include "passes/ParameterTexts.h"
#include "passes/PassRecords.h"
#include "platform/Cp1251.h"
#include "tests/support/SameInputColumns.h"

#include <QTest>

#include <cmath>
#include <future>
#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Two rows appended as a reader's batch does, then one on its own.
std::shared_ptr<const PassRecords> ThreeRecords()
{
    PassRecordsBuilder builder;
    // The texts of both rows run together without a separator, and the lengths alone cut them
    // apart: 14 lengths, seven to a row, adding up to the 26 characters here. Changing a text
    // means changing its length too, or the texts after it shift.
    const std::u16string chars = u"7"
                                 u"10,5"
                                 u"3"
                                 u"1,2"
                                 u"3,5"
                                 u"5"
                                 u"0,5"
                                 u"7"
                                 u"-2"
                                 u"1"
                                 u""
                                 u"-2"
                                 u"2"
                                 u"0,2";
    const std::vector<std::uint32_t> lengths{1, 4, 1, 3, 3, 1, 3, 1, 2, 1, 0, 2, 1, 3};
    builder.AppendTexts(chars.data(), lengths.data(), 2);
    // Parameter texts go to the records in the order appended, the first as bytes to record 0 and
    // the second as UTF-16 to record 1, so both ways in are read back.
    builder.AppendParameterBytes("A=1; B=x");
    builder.AppendParameterText(u"A=2; B=ёж"_s);
    builder.AppendRecord({u"abc", u"", u"", u"", u"", u"", u""});
    builder.AppendParameterText(u"A=3; Ω=1"_s); // no Windows-1251 letter
    return builder.Finish();
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data instead fills the table whose
// rows the slot of the same name then goes through, fetching the columns with QFETCH.
class TestPassRecords : public QObject {
    Q_OBJECT
private slots:
    // A parse in parts side by side gives the columns of one parse over all rows, also where
    // a part alone sees a column otherwise than the whole does.
    void inputsInPartsAreThoseOfOneParse_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("grid") << QStringList{u"A=1; B=0,5"_s, u"A=2; B=1,5"_s, u"A=3; B=2"_s,
                                             u"A=1; B=0,5"_s, u"A=2; B=7"_s,   u"A=3; B=8"_s};
        QTest::newRow("one value in every part")
            << QStringList{u"C=x; A=1"_s, u"C=x; A=2"_s, u"C=x; A=3"_s, u"C=x; A=4"_s};
        // Cut in two, the first half sees K only as 1 and the second only as 1.0. Either half has
        // a single text for K, while the whole has two texts for one number, which joining the
        // halves has to bring out.
        QTest::newRow("one number, two ways of writing it")
            << QStringList{u"K=1; A=1"_s, u"K=1; A=2"_s, u"K=1.0; A=3"_s, u"K=1.0; A=4"_s};
        // Cut in two, rows 0 to 2 look like a column of numbers and rows 3 to 5 hold A=x, so what
        // the first half concludes about A cannot stand for the whole.
        QTest::newRow("numbers in one part, a text in another")
            << QStringList{u"A=1"_s, u"A=2"_s, u"A=3"_s, u"A=x"_s, u"A=4"_s, u"A=5"_s};
        QTest::newRow("names first met in a later part")
            << QStringList{u"A=1"_s, u"A=2"_s, u"A=3; Z=y"_s, u"Q=1; A=4"_s, u"A=5; Z=x"_s};
        // Cut in two, the halves meet b, a, c and a, d, b. An order taken from the second half
        // alone would differ from the order b, a, c, d of the whole.
        QTest::newRow("texts first met in another order")
            << QStringList{u"T=b"_s, u"T=a"_s, u"T=c"_s, u"T=a"_s, u"T=d"_s, u"T=b"_s};
        QTest::newRow("repeats, unnamed pieces, empty values")
            << QStringList{u"A=1;A=2; x"_s,  u"A=; y; =3"_s,       u""_s,
                           u"A=4;A=5;A=6"_s, u"  ;; B = a = b "_s, u"A=1"_s};
        QTest::newRow("a part without rows having a column")
            << QStringList{u"A=1"_s, u"A=1"_s, u"A=1"_s, u"A=1; B="_s, u"A=1; B=2"_s, u"A=1"_s};
        // Twelve texts of 100 names each, with no name shared, make 1200 names: the text for i = 1
        // runs from N100=0; to N199=99;.
        QStringList many;
        for (int i = 0; i < 12; ++i) {
            QString text;
            for (int n = 0; n < 100; ++n)
                text += u"N%1=%2;"_s.arg(i * 100 + n).arg(n);
            many << text;
        }
        QTest::newRow("more names than columns") << many;
        QTest::newRow("Cyrillic names, blanks of the code page")
            << QStringList{u"Лоты\u00A0=\u00A00,1; Режим = быстрый"_s, u"Лоты=0,2;Режим=\u00A0"_s,
                           u"\u00A0;Лоты=0,1;Лоты=0,3"_s, u"Режим=медленный; ;Лоты=x"_s};
        QTest::newRow("texts beginning and ending with the separator")
            << QStringList{u";A=1;"_s, u"A=2;;"_s, u";;A=3"_s, u";"_s, u"A=1;"_s};
    }
    void inputsInPartsAreThoseOfOneParse()
    {
        QFETCH(QStringList, texts);
        const std::vector<QString> all(texts.begin(), texts.end());
        InputParser parser;
        const std::vector<InputColumn> whole = parser.Build(all, u",");
        // Seven parts are more than the rows of each table entry except the one of twelve texts,
        // so the case of more parts than rows is covered too.
        for (const std::size_t parts : {2, 3, 4, 7}) {
            const std::vector<InputColumn> inParts = InputParser::BuildInParts(
                all.size(), [&](std::size_t row) { return all[row]; }, u",", parts);
            QVERIFY2(test::SameInputColumns(inParts, whole), qPrintable(u"%1 parts"_s.arg(parts)));
        }
    }
    // Texts kept as the pieces of their blocks are read piece by piece: the columns are those
    // of a parse of the texts themselves, in parts or not. The texts go in between records of a
    // long filler so that blocks fill and are cut; a few go in as UTF-16, as an export's do.
    void inputsFromPiecesAreThoseOfTheTexts_data() { inputsInPartsAreThoseOfOneParse_data(); }
    void inputsFromPiecesAreThoseOfTheTexts()
    {
        QFETCH(QStringList, texts);
        // The filler is 2007 characters long, which brings the loop below to its five MiB in far
        // fewer rounds than the short texts would need.
        const QString filler = u"F="_s + QString(2000, u'f') + u"; G=1"_s;
        // Takes the same texts in the same order as the builder. The columns are compared row by
        // row, so a text given to one of the two alone would shift them apart.
        std::vector<QString> all;
        ParameterTextsBuilder builder;
        std::size_t bytes = 0;
        for (std::size_t round = 0; bytes < (std::size_t(5) << 20); ++round) {
            for (qsizetype t = 0; t < texts.size(); ++t) {
                const QString& text = texts[t];
                if (round % 7 == 3 && t == 0)
                    builder.AppendWide(text);
                else
                    builder.Append(EncodeCp1251(text));
                all.push_back(text);
                bytes += std::size_t(text.size());
            }
            // A filler now and then, so that later texts meet the pieces of earlier ones.
            if (round % 3 == 0) {
                builder.Append(EncodeCp1251(filler));
                all.push_back(filler);
                bytes += std::size_t(filler.size());
            }
        }
        const ParameterTexts kept = builder.Finish();
        // With a single block, or without pieces on the first one, the comparison below could
        // still pass while telling nothing about reading pieces across blocks.
        QVERIFY(kept.Blocks().size() > 2);
        QVERIFY(kept.Blocks().front().pieces);
        InputParser parser;
        const std::vector<InputColumn> whole = parser.Build(all, u",");
        for (const std::size_t parts : {1, 2, 5}) {
            const std::vector<InputColumn> fromPieces =
                InputParser::BuildInParts(kept.Blocks(), kept.Count(), u",", parts);
            QVERIFY2(test::SameInputColumns(fromPieces, whole),
                     qPrintable(u"%1 parts"_s.arg(parts)));
        }
    }
    void textsComeBackAsAppended()
    {
        const auto records = ThreeRecords();
        QCOMPARE(records->RecordCount(), std::size_t(3));
        QCOMPARE(records->Text(0, 1), u"7"_s);
        QCOMPARE(records->Text(0, 2), u"10,5"_s);
        QCOMPARE(records->Text(0, 7), u"0,5"_s);
        // The batch gives this text the length 0. It still has to hold its place, or column 7 of
        // the same row would not read 0,2.
        QCOMPARE(records->Text(1, 4), u""_s);
        QCOMPARE(records->Text(1, 7), u"0,2"_s);
        QCOMPARE(records->Text(2, 1), u"abc"_s);
        // Records count from 0 and columns from 1 to 7. Past either end the answer is an empty
        // text, not a failure.
        QCOMPARE(records->Text(2, 8), QString());
        QCOMPARE(records->Text(3, 1), QString());
    }

    // Texts of 255 characters and more are kept apart from the short ones: each still reads
    // back in its place, and so do its neighbours.
    void longTextsComeBackInTheirPlaces()
    {
        PassRecordsBuilder builder;
        // 254 and 255 lie on the two sides of the limit for short texts, and 70000 is more than a
        // 16-bit length can hold.
        const QString long254(254, u'a');
        const QString long255(255, u'b');
        const QString long70000(70'000, u'c');
        builder.AppendRecord({u"1", long255, u"x", long70000, u"", long254, u"y"});
        builder.AppendRecord({long255, u"2", u"", u"", u"", u"", long255});
        const auto records = builder.Finish();
        const std::vector<QString> expected{u"1"_s,  long255, u"x"_s,  long70000, u""_s,
                                            long254, u"y"_s,  long255, u"2"_s,    u""_s,
                                            u""_s,   u""_s,   u""_s,   long255};
        for (std::size_t r = 0; r < 2; ++r) {
            // The expected texts are one flat list, seven to a record: column 7 of record 1 is
            // entry 1 * 7 + 6 = 13, the last.
            for (int c = 1; c <= 7; ++c)
                QCOMPARE(records->Text(r, c), expected[r * 7 + std::size_t(c - 1)]);
        }
    }

    // Two records of one pass number keep texts of their own.
    void everyRecordKeepsItsOwnParameters()
    {
        const auto records = ThreeRecords();
        QCOMPARE(records->ParameterText(0), u"A=1; B=x"_s);
        QCOMPARE(records->ParameterText(1), u"A=2; B=ёж"_s);
        QCOMPARE(records->ParameterText(2), u"A=3; Ω=1"_s);
        QCOMPARE(records->ParameterText(3), QString());
        // Records 0 and 1 both carry pass number 7, and the search gives the earlier of them.
        QCOMPARE(records->FirstRecordOfPass(u"7"), std::optional<std::size_t>(0));
        QCOMPARE(records->FirstRecordOfPass(u"abc"), std::optional<std::size_t>(2));
        QVERIFY(!records->FirstRecordOfPass(u"8"));
    }

    void numbersAndInputsAreMadeOnceAndSharedByThreads()
    {
        const auto records = ThreeRecords();
        // Declared after records and so destroyed before it. A future from std::async waits in its
        // destructor, so a comparison that fails and returns early cannot leave a thread reading
        // records that are gone.
        std::vector<std::future<const std::vector<double>*>> asked;
        for (int i = 0; i < 4; ++i) {
            asked.push_back(
                std::async(std::launch::async, [&records] { return &records->Numbers(2, u","); }));
        }
        // A future gives its result once, so the first address is taken here and the loop starts
        // at 1. Equal addresses show that the threads got one shared vector and not equal copies.
        const std::vector<double>* first = asked.front().get();
        for (std::size_t i = 1; i < asked.size(); ++i)
            QCOMPARE(asked[i].get(), first);
        QCOMPARE((*first)[0], 10.5);
        QCOMPARE((*first)[1], -2.0);
        QVERIFY(std::isnan((*first)[2]));

        const std::vector<InputColumn>& inputs = records->Inputs(u",");
        QCOMPARE(&records->Inputs(u","), &inputs);
        // One column for each name met in the three texts: A, B and the Ω that record 2 alone has.
        QCOMPARE(inputs.size(), std::size_t(3));
        QCOMPARE(inputs[0].name, u"A"_s);
        QCOMPARE(inputs[0].numbers, (std::vector<double>{1, 2, 3}));
        QCOMPARE(inputs[1].name, u"B"_s);
        QVERIFY(!inputs[1].numeric);
        QVERIFY(records->FurtherFigures().empty());
    }

    // A large load's column is read in parts side by side: every record gets its own number,
    // none is left out or shifted where one part ends and the next begins.
    void numbersOfALargeLoadAreThoseOfEachRecord()
    {
        PassRecordsBuilder builder;
        const std::size_t count = 50'003; // past the parts' threshold, not a multiple of them
        // The text follows from the record's index, so a number in the wrong place shows: record 6
        // gives 6,5 and record 7 gives -7.25, while 8 and 9 hold no number and must read as NaN.
        const auto textOf = [](std::size_t record) {
            switch (record % 5) {
            case 0:
                return QString::number(record);
            case 1:
                return u"%1,5"_s.arg(record);
            case 2:
                return u"-%1.25"_s.arg(record); // the point is read beside the comma
            case 3:
                return u"нет"_s;
            default:
                return QString();
            }
        };
        for (std::size_t record = 0; record < count; ++record)
            builder.AppendRecord({u"1", textOf(record), u"", u"", u"", u"", u""});
        const auto records = builder.Finish();
        const std::vector<double>& numbers = records->Numbers(2, u",");
        QCOMPARE(numbers.size(), count);
        for (std::size_t record = 0; record < count; ++record) {
            const double r = double(record);
            const double expected = record % 5 == 0   ? r
                                    : record % 5 == 1 ? r + 0.5
                                    : record % 5 == 2 ? -(r + 0.25)
                                                      : std::nan("");
            // Halves and quarters are exact in a double, so plain equality will do for them. NaN
            // is unequal even to itself and needs its own test.
            if (!(numbers[record] == expected ||
                  (std::isnan(numbers[record]) && std::isnan(expected))))
                QFAIL(qPrintable(u"record %1: %2"_s.arg(record).arg(numbers[record])));
        }
    }

    // Both records have pass number 5, so their answers can differ only if the functions are asked
    // by record index and not by pass number.
    void madeParametersAndFurtherFiguresAskPerRecord()
    {
        PassRecordsBuilder builder;
        builder.AppendRecord({u"5", u"", u"", u"", u"", u"", u""});
        builder.AppendRecord({u"5", u"", u"", u"", u"", u"", u""});
        builder.SetMadeParameters([](std::size_t record) { return u"X=%1"_s.arg(record); });
        // The texts of a further figure become numbers at the index of their record: 1.5 for
        // record 0, and NaN for the empty text of record 1.
        builder.SetFurtherFigures(
            {{u"Result"_s, [](std::size_t record) { return record == 0 ? u"1.5"_s : QString(); }}});
        const auto records = builder.Finish();
        QVERIFY(records->ParametersMade());
        QCOMPARE(records->ParameterText(1), u"X=1"_s);
        QCOMPARE(records->FurtherFigures().size(), std::size_t(1));
        QCOMPARE(records->FurtherFigures()[0].numbers[0], 1.5);
        QVERIFY(std::isnan(records->FurtherFigures()[0].numbers[1]));
        // The builder starts anew.
        QCOMPARE(builder.RecordCount(), std::size_t(0));
    }
};

// Runs without a GUI application. The .moc include that follows brings in the meta-object code of
// the Q_OBJECT class above, which is needed because the class is defined in a .cpp and not in a
// header.
QTEST_GUILESS_MAIN(TestPassRecords)
#include "tst_passrecords.moc"
