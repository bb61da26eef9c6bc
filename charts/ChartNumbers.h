#pragma once

#include <QString>

#include <vector>

namespace vantrel {

// How the charts write numbers: with the analysis window's decimal mark, never with a group
// separator, whole numbers without decimals.

// The value to `significant` digits, trailing zeros dropped ("12,35", "0,001235", "1234").
QString ChartNumber(double value, int significant, QChar decimalMark);
// The value with exactly `decimals` decimals ("12,30").
QString FixedChartNumber(double value, int decimals, QChar decimalMark);
// The decimals that show every finite value of a set alike: none when all are whole numbers,
// else enough for `significant` digits of the largest magnitude (none for a large one, at most
// six).
int SharedDecimals(const std::vector<double>& values, int significant);

} // namespace vantrel
