// Robust regions and the next optimization's ranges, on hand-made grids: a plateau and a spike, a
// plateau at the edge, two plateaus of different sizes, a text input, an unimportant input, a
// sparse genetic-like run; the regions against a plain pairwise reference, the ranges and both
// settings files' bytes against texts written here.
#include "analysis/NextOptimization.h"
#include "analysis/RobustRegions.h"
#include "charts/StabilityScore.h"
#include "setfile/OptimizationSetFile.h"
#include "platform/Cp1251.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <functional>
#include <numeric>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

struct Grid {
    InputParser parser;
    AnalysisTable table;
};

// A grid over X = 1..nx and Y = 10, 20, ... ny, profit by a function of (x, y); extra gives a
// parameter text to add to every pass.
std::unique_ptr<Grid> MakeGrid(int nx, int ny, const std::function<double(int, int)>& profit,
                               const QString& extra = {})
{
    SourceRows rows;
    int pass = 0;
    for (int x = 1; x <= nx; ++x) {
        for (int y = 1; y <= ny; ++y) {
            rows.pass.push_back(QString::number(++pass));
            rows.figures[0].push_back(QString::number(profit(x, y), 'f', 2));
            for (std::size_t k = 1; k < rows.figures.size(); ++k)
                rows.figures[k].push_back(u"1"_s);
            rows.parameters.push_back(u"X=%1; Y=%2; %3"_s.arg(x).arg(y * 10).arg(extra));
        }
    }
    auto grid = std::make_unique<Grid>();
    grid->table = AnalysisTable(rows, u".", grid->parser);
    return grid;
}

std::vector<int> AllRows(const AnalysisTable& table)
{
    std::vector<int> rows(std::size_t(table.RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// The regions the plain way: candidates by the score, joined when their tuples of values are
// equal or differ in one input by one position of its sorted values; sizes, largest first.
std::vector<std::size_t> ReferenceRegionSizes(const AnalysisTable& table,
                                              const std::vector<int>& rows, double level)
{
    std::vector<int> inputs;
    std::vector<const std::vector<double>*> columns;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        if (table.Column(c).role == ColumnRole::Input && table.Column(c).numeric &&
            !table.Column(c).constant) {
            inputs.push_back(c);
            columns.push_back(&table.Column(c).numbers.Values());
        }
    }
    const StabilityResult scores =
        ComputeStability(columns, table.Column(AnalysisTable::ProfitColumn).numbers,
                         table.Column(AnalysisTable::ProfitColumn).numbers, rows);
    double best = -1e300;
    for (const int r : rows)
        best = std::max(best, scores.score[std::size_t(r)]);
    const double bound = best - (1 - level) * std::fabs(best);
    std::vector<int> candidates;
    for (const int r : rows)
        if (scores.score[std::size_t(r)] >= bound)
            candidates.push_back(r);
    // Positions on each input's sorted values over the rows.
    std::vector<std::vector<int>> place(inputs.size(),
                                        std::vector<int>(std::size_t(table.RowCount())));
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        std::vector<double> values;
        for (const int r : rows)
            values.push_back(table.Number(r, inputs[k]));
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (const int r : rows)
            place[k][std::size_t(r)] =
                int(std::lower_bound(values.begin(), values.end(), table.Number(r, inputs[k])) -
                    values.begin());
    }
    std::vector<int> group(candidates.size());
    std::iota(group.begin(), group.end(), 0);
    const std::function<int(int)> root = [&](int g) {
        return group[std::size_t(g)] == g ? g : root(group[std::size_t(g)]);
    };
    for (std::size_t a = 0; a < candidates.size(); ++a) {
        for (std::size_t b = a + 1; b < candidates.size(); ++b) {
            int differing = 0, far = 0;
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                const int d = std::abs(place[k][std::size_t(candidates[a])] -
                                       place[k][std::size_t(candidates[b])]);
                differing += d != 0;
                far += d > 1;
            }
            if (far == 0 && differing <= 1)
                group[std::size_t(root(int(b)))] = root(int(a));
        }
    }
    std::map<int, std::size_t> sizes;
    for (std::size_t a = 0; a < candidates.size(); ++a)
        ++sizes[root(int(a))];
    std::vector<std::size_t> out;
    for (const auto& [g, size] : sizes)
        out.push_back(size);
    std::sort(out.rbegin(), out.rend());
    return out;
}

