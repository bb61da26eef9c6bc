// The importance of inputs (η² shares with their binning, Spearman's ρ, distinct values, the range
// among the top passes, the pair interactions) held to a plain reference written here, on
// hand-made grids and on a genetic-like report with continuous inputs.
#include "analysis/AnalysisTable.h"
#include "analysis/InputImportance.h"
#include "passes/PassRecords.h"
#include "report/PassFileLoad.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Marks "no value" in both directions: an empty input cell or figure fed in, and a ρ or top range
// that does not exist coming out. NaN never equals itself, so test it with std::isnan or Near, not
// with ==.
const double Nan = std::numeric_limits<double>::quiet_NaN();

// Rows of "profit;trades#parameters" (the other figures 1).
SourceRows Rows(const QStringList& lines)
{
    SourceRows rows;
    int pass = 0;
    // "1;30#A=1; B=1" becomes profit "1", trades "30" and parameters "A=1; B=1". Passes are
    // numbered from 1 in list order, while row indices elsewhere in these tests start at 0.
    for (const QString& line : lines) {
        const QStringList cells = line.section(u'#', 0, 0).split(u';');
        rows.pass.push_back(QString::number(++pass));
        rows.figures[0].push_back(cells.value(0));
        // Lines that give only a profit get 10 trades. A line starting with '#' still yields one
        // cell, an empty profit.
        rows.figures[1].push_back(cells.value(1, u"10"_s));
        for (std::size_t k = 2; k < rows.figures.size(); ++k)
            rows.figures[k].push_back(u"1"_s);
        rows.parameters.push_back(line.section(u'#', 1));
    }
    return rows;
}

// The plain reference: every figure straight from its definition, slowly.
struct Reference {
    // The defaults are the answers for an input with nothing to measure: share 0, no distinct
    // values, and NaN or an empty text for the rest.
    double share = 0;
    double rho = Nan;
    int distinct = 0;
    double topFrom = Nan;
    double topTo = Nan;
    QString topFromText;
    QString topToText;
    std::vector<QString> keys; // the group of each counted pass
};

// Keeps the rows whose figure is finite, in the order given. The positions in this list, not the
// row numbers, are what the y values and the group keys are later lined up by.
std::vector<int> Counted(std::span<const double> figure, const std::vector<int>& rows)
{
    std::vector<int> out;
    for (const int row : rows) {
        if (std::isfinite(figure[std::size_t(row)]))
            out.push_back(row);
    }
    return out;
}

// The sum of squares between the group means divided by the total sum of squares. For y = 10, 10,
// 20, 20 the mean is 15 and the total 100. Keys 1, 1, 2, 2 give group means 10 and 20, so 2·25 +
// 2·25 = 100 and the result is 1; keys 1, 2, 1, 2 give two means of 15 and the result 0. y must
// not be empty, since the mean divides by its size, and keys must be as long as y.
double EtaSquared(const std::vector<QString>& keys, const std::vector<double>& y)
{
    double mean = 0;
    for (const double v : y)
        mean += v;
    mean /= double(y.size());
    double total = 0;
    for (const double v : y)
        total += (v - mean) * (v - mean);
    std::map<QString, std::pair<double, int>> groups;
    for (std::size_t i = 0; i < y.size(); ++i) {
        groups[keys[i]].first += y[i];
        groups[keys[i]].second += 1;
    }
    // A flat figure would make the final division 0/0. With a single group there is nothing
    // between groups to explain, so both cases are 0 by definition here.
    if (total == 0 || groups.size() <= 1)
        return 0;
    double between = 0;
    for (const auto& [key, group] : groups) {
        const double d = group.first / group.second - mean;
        between += group.second * d * d;
    }
    return between / total;
}

