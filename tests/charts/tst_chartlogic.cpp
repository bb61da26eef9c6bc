// The charts' pure logic against small hand-made grids: the folds, the axes, the heatmap grid,
// the slice and the stability score with its neighbour search.
#include "charts/ChartAxis.h"
#include "charts/Fold.h"
#include "charts/GridPoints.h"
#include "charts/HeatmapGrid.h"
#include "charts/SliceSeries.h"
#include "charts/StabilityScore.h"

#include "tests/charts/Landscape.h"
#include "tests/charts/ReportTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>

using namespace vantrel;

namespace {

constexpr double N = std::numeric_limits<double>::quiet_NaN();

using Doubles = std::vector<double>;
using Columns = std::vector<Doubles>;
using Ints = std::vector<int>;
using Bools = std::vector<bool>;

bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

QString Text(const Doubles& values)
{
    QStringList parts;
    for (const double v : values)
        parts << QString::number(v, 'g', 12);
    return parts.join(QStringLiteral(", "));
}

void CompareDoubles(const Doubles& actual, const Doubles& expected)
{
    QVERIFY2(actual.size() == expected.size(), qPrintable(Text(actual)));
    for (std::size_t i = 0; i < actual.size(); ++i) {
        QVERIFY2(Same(actual[i], expected[i]),
                 qPrintable(QStringLiteral("at %1: got [%2], expected [%3]")
                                .arg(i)
                                .arg(Text(actual), Text(expected))));
    }
}

Ints AllRows(std::size_t count)
{
    Ints rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

std::vector<const Doubles*> Pointers(const Columns& columns)
{
    std::vector<const Doubles*> pointers;
    for (const Doubles& c : columns)
        pointers.push_back(&c);
    return pointers;
}

} // namespace

Q_DECLARE_METATYPE(Fold)
Q_DECLARE_METATYPE(Doubles)
Q_DECLARE_METATYPE(Columns)
Q_DECLARE_METATYPE(Ints)
Q_DECLARE_METATYPE(Bools)

class ChartLogicTest : public QObject {
    Q_OBJECT
private slots:
    void foldValues_data();
    void foldValues();

    void axisExact();
    void axisBinned();

    void heatmapFolds_data();
    void heatmapFolds();
    void heatmapCapsManyValues();
    void heatmapFlatAndEmpty();

    void slice();

