// Reports compared by their inputs, and the forward test's verdict, each against a plain
// reference written here: the join (other pass numbers, combinations one report lacks, reports
// of other inputs refused, a combination held twice) and every figure on random reports with
// ties and unreadable cells.
#include "analysis/ComparisonColumns.h"
#include "analysis/ForwardVerdict.h"
#include "analysis/ReportComparison.h"
#include "analysis/ResultTableOrder.h"
#include "analysis/RowQuery.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Marks a figure that can't be read or isn't defined. It compares false with everything, itself
// included, so the tests check it with isnan, and the counting loops pass over it without a
// special case.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One pass as a report would give it. The number and the parameters stay text because the table
// under test has to parse them itself; the parameters are "name=value" pairs joined by "; ".
struct Pass {
    QString number;
    double profit;
    QString parameters;
    QStringList further; // texts of the further figures, in the rows' order
};

// Turns passes into the column-wise rows an AnalysisTable is built from, one entry per pass in
// every column, so row r of each column belongs to passes[r].
SourceRows RowsOf(const std::vector<Pass>& passes, const QStringList& furtherNames = {})
{
    SourceRows rows;
    for (const Pass& pass : passes) {
        // Columns grow in step here: pass number, every figure and the parameters get one entry
        // per pass, or the columns would stop lining up.
        rows.pass.push_back(pass.number);
        // Figure 0 is the profit. NaN is written as "x", a text that is no number, so the
        // unreadable case goes through the real parsing; 17 significant digits bring a double back
        // unchanged.
        rows.figures[0].push_back(std::isnan(pass.profit) ? u"x"_s
                                                          : QString::number(pass.profit, 'g', 17));
        // The remaining figures only have to exist and be readable: figure k holds the text of k
        // in every row, so it is constant down its column.
        for (std::size_t k = 1; k < rows.figures.size(); ++k)
            rows.figures[k].push_back(QString::number(k));
        rows.parameters.push_back(pass.parameters);
    }
    for (int f = 0; f < furtherNames.size(); ++f) {
        SourceRows::Figure figure{furtherNames[f], {}};
        // value(f) gives an empty text when a pass lists fewer further figures than there are
        // names, so the column still has one entry per pass.
        for (const Pass& pass : passes)
            figure.texts.push_back(pass.further.value(f));
        rows.further.push_back(figure);
    }
    return rows;
}

// Keeps a table together with the parser it was built with. The parser is declared first, so it is
// constructed before the table and destroyed after it.
struct Built {
    InputParser parser;
    AnalysisTable table;
};

// Builds a table with "." as the decimal separator. The result lives on the heap, so the address
// of its table stays the same when the owning pointer moves into a vector; the tests pass such
// addresses to CompareReports.
std::unique_ptr<Built> Table(const std::vector<Pass>& passes, const QStringList& further = {})
{
    auto built = std::make_unique<Built>();
    built->table = AnalysisTable(RowsOf(passes, further), u".", built->parser);
    return built;
}

// Gives a cell as text so that expectations can be plain strings. An empty number (NaN) becomes an
// empty string, and numbers are written with six significant digits, which also hides rounding in
// the last places. The row must exist; it isn't checked.
QString Cell(const ResultTable& table, int row, const QString& column)
{
    const int c = table.ColumnNamed(column);
    // A missing column gets a text of its own. An empty string would match the expectation of an
    // empty cell and let a lost column go unnoticed.
    if (c < 0)
        return u"<no column>"_s;
    const ResultCell& cell = table.rows[std::size_t(row)][std::size_t(c)];
    return cell.isText ? cell.text
                       : (std::isnan(cell.number) ? QString() : QString::number(cell.number));
}

// The forward figures the plain way: every percentile by counting, ranks by counting.
struct Reference {
    int n = 0;
    double rho = NaN, slope = NaN, top10 = NaN, top10Below = NaN, decile = NaN, decileBelow = NaN;
};

// Rank of v[i] in ascending order, starting at 1, with equal values sharing the mean of their
// places. In {10, 20, 20} the first 20 has one value below and two equal, itself included: 1 + (2
// + 1) / 2 = 2.5.
double Ranked(const std::vector<double>& v, std::size_t i)
{
    double below = 0, equal = 0;
    for (double x : v) {
        below += x < v[i];
        equal += x == v[i];
    }
    return below + (equal + 1) / 2;
}

