#pragma once

#include "charts/ChartAxis.h"

#include <vector>

namespace vantrel {

// A figure against one input: per axis position (distinct input value, or interval when there
// are more than `cap` of them) the minimum, median, mean and maximum of the figure over the
// passes there (NaN and infinite figures count as none). Positions whose passes have no figure
// are NaN in all four.
struct SliceSeries {
    ChartAxis axis;
    std::vector<double> minimum;
    std::vector<double> median;
    std::vector<double> mean;
    std::vector<double> maximum;
    std::vector<int> passes; // passes with a figure, per position
};

SliceSeries BuildSlice(const std::vector<double>& input, const std::vector<double>& figure,
                       const std::vector<int>& rows, int cap = 100);

} // namespace vantrel