    void stability_data();
    void stability();
    void stabilityMatchesPairwiseSearch_data();
    void stabilityMatchesPairwiseSearch();
    void stabilityIsTheSameByEveryIndex_data();
    void stabilityIsTheSameByEveryIndex();
    void stabilityOfManyDistinctValues();
    void stabilityOfALargeGridInAnyOrder();
    void landscapeReportRanksPlateauAboveSpike();
};

void ChartLogicTest::foldValues_data()
{
    QTest::addColumn<Fold>("fold");
    QTest::addColumn<Doubles>("values");
    QTest::addColumn<double>("expected");

    QTest::newRow("maximum") << Fold::Maximum << Doubles{3, -1, 7, 2} << 7.0;
    QTest::newRow("minimum") << Fold::Minimum << Doubles{3, -1, 7, 2} << -1.0;
    QTest::newRow("mean") << Fold::Mean << Doubles{3, -1, 7, 3} << 3.0;
    QTest::newRow("median odd") << Fold::Median << Doubles{9, 1, 5, 3, 7} << 5.0;
    QTest::newRow("median even, middles averaged") << Fold::Median << Doubles{10, 1, 4, 2} << 3.0;
    QTest::newRow("median of equal middles") << Fold::Median << Doubles{2, 2, 9, 2} << 2.0;
    QTest::newRow("median of one") << Fold::Median << Doubles{-4} << -4.0;
    QTest::newRow("count") << Fold::Count << Doubles{1, 1, 1} << 3.0;
    QTest::newRow("maximum of none") << Fold::Maximum << Doubles{} << N;
    QTest::newRow("mean of none") << Fold::Mean << Doubles{} << N;
    QTest::newRow("median of none") << Fold::Median << Doubles{} << N;
    QTest::newRow("count of none") << Fold::Count << Doubles{} << 0.0;
}

void ChartLogicTest::foldValues()
{
    QFETCH(Fold, fold);
    QFETCH(Doubles, values);
    QFETCH(double, expected);
    QVERIFY2(Same(FoldValues(fold, values), expected),
             qPrintable(QString::number(FoldValues(fold, values))));
}

void ChartLogicTest::axisExact()
{
    const Doubles column{30, 10, N, 20, 10, 99};
    // Row 5 is not shown, so 99 is not on the axis.
    const ChartAxis axis(column, {0, 1, 2, 3, 4}, 100);
    QCOMPARE(axis.Size(), 3);
    QVERIFY(!axis.Binned());
    QCOMPARE(axis.Value(0), 10.0);
    QCOMPARE(axis.Value(2), 30.0);
    QCOMPARE(axis.PositionOf(20), 1);
    QCOMPARE(axis.PositionOf(99), -1);
    QCOMPARE(axis.PositionOf(15), -1);
    QCOMPARE(axis.PositionOf(N), -1);
}

void ChartLogicTest::axisBinned()
{
    // Seven values 0..6 into three intervals of width 2.
    const Doubles column{0, 1, 2, 3, 4, 5, 6};
    const ChartAxis axis(column, AllRows(column.size()), 3);
    QVERIFY(axis.Binned());
    QCOMPARE(axis.Size(), 3);
    QCOMPARE(axis.DistinctCount(), 7);
    QCOMPARE(axis.Value(0), 1.0);
    QCOMPARE(axis.Low(1), 2.0);
    QCOMPARE(axis.High(2), 6.0);
    QCOMPARE(axis.PositionOf(0), 0);
    QCOMPARE(axis.PositionOf(1.99), 0);
    QCOMPARE(axis.PositionOf(2), 1);
    QCOMPARE(axis.PositionOf(6), 2); // the largest value falls into the last interval
    QCOMPARE(axis.PositionOf(6.5), -1);

    // Values across the whole double range still get finite intervals.
    const double big = std::numeric_limits<double>::max();
    const Doubles extremes{-big, -1, 0, 1, big};
    const ChartAxis wide(extremes, AllRows(extremes.size()), 2);
    QVERIFY(std::isfinite(wide.Value(0)) && std::isfinite(wide.Value(1)));
    QVERIFY(std::isfinite(wide.Low(1)) && std::isfinite(wide.High(1)));
    QCOMPARE(wide.PositionOf(-big), 0);
    QCOMPARE(wide.PositionOf(big), 1);
    QCOMPARE(wide.PositionOf(-big / 2), 0);
}

void ChartLogicTest::heatmapFolds_data()
{
    QTest::addColumn<Fold>("fold");
    QTest::addColumn<Doubles>("cells");

    // Cells by Y then X; see the grid in heatmapFolds(). (1,6) has a pass without a figure.
    QTest::newRow("maximum") << Fold::Maximum << Doubles{3, 4, N, N, 5, N, N, N, 2};
    QTest::newRow("mean") << Fold::Mean << Doubles{2, 4, N, N, 2, N, N, N, 2};
    QTest::newRow("median") << Fold::Median << Doubles{2, 4, N, N, 1, N, N, N, 2};
    QTest::newRow("minimum") << Fold::Minimum << Doubles{1, 4, N, N, 0, N, N, N, 2};
    QTest::newRow("count") << Fold::Count << Doubles{2, 1, N, 0, 3, N, N, N, 1};
}

void ChartLogicTest::heatmapFolds()
{
    QFETCH(Fold, fold);
    QFETCH(Doubles, cells);
    //                 0  1  2  3  4  5  6  7  8
    const Doubles x{1, 1, 2, 2, 2, 1, N, 3, 2};
    const Doubles y{5, 5, 5, 6, 6, 6, 5, 7, 6};
    const Doubles figure{3, 1, 4, 1, 5, N, 9, 2, 0};
    const HeatmapGrid grid = BuildHeatmap(x, y, figure, AllRows(x.size()), fold);
    QCOMPARE(grid.x.Size(), 3);
    QCOMPARE(grid.y.Size(), 3);
    CompareDoubles(grid.values, cells);
    QCOMPARE(grid.passes, (Ints{2, 1, 0, 1, 3, 0, 0, 0, 1}));
    QCOMPARE(grid.leftOut, 1);
    QCOMPARE(grid.Value(1, 1), cells[4]);
}

void ChartLogicTest::heatmapCapsManyValues()
{
    Doubles x, y, figure;
    for (int i = 0; i < 2500; ++i) {
        x.push_back(i * 0.37);
        y.push_back(i % 3);
        figure.push_back(i);
    }
    const HeatmapGrid grid = BuildHeatmap(x, y, figure, AllRows(x.size()), Fold::Count, 100);
    QVERIFY(grid.x.Binned());
    QCOMPARE(grid.x.Size(), 100);
    QCOMPARE(grid.x.DistinctCount(), 2500);
    QVERIFY(!grid.y.Binned());
    QCOMPARE(grid.y.Size(), 3);
    QCOMPARE(std::accumulate(grid.passes.begin(), grid.passes.end(), 0), 2500);
    QCOMPARE(grid.leftOut, 0);
}

void ChartLogicTest::heatmapFlatAndEmpty()
{
    const Doubles x{1, 2, 1, 2};
    const Doubles y{1, 1, 2, 2};
    const HeatmapGrid flat = BuildHeatmap(x, y, Doubles(4, 7.5), AllRows(4), Fold::Mean);
    QVERIFY(flat.Flat());
    QCOMPARE(flat.minimum, 7.5);
    QCOMPARE(flat.maximum, 7.5);

    // Infinite figures (a derived column divided by zero) count as no figure.
    const double inf = std::numeric_limits<double>::infinity();
    const HeatmapGrid none =
        BuildHeatmap(x, y, Doubles{N, inf, -inf, N}, AllRows(4), Fold::Maximum);
    QVERIFY(!none.anyValue);
    CompareDoubles(none.values, {N, N, N, N});
    QVERIFY(!none.Flat());

    const HeatmapGrid noRows = BuildHeatmap(x, y, Doubles(4, 1), {}, Fold::Maximum);
    QCOMPARE(noRows.x.Size(), 0);
    QVERIFY(noRows.values.empty());
}

void ChartLogicTest::slice()
{
    const Doubles input{1, 1, 1, 2, 2, N, 3};
    const Doubles figure{3, 1, 2, 8, std::numeric_limits<double>::infinity(), 5, N};
    const SliceSeries s = BuildSlice(input, figure, AllRows(input.size()));
    QCOMPARE(s.axis.Size(), 3);
    CompareDoubles(s.minimum, {1, 8, N});
    CompareDoubles(s.median, {2, 8, N});
    CompareDoubles(s.mean, {2, 8, N});
    CompareDoubles(s.maximum, {3, 8, N});
    QCOMPARE(s.passes, (Ints{3, 1, 0}));
}

void ChartLogicTest::stability_data()
{
    QTest::addColumn<Columns>("inputs");
    QTest::addColumn<Doubles>("figure");
    QTest::addColumn<Doubles>("profit");
    QTest::addColumn<Ints>("rows");
    QTest::addColumn<Doubles>("score");
    QTest::addColumn<Doubles>("share");
    QTest::addColumn<Ints>("neighbours");
    QTest::addColumn<Ints>("possible");
    QTest::addColumn<Bools>("edge");

    // A full 3 × 3 grid, A fastest; figure 1..9, profit figure - 5.
    const Columns grid{{1, 2, 3, 1, 2, 3, 1, 2, 3}, {10, 10, 10, 20, 20, 20, 30, 30, 30}};
    const Doubles nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Doubles profit{-4, -3, -2, -1, 0, 1, 2, 3, 4};
    QTest::newRow("full 3x3 grid")
        << grid << nine << profit << AllRows(9)
        << Doubles{7. / 3, 11. / 4, 11. / 3, 17. / 4, 5, 23. / 4, 19. / 3, 29. / 4, 23. / 3}
        << Doubles{0, 0, 0.5, 1. / 3, 0.5, 1. / 3, 0.5, 2. / 3, 1}
        << Ints{2, 3, 2, 3, 4, 3, 2, 3, 2} << Ints{2, 3, 2, 3, 4, 3, 2, 3, 2} << Bools(9, false);

    // Only the corners and the centre: diagonal passes are no neighbours, so all are edges.
    QTest::newRow("diagonals are not neighbours")
        << grid << nine << profit << Ints{0, 2, 4, 8} << Doubles{1, N, 3, N, 5, N, N, N, 9}
        << Doubles(9, N) << Ints(9, 0) << Ints{2, 0, 2, 0, 4, 0, 0, 0, 2}
        << Bools{true, false, true, false, true, false, false, false, true};

    // Steps come from the sorted distinct values, not from their differences.
    QTest::newRow("irregular steps")
        << Columns{{1, 2, 5, 100}} << Doubles{1, 2, 3, 4} << Doubles{-1, 1, 1, -1} << AllRows(4)
        << Doubles{1.5, 2, 3, 3.5} << Doubles{1, 0.5, 0.5, 1} << Ints{1, 2, 2, 1}
        << Ints{1, 2, 2, 1} << Bools(4, false);

    // Rows 0 and 1 share a point: not each other's neighbours; for row 2 they are one neighbour
    // of mean figure 15 and mean profit 0 (not positive).
    QTest::newRow("equal input tuples")
        << Columns{{1, 1, 2}} << Doubles{10, 20, 40} << Doubles{1, -1, 5} << AllRows(3)
        << Doubles{25, 30, 27.5} << Doubles{1, 1, 0} << Ints{1, 1, 1} << Ints{1, 1, 1}
        << Bools(3, false);

    // Row 1 has no figure: it is a neighbour but outside the means. Row 3 has no A: it has no
    // place on A, and B takes a single value, so it has no possible neighbour at all.
    QTest::newRow("missing values")
        << Columns{{1, 2, 3, N}, {5, 5, 5, 5}} << Doubles{1, N, 3, 7} << Doubles{1, 1, 1, 1}
        << AllRows(4) << Doubles{1, 2, 3, 7} << Doubles{1, 1, 1, N} << Ints{1, 2, 1, 0}
        << Ints{1, 2, 1, 0} << Bools(4, false);

    QTest::newRow("single pass") << Columns{{7}} << Doubles{2} << Doubles{2} << AllRows(1)
                                 << Doubles{2} << Doubles{N} << Ints{0} << Ints{0} << Bools{false};

    QTest::newRow("no numeric input")
        << Columns{} << Doubles{3, 4} << Doubles{1, 1} << AllRows(2) << Doubles{3, 4}
        << Doubles{N, N} << Ints{0, 0} << Ints{0, 0} << Bools(2, false);

    // A plateau (rows 1-3) and a spike (row 5, the best figure): the plateau's middle scores
    // above the spike.
    QTest::newRow("plateau above spike")
        << Columns{{1, 2, 3, 4, 5, 6, 7}} << Doubles{0, 10, 10, 10, 0, 20, 0} << Doubles(7, 1)
        << AllRows(7) << Doubles{5, 20. / 3, 10, 20. / 3, 10, 20. / 3, 10} << Doubles(7, 1)
        << Ints{1, 2, 2, 2, 2, 2, 1} << Ints{1, 2, 2, 2, 2, 2, 1} << Bools(7, false);
}

void ChartLogicTest::stability()
{
    QFETCH(Columns, inputs);
    QFETCH(Doubles, figure);
    QFETCH(Doubles, profit);
    QFETCH(Ints, rows);
    QFETCH(Doubles, score);
    QFETCH(Doubles, share);
    QFETCH(Ints, neighbours);
    QFETCH(Ints, possible);
    QFETCH(Bools, edge);
    const StabilityResult result = ComputeStability(Pointers(inputs), figure, profit, rows);
    CompareDoubles(result.score, score);
    CompareDoubles(result.positiveShare, share);
    QCOMPARE(result.neighbours, neighbours);
    QCOMPARE(result.possibleNeighbours, possible);
    QCOMPARE(result.edge, edge);
}

void ChartLogicTest::stabilityMatchesPairwiseSearch_data()
{
    QTest::addColumn<int>("widthFrom");
    QTest::addColumn<int>("widths");
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("passes");
    QTest::addColumn<bool>("steps");

    // Few places: every code in a table.
    QTest::newRow("narrow grids") << 1 << 4 << 5 << 5 << false;
    // Each input of more than 255 distinct values: tuples numbered in 16 bits.
    QTest::newRow("many values") << 1 << 2 << 1000 << 400 << true;
    // 3^12 places for at most 205 passes: the codes in an open table.
    QTest::newRow("wide grids") << 12 << 1 << 2 << 5 << true;
    // 3^42 places: beyond 64-bit codes, the tuples hashed.
    QTest::newRow("grids beyond 64-bit codes") << 42 << 1 << 2 << 5 << true;
}

// The grid's indexes against the plain pairwise comparison of every two passes, on random sparse
// grids with repeated tuples and missing values. With steps, half the passes are an earlier pass
// one value away in one input, so that wide grids have neighbours too.
void ChartLogicTest::stabilityMatchesPairwiseSearch()
{
    QFETCH(int, widthFrom);
    QFETCH(int, widths);
    QFETCH(int, values);
    QFETCH(int, passes);
    QFETCH(bool, steps);
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const int width = widthFrom + round % widths;
        const int count = passes + static_cast<int>(random() % 200);
        Columns inputs(static_cast<std::size_t>(width));
        std::vector<Ints> digits(static_cast<std::size_t>(width));
        Doubles figure, profit;
        for (int i = 0; i < count; ++i) {
            const bool step = steps && i > 0 && random() % 2 == 0;
            const auto from = static_cast<std::size_t>(step ? random() % std::uint32_t(i) : 0);
            const auto moved = static_cast<std::size_t>(step ? random() % std::uint32_t(width) : 0);
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                int v = static_cast<int>(random() % std::uint32_t(values));
                if (step && digits[k][from] >= 0) {
                    v = digits[k][from];
                    if (k == moved)
                        v = v + 1 < values && (v == 0 || random() % 2 == 0) ? v + 1 : v - 1;
                }
                if (!step && random() % 25 == 0)
                    v = -1;
                digits[k].push_back(v);
                inputs[k].push_back(v < 0 ? N : v * 1.5);
            }
            figure.push_back(random() % 20 == 0 ? N : static_cast<double>(random() % 100) - 50);
            profit.push_back(static_cast<double>(random() % 100) - 50);
        }
        Ints rows;
        for (int i = 0; i < count; ++i) {
            if (random() % 5 != 0)
                rows.push_back(i);
        }
        const StabilityResult fast = ComputeStability(Pointers(inputs), figure, profit, rows);