std::vector<std::size_t> Sizes(const RegionsResult& result)
{
    std::vector<std::size_t> sizes;
    for (const RobustRegion& region : result.regions)
        sizes.push_back(region.rows.size());
    return sizes;
}

QString Text8(const QByteArray& bytes)
{
    return DecodeCp1251(bytes);
}

} // namespace

class TestRegions : public QObject {
    Q_OBJECT

private slots:
    void regionsAgainstThePairwiseReference_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("plateau and spike") << 0;
        QTest::newRow("plateau at the edge") << 1;
        QTest::newRow("two plateaus of different sizes") << 2;
        QTest::newRow("random landscape") << 3;
    }
    void regionsAgainstThePairwiseReference()
    {
        QFETCH(int, shape);
        QRandomGenerator random(uint(shape) + 5);
        const auto profit = [&](int x, int y) -> double {
            switch (shape) {
            case 0: // a plateau around (5, 5) and a spike at (12, 2)
                if (x == 12 && y == 2)
                    return 6000;
                return std::abs(x - 5) <= 2 && std::abs(y - 5) <= 2 ? 3000 : -500;
            case 1: // a plateau in the corner of the lowest X and the highest Y
                return x <= 3 && y >= 6 ? 2000 : -100;
            case 2: // a wide plateau and a small one, equally high
                if (x <= 4 && y <= 4)
                    return 1000;
                return x >= 10 && y >= 7 ? 1000 : -300;
            default:
                return double(random.bounded(2000)) - 500;
            }
        };
        const auto grid = MakeGrid(14, 8, profit);
        const std::vector<int> rows = AllRows(grid->table);
        for (const double level : {0.5, 0.8, 0.95}) {
            const RegionsResult result =
                FindRobustRegions(grid->table, rows, AnalysisTable::ProfitColumn, level);
            QCOMPARE(Sizes(result), ReferenceRegionSizes(grid->table, rows, level));
        }
        const RegionsResult result =
            FindRobustRegions(grid->table, rows, AnalysisTable::ProfitColumn);
        QVERIFY(!result.regions.empty());
        const RobustRegion& top = result.regions.front();
        const ResultTable shown = RegionsTable(result, grid->table);
        QCOMPARE(shown.columns,
                 (QStringList{u"Область"_s, u"Проходов"_s, u"Лучший проход"_s,
                              u"Лучшая устойчивость"_s, u"Среднее"_s, u"Минимум"_s, u"Край"_s,
                              u"X от"_s, u"X до"_s, u"Y от"_s, u"Y до"_s}));
        if (shape == 0) {
            // The plateau, not the spike: its inner 3 x 3 passes (the rim's scores take in the
            // losing passes beside it), not at the edge.
            QCOMPARE(top.rows.size(), std::size_t(9));
            QCOMPARE(top.ranges[0].from, 4.0);
            QCOMPARE(top.ranges[0].to, 6.0);
            QVERIFY(!top.edge);
            QCOMPARE(top.mean, 3000.0);
        } else if (shape == 1) {
            QVERIFY(top.edge);
            QCOMPARE(shown.rows[0][6].text, u"да"_s);
        } else if (shape == 2) {
            // The corner plateau's 3 x 3 inside, the small one's top row but its end.
            QCOMPARE(Sizes(result), (std::vector<std::size_t>{9, 4}));
        }
    }

    void conditionsNarrowTheGrid()
    {
        const auto grid = MakeGrid(14, 8, [](int x, int y) {
            return std::abs(x - 5) <= 2 && std::abs(y - 5) <= 2 ? 3000.0 : -500.0;
        });
        std::vector<int> rows; // X <= 5 only
        for (int r = 0; r < grid->table.RowCount(); ++r)
            if (grid->table.Number(r, grid->table.ColumnNamed(u"X"_s)) <= 5)
                rows.push_back(r);
        const RegionsResult result =
            FindRobustRegions(grid->table, rows, AnalysisTable::ProfitColumn);
        QCOMPARE(Sizes(result), ReferenceRegionSizes(grid->table, rows, DefaultRegionLevel));
        for (const int r : result.regions.front().rows)
            QVERIFY(std::find(rows.begin(), rows.end(), r) != rows.end());
    }

    void nextOptimizationRangesAndBothFiles()
    {
        // The plateau's region lies at X 4..6 of 1..14 and at Y 40..60 of 10..80, its best pass at
        // X 6 (the profit grows with X), Y 40 (the lowest pass number of equal scores); Mode is a
        // text, Magic has one value.
        const auto grid = MakeGrid(
            14, 8,
            [](int x, int y) {
                return std::abs(x - 5) <= 2 && std::abs(y - 5) <= 2 ? 3000.0 + x : -500.0;
            },
            u"Mode=тренд; Magic=7"_s);
        const RegionsResult result =
            FindRobustRegions(grid->table, AllRows(grid->table), AnalysisTable::ProfitColumn);
        const RobustRegion& region = result.regions.front();
        const NextOptimization plan =
            PlanNextOptimization(grid->table, region, false, {{u"Y"_s, 0.3}});
        QCOMPARE(Text8(OptimizationSetBytesCp1251(plan.inputs)),
                 u"X=6\r\nX,F=1\r\nX,1=3\r\nX,2=1\r\nX,3=7\r\n"
                 u"Y=40\r\nY,F=1\r\nY,1=30\r\nY,2=10\r\nY,3=70\r\n"
                 u"Mode=тренд\r\nMode,F=0\r\nMode,1=тренд\r\nMode,2=0\r\nMode,3=тренд\r\n"
                 u"Magic=7\r\nMagic,F=0\r\nMagic,1=7\r\nMagic,2=0\r\nMagic,3=7\r\n"_s);
        QCOMPARE(plan.passes, 5.0 * 5.0);
        QCOMPARE(NextOptimizationPassesLine(plan), u"Проходов в следующей оптимизации: 25"_s);
        QVERIFY(!plan.reachesEdge);

        // Finer, and Y unimportant: Y stays at the best pass's value.
        const NextOptimization finer =
            PlanNextOptimization(grid->table, region, true, {{u"Y"_s, 0.005}});
        const QByteArray utf16 = OptimizationSetBytesUtf16(finer.inputs);
        QVERIFY(utf16.startsWith("\xFF\xFE"));
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(utf16.constData() + 2), (utf16.size() - 2) / 2);
        QCOMPARE(
            text,
            u"X=6||3||0.5||7||Y\r\nY=40||40||0||40||N\r\nMode=тренд||тренд||0||тренд||N\r\nMagic=7||7||0||7||N\r\n"_s);
        QCOMPARE(finer.passes, 9.0);
    }

    void anUnimportantInputIsNotOptimizedAgain()
    {
        // Noise takes three values that change nothing: its importance share is 0, so the next
        // optimization keeps it at the best pass's value; X and Y matter and stay optimized.
        SourceRows rows;
        int pass = 0;
        for (int x = 1; x <= 9; ++x) {
            for (int y = 1; y <= 9; ++y) {
                for (int noise = 1; noise <= 3; ++noise) {
                    rows.pass.push_back(QString::number(++pass));
                    const double profit = std::abs(x - 5) <= 2 && std::abs(y - 5) <= 2 ? 900 : -200;
                    rows.figures[0].push_back(QString::number(profit));
                    for (std::size_t k = 1; k < rows.figures.size(); ++k)
                        rows.figures[k].push_back(u"1"_s);
                    rows.parameters.push_back(u"X=%1; Y=%2; Noise=%3"_s.arg(x).arg(y).arg(noise));
                }
            }
        }
        InputParser parser;
        const AnalysisTable table(rows, u".", parser);
        const std::vector<int> all = AllRows(table);
        const RegionsResult regions = FindRobustRegions(table, all, AnalysisTable::ProfitColumn);
        const NextOptimization plan = PlanNextOptimization(table, all, AnalysisTable::ProfitColumn,
                                                           regions.regions.front(), false);
        QCOMPARE(plan.inputs.size(), std::size_t(3));
        QCOMPARE(plan.inputs[0].name, u"X"_s);
        QVERIFY(plan.inputs[0].optimized);
        QVERIFY(plan.inputs[1].optimized);
        QCOMPARE(plan.inputs[2].name, u"Noise"_s);
        QVERIFY(!plan.inputs[2].optimized);
        QCOMPARE(plan.inputs[2].step, u"0"_s);
        QCOMPARE(plan.inputs[2].start, plan.inputs[2].value);
    }

    void edgesGoOneStepFurtherUnlessTheSignWouldChange_data()
    {
        QTest::addColumn<double>("first"); // the lowest tested X; X steps by 1
        QTest::addColumn<QString>("start");
        QTest::newRow("period from 1: 0 was not tested") << 1.0 << u"1"_s;
        QTest::newRow("from 2: 1 is fine") << 2.0 << u"1"_s;
        QTest::newRow("from 0: no negative") << 0.0 << u"0"_s;
        QTest::newRow("from -3: -4") << -3.0 << u"-4"_s;
    }
    void edgesGoOneStepFurtherUnlessTheSignWouldChange()
    {
        QFETCH(double, first);
        QFETCH(QString, start);
        // The plateau covers the lowest X of the tested range.
        const auto grid = MakeGrid(10, 3, [](int x, int) { return x <= 3 ? 1000.0 : -1000.0; });
        // Shift X so that it starts at `first`.
        SourceRows rows;
        for (int r = 0; r < grid->table.RowCount(); ++r) {
            rows.pass.push_back(QString::number(r + 1));
            rows.figures[0].push_back(
                QString::number(grid->table.Number(r, AnalysisTable::ProfitColumn)));
            for (std::size_t k = 1; k < rows.figures.size(); ++k)
                rows.figures[k].push_back(u"1"_s);
            const double x = grid->table.Number(r, grid->table.ColumnNamed(u"X"_s)) - 1 + first;
            rows.parameters.push_back(
                u"X=%1; Y=%2"_s.arg(x).arg(grid->table.Number(r, grid->table.ColumnNamed(u"Y"_s))));
        }
        InputParser parser;
        const AnalysisTable table(rows, u".", parser);
        const RegionsResult result =
            FindRobustRegions(table, AllRows(table), AnalysisTable::ProfitColumn);
        QVERIFY(result.regions.front().edge);
        const NextOptimization plan =
            PlanNextOptimization(table, result.regions.front(), false, {});
        QCOMPARE(plan.inputs[0].name, u"X"_s);
        QCOMPARE(plan.inputs[0].start, start);
        QVERIFY(plan.reachesEdge);
    }

    void sparseGeneticRunGivesSmallRegions()
    {
        // Continuous inputs, few neighbours: every candidate tends to be a region of its own, and
        // the reference still agrees.
        QRandomGenerator random(3);
        SourceRows rows;
        for (int i = 0; i < 400; ++i) {
            rows.pass.push_back(QString::number(i + 1));
            rows.figures[0].push_back(QString::number(random.bounded(5000) - 1000));
            for (std::size_t k = 1; k < rows.figures.size(); ++k)
                rows.figures[k].push_back(u"1"_s);
            rows.parameters.push_back(u"A=%1; B=0.%2"_s.arg(random.bounded(300))
                                          .arg(random.bounded(1000), 3, 10, QChar(u'0')));
        }
        InputParser parser;
        const AnalysisTable table(rows, u".", parser);
        const RegionsResult result =
            FindRobustRegions(table, AllRows(table), AnalysisTable::ProfitColumn);
        QCOMPARE(Sizes(result), ReferenceRegionSizes(table, AllRows(table), DefaultRegionLevel));
        const NextOptimization plan = PlanNextOptimization(table, result.regions.front(), true, {});
        QCOMPARE(plan.inputs.size(), std::size_t(2));
        QVERIFY(plan.inputs[1].step.startsWith(u"0.000"_s)); // 0.001 halved: four decimals
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::TestRegions)
#include "tst_regions.moc"
