#pragma once

#include "charts/ChartAxis.h"
#include "charts/Fold.h"

#include <vector>

namespace vantrel {

// A figure over two inputs: one cell per pair of axis positions, holding the fold of the figure
// over the passes that fall into it. A cell without passes is NaN (also for Count, so that an
// empty cell stays apart from a cell whose passes have no figure). A figure that is NaN or
// infinite counts as no figure. Passes whose X or Y is not a finite number are left out and
// counted.
struct HeatmapGrid {
    ChartAxis x;
    ChartAxis y;
    Fold fold = Fold::Maximum;
    std::vector<double> values; // x-major rows of cells: index = yPosition * x.Size() + xPosition
    std::vector<int> passes;    // passes per cell, figure a number or not
    double minimum = 0;         // over the cells that are numbers; both 0 when none is
    double maximum = 0;
    int leftOut = 0; // passes with no X or no Y
    bool anyValue = false;

    int Index(int xPosition, int yPosition) const { return yPosition * x.Size() + xPosition; }
    double Value(int xPosition, int yPosition) const
    {
        return values[static_cast<std::size_t>(Index(xPosition, yPosition))];
    }
    int Passes(int xPosition, int yPosition) const
    {
        return passes[static_cast<std::size_t>(Index(xPosition, yPosition))];
    }
    bool Flat() const { return anyValue && minimum == maximum; }
};

// Builds the grid in O(n log n): each axis holds at most `cap` positions (binned beyond that).
HeatmapGrid BuildHeatmap(const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& figure, const std::vector<int>& rows, Fold fold,
                         int cap = 100);

} // namespace vantrel