        // Places on the sorted distinct values of the taken rows.
        std::vector<std::vector<int>> place(static_cast<std::size_t>(count),
                                            std::vector<int>(static_cast<std::size_t>(width), -1));
        std::vector<int> sizes(static_cast<std::size_t>(width));
        for (int k = 0; k < width; ++k) {
            std::vector<double> values;
            for (const int r : rows) {
                if (!std::isnan(inputs[k][r]))
                    values.push_back(inputs[k][r]);
            }
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            sizes[k] = static_cast<int>(values.size());
            for (const int r : rows) {
                if (!std::isnan(inputs[k][r]))
                    place[r][k] = static_cast<int>(
                        std::lower_bound(values.begin(), values.end(), inputs[k][r]) -
                        values.begin());
            }
        }
        for (const int i : rows) {
            std::map<std::vector<int>, std::pair<Doubles, Doubles>> around; // figures, profits
            for (const int j : rows) {
                int differing = 0;
                bool oneStep = false;
                for (int k = 0; k < width; ++k) {
                    if (place[i][k] != place[j][k]) {
                        ++differing;
                        oneStep = place[i][k] >= 0 && place[j][k] >= 0 &&
                                  std::abs(place[i][k] - place[j][k]) == 1;
                    }
                }
                if (differing == 1 && oneStep) {
                    auto& [figures, profits] = around[place[j]];
                    figures.push_back(figure[j]);
                    profits.push_back(profit[j]);
                }
            }
            double sum = 0;
            int values = 0;
            int positive = 0;
            if (!std::isnan(figure[i])) {
                sum += figure[i];
                ++values;
            }
            for (const auto& [tuple, lists] : around) {
                Doubles known;
                for (const double f : lists.first) {
                    if (!std::isnan(f))
                        known.push_back(f);
                }
                if (!known.empty()) {
                    sum += std::accumulate(known.begin(), known.end(), 0.0) / known.size();
                    ++values;
                }
                const double meanProfit =
                    std::accumulate(lists.second.begin(), lists.second.end(), 0.0) /
                    lists.second.size();
                positive += meanProfit > 0 ? 1 : 0;
            }
            int possible = 0;
            for (int k = 0; k < width; ++k) {
                if (place[i][k] >= 0)
                    possible += (place[i][k] > 0 ? 1 : 0) + (place[i][k] < sizes[k] - 1 ? 1 : 0);
            }
            const int neighbours = static_cast<int>(around.size());
            QVERIFY(Same(fast.score[i], values > 0 ? sum / values : N));
            QVERIFY(Same(fast.positiveShare[i],
                         neighbours > 0 ? static_cast<double>(positive) / neighbours : N));
            QCOMPARE(fast.neighbours[i], neighbours);
            QCOMPARE(fast.possibleNeighbours[i], possible);
            QCOMPARE(fast.edge[i], 2 * neighbours < possible);
        }
    }
}