// Plain correlation of two lists of equal length. Over the ranks from Ranked it becomes the rank
// correlation, ties included.
double Pearson(const std::vector<double>& a, const std::vector<double>& b)
{
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / a.size();
        mb += b[i] / b.size();
    }
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // A list that doesn't vary has no correlation, so the result is NaN instead of a division by
    // zero.
    return saa == 0 || sbb == 0 ? NaN : sab / std::sqrt(saa * sbb);
}

// Works out the verdict's figures in the most direct way, at quadratic cost, so that it shares no
// shortcut with ComputeForwardVerdict. The three lists run in parallel, one entry per shown row.
Reference ReferenceVerdict(const std::vector<double>& passNumber, const std::vector<double>& back,
                           const std::vector<double>& forward)
{
    std::vector<double> pn, b, f;
    for (std::size_t i = 0; i < back.size(); ++i) {
        // A pass counts only if both results are finite. Dropping the pair from all three lists
        // keeps them parallel, and n counts what is left, not the rows passed in.
        if (std::isfinite(back[i]) && std::isfinite(forward[i])) {
            pn.push_back(passNumber[i]);
            b.push_back(back[i]);
            f.push_back(forward[i]);
        }
    }
    Reference r;
    r.n = int(b.size());
    // With fewer than two pairs the correlation and the slope keep their initial NaN.
    if (r.n >= 2) {
        std::vector<double> rb, rf;
        for (std::size_t i = 0; i < b.size(); ++i) {
            rb.push_back(Ranked(b, i));
            rf.push_back(Ranked(f, i));
        }
        r.rho = Pearson(rb, rf);
        double mb = 0, mf = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            mb += b[i] / b.size();
            mf += f[i] / f.size();
        }
        double sbf = 0, sbb = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            sbf += (b[i] - mb) * (f[i] - mf);
            sbb += (b[i] - mb) * (b[i] - mb);
        }
        // Least-squares slope of forward over back: the change in the forward result per unit of
        // the back result. It is undefined when all back results are equal.
        r.slope = sbb == 0 ? NaN : sbf / sbb;
    }
    std::vector<double> sorted = f;
    std::sort(sorted.begin(), sorted.end());
    // An even count takes the mean of the two middle values: {1, 2, 4, 9} gives 3. The median is
    // that of all usable forward results, not just of the best passes.
    const double median = sorted.empty() ? NaN
                          : sorted.size() % 2
                              ? sorted[sorted.size() / 2]
                              : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    // The best by back, ties by the lower pass number: pick one at a time.
    std::vector<bool> taken(b.size(), false);
    // Picks the count best passes by back result and averages how they did forward. The count must
    // not exceed the number of pairs: once all are taken, pick would stay at b.size() and index
    // past the end.
    const auto best = [&](std::size_t count, double& mean, double& belowShare) {
        // Both calls share the taken marks, so each has to start from a clear list.
        std::fill(taken.begin(), taken.end(), false);
        double sum = 0, below = 0;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t pick = b.size();
            for (std::size_t i = 0; i < b.size(); ++i) {
                if (taken[i])
                    continue;
                // Strict comparisons keep the earlier entry when both the back result and the pass
                // number are equal, so the order of the rows decides the last ties.
                if (pick == b.size() || b[i] > b[pick] || (b[i] == b[pick] && pn[i] < pn[pick]))
                    pick = i;
            }
            taken[pick] = true;
            // Starts at -1 because the loop below also meets the picked pass itself, which isn't
            // one of the others.
            double lower = 0, equalOthers = -1;
            for (double x : f) {
                lower += x < f[pick];
                equalOthers += x == f[pick];
            }
            // Percentile among the other passes, 0 for the worst and 1 for the best, with ties
            // counted half. For a pick of 2 in {1, 2, 2, 5}, one is lower and one other is equal:
            // (1 + 0.5) / 3 = 0.5.
            sum += (lower + equalOthers / 2) / double(b.size() - 1);
            // Strictly below: a pass exactly at the median doesn't count.
            below += f[pick] < median;
        }
        // A single pass has no others to be ranked against, so its mean percentile is NaN, while
        // the share below the median is still defined.
        mean = count && b.size() > 1 ? sum / count : NaN;
        belowShare = count ? below / count : NaN;
    };
    // With fewer than ten pairs the best ten are simply all of them.
    best(std::min<std::size_t>(10, b.size()), r.top10, r.top10Below);
    // A tenth is rounded up: 7 pairs give 1, 11 give 2, 300 give 30. Without any pairs the count
    // is 0 and both figures stay NaN.
    best(b.empty() ? 0 : std::max<std::size_t>(1, (b.size() + 9) / 10), r.decile, r.decileBelow);
    return r;
}

