/*
 * Measures how far the order of passes by back result held over the forward period, and words the
 * outcome as a table and as text. ComputeForwardVerdict reduces the rows to pairs with two finite
 * results, takes the correlation, slope and median, then sorts the pairs so that the best passes
 * form a prefix for DescribeBest to average. ForwardVerdictTable and ForwardVerdictText read only
 * the finished ForwardVerdict. A correlation, slope or percentile that cannot be made travels as
 * NaN, which the text has to test for before comparing.
 */
#include "analysis/ForwardVerdict.h"

#include "analysis/RankStatistics.h"
#include "platform/Conversions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vantrel {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

struct Pair {
    double back;
    double forward;
    double pass; // NaN when the pass number is no number
    int order;   // the row's place among the rows given, for ties of pass numbers
};

// The mean forward percentile and the share below the median of the best `count` pairs, which
// stand first in `pairs`.
void DescribeBest(const std::vector<Pair>& pairs, const std::vector<double>& percentile,
                  double median, std::size_t count, double& meanPercentile, double& belowMedian)
{
    // The count is zero only when there are no pairs at all: with one pair or more, both counts
    // passed in are at least one.
    if (count == 0) {
        meanPercentile = belowMedian = NoValue;
        return;
    }
    double sum = 0;
    std::size_t below = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += percentile[i];
        // The comparison is strict, so a pass exactly at the median is not counted as below it: of
        // the forward results 1, 2 and 3 only the 1 counts.
        below += pairs[i].forward < median ? 1 : 0;
    }
    meanPercentile = sum / double(count);
    belowMedian = double(below) / double(count);
}

QString Number(double x, QStringView separator)
{
    return std::isnan(x) ? QStringLiteral("—") : PatternText(x, u"0.00", separator);
}

} // namespace

std::optional<ForwardColumns> FindForwardColumns(const AnalysisTable& table)
{
    const std::pair<QString, QString> candidates[] = {
        {QStringLiteral("Бэк результат"), QStringLiteral("Форвард результат")},
        {QStringLiteral("Форвард: Бэк результат"), QStringLiteral("Форвард: Форвард результат")},
        {QStringLiteral("Результат"), QStringLiteral("Форвард: Результат")},
    };
    for (const auto& [back, forward] : candidates) {
        const int b = table.ColumnNamed(back);
        const int f = table.ColumnNamed(forward);
        // A pair counts only when both columns exist and are numeric; otherwise the next pair of
        // names is tried, so one text column does not end the search.
        if (b >= 0 && f >= 0 && table.Column(b).numeric && table.Column(f).numeric)
            return ForwardColumns{b, f};
    }
    return std::nullopt;
}

ForwardVerdict ComputeForwardVerdict(const AnalysisTable& table, const std::vector<int>& rows,
                                     ForwardColumns columns)
{
    std::vector<Pair> pairs;
    pairs.reserve(rows.size());
    for (const int row : rows) {
        const double back = table.Number(row, columns.back);
        const double forward = table.Number(row, columns.forward);
        // Rows lacking either result are dropped before anything is ranked, so verdict.passes can
        // be smaller than rows.size() and every figure rests on the same set of pairs.
        if (std::isfinite(back) && std::isfinite(forward))
            pairs.push_back(
                {back, forward, table.Number(row, AnalysisTable::PassColumn), int(pairs.size())});
    }
    ForwardVerdict verdict;
    const std::size_t n = pairs.size();
    verdict.passes = int(n);

    // These copies keep the unsorted order, with back[i] beside forward[i]. The sort below
    // reorders pairs alone, so afterwards their indexes no longer match those of pairs or
    // percentile.
    std::vector<double> back(n), forward(n);
    for (std::size_t i = 0; i < n; ++i) {
        back[i] = pairs[i].back;
        forward[i] = pairs[i].forward;
    }
    verdict.rankCorrelation = SpearmanCorrelation(back, forward);
    verdict.slope = LeastSquaresSlope(back, forward);
    const double median = Median(forward);

    // Best back result first; ties by the lower pass number, passes without one after, then in
    // the rows' order.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        if (a.back != b.back)
            return a.back > b.back;
        // NaN compares false both ways, which would break the strict ordering std::sort requires,
        // so passes without a number are set apart before the numbers are compared.
        const bool aNumber = !std::isnan(a.pass);
        const bool bNumber = !std::isnan(b.pass);
        if (aNumber != bNumber)
            return aNumber;
        if (aNumber && a.pass != b.pass)
            return a.pass < b.pass;
        // The places are unique, so no two pairs compare equal and the result is the same although
        // std::sort is not stable.
        return a.order < b.order;
    });
    // Percentiles of the forward results: lower ones plus half of the other equal ones.
    std::vector<double> sortedForward(n);
    for (std::size_t i = 0; i < n; ++i)
        sortedForward[i] = pairs[i].forward;
    std::vector<double> ascending = sortedForward;
    std::sort(ascending.begin(), ascending.end());
    std::vector<double> percentile(n, NoValue);
    // A single pass has no others to be compared with and n - 1 would be zero, so its percentile
    // stays NaN.
    if (n >= 2) {
        for (std::size_t i = 0; i < n; ++i) {
            const double f = pairs[i].forward;
            const auto lower = std::lower_bound(ascending.begin(), ascending.end(), f);
            const auto upper = std::upper_bound(ascending.begin(), ascending.end(), f);
            const double below = double(lower - ascending.begin());
            const double equalOthers = double(upper - lower) - 1.0;
            // For forward results 10, 20, 20, 40 the percentile of a 20 is (1 + 1/2) / 3 = 0.5,
            // since one is lower and one other is equal; 10 gets 0 and 40 gets 1. It is stored at
            // the pair's own place, as DescribeBest expects.
            percentile[i] = (below + equalOthers / 2.0) / double(n - 1);
        }
    }
    verdict.topTenCount = int(std::min<std::size_t>(10, n));
    // Integer division rounds down, so adding 9 first rounds up: 40 passes give 4 and 41 give 5.
    // Zero is handled apart because the minimum of one would claim a pass that does not exist.
    verdict.topDecileCount = n == 0 ? 0 : int(std::max<std::size_t>(1, (n + 9) / 10));
    DescribeBest(pairs, percentile, median, std::size_t(verdict.topTenCount),
                 verdict.topTenMeanPercentile, verdict.topTenBelowMedian);
    DescribeBest(pairs, percentile, median, std::size_t(verdict.topDecileCount),
                 verdict.topDecileMeanPercentile, verdict.topDecileBelowMedian);
    return verdict;
}

