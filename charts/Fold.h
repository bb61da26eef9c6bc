#pragma once

#include <QString>

#include <span>

namespace vantrel {

// How the passes that fall into one heatmap cell become the cell's one value.
enum class Fold { Maximum, Mean, Median, Minimum, Count };

inline constexpr Fold AllFolds[] = {Fold::Maximum, Fold::Mean, Fold::Median, Fold::Minimum,
                                    Fold::Count};

// The fold's name as the chart's combobox shows it (Russian).
QString FoldName(Fold fold);

// Folds the values of one cell. The values must all be numbers (callers leave NaN out); the
// span is reordered (the median partitions it in place). An empty span gives NaN, except for
// Count, which gives 0. The median of an even count is the mean of the two middle values.
double FoldValues(Fold fold, std::span<double> values);

} // namespace vantrel
