/*
 * Summarises how one figure spreads over a set of passes and words the result for the user.
 * ComputeProfile gathers the finite values, derives the moments, the best value and the
 * percentiles, and asks ExpectedMaximum what chance alone would give for that many passes.
 * ProfileTable and ProfileVerdict only read the finished profile, so its NaN fields and its pass
 * count have to be consistent by then. The verdict rests on comparing the best value with the
 * expected maximum.
 */
#include "analysis/OptimizationProfile.h"

#include "analysis/NormalQuantile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

namespace vantrel {

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double EulerGamma = 0.5772156649;

// The percentiles at the given fractions (ascending), by linear interpolation between the
// closest ranks; the values are reordered. Each is found by selection in what is left to the
// right of the one before, so the values are not sorted whole.
std::vector<double> Percentiles(std::vector<double>& x, const std::vector<double>& fractions)
{
    std::vector<double> out;
    const std::size_t n = x.size();
    std::size_t left = 0; // x[0, left) holds no value above x[left...)
    for (const double p : fractions) {
        // The values must not be empty, as n - 1 is unsigned. For 10, 20, 30, 40, 50 and p = 0.05,
        // h is 0.2, so the result lies a fifth of the way from 10 to 20: 12.
        const double h = double(n - 1) * p;
        const auto low = std::size_t(std::floor(h));
        const auto at = x.begin() + std::ptrdiff_t(low);
        // Selection starts at the previous rank, which is why the fractions must ascend: a smaller
        // one would have its place left of the searched part.
        std::nth_element(x.begin() + std::ptrdiff_t(left), at, x.end());
        left = low;
        const double lower = *at;
        // After the selection nothing to the right is below *at, so the smallest value there is
        // the next rank. The last rank has no neighbour and stands for itself.
        const double upper = low + 1 < n ? *std::min_element(at + 1, x.end()) : lower;
        out.push_back(lower + (h - double(low)) * (upper - lower));
    }
    return out;
}

QString Number(double value, QStringView separator)
{
    // Six significant digits; QString::number writes "." whatever the locale, so the separator is
    // put in afterwards.
    QString text = QString::number(value, 'g', 6);
    if (separator != u".")
        text.replace(u'.', separator.toString());
    return text;
}

} // namespace

double ExpectedMaximum(int n, double mean, double deviation)
{
    // One draw would ask for the quantile at 0, which is minus infinity.
    if (n < 2)
        return Nan;
    // For n = 100 the quantiles are taken at 0.99 and about 0.9963, roughly 2.33 and 2.68, and
    // blend to about 2.53 deviations above the mean.
    const double quantiles = (1 - EulerGamma) * NormalQuantile(1 - 1.0 / n) +
                             EulerGamma * NormalQuantile(1 - 1.0 / (n * std::numbers::e));
    return mean + deviation * quantiles;
}

// The rows index both figure and profit, so both spans must reach the largest row given.
OptimizationProfile ComputeProfile(std::span<const double> figure, std::span<const double> profit,
                                   std::span<const int> rows)
{
    OptimizationProfile out;
    std::vector<double> x;
    x.reserve(rows.size());
    int profitable = 0;
    for (const int row : rows) {
        const double y = figure[std::size_t(row)];
        // Skipped rows count neither as passes nor as profitable, so the share below has the same
        // base as the mean.
        if (!std::isfinite(y))
            continue;
        x.push_back(y);
        // The comparison adds 0 or 1, and a NaN profit compares false and adds 0.
        profitable += profit[std::size_t(row)] > 0;
    }
    const std::size_t n = x.size();
    out.passes = int(n);
    // Leaves before the divisions by n, the dereferenced maximum and Percentiles, none of which
    // can take an empty list.
    if (n == 0) {
        out.profitable = out.mean = out.median = out.deviation = out.best = out.bestAboveMean =
            out.expectedMaximum = out.p5 = out.p25 = out.p75 = out.p95 = Nan;
        return out;
    }
    out.profitable = double(profitable) / double(n);
    out.mean = std::accumulate(x.begin(), x.end(), 0.0) / double(n);
    double squares = 0;
    // For 2, 4, 4, 4, 5, 5, 7, 9 the mean is 5 and the squares sum to 32, so the deviation is 2
    // and the best, 9, lies 2 deviations above the mean.
    for (const double y : x)
        squares += (y - out.mean) * (y - out.mean);
    out.deviation = std::sqrt(squares / double(n));
    out.best = *std::max_element(x.begin(), x.end());
    out.bestAboveMean = out.deviation > 0 ? (out.best - out.mean) / out.deviation : Nan;
    out.expectedMaximum = ExpectedMaximum(out.passes, out.mean, out.deviation);
    // Percentiles reorders x, and the results come back in the order of the fractions, which the
    // assignments below rely on.
    const std::vector<double> p = Percentiles(x, {0.05, 0.25, 0.5, 0.75, 0.95});
    out.p5 = p[0];
    out.p25 = p[1];
    out.median = p[2];
    out.p75 = p[3];
    out.p95 = p[4];
    return out;
}

