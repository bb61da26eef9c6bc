#pragma once

#include <vector>

namespace vantrel {

// Ranks of the values from 1 (the smallest) up, equal values sharing the mean of the ranks they
// take together (1, 2.5, 2.5, 4). The values must be numbers (no NaN).
std::vector<double> AverageRanks(const std::vector<double>& values);

// Spearman's rank correlation of two equally long series of numbers: the Pearson correlation of
// their average ranks. NaN for fewer than two pairs or when either series is constant.
double SpearmanCorrelation(const std::vector<double>& x, const std::vector<double>& y);

// The least-squares slope of y on x: cov(x, y) / var(x); NaN for fewer than two pairs or a
// constant x.
double LeastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y);

// The median of numbers (the mean of the two middle ones for an even count); NaN for none.
double Median(std::vector<double> values);

} // namespace vantrel