// Two undefined figures agree, but one undefined against a number doesn't, since a comparison with
// NaN is false. The tolerance is absolute up to magnitude 1 and relative to b above it, because
// the two sides sum in different orders.
bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) ||
           std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data isn't a
// test: it supplies the rows for the slot of the same name, which then runs once per row.
class TestComparison : public QObject {
    Q_OBJECT

private slots:
    // Works the join through by hand on two small reports, so that every expected cell can be
    // checked on paper.
    void joinsByInputsNotPassNumbers()
    {
        // Report 2 numbers its passes otherwise, lacks one combination, holds one of its own
        // and writes a value as "2.0".
        const auto one = Table({{u"1"_s, 100, u"A=1; B=x"_s, {}},
                                {u"2"_s, -50, u"A=2; B=x"_s, {}},
                                {u"3"_s, 30, u"A=3; B=y"_s, {}}});
        const auto two = Table({{u"7"_s, 80, u"A=2.0; B=x"_s, {}},
                                {u"8"_s, 10, u"A=1; B=x"_s, {}},
                                {u"9"_s, 5, u"A=4; B=y"_s, {}},
                                {u"10"_s, 999, u"A=1; B=x"_s, {}}}); // held twice: the first counts
        const ReportComparison c = CompareReports({&one->table, &two->table});
        QVERIFY(c.Ok());
        const ResultTable& t = c.table;
        // The inputs lead, followed by report 1's columns starting with its pass number; a number
        // in brackets says which report a column belongs to.
        QCOMPARE(t.columns.mid(0, 4),
                 (QStringList{u"A"_s, u"B"_s, u"Проход [1]"_s, u"Прибыль [1]"_s}));
        QVERIFY(t.columns.contains(u"Просадка % [2]"_s));
        QCOMPARE(t.columns.mid(t.columns.size() - 5),
                 (QStringList{u"Отчётов"_s, u"Прибыльных отчётов"_s, u"Прибыль: минимум"_s,
                              u"Прибыль: среднее"_s, u"Прибыль: средний ранг"_s}));
        QCOMPARE(t.rows.size(), std::size_t(4));
        // Rank 1 is the highest profit of a report. Report 1 ranks 100, 30, -50 as 1, 2, 3. In
        // report 2 the repeated 999 isn't joined but still takes first place, so 80, 10, 5 rank 2,
        // 3, 4. A=1 therefore averages (1 + 3) / 2 = 2 and A=2 averages (3 + 2) / 2 = 2.5.
        const QStringList want[] = {
            // A, B, pass 1, profit 1, pass 2, profit 2, reports, profitable, min, mean, rank
            {u"1"_s, u"x"_s, u"1"_s, u"100"_s, u"8"_s, u"10"_s, u"2"_s, u"2"_s, u"10"_s, u"55"_s,
             u"2"_s},
            {u"2"_s, u"x"_s, u"2"_s, u"-50"_s, u"7"_s, u"80"_s, u"2"_s, u"1"_s, u"-50"_s, u"15"_s,
             u"2.5"_s},
            {u"3"_s, u"y"_s, u"3"_s, u"30"_s, QString(), QString(), u"1"_s, u"1"_s, u"30"_s,
             u"30"_s, u"2"_s},
            {u"4"_s, u"y"_s, QString(), QString(), u"9"_s, u"5"_s, u"1"_s, u"1"_s, u"5"_s, u"5"_s,
             u"4"_s},
        };
        const QStringList columns = {u"A"_s,
                                     u"B"_s,
                                     u"Проход [1]"_s,
                                     u"Прибыль [1]"_s,
                                     u"Проход [2]"_s,
                                     u"Прибыль [2]"_s,
                                     u"Отчётов"_s,
                                     u"Прибыльных отчётов"_s,
                                     u"Прибыль: минимум"_s,
                                     u"Прибыль: среднее"_s,
                                     u"Прибыль: средний ранг"_s};
        // A combination that one report lacks keeps that report's cells empty, and its minimum,
        // mean and rank come from the other report alone.
        for (int r = 0; r < 4; ++r) {
            for (int c2 = 0; c2 < columns.size(); ++c2)
                QCOMPARE(Cell(t, r, columns[c2]), want[r][c2]);
        }
    }

