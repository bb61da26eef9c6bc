// The optimization profile of a figure (its spread, the share of profitable passes, the expected
// maximum of as many passes of no skill, the percentiles) and its verdict, held to a plain
// reference written here; the normal quantile held to a bisection on erfc.
#include "analysis/NormalQuantile.h"
#include "analysis/OptimizationProfile.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const double Nan = std::numeric_limits<double>::quiet_NaN();

// Φ⁻¹ by bisection on Φ(x) = erfc(−x/√2)/2 (for p above 1/2 on the upper tail's own function,
// so that the digits of 1 − p are not lost).
double QuantileByBisection(double p)
{
    const bool upper = p > 0.5;
    const double tail = upper ? 1 - p : p;
    // Φ(-40) is below the smallest double, so the bracket holds the answer for any positive tail,
    // and 200 halvings shrink it to the limit of a double. For p = 0 the search would settle at
    // -40, which is why the infinite ends are tested apart from this reference.
    double low = -40, high = 0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < tail ? low : high) = mid;
    }
    const double x = (low + high) / 2;
    return upper ? -x : x;
}

// The percentile from its definition: linear interpolation between the closest ranks.
double ReferencePercentile(std::vector<double> x, double p)
{
    // The vector is taken by value because it is sorted here. It must hold at least one value;
    // CheckAgainstReference returns before calling this with none.
    std::sort(x.begin(), x.end());
    // For 1, 2, 3, 4 and p = 0.05, h is 0.15, so the result lies 0.15 of the way from 1 to 2:
    // 1.15. A single value has no right neighbour and is returned as it is.
    const double h = (double(x.size()) - 1) * p;
    const std::size_t low = std::size_t(h);
    if (low + 1 >= x.size())
        return x.back();
    return x[low] + (h - double(low)) * (x[low + 1] - x[low]);
}

// The tolerance is absolute while b is within ±1 and relative to b beyond that, so the reference
// goes second. NaN matches only NaN. Two equal infinities do not match, since their difference is
// NaN.
bool Near(double a, double b, double tolerance = 1e-12)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

void CheckAgainstReference(const std::vector<double>& figure, const std::vector<double>& profit,
                           const std::vector<int>& rows)
{
    std::vector<double> x;
    int profitable = 0;
    for (const int row : rows) {
        // A row counts as a pass only when its figure is finite. Its profit may still be NaN: the
        // comparison is then false, and the pass counts as not profitable.
        if (std::isfinite(figure[std::size_t(row)])) {
            x.push_back(figure[std::size_t(row)]);
            profitable += profit[std::size_t(row)] > 0;
        }
    }
    const OptimizationProfile got = ComputeProfile(figure, profit, rows);
    QCOMPARE(got.passes, int(x.size()));
    if (x.empty()) {
        QVERIFY(std::isnan(got.mean) && std::isnan(got.expectedMaximum) && std::isnan(got.p5));
        return;
    }
    const double n = double(x.size());
    double mean = 0;
    for (const double v : x)
        mean += v / n;
    double variance = 0;
    // The squares are divided by n, not n - 1: the passes are taken as the whole population.
    for (const double v : x)
        variance += (v - mean) * (v - mean) / n;
    const double sigma = std::sqrt(variance);
    const double best = *std::max_element(x.begin(), x.end());
    const double gamma = 0.5772156649;
    // For -1 and 1 the mean is 0 and sigma 1; the first quantile is at 0.5 and gives 0, the second
    // at about 0.816 gives 0.90, so the expected maximum is about 0.52. For one pass 1 - 1/n is 0,
    // whose quantile is infinite, hence NaN.
    const double expected =
        x.size() < 2 ? Nan
                     : mean + sigma * ((1 - gamma) * QuantileByBisection(1 - 1 / n) +
                                       gamma * QuantileByBisection(1 - 1 / (n * std::exp(1.0))));
    QVERIFY(Near(got.profitable, profitable / n));
    QVERIFY(Near(got.mean, mean, 1e-9));
    QVERIFY(Near(got.median, ReferencePercentile(x, 0.5)));
    QVERIFY(Near(got.deviation, sigma, 1e-9));
    QCOMPARE(got.best, best);
    // When all values are equal sigma is 0 and the distance in deviations has no meaning, so NaN
    // is expected and not an infinity.
    QVERIFY(Near(got.bestAboveMean, sigma > 0 ? (best - mean) / sigma : Nan, 1e-9));
    QVERIFY2(Near(got.expectedMaximum, expected, 1e-9),
             QByteArray::number(got.expectedMaximum, 'g', 17) + " vs " +
                 QByteArray::number(expected, 'g', 17));
    QVERIFY(Near(got.p5, ReferencePercentile(x, 0.05)));
    QVERIFY(Near(got.p25, ReferencePercentile(x, 0.25)));
    QVERIFY(Near(got.p75, ReferencePercentile(x, 0.75)));
    QVERIFY(Near(got.p95, ReferencePercentile(x, 0.95)));
}

