#pragma once

// Passes on a full grid of inputs whose profit has a broad plateau and a single spike, made in the
// process for the charts' tests, benchmarks and demo.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vantrel::test {

struct Landscape {
    std::vector<std::vector<double>> inputs; // one column per input
    std::vector<double> profit;
    std::vector<double> drawdownPercent;
    std::vector<double> trades;
    int spikeRow = -1;   // the single pass far above its neighbours
    int plateauRow = -1; // a pass in the middle of the plateau
};

// Input k takes sizes[k] values 10, 20, ... (step 10 × (k + 1)); passes run through every
// combination, the first input fastest. On inputs 0 and 1 (scaled to 0..1) profit is a flat top
// of 3000 around (0.3, 0.35), falling off to -800 far from it; the pass nearest (0.8, 0.8) with
// every other input at its first value is the spike of 6000.
inline Landscape MakeLandscape(const std::vector<int>& sizes)
{
    Landscape land;
    std::size_t passes = 1;
    for (const int size : sizes)
        passes *= static_cast<std::size_t>(size);
    land.inputs.assign(sizes.size(), std::vector<double>(passes));
    land.profit.resize(passes);
    land.drawdownPercent.resize(passes);
    land.trades.resize(passes);
    const auto unit = [&](std::size_t k, int digit) {
        return sizes[k] > 1 ? static_cast<double>(digit) / (sizes[k] - 1) : 0.0;
    };
    const auto nearest = [&](std::size_t k, double at) {
        return static_cast<int>(std::lround(at * std::max(sizes[k] - 1, 0)));
    };
    std::vector<int> digits(sizes.size(), 0);
    for (std::size_t pass = 0; pass < passes; ++pass) {
        std::size_t rest = pass;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            digits[k] = static_cast<int>(rest % static_cast<std::size_t>(sizes[k]));
            rest /= static_cast<std::size_t>(sizes[k]);
            land.inputs[k][pass] = 10.0 * (static_cast<double>(k) + 1) * (digits[k] + 1);
        }
        const double ux = sizes.empty() ? 0 : unit(0, digits[0]);
        const double uy = sizes.size() < 2 ? 0 : unit(1, digits[1]);
        const double distance = std::hypot(ux - 0.3, uy - 0.35);
        const double fall = std::max(0.0, distance - 0.2) / 0.12;
        double profit = -800 + 3800 * std::exp(-fall * fall);
        for (std::size_t k = 2; k < sizes.size(); ++k)
            profit -= 40 * unit(k, digits[k]);
        // A little deterministic roughness, as real passes have.
        const std::uint32_t h = static_cast<std::uint32_t>(pass) * 2654435761u;
        profit += static_cast<double>(h >> 24) - 128.0;
        bool spike = !sizes.empty();
        spike = spike && digits[0] == nearest(0, 0.8);
        spike = spike && (sizes.size() < 2 || digits[1] == nearest(1, 0.8));
        for (std::size_t k = 2; k < sizes.size() && spike; ++k)
            spike = digits[k] == 0;
        if (spike) {
            profit = 6000;
            land.spikeRow = static_cast<int>(pass);
        }
        bool plateau = !sizes.empty() && digits[0] == nearest(0, 0.3);
        plateau = plateau && (sizes.size() < 2 || digits[1] == nearest(1, 0.35));
        for (std::size_t k = 2; k < sizes.size() && plateau; ++k)
            plateau = digits[k] == 0;
        if (plateau)
            land.plateauRow = static_cast<int>(pass);
        land.profit[pass] = std::round(profit * 100) / 100;
        land.drawdownPercent[pass] = std::clamp(25 - profit / 250 + (h >> 28), 1.0, 95.0);
        land.trades[pass] = 50 + static_cast<double>((h >> 20) % 400);
    }
    return land;
}

} // namespace vantrel::test
