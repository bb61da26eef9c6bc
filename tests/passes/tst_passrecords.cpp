#include "passes/PassRecords.h"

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
    builder.AppendParameterBytes("A=1; B=x");
    builder.AppendParameterText(u"A=2; B=ёж"_s);
    builder.AppendRecord({u"abc", u"", u"", u"", u"", u"", u""});
    builder.AppendParameterText(u"A=3; Ω=1"_s); // no Windows-1251 letter
    return builder.Finish();
}

} // namespace

class TestPassRecords : public QObject {
    Q_OBJECT
private slots:
    void textsComeBackAsAppended()
    {
        const auto records = ThreeRecords();
        QCOMPARE(records->RecordCount(), std::size_t(3));
        QCOMPARE(records->Text(0, 1), u"7"_s);
        QCOMPARE(records->Text(0, 2), u"10,5"_s);
        QCOMPARE(records->Text(0, 7), u"0,5"_s);
        QCOMPARE(records->Text(1, 4), u""_s);
        QCOMPARE(records->Text(1, 7), u"0,2"_s);
        QCOMPARE(records->Text(2, 1), u"abc"_s);
        QCOMPARE(records->Text(2, 8), QString());
        QCOMPARE(records->Text(3, 1), QString());
    }

    // Two records of one pass number keep texts of their own.
    void everyRecordKeepsItsOwnParameters()
    {
        const auto records = ThreeRecords();
        QCOMPARE(records->ParameterText(0), u"A=1; B=x"_s);
        QCOMPARE(records->ParameterText(1), u"A=2; B=ёж"_s);
        QCOMPARE(records->ParameterText(2), u"A=3; Ω=1"_s);
        QCOMPARE(records->ParameterText(3), QString());
        QCOMPARE(records->FirstRecordOfPass(u"7"), std::optional<std::size_t>(0));
        QCOMPARE(records->FirstRecordOfPass(u"abc"), std::optional<std::size_t>(2));
        QVERIFY(!records->FirstRecordOfPass(u"8"));
    }

    void numbersAndInputsAreMadeOnceAndSharedByThreads()
    {
        const auto records = ThreeRecords();
        std::vector<std::future<const std::vector<double>*>> asked;
        for (int i = 0; i < 4; ++i) {
            asked.push_back(
                std::async(std::launch::async, [&records] { return &records->Numbers(2, u","); }));
        }
        const std::vector<double>* first = asked.front().get();
        for (std::size_t i = 1; i < asked.size(); ++i)
            QCOMPARE(asked[i].get(), first);
        QCOMPARE((*first)[0], 10.5);
        QCOMPARE((*first)[1], -2.0);
        QVERIFY(std::isnan((*first)[2]));

        const std::vector<InputColumn>& inputs = records->Inputs(u",");
        QCOMPARE(&records->Inputs(u","), &inputs);
        QCOMPARE(inputs.size(), std::size_t(3));
        QCOMPARE(inputs[0].name, u"A"_s);
        QCOMPARE(inputs[0].numbers, (std::vector<double>{1, 2, 3}));
        QCOMPARE(inputs[1].name, u"B"_s);
        QVERIFY(!inputs[1].numeric);
        QVERIFY(records->FurtherFigures().empty());
    }

    void madeParametersAndFurtherFiguresAskPerRecord()
    {
        PassRecordsBuilder builder;
        builder.AppendRecord({u"5", u"", u"", u"", u"", u"", u""});
        builder.AppendRecord({u"5", u"", u"", u"", u"", u"", u""});
        builder.SetMadeParameters([](std::size_t record) { return u"X=%1"_s.arg(record); });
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

QTEST_GUILESS_MAIN(TestPassRecords)
#include "tst_passrecords.moc"