ResultTable ProfileTable(const OptimizationProfile& profile)
{
    ResultTable table;
    table.columns = {QStringLiteral("Показатель"), QStringLiteral("Значение")};
    // The values are passed on as they are, NaN included; the order of the calls is the order of
    // the rows.
    const auto row = [&table](const QString& name, double value) {
        table.rows.push_back({ResultCell::Text(name), ResultCell::Number(value)});
    };
    row(QStringLiteral("Проходов"), profile.passes);
    row(QStringLiteral("Доля прибыльных"), profile.profitable);
    row(QStringLiteral("Среднее"), profile.mean);
    row(QStringLiteral("Медиана"), profile.median);
    row(QStringLiteral("Стандартное отклонение"), profile.deviation);
    row(QStringLiteral("Лучший"), profile.best);
    row(QStringLiteral("Лучший − среднее, σ"), profile.bestAboveMean);
    row(QStringLiteral("Ожидаемый максимум случайных"), profile.expectedMaximum);
    row(QStringLiteral("5-й процентиль"), profile.p5);
    row(QStringLiteral("25-й процентиль"), profile.p25);
    row(QStringLiteral("75-й процентиль"), profile.p75);
    row(QStringLiteral("95-й процентиль"), profile.p95);
    return table;
}

QString ProfileVerdict(const OptimizationProfile& profile, QStringView separator)
{
    const auto number = [separator](double value) { return Number(value, separator); };
    if (profile.passes == 0)
        return QStringLiteral("Ни у одного прохода нет числового значения показателя.");
    // Must come before the deviation is tested: a single pass has deviation 0 and would be
    // reported as all passes being equal.
    if (profile.passes == 1)
        return QStringLiteral("Проход один: сравнивать его не с чем.");
    QStringList sentences;
    // Written as a negation so that a NaN deviation is caught here too and never reaches the
    // comparison with the expected maximum.
    if (!(profile.deviation > 0)) {
        sentences << QStringLiteral("У всех %1 проходов показатель одинаков (%2): лучший проход "
                                    "ничем не выделяется.")
                         .arg(profile.passes)
                         .arg(number(profile.best));
    } else if (profile.best < profile.expectedMaximum) {
        sentences << QStringLiteral("Лучший проход (%1) ниже того, что дал бы один случай среди "
                                    "%2 проходов (ожидаемый максимум случайных %3): его результат "
                                    "может быть удачей.")
                         .arg(number(profile.best))
                         .arg(profile.passes)
                         .arg(number(profile.expectedMaximum));
    } else {
        // A best value exactly equal to the expected maximum also ends up here. The arguments
        // follow the numbering %1 to %4.
        sentences << QStringLiteral("Лучший проход (%1) выше ожидаемого максимума случайных среди "
                                    "%2 проходов (%3): он выделяется из разброса на %4 σ от "
                                    "среднего.")
                         .arg(number(profile.best))
                         .arg(profile.passes)
                         .arg(number(profile.expectedMaximum))
                         .arg(number(profile.bestAboveMean));
    }
    // The share is a fraction, so 0.25 reads as 25. The bare percent signs in the texts have no
    // digit after them and are left alone by arg().
    const QString percent = number(100 * profile.profitable);
    if (profile.profitable < 0.5) {
        sentences << QStringLiteral("Прибыльны меньше половины проходов (%1 %).").arg(percent);
    } else {
        sentences << QStringLiteral("Прибыльны %1 % проходов.").arg(percent);
    }
    sentences << QStringLiteral("Проходы одной сетки не независимы, поэтому ожидаемый максимум — "
                                "лишь грубая оценка.");
    return sentences.join(u' ');
}

} // namespace vantrel