    // Reports whose input names differ can't be matched. The error has to name both sides of the
    // difference, the input report 2 lacks and the one it has instead, and no partial rows may be
    // left behind.
    void refusesReportsOfOtherInputs()
    {
        const auto one = Table({{u"1"_s, 1, u"A=1; B=2"_s, {}}});
        const auto two = Table({{u"1"_s, 1, u"A=1; C=2"_s, {}}});
        const ReportComparison c = CompareReports({&one->table, &two->table});
        QVERIFY(!c.Ok());
        QVERIFY2(c.error.contains(u"в отчете 2 нет входа «B»"_s), qPrintable(c.error));
        QVERIFY2(c.error.contains(u"есть вход «C»"_s), qPrintable(c.error));
        QVERIFY(c.table.rows.empty());
    }

    void aggregatesOfAnotherFigureAndRanksAgainstAReference()
    {
        // Three random reports over one small grid, some combinations missing, ties in the
        // figure, unreadable profits.
        QRandomGenerator random(11);
        std::vector<std::unique_ptr<Built>> built;
        std::vector<std::vector<Pass>> reports(3);
        for (auto& report : reports) {
            for (int a = 1; a <= 6; ++a) {
                for (int b = 1; b <= 5; ++b) {
                    // Leaves out about one combination in five, separately for each report, so
                    // some combinations are held by only one or two of them. The generator's seed
                    // is fixed, so every run sees the same reports.
                    if (random.bounded(5) == 0)
                        continue;
                    // Only seven different profits, from -20 to 40 in steps of 10, so up to thirty
                    // passes are bound to tie often; about one in eight is unreadable.
                    const double profit =
                        random.bounded(8) == 0 ? NaN : double(random.bounded(7)) * 10 - 20;
                    report.push_back({QString::number(report.size() + 1),
                                      profit,
                                      u"A=%1; B=%2"_s.arg(a).arg(b),
                                      {}});
                }
            }
            built.push_back(Table(report));
        }
        const ReportComparison c =
            CompareReports({&built[0]->table, &built[1]->table, &built[2]->table});
        QVERIFY(c.Ok());
        // The reference: combination -> per report its profit, rank by counting.
        std::map<QString, std::vector<double>> profits;
        for (std::size_t t = 0; t < reports.size(); ++t) {
            for (const Pass& pass : reports[t]) {
                // The slot is filled to three entries on first sight and keeps its size
                // afterwards. An entry then has three states: -1e300 for a combination the report
                // lacks, NaN for one it holds with an unreadable profit, or the profit.
                auto& slot = profits[pass.parameters];
                slot.resize(3, -1e300); // -1e300: the report lacks it
                slot[t] = pass.profit;
            }
        }
        QCOMPARE(c.table.rows.size(), profits.size());
        for (std::size_t r = 0; r < c.table.rows.size(); ++r) {
            // Rows are looked up by their inputs, so the test asks nothing about row order. A
            // combination that no report holds makes at() throw.
            const QString key =
                u"A=%1; B=%2"_s.arg(Cell(c.table, int(r), u"A"_s), Cell(c.table, int(r), u"B"_s));
            const std::vector<double>& p = profits.at(key);
            int holding = 0, profitable = 0, numbers = 0;
            double minimum = NaN, sum = 0, rankSum = 0;
            for (std::size_t t = 0; t < 3; ++t) {
                if (p[t] == -1e300)
                    continue;
                // A report that holds the combination counts even if its profit is unreadable;
                // only the minimum, mean and rank skip it. NaN > 0 is false, so it isn't
                // profitable either.
                ++holding;
                profitable += p[t] > 0;
                if (std::isnan(p[t]))
                    continue;
                // The first readable profit replaces the initial NaN; later ones are compared with
                // it.
                minimum = numbers++ ? std::min(minimum, p[t]) : p[t];
                sum += p[t];
                // Ranks here run from the highest down, the other way from Ranked. Of 40, 20, 20,
                // 10 each 20 gets 1 + (2 + 1) / 2 = 2.5. Unreadable profits compare false and take
                // no place.
                double higher = 0, equal = 0;
                for (const Pass& other : reports[t]) {
                    higher += other.profit > p[t];
                    equal += other.profit == p[t];
                }
                rankSum += higher + (equal + 1) / 2;
            }
            QCOMPARE(Cell(c.table, int(r), u"Отчётов"_s), QString::number(holding));
            QCOMPARE(Cell(c.table, int(r), u"Прибыльных отчётов"_s), QString::number(profitable));
            QCOMPARE(Cell(c.table, int(r), u"Прибыль: минимум"_s),
                     numbers ? QString::number(minimum) : QString());
            QCOMPARE(Cell(c.table, int(r), u"Прибыль: среднее"_s),
                     numbers ? QString::number(sum / numbers) : QString());
            QCOMPARE(Cell(c.table, int(r), u"Прибыль: средний ранг"_s),
                     numbers ? QString::number(rankSum / numbers) : QString());
        }

        // Another figure: its columns per report and the aggregates of it.
        const ReportComparison byFactor = CompareReports({&built[0]->table, &built[1]->table},
                                                         AnalysisTable::RecoveryFactorCaption());
        // The aggregates follow the chosen figure, so those of the profit are gone; ColumnNamed
        // answers -1 for a name the table doesn't have.
        QVERIFY(byFactor.table.ColumnNamed(u"Фактор восстановления [2]"_s) >= 0);
        QVERIFY(byFactor.table.ColumnNamed(u"Фактор восстановления: средний ранг"_s) >= 0);
        QCOMPARE(byFactor.table.ColumnNamed(u"Прибыль: минимум"_s), -1);
    }

