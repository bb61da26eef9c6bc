/*
 * Turns a robust region into the input ranges of a further optimization. The shorter overload
 * first computes importance shares for a figure over the given rows and hands them to the longer
 * one, which walks the table's input columns and either fixes each at the best pass's value or
 * derives start, step and stop from the values tested. Numbers stay doubles while ranges are
 * computed and become text only at the end, with the decimals the tested values need. The pass
 * count is multiplied up along the way.
 */
#include "analysis/NextOptimization.h"

#include "analysis/InputImportance.h"
#include "platform/Conversions.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// The decimals of a value as its shortest text writes it.
int DecimalsOf(double x)
{
    // "0.25" has size 4 and its point at 1, giving 2 decimals. Text with an exponent has no usable
    // count of digits after the point, so 10 is taken.
    const QString text = ShortestRoundTripText(x);
    if (text.contains(u'e'))
        return 10;
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}

QString Written(double x, int decimals)
{
    // The zeros go only when there is a point, or "100" would shrink to "1". A small negative such
    // as -0.001 at 2 decimals becomes "-0.00", then "-0", and is returned as "0".
    QString text = QString::number(x, 'f', std::clamp(decimals, 0, 15));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == u"-0" ? QStringLiteral("0") : text;
}

// Whether the range may go from the tested edge value to the value one step past it.
bool MayGoPast(double edge, double past, bool zeroTested)
{
    // With a lowest tested value of 5 and a step of 5 the next value is 0, refused unless 0 was
    // itself tested; from 5 with a step of 10 it would be -5, refused for the change of sign.
    if (past == 0)
        return zeroTested;
    if (edge == 0)
        return false; // it would leave 0 for a sign
    return (edge > 0) == (past > 0);
}

OptimizedInput Fixed(const QString& name, const QString& value)
{
    return {name, value, false, value, QStringLiteral("0"), value};
}

} // namespace

NextOptimization PlanNextOptimization(const AnalysisTable& table, const RobustRegion& region,
                                      bool finer, const QHash<QString, double>& importanceShares)
{
    NextOptimization plan;
    plan.reachesEdge = region.edge;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TableColumn& column = table.Column(c);
        if (column.role != ColumnRole::Input)
            continue;
        if (!column.numeric) {
            plan.inputs.push_back(Fixed(column.name, table.Text(region.bestRow, c, u".")));
            continue;
        }
        std::vector<double> tested;
        // The grid comes from every listed row, not just the region's, so that neighbours outside
        // the region can be found. Non-finite values are dropped first because NaN has no place in
        // the order std::sort relies on.
        for (const int row : table.ListedRows()) {
            const double x = column.numbers[std::size_t(row)];
            if (std::isfinite(x))
                tested.push_back(x);
        }
        std::sort(tested.begin(), tested.end());
        tested.erase(std::unique(tested.begin(), tested.end()), tested.end());
        int decimals = 0;
        for (const double x : tested)
            decimals = std::max(decimals, DecimalsOf(x));
        const double best = table.Number(region.bestRow, c);
        const QString value = std::isfinite(best) ? Written(best, decimals) : QString();

        const auto range =
            std::find_if(region.ranges.begin(), region.ranges.end(),
                         [c](const RobustRegion::InputRange& r) { return r.column == c; });
        // The lookup is by column name, so the shares must be keyed by the names the table uses.
        const auto share = importanceShares.constFind(column.name);
        const bool important = share == importanceShares.constEnd() || *share >= MinImportanceShare;
        // Past this check there are at least two tested values and a region range, which the step
        // and the searches below depend on.
        if (tested.size() < 2 || !important || range == region.ranges.end() ||
            !std::isfinite(best) || !std::isfinite(range->from)) {
            plan.inputs.push_back(Fixed(column.name, value));
            continue;
        }
        double step = tested[1] - tested[0];
        for (std::size_t i = 2; i < tested.size(); ++i)
            step = std::min(step, tested[i] - tested[i - 1]);
        // Halving can need one more digit: 0.25 becomes 0.125.
        if (finer) {
            step /= 2;
            ++decimals;
        }
        const bool zeroTested = std::binary_search(tested.begin(), tested.end(), 0.0);
        // The region's ends are expected to be tested values, so lower_bound lands on them.
        // Neither may exceed the largest tested value, as both iterators are dereferenced.
        const auto low = std::lower_bound(tested.begin(), tested.end(), range->from);
        const auto high = std::lower_bound(tested.begin(), tested.end(), range->to);
        // With 10, 20, 30, 40 tested, a region of 20 to 30 gives 10 to 40. A region of 10 to 20
        // has no lower neighbour and 0 was not tested, so start stays at 10 and stop is 30: with
        // step 10, 3 passes.
        double start = *low;
        if (low != tested.begin())
            start = *(low - 1);
        else if (MayGoPast(*low, *low - step, zeroTested))
            start = *low - step;
        double stop = *high;
        if (high + 1 != tested.end())
            stop = *(high + 1);
        else if (MayGoPast(*high, *high + step, zeroTested))
            stop = *high + step;

        plan.inputs.push_back({column.name, value, true, Written(start, decimals),
                               Written(step, decimals), Written(stop, decimals)});
        // Rounded because division of doubles can fall just short of a whole number, as 0.3 / 0.1
        // does of 3.
        plan.passes *= std::round((stop - start) / step) + 1;
    }
    return plan;
}

NextOptimization PlanNextOptimization(const AnalysisTable& table, const std::vector<int>& rows,
                                      int figureColumn, const RobustRegion& region, bool finer)
{
    const std::vector<ImportanceColumn> inputs = ImportanceColumnsOf(table);
    // A missing or text figure column falls back to profit, since importance needs numbers.
    const int figure = figureColumn >= 0 && figureColumn < table.ColumnCount() &&
                               table.Column(figureColumn).numeric
                           ? figureColumn
                           : int(AnalysisTable::ProfitColumn);
    const ImportanceResult importance =
        ComputeImportance(inputs, table.Column(figure).numbers, rows);
    QHash<QString, double> shares;
    for (const InputImportance& input : importance.inputs)
        shares.insert(input.name, input.share);
    return PlanNextOptimization(table, region, finer, shares);
}

QString NextOptimizationPassesLine(const NextOptimization& plan)
{
    // Format 'f' with no decimals writes a large product in full instead of with an exponent.
    return QStringLiteral("Проходов в следующей оптимизации: %1")
        .arg(QString::number(plan.passes, 'f', 0));
}

} // namespace vantrel