// The 1-based rank of v, where equal values share the mean of the places they occupy. In 10, 10,
// 20, 20 the value 10 has nothing below and two equal, so 0 + 3/2 = 1.5, and 20 gets 2 + 3/2 =
// 3.5. v has to be one of the values, or the equal count is 0 and the rank falls between places.
double AverageRank(const std::vector<double>& values, double v)
{
    double below = 0, equal = 0;
    for (const double w : values) {
        below += w < v;
        equal += w == v;
    }
    return below + (equal + 1) / 2;
}

// Pearson's correlation taken over average ranks, which stays correct with ties, unlike the
// shortcut formula based on rank differences. x and y are paired by position. Every rank scans the
// whole list, so the cost grows with the square of the passes.
double Spearman(const std::vector<double>& x, const std::vector<double>& y)
{
    if (x.size() < 2)
        return Nan;
    std::vector<double> rx, ry;
    for (std::size_t i = 0; i < x.size(); ++i) {
        rx.push_back(AverageRank(x, x[i]));
        ry.push_back(AverageRank(y, y[i]));
    }
    const double n = double(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mx += rx[i];
        my += ry[i];
    }
    mx /= n;
    my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (rx[i] - mx) * (ry[i] - my);
        sxx += (rx[i] - mx) * (rx[i] - mx);
        syy += (ry[i] - my) * (ry[i] - my);
    }
    // If all values on one side are equal, their ranks do not vary and the correlation is
    // undefined, hence NaN and not 0.
    return sxx == 0 || syy == 0 ? Nan : sxy / std::sqrt(sxx * syy);
}

// Builds the expected figures of one input. Its keys run parallel to counted, one per pass even
// where the cell is empty; the pair check joins the keys of two inputs by position and depends on
// this.
Reference ReferenceOf(const ImportanceColumn& c, std::span<const double> figure,
                      const std::vector<int>& counted)
{
    Reference r;
    std::vector<double> y;
    for (const int row : counted)
        y.push_back(figure[std::size_t(row)]);
    std::vector<double> sorted = y;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // A tenth of the passes rounded up, and at least one: 4 passes give 1, 12 give 2.
    const std::size_t k = std::max<std::size_t>(1, std::size_t(std::ceil(double(y.size()) / 10.0)));
    // The figure of the last pass inside the top tenth. Comparing with >= edge also lets in the
    // passes tied with it: with 12 passes whose best figures are 7, 7, 7, the size is 2 but three
    // passes count as top. With no passes k is still 1, so the empty list must be caught before
    // indexing.
    const double edge = sorted.empty() ? Nan : sorted[k - 1];
    if (c.numeric) {
        std::vector<double> values, xs, ys;
        std::set<double> distinct;
        for (std::size_t i = 0; i < counted.size(); ++i) {
            const double v = c.numbers[std::size_t(counted[i])];
            // An empty cell takes no part in the distinct count, the top range or ρ. It does get a
            // group of its own below, so it still counts in the share. xs and ys are filled
            // together to stay paired.
            if (!std::isnan(v)) {
                values.push_back(v);
                distinct.insert(v);
                xs.push_back(v);
                ys.push_back(y[i]);
                if (y[i] >= edge) {
                    r.topFrom = std::isnan(r.topFrom) ? v : std::min(r.topFrom, v);
                    r.topTo = std::isnan(r.topTo) ? v : std::max(r.topTo, v);
                }
            }
        }
        r.distinct = int(distinct.size());
        // The choice rests on the distinct values among the counted passes, not in the whole
        // column, so the same input may be binned for one figure or row subset and not for
        // another.
        const bool binned = r.distinct > MaxDistinctValues;
        for (const int row : counted) {
            const double v = c.numbers[std::size_t(row)];
            if (std::isnan(v)) {
                r.keys.push_back(u"пусто"_s);
            } else if (binned) {
                // The bin is the tenth in which the share of strictly smaller values falls. Equal
                // values have the same count below and so cannot be split between bins. v itself
                // is never below v, so the quotient stays under 1 and the bin within 0 to 9. With
                // 1000 values, 96 below gives bin 0 and 104 below gives bin 1.
                double below = 0;
                for (const double w : values)
                    below += w < v;
                r.keys.push_back(u"интервал "_s + QString::number(int(std::floor(
                                                      10 * below / double(values.size())))));
            } else {
                // 17 significant digits are enough to tell any two different doubles apart, so
                // close values do not merge into one group.
                r.keys.push_back(QString::number(v, 'g', 17));
            }
        }
        r.rho = Spearman(xs, ys);
    } else {
        std::set<qint32> distinct;
        int lowest = -1, highest = -1;
        for (std::size_t i = 0; i < counted.size(); ++i) {
            // A negative id stands for an empty cell. It must be skipped before texts or textRank
            // is indexed with it.
            const qint32 id = c.textIds[std::size_t(counted[i])];
            r.keys.push_back(id < 0 ? u"пусто"_s : u"текст "_s + c.texts[std::size_t(id)]);
            if (id < 0)
                continue;
            distinct.insert(id);
            if (y[i] >= edge) {
                // "From" and "to" for texts follow textRank, not the id. With texts b, a, c ranked
                // 1, 0, 2 the lowest is id 1, "a".
                if (lowest < 0 || c.textRank[std::size_t(id)] < c.textRank[std::size_t(lowest)])
                    lowest = id;
                if (highest < 0 || c.textRank[std::size_t(id)] > c.textRank[std::size_t(highest)])
                    highest = id;
            }
        }
        r.distinct = int(distinct.size());
        // lowest and highest are first set by the same pass, so testing one of them covers both.
        if (lowest >= 0) {
            r.topFromText = c.texts[std::size_t(lowest)];
            r.topToText = c.texts[std::size_t(highest)];
        }
    }
    r.share = y.empty() ? 0 : EtaSquared(r.keys, y);
    return r;
}