    // The comparison's columns beside report 1's own rows: every storage row takes the figures
    // of the comparison's row with the same input texts, found here by a plain search; report
    // 1 holds a combination twice, lacks combinations the others hold, and numbers its passes
    // otherwise than they do.
    void columnsBesideTheFirstReportsRows()
    {
        QRandomGenerator random(5);
        std::vector<std::vector<Pass>> reports(3);
        for (std::size_t t = 0; t < reports.size(); ++t) {
            for (int a = 1; a <= 5; ++a) {
                for (int b = 1; b <= 4; ++b) {
                    if (random.bounded(4) == 0)
                        continue;
                    const double profit =
                        random.bounded(9) == 0 ? NaN : double(random.bounded(9)) * 10 - 30;
                    // Pass numbers start at 3, 1003 and 2003 and grow by 7, so no number occurs in
                    // two reports and a join by pass number would find nothing.
                    reports[t].push_back({QString::number(1000 * t + 7 * reports[t].size() + 3),
                                          profit,
                                          u"A=%1; B=%2; C=k"_s.arg(a).arg(b),
                                          {}});
                }
            }
        }
        // Repeats the inputs of the third pass with another number and profit. It is appended
        // last, and the checks on the final storage row further down rely on that.
        reports[0].push_back({u"5000"_s, 1234, reports[0][2].parameters, {}});
        std::vector<std::unique_ptr<Built>> built;
        for (const auto& report : reports)
            built.push_back(Table(report));
        const AnalysisTable& first = built[0]->table;
        const ReportComparison c = CompareReports({&first, &built[1]->table, &built[2]->table});
        QVERIFY(c.Ok());
        // The names go to reports 2 and 3 in order. One is a full path, and the tips checked below
        // must show only its file name.
        const std::vector<TableColumn> columns =
            MakeComparisonColumns(first, c, {u"/данные/период 2.htm"_s, u"период 3.xml"_s});

        // Every comparison column but the inputs' and report 1's, in the comparison's order.
        QStringList expected;
        for (const QString& name : c.table.columns) {
            if (name != u"A"_s && name != u"B"_s && name != u"C"_s && !name.endsWith(u" [1]"_s))
                expected.append(name);
        }
        QStringList names;
        for (const TableColumn& column : columns)
            names.append(column.name);
        QCOMPARE(names, expected);
        QCOMPARE(names.first(), u"Проход [2]"_s);
        QCOMPARE(names.last(), u"Прибыль: средний ранг"_s);
        // Seven columns for each of reports 2 and 3, then the five aggregates. Report 3's columns
        // therefore start at index 7, which the tip check below uses.
        QCOMPARE(names.size(), 2 * 7 + 5);

        const int a = first.ColumnNamed(u"A"_s), b = first.ColumnNamed(u"B"_s);
        for (int r = 0; r < first.RowCount(); ++r) {
            // Comparing A and B is enough, since C is the same in every pass. The search stops at
            // the first match, and both passes with the repeated inputs arrive at the same row.
            int at = -1;
            for (std::size_t k = 0; k < c.table.rows.size() && at < 0; ++k) {
                if (Cell(c.table, int(k), u"A"_s) == first.Text(r, a, u".") &&
                    Cell(c.table, int(k), u"B"_s) == first.Text(r, b, u"."))
                    at = int(k);
            }
            QVERIFY(at >= 0);
            for (const TableColumn& column : columns) {
                QVERIFY(column.numeric);
                QCOMPARE(column.numbers.size(), std::size_t(first.RowCount()));
                const QString want = Cell(c.table, at, column.name);
                // A column holds one number per storage row, with NaN standing for the
                // comparison's empty cell; both sides are compared in the six-digit form that Cell
                // gives.
                const double got = column.numbers[std::size_t(r)];
                QCOMPARE(std::isnan(got) ? QString() : QString::number(got), want);
            }
        }
        // The pass held twice takes the figures of its combination's first pass.
        const std::size_t twice = std::size_t(first.RowCount() - 1);
        for (const TableColumn& column : columns) {
            // Emptiness is compared first, and the values only where there are any. Row 2 is the
            // pass whose inputs were repeated.
            QCOMPARE(std::isnan(column.numbers[twice]), std::isnan(column.numbers[2]));
            if (!std::isnan(column.numbers[2]))
                QCOMPARE(column.numbers[twice], column.numbers[2]);
        }

        // Counts are whole; the tips say which report a column comes from.
        for (const TableColumn& column : columns) {
            const bool whole = column.name.startsWith(u"Проход ["_s) ||
                               column.name.startsWith(u"Всего сделок ["_s) ||
                               column.name == u"Отчётов"_s ||
                               column.name == u"Прибыльных отчётов"_s;
            QCOMPARE(column.count, whole);
            QVERIFY(!column.tip.isEmpty());
        }
        QVERIFY(columns.front().tip.contains(u"отчёте 2 (период 2.htm)"_s));
        QVERIFY(columns[7].tip.contains(u"отчёте 3 (период 3.xml)"_s));

        // A comparison that failed, or one of another table, gives no columns.
        const auto other = Table({{u"1"_s, 1, u"A=1; D=2"_s, {}}});
        // The two inputs differ here (B and C against D), so the comparison carries an error. In
        // the next check the comparison is good but its first report is another table, so its rows
        // wouldn't belong to this one.
        QVERIFY(MakeComparisonColumns(first, CompareReports({&first, &other->table})).empty());
        QVERIFY(MakeComparisonColumns(other->table, c).empty());
    }

