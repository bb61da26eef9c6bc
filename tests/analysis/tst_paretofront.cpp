// The front ranks: FrontRanks held to a plain quadratic non-dominated sorting written here, on
// hand-made passes and on random ones with ties, equal passes, empty cells, two and three
// objectives and a part of the rows; the table's column "Фронт" as the query keeps it.
#include "analysis/AnalysisTable.h"
#include "analysis/ParetoFront.h"
#include "analysis/ParetoPicture.h"
#include "analysis/RowQuery.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Cells that hold no number are written with this. NaN compares false with itself and with any
// number, so the code has to ask std::isnan and not compare.
const double Nan = std::numeric_limits<double>::quiet_NaN();

// Obviously right and slow: peel off the passes no remaining pass dominates, front by front.
std::vector<int> ReferenceRanks(const std::vector<FrontObjective>& objectives,
                                const std::vector<int>& rows)
{
    // The row count comes from the first objective before the number of objectives is checked, so
    // at least one must be given, and the other columns must be as long as the first.
    const std::size_t n = objectives[0].values->size();
    std::vector<int> ranks(n, 0);
    if (objectives.size() < 2 || objectives.size() > 3)
        return ranks;
    // Turning the sign of a maximised objective lets the rest of the function compare one way
    // only. A NaN stays NaN when negated, so the test for numbers below works on these values too.
    const auto value = [&](std::size_t k, int row) {
        const double x = (*objectives[k].values)[std::size_t(row)];
        return objectives[k].maximise ? -x : x; // less is better
    };
    std::vector<int> left;
    for (const int row : rows) {
        bool number = true;
        for (std::size_t k = 0; k < objectives.size(); ++k)
            number = number && !std::isnan(value(k, row));
        // Rank 0 doubles as "not taken yet". A row with NaN in any objective, or one not listed in
        // rows, keeps that 0 to the end, and 0 is the result expected for such rows.
        if (number && ranks[std::size_t(row)] == 0) {
            left.push_back(row);
            ranks[std::size_t(row)] = -1; // a row given twice is one pass
        }
    }
    // p dominates q when it is nowhere worse and somewhere strictly better. Equal passes therefore
    // never dominate each other and land in the same front, and a pass never dominates itself, so
    // the loops below need not skip p == q.
    const auto dominates = [&](int p, int q) {
        bool better = false;
        for (std::size_t k = 0; k < objectives.size(); ++k) {
            if (value(k, p) > value(k, q))
                return false;
            better = better || value(k, p) < value(k, q);
        }
        return better;
    };
    // Among finitely many rows at least one is undominated, so each round moves a row out of left
    // and the loop ends. For a = 3, 2, 1 maximised and b = 1, 2, 3 minimised, row 0 dominates the
    // others and gets 1, then row 1 gets 2, then row 2 gets 3.
    for (int rank = 1; !left.empty(); ++rank) {
        std::vector<int> front;
        std::vector<int> rest;
        for (const int q : left) {
            bool dominated = false;
            for (const int p : left)
                dominated = dominated || dominates(p, q);
            (dominated ? rest : front).push_back(q);
        }
        // The rank replaces the -1 mark. Since the loop runs until left is empty, no -1 remains in
        // the result.
        for (const int q : front)
            ranks[std::size_t(q)] = rank;
        left = std::move(rest);
    }
    return ranks;
}

std::vector<int> AllRows(std::size_t n)
{
    std::vector<int> rows(n);
    for (std::size_t i = 0; i < n; ++i)
        rows[i] = int(i);
    return rows;
}

// Rows of "pass;profit;trades;pf;payoff;dd;dd%" with the parameter text after a "#".
SourceRows Rows(const QStringList& lines)
{
    SourceRows rows;
    for (const QString& line : lines) {
        // "1;100;10;1;1;10;10#A=1" gives pass "1", the six figures 100 to 10 and the parameter
        // text "A=1". QStringList::value returns an empty string past the end, so a shorter line
        // yields empty cells and the columns stay equally long.
        const QStringList cells = line.section(u'#', 0, 0).split(u';');
        rows.pass.push_back(cells.value(0));
        for (int k = 0; k < 6; ++k)
            rows.figures[std::size_t(k)].push_back(cells.value(k + 1));
        rows.parameters.push_back(line.section(u'#', 1));
    }
    return rows;
}

