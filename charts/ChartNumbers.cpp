/*
 * Turns numbers into chart text by formatting them in the C locale and then swapping the point for
 * the wanted mark, and works out one decimal count that suits a whole set.
 */
#include "charts/ChartNumbers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

constexpr int MostDecimals = 6;

QString WithMark(QString text, QChar decimalMark)
{
    // The C locale writes neither group separators nor any other mark than the point.
    text.replace(u'.', decimalMark);
    return text;
}

} // namespace

QString ChartNumber(double value, int significant, QChar decimalMark)
{
    return WithMark(QLocale::c().toString(value, 'g', std::max(significant, 1)), decimalMark);
}

QString FixedChartNumber(double value, int decimals, QChar decimalMark)
{
    return WithMark(QLocale::c().toString(value, 'f', std::clamp(decimals, 0, MostDecimals)),
                    decimalMark);
}

int SharedDecimals(const std::vector<double>& values, int significant)
{
    double largest = 0;
    bool whole = true;
    for (const double value : values) {
        if (!std::isfinite(value))
            continue;
        largest = std::max(largest, std::abs(value));
        whole = whole && value == std::floor(value);
    }
    if (whole)
        return 0;
    // With four digits asked, a largest magnitude of 12.5 has two integer digits and gets two
    // decimals, while 0.05 counts as one integer digit and gets three.
    const int integerDigits = largest >= 1 ? int(std::floor(std::log10(largest))) + 1 : 1;
    return std::clamp(significant - integerDigits, 0, MostDecimals);
}

} // namespace vantrel
