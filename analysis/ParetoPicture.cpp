/*
 * Sorts ranked passes into colour layers for a scatter and orders front 1 for its line. The first
 * loop keeps the drawable rows and finds the highest rank and the third objective's range; the
 * later loop over them needs both to choose a dot's layer, so the two cannot be merged. Ranks must
 * be 1 or more, or NaN.
 */
#include "analysis/ParetoPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {

ParetoPicture MakeParetoPicture(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>* z, const std::vector<double>& ranks,
                                const std::vector<int>& rows, int shades)
{
    ParetoPicture picture;
    // At least one layer must exist, and std::clamp below needs an upper bound of 0 or more.
    shades = std::max(shades, 1);
    picture.layers.resize(std::size_t(shades));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    picture.thirdMin = z ? std::numeric_limits<double>::infinity() : nan;
    picture.thirdMax = z ? -std::numeric_limits<double>::infinity() : nan;
    std::vector<int> drawn;
    drawn.reserve(rows.size());
    for (const int row : rows) {
        const std::size_t r = std::size_t(row);
        if (row < 0 || r >= ranks.size() || r >= x.size() || r >= y.size())
            continue;
        if (std::isnan(ranks[r]) || !std::isfinite(x[r]) || !std::isfinite(y[r]))
            continue;
        if (z && (r >= z->size() || !std::isfinite((*z)[r])))
            continue;
        drawn.push_back(row);
        picture.fronts = std::max(picture.fronts, int(ranks[r]));
        if (z) {
            // The range covers the drawn dots alone, so a row's band can change as other rows come
            // or go.
            picture.thirdMin = std::min(picture.thirdMin, (*z)[r]);
            picture.thirdMax = std::max(picture.thirdMax, (*z)[r]);
        }
    }
    // Otherwise the starting infinities would stay as the range.
    if (z && drawn.empty())
        picture.thirdMin = picture.thirdMax = nan;
    const bool each = picture.fronts <= shades;
    const auto frontLayer = [&](int rank) {
        if (each)
            return rank - 1;
        int layer = 0;
        // With 4 shades, rank 5 passes 2 and 4 but not 8, so layer 2; rank 20 stops at layer 3,
        // the last.
        while (layer + 1 < shades && (2 << layer) <= rank)
            ++layer;
        return layer;
    };
    if (!z) {
        for (int layer = 0; layer < shades; ++layer) {
            picture.layers[std::size_t(layer)].firstFront = each ? layer + 1 : 1 << layer;
            picture.layers[std::size_t(layer)].lastFront =
                each ? layer + 1 : (layer + 1 < shades ? (2 << layer) - 1 : picture.fronts);
        }
    }
    for (const int row : drawn) {
        const std::size_t r = std::size_t(row);
        const int rank = int(ranks[r]);
        std::size_t layer = 0;
        if (z) {
            // From 10 to 20 with 8 shades, 13 gives 0.3 * 8 = 2.4, so layer 2; 20 gives 8, clamped
            // to 7. Equal values all go to the middle band.
            const double span = picture.thirdMax - picture.thirdMin;
            const double share = span > 0 ? ((*z)[r] - picture.thirdMin) / span : 0.5;
            layer = std::size_t(std::clamp(int(share * shades), 0, shades - 1));
        } else {
            layer = std::size_t(frontLayer(rank));
        }
        ParetoLayer& into = picture.layers[layer];
        into.x.push_back(x[r]);
        into.y.push_back(y[r]);
        into.rows.push_back(row);
        if (rank == 1) {
            ++picture.frontOne;
            picture.frontLine.rows.push_back(row);
        }
    }
    std::vector<int>& line = picture.frontLine.rows;
    // Sorts row numbers, so the coordinates copied below follow; passes equal in both keep the
    // order of `rows`.
    std::stable_sort(line.begin(), line.end(), [&](int a, int b) {
        const std::size_t i = std::size_t(a);
        const std::size_t j = std::size_t(b);
        return x[i] < x[j] || (x[i] == x[j] && y[i] < y[j]);
    });
    for (const int row : line) {
        picture.frontLine.x.push_back(x[std::size_t(row)]);
        picture.frontLine.y.push_back(y[std::size_t(row)]);
    }
    return picture;
}

} // namespace vantrel
