#pragma once

#include "analysis/ResultTable.h"

#include <QString>
#include <QStringView>

#include <span>

namespace vantrel {

// The profile of a figure over the passes: how it spreads, and where the best pass lies against
// what the best of as many passes of no skill would reach.
struct OptimizationProfile {
    int passes = 0;        // N: the rows whose figure is a finite number
    double profitable = 0; // the share of them whose profit is above 0 (an empty profit is not)
    double mean = 0;
    double median = 0;
    double deviation = 0;     // σ, the population form (divided by N)
    double best = 0;          // the largest figure
    double bestAboveMean = 0; // (best − mean) / σ; NaN when σ is 0
    // mean + σ · ((1 − γ) · Φ⁻¹(1 − 1/N) + γ · Φ⁻¹(1 − 1/(N · e))), γ Euler's constant: the
    // expected largest of N independent normal draws. NaN for N < 2 (one pass has no spread to
    // draw from). Passes of one grid are not independent, so this is a rough bound.
    double expectedMaximum = 0;
    // Percentiles by linear interpolation between the closest ranks: with the values sorted
    // x[0] <= ... <= x[N−1] and h = (N − 1) · p, x[⌊h⌋] + (h − ⌊h⌋) · (x[⌊h⌋ + 1] − x[⌊h⌋]).
    double p5 = 0;
    double p25 = 0;
    double p75 = 0;
    double p95 = 0;
};

// The profile of the figure over the given storage rows (the rows shown); every figure is NaN
// when no row has a number.
OptimizationProfile ComputeProfile(std::span<const double> figure, std::span<const double> profit,
                                   std::span<const int> rows);

// The expected maximum of n draws of mean and σ (see OptimizationProfile); NaN for n < 2.
double ExpectedMaximum(int n, double mean, double deviation);

// For display: columns "Показатель" and "Значение", the rows "Проходов", "Доля прибыльных",
// "Среднее", "Медиана", "Стандартное отклонение", "Лучший", "Лучший − среднее, σ",
// "Ожидаемый максимум случайных", "5-й процентиль", "25-й процентиль", "75-й процентиль",
// "95-й процентиль".
ResultTable ProfileTable(const OptimizationProfile& profile);

// What the profile says, in Russian, in a few sentences: where the best pass lies against the
// expected maximum, whether fewer than half of the passes are profitable, and that the expected
// maximum is a rough bound. Numbers with the given decimal separator.
QString ProfileVerdict(const OptimizationProfile& profile, QStringView decimalSeparator);

} // namespace vantrel