// A row without a rank adds an empty text, so the blanks in the expected strings count: "1  2  3 "
// means that rows 1, 3 and 5 have no rank.
QString RanksText(const AnalysisTable& table)
{
    QStringList ranks;
    for (int r = 0; r < table.RowCount(); ++r)
        ranks.append(table.Text(r, table.FrontColumn(), u","));
    return ranks.join(u' ');
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one named alike with _data.
// The hand-made cases hold both FrontRanks and ReferenceRanks to written ranks, which is what lets
// the random test rely on the reference. The later tests follow the same ranks through RowQuery
// into the table's front column, and through MakeParetoPicture into the layers of dots.
class TestParetoFront : public QObject {
    Q_OBJECT

private slots:
    void handMade_data()
    {
        QTest::addColumn<QList<double>>("a");
        QTest::addColumn<QList<double>>("b");
        QTest::addColumn<QList<double>>("c"); // empty: two objectives
        QTest::addColumn<QList<int>>("ranks");
        // a and c maximised, b minimised.
        QTest::newRow("a chain") << QList<double>{3, 2, 1} << QList<double>{1, 2, 3}
                                 << QList<double>{} << QList<int>{1, 2, 3};
        QTest::newRow("a trade-off is one front")
            << QList<double>{3, 2, 1} << QList<double>{3, 2, 1} << QList<double>{}
            << QList<int>{1, 1, 1};
        QTest::newRow("equal passes share a rank")
            << QList<double>{5, 5, 4, 4} << QList<double>{1, 1, 1, 1} << QList<double>{}
            << QList<int>{1, 1, 2, 2};
        QTest::newRow("equal in one, better in the other dominates")
            << QList<double>{5, 5} << QList<double>{1, 2} << QList<double>{} << QList<int>{1, 2};
        QTest::newRow("no number, no rank") << QList<double>{Nan, 1, 2} << QList<double>{0, Nan, 3}
                                            << QList<double>{} << QList<int>{0, 0, 1};
        // The two zeros compare equal, so neither pass is strictly better and both are on front 1.
        // A ranking that told zeros apart by their sign would put one behind the other.
        QTest::newRow("minus zero equals zero") << QList<double>{0.0, -0.0} << QList<double>{1, 1}
                                                << QList<double>{} << QList<int>{1, 1};
        // By a and b alone this is a chain ranked 1, 2, 3. The second pass's c of 5 beats the
        // first's 1, so both are on front 1; the third pass is worse than the first in all three
        // and gets 2.
        QTest::newRow("three: a third that breaks a domination")
            << QList<double>{3, 2, 1} << QList<double>{1, 2, 3} << QList<double>{1, 5, 0}
            << QList<int>{1, 1, 2};
        QTest::newRow("three: equal passes") << QList<double>{1, 1, 1} << QList<double>{1, 1, 1}
                                             << QList<double>{2, 2, 1} << QList<int>{1, 1, 2};
    }
    void handMade()
    {
        QFETCH(QList<double>, a);
        QFETCH(QList<double>, b);
        QFETCH(QList<double>, c);
        QFETCH(QList<int>, ranks);
        // An objective holds a pointer to a std::vector<double>, so the fetched lists are copied
        // into vectors that live until the last call below.
        const std::vector<double> va(a.begin(), a.end());
        const std::vector<double> vb(b.begin(), b.end());
        const std::vector<double> vc(c.begin(), c.end());
        std::vector<FrontObjective> objectives{{&va, true}, {&vb, false}};
        if (!c.isEmpty())
            objectives.push_back({&vc, true});
        const std::vector<int> got = FrontRanks(objectives, AllRows(va.size()));
        QCOMPARE(QList<int>(got.begin(), got.end()), ranks);
        QCOMPARE(ReferenceRanks(objectives, AllRows(va.size())), got);
    }

    void randomReportsEqualTheReference_data()
    {
        QTest::addColumn<int>("objectives");
        QTest::addColumn<int>("distinct"); // values per objective: few make ties and equal passes
        QTest::addColumn<bool>("someRows");
        for (int k : {2, 3}) {
            // With 3 values and two objectives only nine different passes of numbers exist, so
            // larger reports are full of equal passes; with 1000 values ties in a single objective
            // are rare.
            for (int distinct : {3, 12, 1000}) {
                for (bool some : {false, true}) {
                    QTest::addRow("%d objectives, %d values%s", k, distinct,
                                  some ? ", a part of the rows" : "")
                        << k << distinct << some;
                }
            }
        }
    }
    void randomReportsEqualTheReference()
    {
        QFETCH(int, objectives);
        QFETCH(int, distinct);
        QFETCH(bool, someRows);
        // The seed is made from the case's own parameters, so a case draws the same reports on
        // each run and a failure can be repeated.
        std::mt19937 random(unsigned(objectives * 1000 + distinct + someRows));
        for (int round = 0; round < 40; ++round) {
            const std::size_t n = 1 + random() % 300;
            std::vector<std::vector<double>> columns(static_cast<std::size_t>(objectives));
            for (std::vector<double>& column : columns) {
                for (std::size_t r = 0; r < n; ++r) {
                    const unsigned pick = random() % 100;
                    // Now and then a cell that is no number, or a copy of the row before.
                    column.push_back(pick < 4 ? Nan
                                              : double(int(random() % unsigned(distinct))) -
                                                    distinct / 2.0);
                }
            }
            // Whole rows are copied, NaN included, which makes passes equal in every objective.
            // Going upwards, a copy can be copied again, so longer runs of equal passes appear as
            // well.
            for (std::size_t r = 1; r < n; ++r) {
                if (random() % 10 == 0) {
                    for (std::vector<double>& column : columns)
                        column[r] = column[r - 1];
                }
            }
            // The pointers are taken only after the columns are filled, and columns is not changed
            // afterwards. Each objective draws its own direction.
            std::vector<FrontObjective> chosen;
            for (std::vector<double>& column : columns)
                chosen.push_back({&column, random() % 2 == 0});
            // About a third of the rows is left out when someRows is set. With a small n the list
            // can end up empty, and then n zeros are expected.
            std::vector<int> rows;
            for (int r = 0; r < int(n); ++r) {
                if (!someRows || random() % 3 != 0)
                    rows.push_back(r);
            }
            // The ranks must depend on which rows are given, not on their order.
            std::shuffle(rows.begin(), rows.end(), random);
            const std::vector<int> reference = ReferenceRanks(chosen, rows);
            QCOMPARE(FrontRanks(chosen, rows), reference);
            // Sorted once, ranked over the rows a mask keeps.
            std::vector<bool> among(n, false);
            for (const int row : rows)
                among[std::size_t(row)] = true;
            // The ranking is built from the objectives alone and learns the rows only through the
            // mask. Passes outside the mask must get 0 and must not push others to a later front.
            QCOMPARE(FrontRanking(chosen).Ranks(among), reference);
        }
    }

    void notTwoOrThreeObjectivesRankNothing()
    {
        const std::vector<double> a{1, 2};
        // The result still has one 0 per row, since the column tells how many rows there are.
        QCOMPARE(FrontRanks({{&a, true}}, AllRows(2)), (std::vector<int>{0, 0}));
        QCOMPARE(FrontRanks({{&a, true}, {&a, true}, {&a, true}, {&a, true}}, AllRows(2)),
                 (std::vector<int>{0, 0}));
        // Without an objective there is no column to take the row count from, so the result is
        // empty although two rows are listed.
        QCOMPARE(FrontRanks({}, AllRows(2)), std::vector<int>{});
    }

    void tableColumnFollowsConditionsAndObjectives()
    {
        // profit / drawdown %: 1 (100, 10) 2 (90, 5) 3 (80, 20) 4 (50, 1) 5 (-1, 30) 6 none.
        InputParser parser;
        AnalysisTable table(
            Rows({u"1;100;10;1;1;10;10#A=1"_s, u"2;90;10;1;1;5;5#A=2"_s, u"3;80;10;1;1;20;20#A=1"_s,
                  u"4;50;10;1;1;1;1#A=2"_s, u"5;-1;10;1;1;30;30#A=1"_s, u"6;x;10;1;1;30;30#A=2"_s}),
            u",", parser);
        QCOMPARE(table.Column(table.FrontColumn()).name, u"Фронт"_s);
        QVERIFY(table.Empty(0, table.FrontColumn())); // nothing ranks it yet
        RowQuery query;
        query.SetTable(&table);
        // More profit and less drawdown % are better here. Passes 1, 2 and 4 trade one for the
        // other; pass 3 (80, 20) is behind passes 1 and 2; pass 5 (-1, 30) is behind pass 3 as
        // well, hence rank 3. The profit "x" of pass 6 is no number.
        QCOMPARE(RanksText(table), u"1 1 2 1 3 "_s);
        // A condition on another column: the ranks of what it keeps.
        query.SetRange({u"A"_s, 1.0, 1.0});
        // A = 1 keeps passes 1, 3 and 5, which form a chain. Pass 5 keeps rank 3, and the
        // filtered-out passes lose theirs.
        QCOMPARE(RanksText(table), u"1  2  3 "_s);
        // A condition on the front itself narrows the rows and changes no rank.
        query.SetRange({u"Фронт"_s, {}, 1.0});
        QCOMPARE(RanksText(table), u"1  2  3 "_s);
        QCOMPARE(query.Shown(), std::vector<int>{0});
        QCOMPARE(query.Describe(u","), u"A = 1, Фронт ≤ 1"_s);
        QCOMPARE(query.KeepMask(), (std::vector<bool>{true, false, false, false, false, false}));
        // A range with neither end drops the condition on A. The one on the front stays, so the
        // ranks are made over all rows again and rows 0, 1 and 3 are shown.
        query.SetRange({u"A"_s, {}, {}});
        QCOMPARE(RanksText(table), u"1 1 2 1 3 "_s);
        QCOMPARE(query.Shown(), (std::vector<int>{0, 1, 3}));
        // Sorted by the front, the order follows new objectives.
        query.SetRange({u"Фронт"_s, {}, {}});
        query.SetSortKeys({{u"Фронт"_s, false}, {u"Проход"_s, false}});
        // Ties in the front are settled by the pass number, and the unranked row 5 comes last.
        QCOMPARE(query.Shown(), (std::vector<int>{0, 1, 3, 2, 4, 5}));
        query.SetObjectives({{u"Прибыль"_s, false}, {u"Просадка %"_s, false}});
        // With both minimised, pass 4 (50, 1) and pass 5 (-1, 30) are on front 1. Passes 2 and 3
        // are behind pass 4 only, and pass 1 (100, 10) is behind pass 2 (90, 5) too.
        QCOMPARE(RanksText(table), u"3 2 2 1 1 "_s);
        QCOMPARE(query.Shown(), (std::vector<int>{3, 4, 1, 2, 0, 5}));
        // Three objectives; unusable ones give the defaults back.
        query.SetObjectives({{u"Прибыль"_s, true}, {u"Просадка %"_s, false}, {u"A"_s, true}});
        QCOMPARE(query.Objectives().size(), std::size_t(3));
        QCOMPARE(RanksText(table), u"1 1 2 1 3 "_s);
        QCOMPARE(table.Number(2, table.FrontColumn()), 2.0);
        query.SetObjectives({{u"Прибыль"_s, true}, {u"Нет такого"_s, false}});
        QCOMPARE(query.Objectives(), RowQuery::DefaultObjectives());
        // The front cannot be an objective of its own ranking. As with the unknown column above,
        // the whole choice is dropped, not just the unusable half.
        query.SetObjectives({{u"Прибыль"_s, true}, {u"Фронт"_s, false}});
        QCOMPARE(query.Objectives(), RowQuery::DefaultObjectives());
        QCOMPARE(RanksText(table), u"1 1 2 1 3 "_s);
        query.ClearConditions();
        QCOMPARE(RanksText(table), u"1 1 2 1 3 "_s);
    }

    // In the case with the input, profit is maximised and A minimised: pass 1 (100, 1) dominates
    // the rest, passes 2 (90, 2) and 3 (80, 1) trade off on front 2, and passes 4 (50, 2) and 5
    // (-1, 1) on front 3.
    void rankingMadeBeforeTheTable_data()
    {
        QTest::addColumn<std::vector<ParetoObjective>>("wanted");
        QTest::addColumn<QString>("ranks");
        QTest::newRow("defaults") << RowQuery::DefaultObjectives() << u"1 1 2 1 3 "_s;
        QTest::newRow("figures of the user's choice")
            << std::vector<ParetoObjective>{{u"Прибыль"_s, false}, {u"Просадка %"_s, false}}
            << u"3 2 2 1 1 "_s;
        // An input among them: the names of the figures alone give other objectives, and the
        // passes must be sorted again by the table's own.
        QTest::newRow("an input too")
            << std::vector<ParetoObjective>{{u"Прибыль"_s, true}, {u"A"_s, false}}
            << u"1 2 2 3 3 "_s;
        QTest::newRow("unusable ones")
            << std::vector<ParetoObjective>{{u"Прибыль"_s, true}, {u"Фронт"_s, false}}
            << u"1 1 2 1 3 "_s;
    }

    void rankingMadeBeforeTheTable()
    {
        // The window sorts the passes by the objectives from the records' figures while the
        // table is made: the ranks must be those the table's own objectives give.
        QFETCH(std::vector<ParetoObjective>, wanted);
        QFETCH(QString, ranks);
        InputParser parser;
        const SourceRows rows =
            Rows({u"1;100;10;1;1;10;10#A=1"_s, u"2;90;10;1;1;5;5#A=2"_s, u"3;80;10;1;1;20;20#A=1"_s,
                  u"4;50;10;1;1;1;1#A=2"_s, u"5;-1;10;1;1;30;30#A=1"_s, u"6;x;10;1;1;30;30#A=2"_s});
        // The reference query ranks this table by itself. The query under test gets a table of its
        // own, because the ranks are written into the table's front column.
        AnalysisTable plain(rows, u",", parser);
        RowQuery reference;
        reference.SetObjectives(wanted);
        reference.SetTable(&plain);
        QCOMPARE(RanksText(plain), ranks);

        AnalysisTable table(rows, u",", parser);
        RowQuery query;
        query.SetObjectives(wanted);
        QStringList figures;
        for (int c = 0; c < PassColumn::VisibleCount; ++c)
            figures.append(table.Column(c).name);
        // Only names are handed over here, as if the table did not exist yet. The answer goes to
        // SetTable along with the ranking, which lets it tell whether that ranking fits the
        // table's objectives.
        const std::vector<ParetoObjective> rankedBy = query.ObjectivesAmong(figures);
        std::vector<FrontObjective> objectives;
        for (const ParetoObjective& o : rankedBy)
            objectives.push_back(
                {&table.Column(table.ColumnNamed(o.column)).numbers.Values(), o.maximise});
        query.SetTable(&table, rankedBy, FrontRanking(objectives));
        QCOMPARE(query.Objectives(), reference.Objectives());
        QCOMPARE(RanksText(table), ranks);
        QCOMPARE(query.Shown(), reference.Shown());
    }

    void pictureLayersFrontsOrTheThirdObjective()
    {
        const std::vector<double> x{1, 3, 2, 5, Nan, 4};
        const std::vector<double> y{1, 2, 3, 1, 1, 0};
        const std::vector<double> z{0, 10, 5, 10, 1, Nan};
        const std::vector<double> ranks{1, 2, 1, 3, 1, 1};
        // The rows are given backwards to show that layers keep the given order while the front
        // line is sorted by x.
        const std::vector<int> rows{5, 4, 3, 2, 1, 0};
        // Row 4 has rank 1 but no x, so it gets no dot and is not counted in frontOne.
        const ParetoPicture fronts = MakeParetoPicture(x, y, nullptr, ranks, rows, 2);
        QCOMPARE(fronts.layers[0].rows, (std::vector<int>{5, 2, 0})); // front 1
        QCOMPARE(fronts.layers[1].rows, (std::vector<int>{3, 1}));    // fronts 2 and later
        QCOMPARE(fronts.layers[1].firstFront, 2);
        QCOMPARE(fronts.layers[1].lastFront, 3);
        // As many shades as fronts: one each.
        const ParetoPicture each = MakeParetoPicture(x, y, nullptr, ranks, rows, 3);
        QCOMPARE(each.layers[1].rows, std::vector<int>{1});
        QCOMPARE(each.layers[2].rows, std::vector<int>{3});
        // Many fronts: 1, 2-3, 4-7, then the rest.
        std::vector<double> many(20);
        std::vector<double> across(20);
        for (std::size_t i = 0; i < many.size(); ++i) {
            many[i] = double(i + 1);
            across[i] = double(i);
        }
        const ParetoPicture doubling =
            MakeParetoPicture(across, across, nullptr, many, AllRows(many.size()), 4);
        QCOMPARE(doubling.layers[1].rows, (std::vector<int>{1, 2}));
        QCOMPARE(doubling.layers[2].rows, (std::vector<int>{3, 4, 5, 6}));
        QCOMPARE(doubling.layers[3].rows.size(), std::size_t(13));
        QCOMPARE(doubling.layers[3].firstFront, 8);
        QCOMPARE(doubling.layers[3].lastFront, 20);
        QCOMPARE(fronts.frontLine.rows, (std::vector<int>{0, 2, 5})); // across, by x
        QCOMPARE(fronts.frontLine.y, (std::vector<double>{1, 3, 0}));
        QCOMPARE(fronts.fronts, 3);
        QCOMPARE(fronts.frontOne, 3);
        QVERIFY(std::isnan(fronts.thirdMin));
        // By the third objective in two bands of 0…10; no value, no dot.
        const ParetoPicture third = MakeParetoPicture(x, y, &z, ranks, rows, 2);
        // Row 2 has a third value of 5, the middle of 0 to 10, and belongs to the upper band. Row
        // 5 has none, so it disappears from the front line too.
        QCOMPARE(third.layers[0].rows, (std::vector<int>{0}));
        QCOMPARE(third.layers[1].rows, (std::vector<int>{3, 2, 1}));
        QCOMPARE(third.thirdMax, 10.0);
        QCOMPARE(third.frontLine.rows, (std::vector<int>{0, 2}));
    }
};

} // namespace vantrel

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(vantrel::TestParetoFront)
#include "tst_paretofront.moc"
