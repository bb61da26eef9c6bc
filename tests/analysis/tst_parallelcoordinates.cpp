// The parallel coordinates' axes and density bands: counts on a small grid worked out by hand,
// random passes held to a plain count written here, and the default axes of a table.
#include "passes/InputColumns.h"
#include "analysis/ParallelCoordinates.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Stands for a cell without a value. NaN compares unequal even to itself, so the checks below use
// std::isnan instead of QCOMPARE against this constant.
const double Nan = std::numeric_limits<double>::quiet_NaN();

// Gives the row numbers 0 to n - 1 in order, for the cases where no pass is filtered out.
std::vector<int> AllRows(std::size_t n)
{
    std::vector<int> rows(n);
    for (std::size_t i = 0; i < n; ++i)
        rows[i] = int(i);
    return rows;
}

// Builds one axis per source, in the same order, so that axes[i] describes sources[i] when both
// lists go to DensityBands. Each range comes from the given rows alone, so the same rows should be
// passed to both calls.
std::vector<ParallelAxis> Axes(const std::vector<ParallelAxisSource>& sources,
                               const std::vector<int>& rows)
{
    std::vector<ParallelAxis> axes;
    for (const ParallelAxisSource& source : sources)
        axes.push_back(MakeParallelAxis(source, rows));
    return axes;
}

} // namespace

// Each private slot is a separate test that builds its own data. The sources hold pointers to the
// value columns, so those vectors are declared first and stay alive while the axes and bands are
// computed.
class TestParallelCoordinates : public QObject {
    Q_OBJECT

private slots:
    void smallGrid()
    {
        // The last pass has no A, so it must be missing from the band A-B but still count in the
        // band B-C.
        const std::vector<double> a{0, 10, 5, 10, Nan};
        const std::vector<double> b{0, 1, 1, 0, 1};
        const std::vector<double> c{1, 1, 1, 1, 1};
        // A source with category names makes a categorical axis, and its values are then indexes
        // into those names: 0 is "x" and 1 is "y".
        const std::vector<ParallelAxisSource> sources{
            {u"A"_s, &a, {}}, {u"B"_s, &b, {u"x"_s, u"y"_s}}, {u"C"_s, &c, {}}};
        const std::vector<ParallelAxis> axes = Axes(sources, AllRows(5));
        QCOMPARE(axes[0].min, 0.0);
        QCOMPARE(axes[0].max, 10.0);
        QCOMPARE(axes[0].Position(5), 0.5);
        QVERIFY(std::isnan(axes[0].Position(Nan)));
        QVERIFY(axes[1].categorical);
        QCOMPARE(axes[1].ticks.size(), std::size_t(2));
        // Each category takes an equal share of the axis with its tick in the middle: (0 + 0.5) /
        // 2 = 0.25.
        QCOMPARE(axes[1].ticks[0].position, 0.25);
        QCOMPARE(axes[1].ticks[1].label, u"y"_s);
        QCOMPARE(axes[2].Position(1), 0.5); // a single value sits in the middle

        // Places: A 0, 1, 0.5, 1, none; B 0.25, 0.75, 0.75, 0.25, 0.75; C 0.5.
        const std::vector<DensityBand> bands = DensityBands(sources, axes, AllRows(5), 2);
        QCOMPARE(bands.size(), std::size_t(2));
        // Cells are stored by left bin, then right bin: index = left * bins + right. A's places
        // fall in bins 0, 1, 1, 1 and B's in 0, 1, 1, 0, so the cells 0, 3, 3 and 2 are hit.
        QCOMPARE(bands[0].counts, (std::vector<std::uint32_t>{1, 0, 1, 2}));
        QCOMPARE(bands[0].maxCount, 2u);
        // Left bin 1 with right bin 0 holds one pass while the opposite cell holds none, so
        // swapped arguments would show up here.
        QCOMPARE(bands[0].Count(1, 0), 1u);
        // C's single place 0.5 falls in the upper of two bins. All five passes count: two from B's
        // lower bin and three from its upper one.
        QCOMPARE(bands[1].counts, (std::vector<std::uint32_t>{0, 2, 0, 3}));

        // Over some rows the range is theirs: A 10, 5, 10 spans 5 to 10.
        const std::vector<int> some{1, 2, 3};
        const std::vector<ParallelAxis> narrow = Axes(sources, some);
        QCOMPARE(narrow[0].min, 5.0);
        const std::vector<DensityBand> few = DensityBands(sources, narrow, some, 2);
        // With the range 5 to 10, A's places become 1, 0, 1. The pass with A = 5 moves from the
        // upper bin to the lower, which hits the cells 3, 1 and 2 once each.
        QCOMPARE(few[0].counts, (std::vector<std::uint32_t>{0, 1, 1, 1}));
    }

