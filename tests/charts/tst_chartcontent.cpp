// What the charts are made of, as the panel makes it off the window's thread, against what the
// panel made of the same rows on the window's thread before: the heatmap and the slice over the
// rows in storage order, the slice's and the scatter's dots and the spans of their axes.
#include "charts/ChartAxis.h"
#include "charts/ChartContent.h"
#include "charts/Fold.h"
#include "charts/HeatmapGrid.h"

#include <QTest>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>

using namespace vantrel;

namespace {

// Stands for a missing number, in the test columns and in heatmap cells that no pass falls into.
constexpr double N = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

using Doubles = QList<double>;
using Ints = QList<int>;

std::vector<double> Vector(const Doubles& values)
{
    return {values.begin(), values.end()};
}

// Two NaNs count as equal, since an empty cell must match an empty cell. Finite numbers may differ
// by 1e-12 up to a magnitude of 1 and by that share of b above it, so 8e-12 for b = 8. The slack
// is there because adding the same figures in another row order can change the last bits.
bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) ||
           std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b));
}

// Looks at the listed rows alone and lets non-finite values pass. No rows give true. With figures
// 1.5, 2, 3 the rows {1, 2} are whole, while {0, 1} are not.
bool Whole(const std::vector<double>& values, const std::vector<int>& rows)
{
    return std::all_of(rows.begin(), rows.end(), [&values](int row) {
        const double value = values[static_cast<std::size_t>(row)];
        return !std::isfinite(value) || value == std::floor(value);
    });
}

// The heatmap as it was made before, every fold from the cell's figures side by side.
HeatmapGrid FormerHeatmap(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& figure, const std::vector<int>& rows,
                          Fold fold, int cap)
{
    HeatmapGrid grid;
    grid.fold = fold;
    grid.x = ChartAxis(x, rows, cap);
    grid.y = ChartAxis(y, rows, cap);
    const std::size_t cells = static_cast<std::size_t>(grid.x.Size()) * grid.y.Size();
    grid.values.assign(cells, N);
    grid.passes.assign(cells, 0);
    // Each cell keeps its own list of figures and is folded once at the end, which makes this a
    // plain reference to hold BuildHeatmap against.
    std::vector<std::vector<double>> figures(cells);
    for (const int row : rows) {
        const auto r = static_cast<std::size_t>(row);
        const int xp = grid.x.PositionOf(x[r]);
        const int yp = grid.y.PositionOf(y[r]);
        // A row without a place on one axis or on both is counted once as left out and reaches no
        // cell.
        if (xp < 0 || yp < 0) {
            ++grid.leftOut;
            continue;
        }
        const auto cell = static_cast<std::size_t>(grid.Index(xp, yp));
        // The pass is counted before its figure is looked at, so a cell can have passes and yet an
        // empty list of figures.
        ++grid.passes[cell];
        if (std::isfinite(figure[r]))
            figures[cell].push_back(figure[r]);
    }
    double minimum = Inf, maximum = -Inf;
    for (std::size_t c = 0; c < cells; ++c) {
        // A cell without passes keeps its NaN and is never folded, whatever a fold would make of
        // an empty list.
        if (grid.passes[c] == 0)
            continue;
        grid.values[c] = FoldValues(fold, figures[c]);
        if (std::isfinite(grid.values[c])) {
            minimum = std::min(minimum, grid.values[c]);
            maximum = std::max(maximum, grid.values[c]);
            grid.anyValue = true;
        }
    }
    // Without a finite value the grid keeps its own default limits; the starting infinities must
    // not leak into it.
    if (grid.anyValue) {
        grid.minimum = minimum;
        grid.maximum = maximum;
    }
    return grid;
}

// The spans QCustomPlot's rescale finds in these graphs' data.
std::optional<ValueSpan> KeySpan(std::initializer_list<const QCPGraphDataContainer*> graphs)
{
    std::optional<ValueSpan> span;
    for (const QCPGraphDataContainer* data : graphs) {
        bool found = false;
        // keyRange is not a const member, hence the cast; the call is made just to read the range.
        const QCPRange range = const_cast<QCPGraphDataContainer*>(data)->keyRange(found);
        // An empty container finds nothing. Skipping it keeps its placeholder range out of the
        // union, and if no container has a range the result is no span at all.
        if (!found)
            continue;
        span = span ? ValueSpan{std::min(span->low, range.lower), std::max(span->high, range.upper)}
                    : ValueSpan{range.lower, range.upper};
    }
    return span;
}