void ChartLogicTest::stabilityIsTheSameByEveryIndex_data()
{
    QTest::addColumn<Ints>("sizes");       // distinct values per input (1: one value)
    QTest::addColumn<int>("passes");       // 0: every point of the grid once, shuffled
    QTest::addColumn<int>("noValueEvery"); // about one value in this many missing (0: none)
    QTest::addColumn<bool>("repeatRows");  // rows taken twice and rows left out

    QTest::newRow("full grid in any order") << Ints{4, 3, 5, 2} << 0 << 0 << false;
    QTest::newRow("holes and ties") << Ints{4, 4, 3, 5, 2} << 300 << 0 << false;
    QTest::newRow("missing values") << Ints{5, 3, 4} << 150 << 8 << false;
    QTest::newRow("one-value inputs") << Ints{1, 6, 1, 4} << 60 << 10 << false;
    QTest::newRow("rows repeated and left out") << Ints{3, 3, 3} << 40 << 12 << true;
    QTest::newRow("numbers beyond 8 bits") << Ints{700, 3} << 1500 << 30 << false;
}

// Each way of finding points by their places (a table of every code, an open table of codes, a
// hash of the tuples) against the one the grid's size picks, to the last bit of every result:
// the same points, the same neighbours in the same order, so the same sums. And the figure that
// is the profit column itself against a copy of it.
void ChartLogicTest::stabilityIsTheSameByEveryIndex()
{
    QFETCH(Ints, sizes);
    QFETCH(int, passes);
    QFETCH(int, noValueEvery);
    QFETCH(bool, repeatRows);
    const auto identical = [](const Doubles& a, const Doubles& b) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
                return false;
        }
        return a.size() == b.size();
    };
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        // The grid's digits: every combination once, or random ones (repeated ones are ties).
        std::size_t all = 1;
        for (const int size : sizes)
            all *= static_cast<std::size_t>(size);
        const std::size_t count = passes > 0 ? static_cast<std::size_t>(passes) : all;
        Ints order = AllRows(count);
        std::shuffle(order.begin(), order.end(), random);
        Columns inputs(sizes.size(), Doubles(count));
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t rest = static_cast<std::size_t>(order[i]);
            for (std::size_t k = 0; k < sizes.size(); ++k) {
                const auto size = static_cast<std::uint32_t>(sizes[k]);
                const std::uint32_t digit =
                    passes > 0 ? random() % size : static_cast<std::uint32_t>(rest % size);
                rest /= size;
                // Values in no order of their digits, and -0 beside 0 (one value).
                double value = std::fmod(digit * 7.25, size * 1.5) - 3;
                if (value == 0 && random() % 2 == 0)
                    value = -0.0;
                if (noValueEvery > 0 && random() % std::uint32_t(noValueEvery) == 0)
                    value = random() % 2 == 0 ? N : std::numeric_limits<double>::infinity();
                inputs[k][i] = value;
            }
        }
        Doubles figure(count), profit(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t r = random() % 40;
            figure[i] = r == 0   ? N
                        : r == 1 ? std::numeric_limits<double>::infinity()
                                 : (static_cast<double>(random() % 2000) - 1000) / 7;
            profit[i] = r == 2 ? N : static_cast<double>(random() % 200) - 100;
        }
        Ints rows;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t r = random() % 6;
            if (repeatRows && r == 0)
                continue;
            rows.push_back(static_cast<int>(i));
            if (repeatRows && r == 1)
                rows.push_back(static_cast<int>(i));
        }
        if (repeatRows)
            rows.push_back(-1);

        const StabilityResult fitting =
            ComputeStability(GridPoints(Pointers(inputs), rows), figure, profit);
        // The figure as the profit too: the same as a copy of it as the profit.
        {
            const GridPoints grid(Pointers(inputs), rows);
            const Doubles copy = figure;
            const StabilityResult same = ComputeStability(grid, figure, figure);
            const StabilityResult copied = ComputeStability(grid, figure, copy);
            QVERIFY(identical(same.score, copied.score));
            QVERIFY(identical(same.positiveShare, copied.positiveShare));
            QCOMPARE(same.neighbours, copied.neighbours);
        }
        for (const GridPoints::Index index :
             {GridPoints::Index::EveryCode, GridPoints::Index::CodeTable,
              GridPoints::Index::TupleHash}) {
            const GridPoints grid(Pointers(inputs), rows, index);
            const StabilityResult result = ComputeStability(grid, figure, profit);
            QVERIFY(identical(result.score, fitting.score));
            QVERIFY(identical(result.positiveShare, fitting.positiveShare));
            QCOMPARE(result.neighbours, fitting.neighbours);
            QCOMPARE(result.possibleNeighbours, fitting.possibleNeighbours);
            QCOMPARE(result.edge, fitting.edge);
            // The grid itself: each point's neighbours by ForEachNeighbour, as the regions use it.
            for (std::size_t i = 0; i < grid.PassCount(); ++i) {
                int seen = 0;
                const int possible = grid.ForEachNeighbour(grid.PointOf(i), [&](int) { ++seen; });
                QCOMPARE(seen, fitting.neighbours[std::size_t(grid.Row(i))]);
                QCOMPARE(possible, fitting.possibleNeighbours[std::size_t(grid.Row(i))]);
            }
        }
    }
}

