/*
 * Reduces the values of one heatmap cell to a single number by the chosen fold, and gives each
 * fold its label.
 */
#include "charts/Fold.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vantrel {

QString FoldName(Fold fold)
{
    switch (fold) {
    case Fold::Maximum:
        return QStringLiteral("максимум");
    case Fold::Mean:
        return QStringLiteral("среднее");
    case Fold::Median:
        return QStringLiteral("медиана");
    case Fold::Minimum:
        return QStringLiteral("минимум");
    case Fold::Count:
        return QStringLiteral("число проходов");
    }
    return {};
}

double FoldValues(Fold fold, std::span<double> values)
{
    // Answered before the empty test, so an empty cell counts 0 instead of NaN.
    if (fold == Fold::Count)
        return static_cast<double>(values.size());
    // The folds below would otherwise dereference the end iterator or divide by zero.
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    switch (fold) {
    case Fold::Maximum:
        return *std::max_element(values.begin(), values.end());
    case Fold::Minimum:
        return *std::min_element(values.begin(), values.end());
    case Fold::Mean:
        // The 0.0 start keeps the sum in double; an int 0 would truncate at each addition.
        return std::accumulate(values.begin(), values.end(), 0.0) /
               static_cast<double>(values.size());
    case Fold::Median: {
        // Of 4 values this is index 2, the upper middle; nth_element then leaves nothing larger
        // before it.
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        if (values.size() % 2 == 1)
            return *middle;
        // The lower middle is the largest value before the upper one.
        const double lower = *std::max_element(values.begin(), middle);
        // For 1, 3, 5, 9: 3 + (5 - 3) / 2 = 4. Summing first could overflow for huge values of one
        // sign.
        return lower + (*middle - lower) / 2;
    }
    case Fold::Count:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace vantrel