std::vector<int> AllRows(std::size_t n)
{
    std::vector<int> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

} // namespace

// Qt Test runs the private slots, feeding a slot from its _data twin. The quantile is settled
// first because the reference for the expected maximum uses the same bisection. The hand-made and
// random figures then pass through CheckAgainstReference, and the last tests check the table and
// the sentences made from a profile.
class TestProfile : public QObject {
    Q_OBJECT

private slots:
    void normalQuantile_data()
    {
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("x"); // known to the last digits
        QTest::newRow("median") << 0.5 << 0.0;
        QTest::newRow("0.975") << 0.975 << 1.959963984540054;
        QTest::newRow("0.025") << 0.025 << -1.959963984540054;
        QTest::newRow("0.84134474606854293") << 0.84134474606854293 << 1.0;
        QTest::newRow("1e-10") << 1e-10 << -6.361340902404056;
        QTest::newRow("1 - 1e-6") << 1 - 1e-6 << 4.753424308817087;
    }
    void normalQuantile()
    {
        QFETCH(double, p);
        QFETCH(double, x);
        QVERIFY2(Near(NormalQuantile(p), x, 1e-9), QByteArray::number(NormalQuantile(p), 'g', 17));
        // The bound against the bisection is much tighter than the one against the written values
        // above.
        QVERIFY(Near(NormalQuantile(p), QuantileByBisection(p), 1e-13));
    }
    void normalQuantileEverywhere()
    {
        // Multiplying by 3.7 visits the far tail at every order of magnitude in some 530 steps,
        // where an even step would jump over it.
        for (double p = 1e-300; p < 0.5; p *= 3.7) {
            QVERIFY2(Near(NormalQuantile(p), QuantileByBisection(p), 1e-13), QByteArray::number(p));
            // Below roughly 1e-16, 1 - p rounds to 1, whose quantile is infinite, so there is
            // nothing to compare.
            if (1 - p < 1) // 1 − p is a double of its own
                QVERIFY2(Near(NormalQuantile(1 - p), QuantileByBisection(1 - p), 1e-13),
                         QByteArray::number(p));
        }
        for (double p = 0.001; p < 1; p += 0.001)
            QVERIFY(Near(NormalQuantile(p), QuantileByBisection(p), 1e-13));
        // The infinities need QCOMPARE, as Near refuses them.
        QCOMPARE(NormalQuantile(0), -std::numeric_limits<double>::infinity());
        QCOMPARE(NormalQuantile(1), std::numeric_limits<double>::infinity());
        QVERIFY(std::isnan(NormalQuantile(1.5)));
    }

    void handMade_data()
    {
        QTest::addColumn<std::vector<double>>("figure");
        QTest::addColumn<std::vector<double>>("profit");
        QTest::newRow("ties") << std::vector<double>{3, 1, 3, 3, 2, 1, 5, 5}
                              << std::vector<double>{1, -1, 1, 1, 0, -1, 2, 2};
        // Four figures are finite: 4, -2, 7 and 1. Their profits are 4, -2, NaN and 1, so the
        // profitable share is 2 of 4.
        QTest::newRow("unreadable cells")
            << std::vector<double>{Nan, 4, -2, Nan, 7, 1, std::numeric_limits<double>::infinity()}
            << std::vector<double>{1, 4, -2, 1, Nan, 1, 1};
        QTest::newRow("flat") << std::vector<double>{2, 2, 2} << std::vector<double>{-1, -1, -1};
        QTest::newRow("two") << std::vector<double>{-1, 1} << std::vector<double>{-1, 1};
        QTest::newRow("one pass") << std::vector<double>{7} << std::vector<double>{7};
        QTest::newRow("none readable")
            << std::vector<double>{Nan, Nan} << std::vector<double>{1, 1};
    }
    void handMade()
    {
        QFETCH(std::vector<double>, figure);
        QFETCH(std::vector<double>, profit);
        CheckAgainstReference(figure, profit, AllRows(figure.size()));
    }