// An input of more distinct values than 16 bits number, in no order: each pass's neighbours are
// the values next to its own, and its score the mean of the three (two at either end).
void ChartLogicTest::stabilityOfManyDistinctValues()
{
    const int count = 70000;
    Ints order = AllRows(count);
    std::shuffle(order.begin(), order.end(), std::mt19937(29));
    Doubles input(count), figure(count);
    for (int i = 0; i < count; ++i) {
        input[i] = 0.5 * order[i];
        figure[i] = order[i];
    }
    const StabilityResult result = ComputeStability({&input}, figure, figure, AllRows(count));
    for (int i = 0; i < count; ++i) {
        const int v = order[i];
        const bool end = v == 0 || v == count - 1;
        const double expected = v == 0 ? 0.5 : v == count - 1 ? v - 0.5 : v;
        QVERIFY2(Same(result.score[i], expected), qPrintable(QString::number(v)));
        QCOMPARE(result.neighbours[i], end ? 1 : 2);
        QCOMPARE(result.possibleNeighbours[i], end ? 1 : 2);
        QCOMPARE(result.positiveShare[i], v == 1 ? 0.5 : 1.0);
    }
}

// Half a million points, their sums and surroundings in huge pages: the passes shuffled score
// exactly as in the grid's order, and a pass inside the grid has all its neighbours.
void ChartLogicTest::stabilityOfALargeGridInAnyOrder()
{
    const test::Landscape land = test::MakeLandscape({9, 9, 9, 9, 9, 9});
    const std::size_t count = land.profit.size();
    const StabilityResult inOrder =
        ComputeStability(Pointers(land.inputs), land.profit, land.profit, AllRows(count));

    Ints order = AllRows(count);
    std::shuffle(order.begin(), order.end(), std::mt19937(29));
    Columns inputs(land.inputs.size(), Doubles(count));
    Doubles profit(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < inputs.size(); ++k)
            inputs[k][i] = land.inputs[k][std::size_t(order[i])];
        profit[i] = land.profit[std::size_t(order[i])];
    }
    const StabilityResult shuffled =
        ComputeStability(Pointers(inputs), profit, profit, AllRows(count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto from = std::size_t(order[i]);
        QVERIFY(shuffled.score[i] == inOrder.score[from]);
        QVERIFY(Same(shuffled.positiveShare[i], inOrder.positiveShare[from]));
        QCOMPARE(shuffled.neighbours[i], inOrder.neighbours[from]);
        QCOMPARE(shuffled.possibleNeighbours[i], inOrder.possibleNeighbours[from]);
    }
    const int inside = 4 * (1 + 9 + 81 + 729 + 6561 + 59049); // every input at its middle value
    QCOMPARE(inOrder.neighbours[inside], 12);
    QCOMPARE(inOrder.possibleNeighbours[inside], 12);
    // One pass a point: the neighbours' means are their profits, summed input by input (the
    // lower one first), the pass's own last.
    double sum = 0;
    int positive = 0;
    for (int stride = 1; stride <= 59049; stride *= 9) {
        for (const int neighbour : {inside - stride, inside + stride}) {
            sum += land.profit[std::size_t(neighbour)];
            positive += land.profit[std::size_t(neighbour)] > 0 ? 1 : 0;
        }
    }
    sum += land.profit[std::size_t(inside)];
    QCOMPARE(inOrder.score[inside], sum / 13);
    QCOMPARE(inOrder.positiveShare[inside], positive / 12.0);
    QCOMPARE(inOrder.neighbours[0], 6);
    QVERIFY(!inOrder.edge[0]);
}

