#pragma once

#include <vector>

namespace vantrel {

// Dots of the Pareto scatter that share a colour, in the order of the rows given.
struct ParetoLayer {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<int> rows;
    int firstFront = 0; // without a third objective: the fronts the layer holds
    int lastFront = 0;
};

// What the tab "Парето" draws: the first objective across, the second up, the passes in layers
// of one colour each. Without a third objective the layers are fronts: with at most `shades`
// fronts one layer each; with more, front 1, fronts 2-3, 4-7, 8-15 ... (powers of two, so the
// few best fronts stay apart however many there are), the last layer taking every later front.
// With a third, the layers are `shades` equal bands of its value from its least (layer 0) to its
// greatest. frontLine: the passes of front 1
// ordered by the first objective (then the second), to be joined by a line.
struct ParetoPicture {
    std::vector<ParetoLayer> layers;
    ParetoLayer frontLine;
    int fronts = 0;      // the highest rank drawn
    int frontOne = 0;    // passes on front 1
    double thirdMin = 0; // the third objective's range over the dots (NaN without one)
    double thirdMax = 0;
};

// The dots: rows with a rank (ranks by storage row, NaN for none) and finite values of the first
// two objectives (x, y) and of the third (z) when there is one (z null: none).
ParetoPicture MakeParetoPicture(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>* z, const std::vector<double>& ranks,
                                const std::vector<int>& rows, int shades);

} // namespace vantrel