ResultTable ForwardVerdictTable(const ForwardVerdict& verdict)
{
    ResultTable table;
    table.columns = {QStringLiteral("Показатель"), QStringLiteral("Значение")};
    // Figures go in as numbers, not text, so the decimal mark is left to whoever shows the table.
    const auto row = [&table](const QString& name, double value) {
        table.rows.push_back({ResultCell::Text(name), ResultCell::Number(value)});
    };
    row(QStringLiteral("Проходов"), verdict.passes);
    row(QStringLiteral("Ранговая корреляция"), verdict.rankCorrelation);
    row(QStringLiteral("Лучшие 10: средний процентиль вперёд"), verdict.topTenMeanPercentile);
    row(QStringLiteral("Лучшие 10: доля убыточных вперёд"), verdict.topTenBelowMedian);
    row(QStringLiteral("Лучшие 10 %: средний процентиль вперёд"), verdict.topDecileMeanPercentile);
    row(QStringLiteral("Лучшие 10 %: доля убыточных вперёд"), verdict.topDecileBelowMedian);
    row(QStringLiteral("Наклон"), verdict.slope);
    return table;
}

QString ForwardVerdictLimits()
{
    // ForwardTab cuts this sentence off the verdict by an exact match at the end, so
    // ForwardVerdictText has to append it unchanged and last.
    return QStringLiteral(
        "Это один форвардный период и один прогон без переоптимизации: он показывает, "
        "удержались ли лучшие проходы на новых данных, но не говорит, как они поведут себя "
        "дальше, и не заменяет пошаговую (walk-forward) проверку.");
}

QString ForwardVerdictText(const ForwardVerdict& verdict, QStringView separator)
{
    // With so few passes the best ten are all of them, and the mean percentile of a whole set is
    // 0.5 whatever its results, so the sentences below would tell nothing.
    if (verdict.passes < 10) {
        return QStringLiteral("Проходов с обоими результатами слишком мало (%1) для вывода. ")
                   .arg(verdict.passes) +
               ForwardVerdictLimits();
    }
    QString text;
    const double rho = verdict.rankCorrelation;
    // NaN is tested first because it fails every comparison and would otherwise reach the last
    // branch, which claims a reversed order. The bounds 0.5 and 0.2 belong to the stronger
    // wording, while exactly -0.2 falls to the last branch; 0.35 reads as weakly kept.
    if (std::isnan(rho))
        text +=
            QStringLiteral("Один из результатов одинаков у всех проходов: порядок не сравнить. ");
    else if (rho >= 0.5)
        text += QStringLiteral("Порядок проходов в основном сохранился вперёд (ранговая "
                               "корреляция %1). ")
                    .arg(Number(rho, separator));
    else if (rho >= 0.2)
        text += QStringLiteral("Порядок проходов вперёд сохранился слабо (ранговая корреляция "
                               "%1). ")
                    .arg(Number(rho, separator));
    else if (rho > -0.2)
        text += QStringLiteral("Результат вперёд почти не связан с результатом на истории "
                               "(ранговая корреляция %1). ")
                    .arg(Number(rho, separator));
    else
        text += QStringLiteral("Лучшие на истории проходы вперёд скорее хуже других (ранговая "
                               "корреляция %1). ")
                    .arg(Number(rho, separator));
    const double top = verdict.topTenMeanPercentile;
    if (!std::isnan(top)) {
        text += top < 0.5
                    ? QStringLiteral("Десять лучших на истории проходов оказались вперёд в нижней "
                                     "половине (средний процентиль %1), ")
                    : QStringLiteral("Десять лучших на истории проходов вперёд в верхней половине "
                                     "(средний процентиль %1), ");
        // The correlation is already filled in, so this replaces only the new %1. The next
        // sentence has a %1 of its own and must be added afterwards, or both would get this
        // number.
        text = text.arg(Number(top, separator));
        // The share becomes a whole percentage, rounded because the product may land just under
        // it: 3 of 10 gives 0.3 and prints 30.
        text += QStringLiteral("ниже медианы из них %1 %. ")
                    .arg(qRound(verdict.topTenBelowMedian * 100));
    }
    return text + ForwardVerdictLimits();
}

} // namespace vantrel