// The generator's report read back as the analysis table sees it: the spike is the best pass by
// profit, yet the plateau's centre scores above it and the best score lies on the plateau.
void ChartLogicTest::landscapeReportRanksPlateauAboveSpike()
{
    const QString tool = QStringLiteral(VANTREL_LANDSCAPE_TOOL);
    QVERIFY2(QFile::exists(tool), VANTREL_LANDSCAPE_TOOL);
    QTemporaryDir folder;
    const QString report = folder.filePath(QStringLiteral("landscape.htm"));
    const QString expect = folder.filePath(QStringLiteral("landscape.json"));
    QProcess generator;
    generator.start(QStringLiteral("python3"),
                    {tool, QStringLiteral("--out"), report, QStringLiteral("--expect"), expect});
    QVERIFY(generator.waitForFinished(60000));
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());
    QFile json(expect);
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(json.readAll()).object();

    const test::ReportTable table = test::ReadReportTable(report);
    const Doubles& profit = table.columns[0];
    QCOMPARE(static_cast<int>(profit.size()), expected[u"passes"].toInt());
    std::vector<const Doubles*> inputs;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.isInput[i])
            inputs.push_back(&table.columns[i]);
    }
    QCOMPARE(inputs.size(), std::size_t(3));
    const int spike = expected[u"spike"][u"pass"].toInt() - 1;
    const int plateau = expected[u"plateau"][u"pass"].toInt() - 1;
    QCOMPARE(static_cast<int>(std::max_element(profit.begin(), profit.end()) - profit.begin()),
             spike);

    const StabilityResult result = ComputeStability(inputs, profit, profit, AllRows(profit.size()));
    QVERIFY(result.score[plateau] > 2 * result.score[spike]);
    QCOMPARE(result.positiveShare[plateau], 1.0);
    QCOMPARE(result.positiveShare[spike], 0.0);
    const auto best =
        std::max_element(result.score.begin(), result.score.end()) - result.score.begin();
    QVERIFY2(profit[best] > 2500, qPrintable(QString::number(profit[best])));
    // Sorted by the score, the spike comes after every pass of the plateau's top.
    int above = 0;
    for (std::size_t i = 0; i < profit.size(); ++i)
        above += result.score[i] > result.score[spike] ? 1 : 0;
    int top = 0;
    for (const double p : profit)
        top += p > 2800 ? 1 : 0;
    QVERIFY2(above >= top, qPrintable(QStringLiteral("%1 above, %2 on top").arg(above).arg(top)));
}

QTEST_APPLESS_MAIN(ChartLogicTest)
#include "tst_chartlogic.moc"