    // Appended columns are columns of the table like its own: after "Фронт" and before the
    // inputs that never vary, conditions on them narrow the rows, and they go again.
    void appendedColumnsAreColumnsOfTheTable()
    {
        auto one = Table({{u"1"_s, 100, u"A=1; M=7"_s, {}},
                          {u"2"_s, -50, u"A=2; M=7"_s, {}},
                          {u"3"_s, 30, u"A=3; M=7"_s, {}}});
        const auto two = Table({{u"11"_s, 20, u"A=3; M=7"_s, {}},
                                {u"12"_s, -70, u"A=1; M=7"_s, {}},
                                {u"13"_s, 40, u"A=2; M=7"_s, {}}});
        AnalysisTable& table = one->table;
        const int count = table.ColumnCount();
        const int constant = table.ColumnNamed(u"M"_s);
        // M is 7 in every pass, and the table puts such an input last; the appended columns must
        // go in ahead of it.
        QCOMPARE(constant, count - 1);
        std::vector<TableColumn> columns =
            MakeComparisonColumns(table, CompareReports({&table, &two->table}));
        const std::size_t made = columns.size();
        TableColumn misfit; // not one value per row
        misfit.name = u"Лишний"_s;
        misfit.numbers = {1, 2};
        TableColumn clash; // a name of the table's own
        clash.name = u"Прибыль"_s;
        clash.numbers = {1, 2, 3};
        columns.push_back(misfit);
        columns.push_back(clash);
        // The misfit has two values for three rows and the clash repeats an existing name. Both
        // have to be left out without stopping the good columns, and the table's own profit must
        // stay readable under its name.
        table.AppendColumns(columns);
        QCOMPARE(table.AppendedColumnCount(), int(made));
        QCOMPARE(table.ColumnCount(), count + int(made));
        QCOMPARE(table.ColumnNamed(u"Проход [2]"_s), table.FrontColumn() + 1);
        QCOMPARE(table.ColumnNamed(u"M"_s), table.ColumnCount() - 1);
        QCOMPARE(table.ColumnNamed(u"Лишний"_s), -1);
        QCOMPARE(table.Number(0, table.ColumnNamed(u"Прибыль"_s)), 100.0);
        // The first row has A=1, with profits 100 and -70, so its minimum is -70. Ordinary figures
        // show two decimals with the given separator, while a count such as the pass number shows
        // none.
        QCOMPARE(table.Text(0, table.ColumnNamed(u"Прибыль: минимум"_s), u","), u"-70,00"_s);
        QCOMPARE(table.Text(0, table.ColumnNamed(u"Проход [2]"_s), u","), u"12"_s);

        RowQuery query;
        query.SetTable(&table);
        // The minimums by row are -70, -50 and 20. A lower bound of 0 keeps only row 2; lowering
        // it to -60 lets row 1 back in.
        query.SetRange({u"Прибыль: минимум"_s, 0.0, std::nullopt});
        QCOMPARE(query.Shown(), std::vector<int>{2});
        query.SetRange({u"Прибыль: минимум"_s, -60.0, std::nullopt});
        query.ClickSort(table.ColumnNamed(u"Прибыль: минимум"_s), false);
        QCOMPARE(query.Shown(), (std::vector<int>{1, 2}));
        // The mask is indexed by storage row, whatever order the rows are shown in.
        QCOMPARE(query.KeepMask(), (std::vector<bool>{false, true, true}));

        table.DropAppendedColumns();
        QCOMPARE(table.AppendedColumnCount(), 0);
        QCOMPARE(table.ColumnCount(), count);
        QCOMPARE(table.ColumnNamed(u"M"_s), constant);
        // The range was set on a column that has just been dropped. Setting the table again must
        // leave no condition behind and show all three rows.
        query.SetTable(&table);
        QVERIFY(!query.HasConditions());
        QCOMPARE(query.Shown().size(), std::size_t(3));
    }

