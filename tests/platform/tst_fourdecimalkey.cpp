// The kept value of a four-decimal sort key must say what its text says: the same text as the
// pattern formatting, and the same order as the list gives the texts.
#include "platform/Conversions.h"
#include "platform/FourDecimalKey.h"
#include "platform/SortOrdering.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

QString PatternKey(double number, QStringView separator)
{
    number += 0.0;
    return PatternText(number, number >= 0 ? u"+0000000000000.0000" : u"0000000000000.0000",
                       separator);
}

// Numbers where rounding to four decimals is hard: exact halves, values next to them, every
// magnitude class boundary, and random values of every size.
QList<double> HardNumbers()
{
    QList<double> numbers = {0.0,     -0.0,        0.00005,  -0.00005, 0.00004999, 0.03125,
                             -0.03125, 1.00005,    2.5,      0.0001,   -0.0001,    1e-300,
                             123.45675, 999999.99995, 0x1p36, 0x1p36 - 0.0625, 0x1p49,
                             0x1p49 - 0.0625, -0x1p49, 1e15, 1e300, -1e300,
                             std::numeric_limits<double>::max(), 68719476735.03125};
    for (const double n : QList<double>(numbers))
        numbers.append(-n);
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::ldexp(random.generateDouble(), random.bounded(-20, 70));
        numbers.append(random.bounded(2) ? magnitude : -magnitude);
        // Exact halves of the fourth decimal: odd multiples of 1/32 are among them.
        numbers.append(static_cast<double>(random.bounded(1, 1 << 30) * 2 + 1) / 32.0);
    }
    return numbers;
}

} // namespace

class TestFourDecimalKey : public QObject {
    Q_OBJECT

private slots:
    void textIsThePatternText_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addRow("comma") << u","_s;
        QTest::addRow("point") << u"."_s;
        QTest::addRow("none") << QString();
        QTest::addRow("two characters") << u"ab"_s;
    }

    void textIsThePatternText()
    {
        QFETCH(QString, separator);
        for (const double number : HardNumbers()) {
            const std::optional<FourDecimalKey> key = FourDecimalKey::Of(number);
            QVERIFY(key);
            QCOMPARE(key->Text(separator), PatternKey(number, separator));
            // Written without a string where it fits, the same text.
            char16_t room[FourDecimalKey::ShortTextCapacity];
            const qsizetype length = key->WriteShortText(room, separator);
            if (length >= 0)
                QCOMPARE(QStringView(room, length), PatternKey(number, separator));
            else
                QVERIFY(std::fabs(number) >= 0x1p49 || separator.size() > 1);
            QCOMPARE(FourDecimalKey::From(key->Pack()), *key);
        }
    }

    void ordersAsItsTexts()
    {
        const QList<double> numbers = HardNumbers();
        QRandomGenerator random(11);
        for (int i = 0; i < 50000; ++i) {
            const double a = numbers[random.bounded(numbers.size())];
            // Neighbours are the interesting pairs: equal keys and keys one unit apart.
            const double b = random.bounded(3) == 0 ? std::nextafter(a, 0.0)
                                                    : numbers[random.bounded(numbers.size())];
            const auto keyA = *FourDecimalKey::Of(a);
            const auto keyB = *FourDecimalKey::Of(b);
            const int texts = CompareSortTexts(PatternKey(a, u","), PatternKey(b, u","));
            const auto values = keyA <=> keyB;
            QCOMPARE(values < 0, texts < 0);
            QCOMPARE(values == 0, texts == 0);
        }
    }

    void refusesWhatHasNoText()
    {
        QVERIFY(!FourDecimalKey::Of(std::numeric_limits<double>::infinity()));
        QVERIFY(!FourDecimalKey::Of(std::numeric_limits<double>::quiet_NaN()));
    }
};

QTEST_MAIN(TestFourDecimalKey)
#include "tst_fourdecimalkey.moc"