// The same union as KeySpan, taken over the values instead of the keys.
std::optional<ValueSpan> ValueSpanOf(std::initializer_list<const QCPGraphDataContainer*> graphs)
{
    std::optional<ValueSpan> span;
    for (const QCPGraphDataContainer* data : graphs) {
        bool found = false;
        const QCPRange range = const_cast<QCPGraphDataContainer*>(data)->valueRange(found);
        if (!found)
            continue;
        span = span ? ValueSpan{std::min(span->low, range.lower), std::max(span->high, range.upper)}
                    : ValueSpan{range.lower, range.upper};
    }
    return span;
}

// Both spans must be present or both absent before their ends are compared. A failing QCOMPARE
// returns from this helper alone: the failure is recorded, but the calling test carries on.
void CompareSpans(const std::optional<ValueSpan>& made, const std::optional<ValueSpan>& expected)
{
    QCOMPARE(made.has_value(), expected.has_value());
    if (made) {
        QCOMPARE(made->low, expected->low);
        QCOMPARE(made->high, expected->high);
    }
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name and the suffix _data, so
// the two must keep matching names, and the column names and types must match the QFETCH lines.
class ChartContentTest : public QObject {
    Q_OBJECT
private slots:
    void axisAsBefore_data();
    void axisAsBefore();
    void storageOrderKeepsEveryRow_data();
    void storageOrderKeepsEveryRow();
    void sameAsMadeOnTheWindowsThread_data();
    void sameAsMadeOnTheWindowsThread();
};

// The axis gathers few distinct values without sorting the rows' values; from 4097 distinct
// values on it sorts them all, as it always did.
void ChartContentTest::axisAsBefore_data()
{
    QTest::addColumn<Doubles>("column");
    QTest::addColumn<int>("cap");
    // Multiplying by 7919 visits every remainder once because it shares no factor with 4096, 4097
    // or 6000; a new count must keep to that. For 4096 values and a step of 0.25 the column begins
    // 0, 955.75, 887.5.
    const auto distinct = [](int count, double step) {
        Doubles values;
        for (int i = 0; i < count; ++i)
            values.append((i * 7919 % count) * step); // every value once, out of order
        return values;
    };
    // 3 and 1 come back after other values, so three distinct values have to come out of five
    // runs.
    QTest::newRow("runs of few values") << Doubles{3, 3, 3, 1, 1, 2, 2, 2, 3, 1} << 100;
    // The finite values are 2, 2, 1 and 0.5: three distinct ones, and 0.5 makes the axis not
    // whole.
    QTest::newRow("no numbers among them") << Doubles{N, 2, Inf, 2, -Inf, 1, N, 0.5} << 100;
    // The two zeros compare equal and must share one position, leaving two values.
    QTest::newRow("minus zero and zero") << Doubles{0.0, -0.0, 1, -0.0} << 100;
    // This row and the next sit on either side of the 4096 limit. Both exceed the cap of 100, so
    // both axes are binned.
    QTest::newRow("4096 values") << distinct(4096, 0.25) << 100;
    QTest::newRow("4097 values") << distinct(4097, 0.25) << 100;
    // 2.5 is already there as 2500 × 0.001, so 6001 rows hold 6000 distinct values. The cap of
    // 10000 keeps the axis unbinned, and each value is then checked one by one.
    QTest::newRow("many values, one twice") << distinct(6000, 0.001) + Doubles{2.5} << 10000;
    QTest::newRow("none") << Doubles{} << 100;
}

void ChartContentTest::axisAsBefore()
{
    QFETCH(Doubles, column);
    QFETCH(int, cap);
    const std::vector<double> values = Vector(column);
    std::vector<int> rows(values.size());
    std::iota(rows.begin(), rows.end(), 0);
    const ChartAxis axis(values, rows, cap);

    // The expected axis is the sorted set of finite values. NaN has to be dropped before sorting,
    // as it has no place in the order std::sort relies on.
    std::vector<double> sorted;
    for (const double value : values) {
        if (std::isfinite(value))
            sorted.push_back(value);
    }
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QCOMPARE(axis.DistinctCount(), int(sorted.size()));
    // Exactly as many distinct values as the cap still leaves the axis unbinned.
    QCOMPARE(axis.Binned(), int(sorted.size()) > cap);
    QCOMPARE(axis.Whole(), std::all_of(sorted.begin(), sorted.end(),
                                       [](double value) { return value == std::floor(value); }));
    // Only without bins does each position stand for one value, so sizes and values are compared
    // in that case alone.
    if (!axis.Binned()) {
        QCOMPARE(axis.Size(), int(sorted.size()));
        for (int p = 0; p < axis.Size(); ++p)
            QCOMPARE(axis.Value(p), sorted[std::size_t(p)]);
    }
    // Each row's position, looked up once per run of one value, is the axis's own.
    AxisLookup lookup(axis);
    // One lookup object walks the whole column in its given order, so repeats and changes of value
    // both occur, as do the non-finite values that PositionOf must answer for too.
    for (const double value : values)
        QCOMPARE(lookup(value), axis.PositionOf(value));
}

void ChartContentTest::storageOrderKeepsEveryRow_data()
{
    QTest::addColumn<Ints>("rows");
    QTest::addColumn<Ints>("expected");
    QTest::newRow("sorted") << Ints{0, 2, 5} << Ints{0, 2, 5};
    QTest::newRow("shuffled") << Ints{5, 0, 2} << Ints{0, 2, 5};
    // A repeated row has to stay repeated: ordering must not turn into removing duplicates.
    QTest::newRow("a row twice") << Ints{4, 3, 5, 4} << Ints{3, 4, 4, 5};
    QTest::newRow("none") << Ints{} << Ints{};
}

void ChartContentTest::storageOrderKeepsEveryRow()
{
    QFETCH(Ints, rows);
    QFETCH(Ints, expected);
    const auto given = std::make_shared<const std::vector<int>>(rows.begin(), rows.end());
    // The 6 is the number of stored rows, so row numbers in the data above must stay below it.
    const std::shared_ptr<const std::vector<int>> sorted = InStorageOrder(given, 6);
    QCOMPARE(Ints(sorted->begin(), sorted->end()), expected);
    // Rows in that order already are not copied.
    QCOMPARE(sorted == given, rows == expected);
}

void ChartContentTest::sameAsMadeOnTheWindowsThread_data()
{
    QTest::addColumn<Doubles>("x");
    QTest::addColumn<Doubles>("y");
    QTest::addColumn<Doubles>("figure");
    QTest::addColumn<Ints>("rows"); // in table order
    QTest::addColumn<int>("cap");

    // A 3 x 3 grid, A fastest, the table sorted by profit downwards.
    const Doubles a{1, 2, 3, 1, 2, 3, 1, 2, 3};
    const Doubles b{10, 10, 10, 20, 20, 20, 30, 30, 30};
    const Doubles profit{1.5, 2, 3, 4, 5, 6, 7, 8, 9.25};
    QTest::newRow("grid, table order")
        << a << b << profit << Ints{8, 7, 6, 5, 4, 3, 2, 1, 0} << 100;
    // Whole figures make figureWhole true here, while 1.5 and 9.25 in the profit column make it
    // false when those rows are shown.
    QTest::newRow("grid, whole figures")
        << a << b << Doubles{9, 1, 8, 2, 7, 3, 6, 4, 5} << Ints{3, 1, 4, 0, 5, 2, 8, 6, 7} << 100;
    // The rows share B = 20, so the grid is 3 x 1, and its middle cell holds row 4 twice: passes
    // 1, 2, 1.
    QTest::newRow("some rows, one twice") << a << b << profit << Ints{4, 3, 5, 4} << 100;
    // Rows 1 and 5 have no finite X and row 2 no Y, so three rows are left out. Rows 3 and 6 lack
    // a finite figure but still count as passes of their cells.
    QTest::newRow("no numbers here and there")
        << Doubles{1, N, 3, 1, 2, Inf, 1, 2, 3} << Doubles{10, 10, N, 20, 20, 20, 30, 30, 30}
        << Doubles{1, 2, 3, N, 5, 6, -Inf, 8, 9} << Ints{0, 1, 2, 3, 4, 5, 6, 7, 8} << 100;
    // Nine distinct X values and five distinct Y values both exceed the cap of 3.
    QTest::newRow("binned axes") << Doubles{0.1, 0.7, 0.3, 0.9, 0.5, 0.2, 0.8, 0.4, 0.6}
                                 << Doubles{5, 1, 4, 2, 3, 5, 1, 4, 2} << profit
                                 << Ints{7, 2, 5, 0, 8, 1, 3, 6, 4} << 3;
    // The parentheses make nine NaNs; braces would make a list of the two numbers.
    QTest::newRow("no figure at all") << a << b << Doubles(9, N) << Ints{0, 4, 8} << 100;
    QTest::newRow("one row") << a << b << profit << Ints{4} << 100;
    QTest::newRow("no rows") << a << b << profit << Ints{} << 100;
}

// The panel's way before the charts were made off the thread: the heatmap and the slice over
// the rows in table order, the dots handed to the plot unsorted, the scatter sorted by X beside
// each dot's place among the rows.
void ChartContentTest::sameAsMadeOnTheWindowsThread()
{
    QFETCH(Doubles, x);
    QFETCH(Doubles, y);
    QFETCH(Doubles, figure);
    QFETCH(Ints, rows);
    QFETCH(int, cap);
    const std::vector<double> xs = Vector(x), ys = Vector(y), fs = Vector(figure);
    // The same rows in two orders: shown as the table lists them, ordered by storage. The expected
    // side is built from shown, and the heatmap and slice under test from ordered, so any
    // dependence on row order shows up as a difference.
    const std::vector<int> shown(rows.begin(), rows.end());
    const std::vector<int> ordered =
        *InStorageOrder(std::make_shared<const std::vector<int>>(shown), xs.size());

    // The heatmap.
    for (const Fold fold : AllFolds) {
        const HeatmapGrid before = FormerHeatmap(xs, ys, fs, shown, fold, cap);
        const HeatmapGrid made = BuildHeatmap(xs, ys, fs, ordered, fold, cap);
        QCOMPARE(made.x.Size(), before.x.Size());
        QCOMPARE(made.y.Size(), before.y.Size());
        QCOMPARE(made.passes, before.passes);
        QCOMPARE(made.leftOut, before.leftOut);
        QCOMPARE(made.anyValue, before.anyValue);
        QVERIFY(Same(made.minimum, before.minimum));
        QVERIFY(Same(made.maximum, before.maximum));
        for (std::size_t c = 0; c < before.values.size(); ++c)
            QVERIFY2(Same(made.values[c], before.values[c]), qPrintable(QString::number(c)));
    }

    // The slice of the figure over X.
    const SliceContent slice = MakeSlice(xs, fs, ordered, cap);
    // Again the two orders meet: the plain series is built over the table order, MakeSlice over
    // the storage order.
    const SliceSeries series = BuildSlice(xs, fs, shown, cap);
    QCOMPARE(slice.series.axis.Size(), series.axis.Size());
    QCOMPARE(slice.series.passes, series.passes);
    for (std::size_t p = 0; p < series.passes.size(); ++p) {
        QVERIFY(Same(slice.series.minimum[p], series.minimum[p]));
        QVERIFY(Same(slice.series.median[p], series.median[p]));
        QVERIFY(Same(slice.series.mean[p], series.mean[p]));
        QVERIFY(Same(slice.series.maximum[p], series.maximum[p]));
    }
    QVector<double> keys, values;
    for (const int row : shown) {
        const auto r = static_cast<std::size_t>(row);
        // A dot needs both numbers, so a row lacking either is absent from the dots even if it
        // counts elsewhere.
        if (std::isfinite(xs[r]) && std::isfinite(fs[r])) {
            keys.push_back(xs[r]);
            values.push_back(fs[r]);
        }
    }
    // The container places each added point by its key, which gives a sorted reference from
    // unsorted rows.
    QCPGraphDataContainer dots;
    for (qsizetype i = 0; i < keys.size(); ++i)
        dots.add(QCPGraphData(keys[i], values[i]));
    QCOMPARE(slice.dotCount, dots.size());
    QCOMPARE(slice.dots->size(), dots.size());
    std::vector<std::pair<double, double>> madeDots, expectedDots;
    for (auto it = slice.dots->constBegin(); it != slice.dots->constEnd(); ++it)
        madeDots.emplace_back(it->key, it->value);
    // The plot's containers rely on ascending keys, so the order of the made dots is checked by
    // itself before they are sorted again below.
    QVERIFY(std::is_sorted(madeDots.begin(), madeDots.end(),
                           [](const auto& l, const auto& r) { return l.first < r.first; }));
    for (auto it = dots.constBegin(); it != dots.constEnd(); ++it)
        expectedDots.emplace_back(it->key, it->value);
    // Dots with equal X may stand in either order, so both lists are sorted by X and value before
    // they are compared.
    std::sort(madeDots.begin(), madeDots.end());
    std::sort(expectedDots.begin(), expectedDots.end());
    QCOMPARE(madeDots, expectedDots);
    QCOMPARE(slice.figureWhole, Whole(fs, shown));
    // The axis spans have to take in the four lines as well as the dots, so the lines are rebuilt
    // here with one point per axis position.
    QCPGraphDataContainer lines[4];
    const std::vector<double>* lineValues[4] = {&series.minimum, &series.median, &series.mean,
                                                &series.maximum};
    for (int i = 0; i < 4; ++i) {
        for (int p = 0; p < series.axis.Size(); ++p)
            lines[i].add(QCPGraphData(series.axis.Value(p), (*lineValues[i])[std::size_t(p)]));
    }
    CompareSpans(slice.keys, KeySpan({&dots, &lines[0], &lines[1], &lines[2], &lines[3]}));
    CompareSpans(slice.values, ValueSpanOf({&dots, &lines[0], &lines[1], &lines[2], &lines[3]}));

    // The scatter of Y against the figure.
    std::vector<std::pair<double, std::uint32_t>> byX;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto row = static_cast<std::size_t>(shown[i]);
        if (std::isfinite(fs[row]) && std::isfinite(ys[row]))
            byX.emplace_back(fs[row], static_cast<std::uint32_t>(i));
    }
    std::sort(byX.begin(), byX.end());
    std::vector<int> scatterRows;
    QVector<double> scatterX, scatterY;
    for (const auto& dot : byX) {
        scatterRows.push_back(shown[dot.second]);
        scatterX.push_back(fs[std::size_t(shown[dot.second])]);
        scatterY.push_back(ys[std::size_t(shown[dot.second])]);
    }
    QCPGraphDataContainer scatterDots;
    for (qsizetype i = 0; i < scatterX.size(); ++i)
        scatterDots.add(QCPGraphData(scatterX[i], scatterY[i]));
    // Unlike the slice, the scatter takes the rows in table order, because ties on X are settled
    // by it.
    const ScatterContent scatter = MakeScatter(fs, ys, shown);
    QCOMPARE(scatter.rows, scatterRows);
    QCOMPARE(scatter.dots->size(), scatterDots.size());
    // Dots are compared by index, without sorting first: dot i belongs to rows[i], so their order
    // is part of the result.
    for (int i = 0; i < scatterDots.size(); ++i) {
        QCOMPARE(scatter.dots->at(i)->key, scatterX[i]);
        QCOMPARE(scatter.dots->at(i)->value, scatterY[i]);
    }
    // Wholeness is judged over the rows that became dots, leaving out those that lack a number on
    // the other axis.
    QCOMPARE(scatter.xWhole, Whole(fs, scatterRows));
    QCOMPARE(scatter.yWhole, Whole(ys, scatterRows));
    CompareSpans(scatter.keys, KeySpan({&scatterDots}));
    CompareSpans(scatter.values, ValueSpanOf({&scatterDots}));
}

// The containers and builders are used without a widget, so a main without a GUI application is
// enough and no display is needed.
QTEST_GUILESS_MAIN(ChartContentTest)
#include "tst_chartcontent.moc"