    void noValuesGiveNoPlaces()
    {
        const std::vector<double> a{Nan, Nan};
        const std::vector<double> b{1, 2};
        const std::vector<ParallelAxisSource> sources{{u"A"_s, &a, {}}, {u"B"_s, &b, {}}};
        const std::vector<ParallelAxis> axes = Axes(sources, AllRows(2));
        // An axis without a single value has no range, and even a real number gets no place on it.
        QVERIFY(std::isnan(axes[0].min));
        QVERIFY(std::isnan(axes[0].Position(1)));
        const std::vector<DensityBand> bands = DensityBands(sources, axes, AllRows(2), 4);
        QCOMPARE(bands[0].maxCount, 0u);
        // A band joins two neighbouring axes, so one axis alone gives none.
        QVERIFY(DensityBands({sources[0]}, {axes[0]}, AllRows(2), 4).empty());
    }

    void randomPassesEqualAPlainCount()
    {
        // The fixed seed makes every run draw the same passes, so a failure can be repeated.
        std::mt19937 random(20);
        for (int round = 0; round < 20; ++round) {
            const std::size_t n = 1 + random() % 500;
            const int bins = 1 + int(random() % 16);
            std::vector<std::vector<double>> columns(3, std::vector<double>(n));
            for (std::size_t r = 0; r < n; ++r) {
                columns[0][r] = random() % 20 == 0 ? Nan : double(random() % 1000) / 7;
                columns[1][r] = double(random() % 3); // categorical
                // The cast to int comes before the subtraction, and the values run from -5 to 4,
                // so the range also covers negative numbers.
                columns[2][r] = random() % 50 == 0 ? Nan : double(int(random() % 10)) - 5;
            }
            const std::vector<ParallelAxisSource> sources{
                {u"A"_s, &columns[0], {}},
                {u"B"_s, &columns[1], {u"a"_s, u"b"_s, u"c"_s}},
                {u"C"_s, &columns[2], {}}};
            std::vector<int> rows;
            for (int r = 0; r < int(n); ++r) {
                // About a quarter of the rows are left out, so an axis range taken from the whole
                // column instead of these rows would give different counts.
                if (random() % 4 != 0)
                    rows.push_back(r);
            }
            const std::vector<ParallelAxis> axes = Axes(sources, rows);
            const std::vector<DensityBand> bands = DensityBands(sources, axes, rows, bins);
            // A failed QCOMPARE leaves the test at once, which keeps the indexing of bands below
            // within bounds.
            QCOMPARE(bands.size(), std::size_t(2));
            // The plain way: each row's places from the range of the rows, then its bins.
            const auto place = [&](std::size_t axis, int row) {
                const double x = columns[axis][std::size_t(row)];
                if (axis == 1)
                    return (x + 0.5) / 3;
                double lo = 1e300;
                double hi = -1e300;
                for (const int r : rows) {
                    if (!std::isnan(columns[axis][std::size_t(r)])) {
                        lo = std::min(lo, columns[axis][std::size_t(r)]);
                        hi = std::max(hi, columns[axis][std::size_t(r)]);
                    }
                }
                // The lowest value gets place 0 and the highest 1; a column with one distinct
                // value gets the middle.
                return hi > lo ? (x - lo) / (hi - lo) : 0.5;
            };
            for (std::size_t band = 0; band < 2; ++band) {
                std::vector<std::uint32_t> counts(std::size_t(bins * bins), 0);
                for (const int row : rows) {
                    const double left = place(band, row);
                    const double right = place(band + 1, row);
                    // A row needs a place on both axes to count. The check also has to come before
                    // the conversion to int, which is undefined for NaN.
                    if (std::isnan(left) || std::isnan(right))
                        continue;
                    // Place 1 would give the bin number bins, one past the end, so it is moved
                    // into the last bin: with 4 bins, 4 becomes 3.
                    const int i = std::min(bins - 1, int(left * bins));
                    const int j = std::min(bins - 1, int(right * bins));
                    ++counts[std::size_t(i * bins + j)];
                }
                QCOMPARE(bands[band].counts, counts);
            }
        }
    }

