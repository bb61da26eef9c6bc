#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/ResultTable.h"

#include <QString>

#include <vector>

namespace vantrel {

// A plateau of the optimization: a connected set of passes whose stability score is near the
// best. Over the given rows (the passes that meet the conditions) the stability score of the
// figure is made as the table's stability columns make it (over those rows; a figure that is no
// number, or one of the stability columns, takes the profit). A pass is a candidate when its score
// is at least max - (1 - level) * |max|. Two candidates are connected when their grid points (see
// GridPoints, over the same rows) are equal or neighbours.
struct RobustRegion {
    struct InputRange {
        QString name;
        int column = -1; // in the table
        double from = 0; // the region's lowest and highest value of the input
        double to = 0;
    };

    std::vector<int> rows; // storage rows of its passes, in the order given
    int bestRow = -1;      // the highest score; ties: the lowest pass number
    double bestScore = 0;
    double mean = 0;    // of the figure over the region (numbers only; NaN when none)
    double minimum = 0; //
    // The region reaches the lowest or highest value the report tested (over all its passes) of
    // some numeric input.
    bool edge = false;
    std::vector<InputRange> ranges; // per numeric input that varies, in the table's order
};

struct RegionsResult {
    // Largest first (by passes; ties by the best score, then by the best pass number).
    std::vector<RobustRegion> regions;
    double maxScore = 0;  // NaN when no pass has a score
    double threshold = 0; // the candidates' bound
    int candidates = 0;
};

// The level, from 0 to 1, a pass's score must reach relative to the best.
inline constexpr double DefaultRegionLevel = 0.8;

RegionsResult FindRobustRegions(const AnalysisTable& table, const std::vector<int>& rows,
                                int figureColumn, double level = DefaultRegionLevel);

// For display: columns "Область" (1, 2, ...), "Проходов", "Лучший проход", "Лучшая
// устойчивость", "Среднее", "Минимум", "Край" ("да" or empty), then per numeric input that varies
// "NAME от" and "NAME до".
ResultTable RegionsTable(const RegionsResult& result, const AnalysisTable& table);

// The sentence told when a region reaches the edge of the tested range.
QString PlateauMayContinueNote();

} // namespace vantrel