    // The cases cover the edges of the reference: at most one usable pair, where correlation,
    // slope and mean percentiles are undefined; fewer passes than the best ten; heavy ties; hardly
    // any ties; and a verdict over part of the rows.
    void forwardFiguresAgainstAReference_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("values"); // distinct values a result takes: few give many ties
        QTest::addColumn<bool>("subset");
        QTest::newRow("one pass") << 1 << 100 << false;
        QTest::newRow("seven passes, fewer than ten") << 7 << 100 << false;
        QTest::newRow("many ties") << 300 << 4 << false;
        QTest::newRow("continuous") << 2000 << 100000 << false;
        QTest::newRow("under conditions") << 500 << 50 << true;
    }
    void forwardFiguresAgainstAReference()
    {
        QFETCH(int, passes);
        QFETCH(int, values);
        QFETCH(bool, subset);
        // The seed comes from the case's own numbers, so each case repeats exactly.
        QRandomGenerator random(uint(passes * 31 + values));
        std::vector<Pass> rows;
        for (int i = 0; i < passes; ++i) {
            // About one back result in twenty is empty and one forward result in twenty is "?", so
            // some passes lose one side and must be dropped whole. Shifting the forward values
            // down by a third makes some negative: with 100 values they run from -33 to 66.
            const QString back =
                random.bounded(20) == 0 ? QString() : QString::number(random.bounded(values));
            const QString forward = random.bounded(20) == 0
                                        ? u"?"_s
                                        : QString::number(random.bounded(values) - values / 3);
            // Pass numbers out of order and repeated, so ties of the back result need them.
            rows.push_back({QString::number(random.bounded(passes / 2 + 1)),
                            1.0,
                            u"A=%1"_s.arg(i),
                            {back, forward}});
        }
        const auto built = Table(rows, {u"Бэк результат"_s, u"Форвард результат"_s});
        const AnalysisTable& table = built->table;
        const std::optional<ForwardColumns> columns = FindForwardColumns(table);
        QVERIFY(columns);
        std::vector<int> shown;
        for (int r = 0; r < table.RowCount(); ++r) {
            // The subset leaves out rows 0, 3, 6 and so on; of 500 passes 333 remain. The verdict
            // must then rank and take its median among these alone.
            if (!subset || r % 3 != 0)
                shown.push_back(r);
        }
        const ForwardVerdict v = ComputeForwardVerdict(table, shown, *columns);
        std::vector<double> pn, back, forward;
        for (const int r : shown) {
            // The reference reads the same parsed numbers as the verdict, so this test compares
            // the figures and not the parsing.
            pn.push_back(table.Number(r, AnalysisTable::PassColumn));
            back.push_back(table.Number(r, columns->back));
            forward.push_back(table.Number(r, columns->forward));
        }
        const Reference want = ReferenceVerdict(pn, back, forward);
        // The verdict's count is that of the usable pairs, which is usually lower than the number
        // of shown rows.
        QCOMPARE(v.passes, want.n);
        QVERIFY2(Same(v.rankCorrelation, want.rho),
                 qPrintable(u"%1 %2"_s.arg(v.rankCorrelation).arg(want.rho)));
        QVERIFY(Same(v.slope, want.slope));
        QVERIFY(Same(v.topTenMeanPercentile, want.top10));
        QVERIFY(Same(v.topTenBelowMedian, want.top10Below));
        QVERIFY(Same(v.topDecileMeanPercentile, want.decile));
        QVERIFY(Same(v.topDecileBelowMedian, want.decileBelow));

        const ResultTable shownTable = ForwardVerdictTable(v);
        QCOMPARE(shownTable.columns, (QStringList{u"Показатель"_s, u"Значение"_s}));
        QStringList names;
        for (const auto& row : shownTable.rows)
            names.append(row[0].text);
        QCOMPARE(names, (QStringList{u"Проходов"_s, u"Ранговая корреляция"_s,
                                     u"Лучшие 10: средний процентиль вперёд"_s,
                                     u"Лучшие 10: доля убыточных вперёд"_s,
                                     u"Лучшие 10 %: средний процентиль вперёд"_s,
                                     u"Лучшие 10 %: доля убыточных вперёд"_s, u"Наклон"_s}));
        QVERIFY(ForwardVerdictText(v, u",").contains(ForwardVerdictLimits()));
    }

    // A header click of the comparison's table: numbers as numbers, empty cells last both
    // ways, equal cells in their order.
    void resultRowsOrderedByAColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<std::vector<int>>("order");
        QTest::newRow("numbers up") << 0 << true << std::vector<int>{3, 1, 0, 4, 2, 5};
        QTest::newRow("numbers down") << 0 << false << std::vector<int>{2, 0, 4, 1, 3, 5};
        QTest::newRow("texts up") << 1 << true << std::vector<int>{1, 0, 2, 3, 4, 5};
        QTest::newRow("texts down") << 1 << false << std::vector<int>{2, 3, 4, 0, 1, 5};
        QTest::newRow("no such column") << 7 << true << std::vector<int>{0, 1, 2, 3, 4, 5};
    }
    void resultRowsOrderedByAColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(std::vector<int>, order);
        // A null text makes an empty cell, and NaN serves as the empty number, so the last row is
        // empty in both columns.
        const auto row = [](double number, const QString& text) {
            return std::vector<ResultCell>{ResultCell::Number(number),
                                           text.isNull() ? ResultCell::Empty()
                                                         : ResultCell::Text(text)};
        };
        ResultTable table;
        table.columns = {u"Прибыль: минимум"_s, u"Вход"_s};
        table.rows = {row(10, u"б"_s), row(9, u"а"_s), row(100, u"в"_s),
                      row(-5, u"в"_s), row(10, u"в"_s), row(NaN, {})};
        QCOMPARE(ResultRowOrder(table, column, ascending), order);
    }

    // Without both results there is nothing to judge, so no columns are found. Names carrying the
    // "Форвард: " prefix are accepted as well, and the plain "Результат" column beside them must
    // not be taken for either.
    void forwardColumnsByName()
    {
        const auto none = Table({{u"1"_s, 1, u"A=1"_s, {}}});
        QVERIFY(!FindForwardColumns(none->table));
        const auto joined =
            Table({{u"1"_s, 1, u"A=1"_s, {u"5"_s, u"6"_s, u"7"_s}}},
                  {u"Результат"_s, u"Форвард: Бэк результат"_s, u"Форвард: Форвард результат"_s});
        const auto found = FindForwardColumns(joined->table);
        QVERIFY(found);
        QCOMPARE(joined->table.Column(found->back).name, u"Форвард: Бэк результат"_s);
        QCOMPARE(joined->table.Column(found->forward).name, u"Форвард: Форвард результат"_s);
    }
};

} // namespace vantrel

// The macro defines main outside the namespace, hence the qualified class name. A Q_OBJECT class
// declared in a source file also needs its moc file included after the class, or its meta-object
// would be undefined at link time.
QTEST_MAIN(vantrel::TestComparison)
#include "tst_comparison.moc"
