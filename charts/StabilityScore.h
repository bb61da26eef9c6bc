#pragma once

#include <vector>

namespace vantrel {

// Whether a pass sits on a plateau or on a spike, from its grid neighbours.
//
// The grid: for every numeric input, the sorted distinct values it takes over the passes taken
// into account; a pass's place on the grid is the tuple of its positions on them (NaN is a place
// of its own, "no value"). Passes with equal tuples share one grid point (a repeated run, or
// passes that differ only in inputs that are not numeric).
//
// The neighbours of a pass are the grid points one step away in exactly one input (one position
// up or down on that input's sorted values, every other input equal) that hold passes. Its
// possible neighbours are the places one step away that lie inside the grid: two per input that
// has a value, one at either end of that input's values, none for an input with a single value.
//
// Per pass:
//   score         = mean of [the pass's own figure, and one value per neighbour point: the mean
//                   figure of that point's passes]; figures that are NaN or infinite are
//                   left out of the means (so is such a profit)
//   positiveShare = share of the neighbour points whose mean profit is above 0 (NaN without any)
//   neighbours    = number of neighbour points
//   edge          = 2 * neighbours < possibleNeighbours
// Passes sharing the pass's own point are neither neighbours nor part of its score: each keeps
// its own figure, and a neighbour point weighs the same however many passes it holds.
//
// Results are indexed by storage row (size of the figure column); rows not in `rows` get NaN and
// 0 (edge false). Time O(n·k) after sorting each input's distinct values once, with the passes
// indexed by their tuples (see GridPoints); memory O(n·k) bytes for the tuples while they are
// numbered, then O(n) words.
struct StabilityResult {
    std::vector<double> score;
    std::vector<double> positiveShare;
    std::vector<int> neighbours;
    std::vector<int> possibleNeighbours;
    std::vector<bool> edge;
};

StabilityResult ComputeStability(const std::vector<const std::vector<double>*>& numericInputs,
                                 const std::vector<double>& figure,
                                 const std::vector<double>& profit,
                                 const std::vector<int>& rows /* the passes taken into account */);

class GridPoints;
// The same on a grid made already of the inputs over the passes taken into account (whose rows
// must lie inside the figure column), for callers that use the grid themselves.
StabilityResult ComputeStability(const GridPoints& grid, const std::vector<double>& figure,
                                 const std::vector<double>& profit);

} // namespace vantrel