    void defaultAxesAreTheInputsThenTheFigure()
    {
        SourceRows rows;
        rows.pass = {u"1"_s, u"2"_s, u"3"_s};
        for (auto& figure : rows.figures)
            figure = {u"1"_s, u"2"_s, u"3"_s};
        // K has the same value in every pass and gets no axis. The third pass has no Mode, which
        // makes an empty cell.
        rows.parameters = {u"A=1; On=true; K=5; Mode=b10"_s, u"A=2; On=false; K=5; Mode=b9"_s,
                           u"A=3; On=true; K=5"_s};
        InputParser parser;
        const AnalysisTable table(rows, u".", parser);
        const std::vector<int> columns =
            DefaultParallelColumns(table, AnalysisTable::DrawdownPercentColumn);
        QStringList names;
        for (const int c : columns)
            names.append(table.Column(c).name);
        QCOMPARE(names, (QStringList{u"A"_s, u"On"_s, u"Mode"_s, u"Просадка %"_s}));
        // A true/false input: one tick per value, in natural order; an empty cell has no place.
        std::vector<double> indexes;
        const ParallelAxisSource on = ParallelSourceOf(table.Column(columns[1]), indexes);
        QCOMPARE(on.categories, (QStringList{u"false"_s, u"true"_s}));
        // The indexes point into the sorted categories, not the order of appearance: true, false,
        // true becomes 1, 0, 1.
        QCOMPARE(indexes, (std::vector<double>{1, 0, 1}));
        std::vector<double> modes;
        const ParallelAxisSource mode = ParallelSourceOf(table.Column(columns[2]), modes);
        // Natural order compares the digits as numbers, so b9 comes before b10; plain text order
        // would put b10 first.
        QCOMPARE(mode.categories, (QStringList{u"b9"_s, u"b10"_s}));
        QVERIFY(std::isnan(modes[2]));
        QCOMPARE(MakeParallelAxis(mode, AllRows(3)).ticks.size(), std::size_t(2));
    }

    // Given the rows, the inputs that move the figure most come first.
    void defaultAxesFollowTheInputsImportance()
    {
        SourceRows rows;
        int pass = 0;
        for (int a = 1; a <= 4; ++a) {
            for (int b = 1; b <= 4; ++b) {
                rows.pass.push_back(QString::number(++pass));
                // Going from 1 to 4, B moves the profit by 300 and A by only 3.
                rows.figures[0].push_back(QString::number(100 * b + a)); // B matters, A hardly
                for (std::size_t k = 1; k < rows.figures.size(); ++k)
                    rows.figures[k].push_back(u"1"_s);
                rows.parameters.push_back(u"A=%1; B=%2"_s.arg(a).arg(b));
            }
        }
        InputParser parser;
        const AnalysisTable table(rows, u".", parser);
        const auto names = [&table](const std::vector<int>& columns) {
            QStringList out;
            for (const int c : columns)
                out.append(table.Column(c).name);
            return out;
        };
        // Without rows the inputs keep the order in which the parameters name them; with rows, B
        // overtakes A.
        QCOMPARE(names(DefaultParallelColumns(table, AnalysisTable::ProfitColumn)),
                 (QStringList{u"A"_s, u"B"_s, u"Прибыль"_s}));
        QCOMPARE(names(DefaultParallelColumns(table, AnalysisTable::ProfitColumn, AllRows(16))),
                 (QStringList{u"B"_s, u"A"_s, u"Прибыль"_s}));
    }
};

} // namespace vantrel

// Generates the main function that runs the slots. The moc file is included after it because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(vantrel::TestParallelCoordinates)
#include "tst_parallelcoordinates.moc"
