#include "passes/ParameterTexts.h"

#include "platform/Cp1251.h"

#include <QTest>

#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Appends every text, narrow where the code page holds it, and checks each comes back as it
// went in; gives the store for further looks.
ParameterTexts RoundTrip(const std::vector<QString>& texts)
{
    ParameterTextsBuilder builder;
    for (const QString& text : texts) {
        const QByteArray narrow = EncodeCp1251(text);
        if (DecodeCp1251(narrow) == text)
            builder.Append(narrow);
        else
            builder.AppendWide(text);
    }
    ParameterTexts store = builder.Finish();
    [&] {
        QCOMPARE(store.Count(), texts.size());
        for (std::size_t r = 0; r < texts.size(); ++r)
            QCOMPARE(store.Text(r), texts[r]);
        QCOMPARE(store.Text(texts.size()), QString());
    }();
    return store;
}

// The bytes the texts take as the reader hands them over, one a character.
std::size_t TextBytes(const std::vector<QString>& texts)
{
    std::size_t bytes = 0;
    for (const QString& text : texts)
        bytes += std::size_t(text.size());
    return bytes;
}

} // namespace

class TestParameterTexts : public QObject {
    Q_OBJECT

private slots:
    void oddTextsComeBackByteForByte_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("usual") << QStringList{u"TakeProfit=345; StopLoss=304; Lots=0.42; "_s,
                                              u"TakeProfit=345; StopLoss=12; Lots=0.1; "_s};
        QTest::newRow("empty and blank") << QStringList{QString(), u" "_s, QString(), u";"_s};
        QTest::newRow("separators only")
            << QStringList{u"="_s, u"=="_s, u";;"_s, u";=;="_s, u"a=;=b;"_s};
        QTest::newRow("no inputs") << QStringList{u"just a note"_s, u"x"_s};
        QTest::newRow("Cyrillic and wide")
            << QStringList{u"Лот=0,1; Режим=ёж"_s, u"A=3; Ω=1"_s, u"Лот=0,1; Режим=ёж"_s};
        QTest::newRow("every byte") << [] {
            QByteArray bytes;
            for (int b = 0; b < 256; ++b)
                bytes.append(char(b));
            return QStringList{DecodeCp1251(bytes), DecodeCp1251(bytes.sliced(128))};
        }();
    }
    void oddTextsComeBackByteForByte()
    {
        QFETCH(QStringList, texts);
        RoundTrip(std::vector<QString>(texts.begin(), texts.end()));
    }

    // Many records over several blocks, each with the inputs of an optimization: every record's
    // text is its own, and the store is a fraction of the texts' bytes (the last block, of a few
    // megabytes, keeps its bytes).
    void anOptimizationsTextsTakeAFractionOfTheirBytes()
    {
        std::vector<QString> texts;
        for (int r = 0; r < 300'000; ++r)
            texts.push_back(
                u"TakeProfit=%1; StopLoss=%2; TrailingStop=%3; Lots=0.%4; Shift=%5; "_s.arg(r % 500)
                    .arg((r * 7) % 311)
                    .arg(r % 97)
                    .arg(r % 99)
                    .arg(r % 1000));
        const ParameterTexts store = RoundTrip(texts);
        constexpr std::size_t LastBlock = std::size_t(2) << 20;
        QVERIFY2(store.StoredBytes() < TextBytes(texts) / 2 + LastBlock,
                 "no smaller than half the bytes");
    }

    // Texts that hardly repeat keep their bytes, and a block of over 65,536 distinct pieces
    // still reads back; a text longer than a block has one of its own.
    void distinctAndLongTextsReadBack()
    {
        std::vector<QString> distinct;
        for (int r = 0; r < 80'000; ++r)
            distinct.push_back(u"%1%2"_s.arg(r * 7919).arg(r));
        const ParameterTexts raw = RoundTrip(distinct);
        QVERIFY(raw.StoredBytes() <= TextBytes(distinct) + distinct.size() * 4 + 4096);

        std::vector<QString> manyPieces;
        for (int r = 0; r < 80'000; ++r)
            manyPieces.push_back(
                u"AVeryLongInputNameThatRepeats=%1; AnotherLongOneHere=%2"_s.arg(r).arg(r % 3));
        RoundTrip(manyPieces);

        const QString longText = u"A=1; "_s.repeated(2'000'000);
        RoundTrip({u"B=2"_s, longText, u"C=3"_s, longText + u"x"_s});
    }
};

QTEST_APPLESS_MAIN(TestParameterTexts)
#include "tst_parametertexts.moc"