    void handWorked()
    {
        // 1, 2, 3, 4: mean 2.5, σ = √1.25, median 2.5, 5th percentile 1.15, 95th 3.85.
        const std::vector<double> figure{4, 1, 3, 2};
        const std::vector<double> profit{4, -1, 3, 0};
        const OptimizationProfile p = ComputeProfile(figure, profit, AllRows(4));
        QCOMPARE(p.passes, 4);
        // Profits 4 and 3 count; a profit of exactly 0 does not.
        QCOMPARE(p.profitable, 0.5);
        QCOMPARE(p.mean, 2.5);
        QCOMPARE(p.median, 2.5);
        QCOMPARE(p.deviation, std::sqrt(1.25));
        QCOMPARE(p.best, 4.0);
        QVERIFY(Near(p.p5, 1.15));
        // h = 3 · 0.25 = 0.75 gives 1.75, and for the 75th percentile h = 2.25 gives 3.25.
        QVERIFY(Near(p.p25, 1.75));
        QVERIFY(Near(p.p75, 3.25));
        QVERIFY(Near(p.p95, 3.85));
        const ResultTable table = ProfileTable(p);
        QCOMPARE(table.columns, (QStringList{u"Показатель"_s, u"Значение"_s}));
        QStringList names;
        for (const auto& row : table.rows)
            names << row[0].text;
        QCOMPARE(names,
                 (QStringList{u"Проходов"_s, u"Доля прибыльных"_s, u"Среднее"_s, u"Медиана"_s,
                              u"Стандартное отклонение"_s, u"Лучший"_s, u"Лучший − среднее, σ"_s,
                              u"Ожидаемый максимум случайных"_s, u"5-й процентиль"_s,
                              u"25-й процентиль"_s, u"75-й процентиль"_s, u"95-й процентиль"_s}));
        QCOMPARE(table.rows[0][1].number, 4.0);
    }

    void randomFigures()
    {
        std::mt19937 random(7);
        for (int round = 0; round < 30; ++round) {
            const std::size_t n = 1 + random() % 3000;
            std::vector<double> figure, profit;
            std::normal_distribution<double> normal(round, 10);
            for (std::size_t i = 0; i < n; ++i) {
                // Rounding to quarters makes many equal values, and about one cell in eleven is
                // unreadable.
                const double v = random() % 11 == 0 ? Nan : std::round(normal(random) * 4) / 4;
                figure.push_back(v);
                profit.push_back(random() % 2 ? v : -v);
            }
            std::vector<int> rows = AllRows(n);
            std::shuffle(rows.begin(), rows.end(), random);
            // n / 2 + 1 never exceeds n for n of 1 or more, so this only cuts the shuffled list.
            // Growing it would add row 0 again and again.
            rows.resize(n / 2 + 1);
            CheckAgainstReference(figure, profit, rows);
        }
    }

    void verdict_data()
    {
        QTest::addColumn<std::vector<double>>("figure");
        QTest::addColumn<QStringList>("says");
        // 100 passes, one far above: above the expected maximum; 91 profitable.
        std::vector<double> spike(100, 1.0);
        for (std::size_t i = 0; i < spike.size(); ++i)
            spike[i] = double(i % 10);
        // Row 50 held 0, so 9 zeros are left and 91 passes are profitable. The mean becomes 5.5
        // and the deviation about 9.9, which puts 100 about 9.5 deviations above the mean; the
        // expected maximum of 100 passes lies about 2.5 above it.
        spike[50] = 100;
        QTest::newRow("the best stands out")
            << spike
            << QStringList{u"выше ожидаемого максимума случайных среди 100 проходов"_s,
                           u"Прибыльны 91 % проходов."_s, u"грубая оценка"_s};
        // Evenly spread: the largest of a uniform spread lies below what normal chance reaches.
        std::vector<double> flat;
        // The values run from -600 to 399, of which 399 are positive: 39.9 %. The best is about
        // 1.7 deviations above the mean, while about 3.3 are expected of 1000 passes.
        for (int i = 0; i < 1000; ++i)
            flat.push_back(i - 600);
        QTest::newRow("the best is within chance")
            << flat
            << QStringList{u"ниже того, что дал бы один случай среди 1000 проходов"_s,
                           u"Прибыльны меньше половины проходов (39,9 %)."_s};
        QTest::newRow("one value") << std::vector<double>{3, 3}
                                   << QStringList{u"У всех 2 проходов показатель одинаков (3)"_s};
        QTest::newRow("one pass") << std::vector<double>{3}
                                  << QStringList{u"Проход один: сравнивать его не с чем."_s};
        QTest::newRow("none") << std::vector<double>{Nan}
                              << QStringList{u"Ни у одного прохода нет числового значения"_s};
    }
    void verdict()
    {
        QFETCH(std::vector<double>, figure);
        QFETCH(QStringList, says);
        // The figure serves as the profit too, so the profitable share is the share of positive
        // figures. The comma passed as the decimal mark gives "39,9".
        const QString text =
            ProfileVerdict(ComputeProfile(figure, figure, AllRows(figure.size())), u",");
        // Only the listed parts are required, so the wording around them may change; a failure
        // prints the whole text.
        for (const QString& part : says)
            QVERIFY2(text.contains(part), qPrintable(text));
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::TestProfile)
#include "tst_profile.moc"