// Two NaNs agree, and NaN against a number does not. The tolerance is 1e-9 absolute while the
// expected value b is within ±1, and relative to b beyond that.
bool Near(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// Every figure of the result against the reference, with the order and the interactions.
void CheckAgainstReference(std::span<const ImportanceColumn> inputs, std::span<const double> figure,
                           const std::vector<int>& rows)
{
    // A failed check in this helper returns from the helper alone; the calling test carries on
    // with its next statement, so one run may report several failures.
    const ImportanceResult result = ComputeImportance(inputs, figure, rows);
    const std::vector<int> counted = Counted(figure, rows);
    QCOMPARE(result.passes, int(counted.size()));
    QCOMPARE(result.inputs.size(), inputs.size());
    std::vector<Reference> refs;
    for (const ImportanceColumn& c : inputs)
        refs.push_back(ReferenceOf(c, figure, counted));
    for (std::size_t i = 0; i < result.inputs.size(); ++i) {
        const InputImportance& got = result.inputs[i];
        // The result is ordered by share, not by input, so column is the way back to the matching
        // reference. Comparing by position would mix up inputs.
        const Reference& want = refs[std::size_t(got.column)];
        const QByteArray name = got.name.toUtf8();
        QCOMPARE(got.name, inputs[std::size_t(got.column)].name);
        QVERIFY2(Near(got.share, want.share), name + " share " +
                                                  QByteArray::number(got.share, 'g', 17) + " vs " +
                                                  QByteArray::number(want.share, 'g', 17));
        QVERIFY2(Near(got.rankCorrelation, want.rho),
                 name + " rho " + QByteArray::number(got.rankCorrelation, 'g', 17) + " vs " +
                     QByteArray::number(want.rho, 'g', 17));
        QCOMPARE(got.distinct, want.distinct);
        // The numeric range is compared for numeric inputs only. The text range is compared for
        // all of them, since the reference leaves it empty for numeric ones.
        QVERIFY2(Near(got.topFrom, want.topFrom) || !got.numeric, name);
        QVERIFY2(Near(got.topTo, want.topTo) || !got.numeric, name);
        QCOMPARE(got.topFromText, want.topFromText);
        QCOMPARE(got.topToText, want.topToText);
        QCOMPARE(got.bins > 0, got.numeric && want.distinct > MaxDistinctValues);
        // Requires only that shares do not grow down the list; how equal shares are ordered is
        // left open here.
        if (i > 0)
            QVERIFY(result.inputs[i - 1].share >= got.share);
    }
    // The interactions of the three largest shares.
    const std::size_t leading = std::min<std::size_t>(3, result.inputs.size());
    // Three leading inputs make 3 pairs, two make 1, and fewer make none.
    QCOMPARE(result.interactions.size(), leading < 2 ? 0 : leading * (leading - 1) / 2);
    std::size_t pair = 0;
    for (std::size_t a = 0; a < leading; ++a) {
        // pair advances with b, so the expected order is (0,1), (0,2), (1,2) in terms of the
        // places by share.
        for (std::size_t b = a + 1; b < leading; ++b, ++pair) {
            const Reference& ra = refs[std::size_t(result.inputs[a].column)];
            const Reference& rb = refs[std::size_t(result.inputs[b].column)];
            std::vector<QString> keys;
            std::vector<double> y;
            for (std::size_t i = 0; i < counted.size(); ++i) {
                // Each combination of the two groups becomes one group. Binned inputs are combined
                // by their bins and empty cells by their own group, exactly as in the single
                // shares.
                keys.push_back(ra.keys[i] + u" × "_s + rb.keys[i]);
                y.push_back(figure[std::size_t(counted[i])]);
            }
            const double pairShare = y.empty() ? 0 : EtaSquared(keys, y);
            const InputInteraction& got = result.interactions[pair];
            QCOMPARE(got.first, result.inputs[a].name);
            QCOMPARE(got.second, result.inputs[b].name);
            QVERIFY(Near(got.pairShare, pairShare));
            // What the pair explains beyond the two inputs taken singly. It may be negative: two
            // inputs that split the passes identically, each with share 0.6, also have a pair
            // share of 0.6, which leaves −0.6.
            QVERIFY(Near(got.interaction, pairShare - ra.share - rb.share));
        }
    }
}

std::vector<int> AllRows(int n)
{
    std::vector<int> rows(static_cast<std::size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test of its own, except grids_data, which supplies the rows
// that grids is run with, once per row. The tests share no state; each builds its own table or
// columns.
class TestImportance : public QObject {
    Q_OBJECT

private slots:
    // Hand-made grids through the analysis table, each checked against the reference.
    void grids_data()
    {
        // The column names and types must match the QFETCH calls in grids, and each row must
        // stream its values in this order.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("figure");
        QTest::newRow("2×2, profit by A only")
            << QStringList{u"10#A=1; B=1"_s, u"10#A=1; B=2"_s, u"20#A=2; B=1"_s, u"20#A=2; B=2"_s}
            << u"Прибыль"_s;
        // Twelve passes make a top tenth of 2, but three are tied at 7, so all three set the
        // range: A from 1 to 3, B from 2 to 3.
        QTest::newRow("ties in the figure and at the top edge")
            << QStringList{u"5#A=1; B=3"_s, u"5#A=2; B=3"_s, u"5#A=3; B=1"_s,  u"1#A=1; B=2"_s,
                           u"1#A=2; B=1"_s, u"0#A=3; B=2"_s, u"-2#A=1; B=1"_s, u"7#A=2; B=2"_s,
                           u"7#A=3; B=3"_s, u"7#A=1; B=2"_s, u"3#A=2; B=3"_s,  u"3#A=3; B=1"_s}
            << u"Прибыль"_s;
        // Lots never changes, which means one group and so share 0, and constant ranks and so no
        // ρ. Mode forms groups of 2, 3 and 1 passes.
        QTest::newRow("an input of one value beside a text input")
            << QStringList{u"1#Lots=0.1; Mode=тренд; X=1"_s, u"4#Lots=0.1; Mode=флэт; X=2"_s,
                           u"2#Lots=0.1; Mode=тренд; X=3"_s, u"8#Lots=0.1; Mode=флэт; X=1"_s,
                           u"3#Lots=0.1; Mode=рост; X=2"_s,  u"9#Lots=0.1; Mode=флэт; X=3"_s}
            << u"Прибыль"_s;
        // The third line has no B and the seventh no A, while the second and fourth have no number
        // for the profit.
        QTest::newRow("unreadable figure cells and empty input cells")
            << QStringList{u"1#A=1; B=1"_s, u"н/д#A=2; B=1"_s, u"3#A=3"_s, u"#A=1; B=2"_s,
                           u"2#A=2; B=2"_s, u"6#A=3; B=3"_s,   u"7#B=3"_s, u"-1#A=2; B=3"_s,
                           u"4#A=1; B=1"_s, u"5#A=3; B=2"_s}
            << u"Прибыль"_s;
        // Nothing varies, so the total sum of squares is 0 and ρ is undefined. Every pass ties
        // with the top edge, which makes the top range the whole grid.
        QTest::newRow("a flat figure")
            << QStringList{u"2#A=1; B=1"_s, u"2#A=2; B=1"_s, u"2#A=1; B=2"_s, u"2#A=2; B=2"_s}
            << u"Прибыль"_s;
        QTest::newRow("another figure")
            << QStringList{u"1;30#A=1; B=1"_s, u"2;10#A=2; B=1"_s, u"3;40#A=1; B=2"_s,
                           u"4;20#A=2; B=2"_s, u"5;50#A=3; B=3"_s}
            << u"Всего сделок"_s;
        // The smallest case: too few passes for ρ, a total of 0, and a top tenth that still holds
        // the one pass.
        QTest::newRow("one pass") << QStringList{u"3#A=1; B=2"_s} << u"Прибыль"_s;
    }
    void grids()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, figure);
        InputParser parser;
        const AnalysisTable table(Rows(lines), u".", parser);
        const std::vector<ImportanceColumn> inputs = ImportanceColumnsOf(table);
        // With no inputs the comparison loops would have nothing to go through, and the test would
        // pass without checking any share.
        QVERIFY(!inputs.empty());
        const int column = table.ColumnNamed(figure);
        QVERIFY(column >= 0);
        CheckAgainstReference(inputs, table.Column(column).numbers, AllRows(table.RowCount()));
    }

    // Figures worked out by hand: a grid where A alone moves the profit, with the top passes'
    // ties.
    void handWorkedGrid()
    {
        InputParser parser;
        const AnalysisTable table(Rows({u"10#A=1; B=1; M=x"_s, u"10#A=1; B=2; M=y"_s,
                                        u"20#A=2; B=1; M=x"_s, u"20#A=2; B=2; M=y"_s}),
                                  u".", parser);
        const std::vector<ImportanceColumn> inputs = ImportanceColumnsOf(table);
        const ImportanceResult result = ComputeImportance(
            inputs, table.Column(AnalysisTable::ProfitColumn).numbers, AllRows(table.RowCount()));
        QCOMPARE(result.passes, 4);
        QCOMPARE(result.topPasses, 2); // ⌈0.4⌉ = 1, and the pass tied with it
        QCOMPARE(result.inputs[0].name, u"A"_s);
        // The means by A are 10 and 20 around 15, so the groups account for the whole sum of
        // squares, 100 of 100.
        QCOMPARE(result.inputs[0].share, 1.0);
        QCOMPARE(result.inputs[0].rankCorrelation, 1.0);
        QCOMPARE(result.inputs[0].topFrom, 2.0);
        QCOMPARE(result.inputs[0].topTo, 2.0);
        // Both values of B average 15, hence share 0. The two top passes have B=1 and B=2, so its
        // top range spans the whole input.
        QCOMPARE(result.inputs[1].share, 0.0);
        QCOMPARE(result.inputs[1].rankCorrelation, 0.0);
        QCOMPARE(result.inputs[1].topFrom, 1.0);
        QCOMPARE(result.inputs[1].topTo, 2.0);
        // M splits the passes just as B does (x with 1, y with 2), so the two tie at share 0.
        // Finding M last therefore also pins the order of tied inputs.
        QCOMPARE(result.inputs[2].name, u"M"_s);
        QVERIFY(std::isnan(result.inputs[2].rankCorrelation));
        QCOMPARE(result.inputs[2].topFromText, u"x"_s);
        QCOMPARE(result.inputs[2].topToText, u"y"_s);
        QCOMPARE(result.interactions.size(), std::size_t(3));
        // A and B together give four groups of one pass each, which explain everything; the
        // interaction is 1 − 1 − 0 = 0.
        QCOMPARE(result.interactions[0].pairShare, 1.0);
        QCOMPARE(result.interactions[0].interaction, 0.0);

        const ResultTable shown = ImportanceTable(result);
        // Pins the titles and their order, on which the cell indices below depend: column 2 is the
        // rank correlation and column 4 the start of the top range. The outer parentheses keep the
        // commas of the braced list from splitting the macro's arguments.
        QCOMPARE(
            shown.columns,
            (QStringList{u"Вход"_s, u"Доля дисперсии"_s, u"Ранговая корреляция"_s, u"Значений"_s,
                         u"Лучшие 10 %: от"_s, u"Лучшие 10 %: до"_s, u"Интервалов"_s}));
        QCOMPARE(shown.rows.size(), std::size_t(3));
        QCOMPARE(shown.rows[2][2].IsEmpty(), true); // no ρ for a text input
        QCOMPARE(shown.rows[2][4].text, u"x"_s);
        QCOMPARE(
            InteractionTable(result).columns,
            (QStringList{u"Вход 1"_s, u"Вход 2"_s, u"Доля дисперсии пары"_s, u"Взаимодействие"_s}));
    }

    // Many distinct values: binned into 10 bins of nearly equal counts, equal values in one.
    void binning()
    {
        std::vector<double> x, y;
        for (int i = 0; i < 1000; ++i) {
            x.push_back(i % 250 / 2); // 125 values, each 8 times
            y.push_back(std::sin(i));
        }
        // The members are, in order, the name, the numeric flag, the numbers, then the text ids,
        // texts and text ranks, which a numeric input leaves empty.
        const ImportanceColumn column{u"X"_s, true, x, {}, {}, {}};
        const ImportanceResult result =
            ComputeImportance(std::span(&column, 1), y, AllRows(int(x.size())));
        const InputImportance& input = result.inputs[0];
        QCOMPARE(input.distinct, 125);
        QCOMPARE(input.bins, 10);
        for (std::size_t b = 0; b < input.groups.size(); ++b) {
            // Values come in blocks of 8, and 100 is not a multiple of 8, so exact tenths are
            // impossible. The first bin takes values 0 to 12, 104 passes, and the next 13 to 24,
            // 96 passes.
            QVERIFY(input.groups[b].passes >= 96 && input.groups[b].passes <= 104);
            // Strictly rising, non-overlapping bounds prove that no value is shared between
            // neighbouring bins.
            if (b > 0)
                QVERIFY(input.groups[b].from > input.groups[b - 1].to);
        }
        CheckAgainstReference(std::span(&column, 1), y, AllRows(int(x.size())));
    }

    // Random tables: continuous inputs, few values, texts and empty cells, over a subset of the
    // rows in shuffled order.
    void randomTables()
    {
        // The fixed seed repeats the same tables on every run with the same standard library. All
        // data comes from this one sequence, so adding, removing or moving a draw changes
        // everything generated after it.
        std::mt19937 random(25);
        for (int round = 0; round < 20; ++round) {
            const int n = 50 + int(random() % 400);
            std::vector<std::vector<double>> numbers(4);
            std::vector<qint32> ids;
            const std::vector<QString> texts = {u"b"_s, u"a"_s, u"c"_s};
            // Ranks by id for b, a, c. They differ from the ids on purpose of the check: code that
            // compared ids would report a wrong text range.
            const std::vector<qint32> rank = {1, 0, 2};
            std::vector<double> figure;
            std::uniform_real_distribution<double> uniform(0, 1);
            for (int i = 0; i < n; ++i) {
                numbers[0].push_back(uniform(random) * 100);          // continuous
                numbers[1].push_back(double(random() % 5));           // grid
                numbers[2].push_back(double(random() % (5 + round))); // 5 to 24 values
                // About one cell in seven is empty; the others take up to 30 values.
                numbers[3].push_back(random() % 7 == 0 ? Nan : double(random() % 30));
                // Ids from −1 to 2, where −1 is an empty cell. The cast comes before the
                // subtraction, which would otherwise wrap around in unsigned arithmetic.
                ids.push_back(qint32(random() % 4) - 1);
                const double noise = uniform(random);
                // About one figure in seventeen is missing, so the counted passes are fewer than
                // the rows. The rest depends on inputs 0 and 1 plus a step of 0, 1 or 2; the other
                // inputs have no part in it.
                figure.push_back(random() % 17 == 0 ? Nan
                                                    : numbers[0].back() / 50 + numbers[1].back() +
                                                          double(int(noise * 3)));
            }
            std::vector<ImportanceColumn> inputs;
            for (int c = 0; c < 4; ++c)
                inputs.push_back(
                    {u"X"_s + QString::number(c), true, numbers[std::size_t(c)], {}, {}, {}});
            inputs.push_back({u"T"_s, false, {}, ids, texts, rank});
            std::vector<int> rows = AllRows(n);
            std::shuffle(rows.begin(), rows.end(), random);
            // Shuffling first makes the kept three quarters a random subset, 37 of 50 for example.
            // The columns and the figure keep their full length, so a row number and its position
            // in rows differ, and confusing the two would show up as wrong figures.
            rows.resize(std::size_t(n) * 3 / 4);
            CheckAgainstReference(inputs, figure, rows);
        }
    }

    // A genetic-like report: inputs of many distinct values, read as the command line reads it.
    void geneticLikeReport()
    {
        // The directory and the report in it are deleted when folder goes out of scope, so it has
        // to live until the file is loaded.
        QTemporaryDir folder;
        const QString report = test::MakeReport(folder.path(), u"генетика.htm"_s,
                                                {u"--passes"_s, u"1500"_s, u"--params"_s, u"5"_s,
                                                 u"--cyrillic"_s, u"--seed"_s, u"3"_s});
        const PassFileLoad file = LoadPassFile(report);
        QVERIFY(file.Ok());
        AnalysisTable table(file.records, u".");
        table.SetListed(file.order);
        const std::vector<ImportanceColumn> inputs = ImportanceColumnsOf(table);
        int binned = 0;
        const ImportanceResult result = ComputeImportance(
            inputs, table.Column(AnalysisTable::ProfitColumn).numbers, AllRows(table.RowCount()));
        for (const InputImportance& input : result.inputs)
            binned += input.bins > 0;
        // Guards the test's own data: at least three inputs must really be binned, and below at
        // least one must be text, or the comparison would miss the cases this report is meant to
        // bring.
        QVERIFY(binned >= 3);
        QVERIFY(std::any_of(inputs.begin(), inputs.end(), [](auto& c) { return !c.numeric; }));
        CheckAgainstReference(inputs, table.Column(AnalysisTable::ProfitColumn).numbers,
                              AllRows(table.RowCount()));
        // The same inputs against a second figure, which has its own ranks, top edge and order of
        // shares.
        CheckAgainstReference(inputs, table.Column(AnalysisTable::DrawdownColumn).numbers,
                              AllRows(table.RowCount()));
    }
};

} // namespace vantrel

// Supplies main and runs the slots. The moc include after it is needed because the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_MAIN(vantrel::TestImportance)
#include "tst_importance.moc"
