/*
 * Sorts short lists by comparison and longer ones by a radix sort that starts at the lowest digit.
 * The long path maps each double to an integer key, counts the digits of all passes in one read,
 * scatters the pairs between two buffers and turns the keys back into doubles, so Key and Value
 * must stay exact inverses.
 */
#include "analysis/ValueOrder.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vantrel {

namespace {

// The double's bits turned so that unsigned order is numeric order.
std::uint64_t Key(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // Flipping every bit of a negative puts larger magnitudes lower: -1.0 gives
    // 0x400FFFFFFFFFFFFF, below the 0xBFF0000000000000 of 1.0.
    return bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
}

double Value(std::uint64_t key)
{
    return std::bit_cast<double>(key >> 63 ? key & ~(std::uint64_t(1) << 63) : ~key);
}

struct Keyed {
    std::uint64_t key;
    std::uint32_t place;
};

} // namespace

void SortByValue(std::vector<PlacedValue>& values)
{
    const std::size_t n = values.size();
    if (n < 2048) {
        std::sort(values.begin(), values.end(),
                  [](const PlacedValue& a, const PlacedValue& b) { return a.value < b.value; });
        return;
    }
    // Digits of 11 bits: the counts of a digit stay in the first-level cache.
    constexpr int DigitBits = 11;
    // Rounded up to 6 passes; the last digit holds only the top 9 bits.
    constexpr int Digits = (64 + DigitBits - 1) / DigitBits;
    constexpr std::size_t Buckets = std::size_t(1) << DigitBits;
    std::vector<Keyed> from(n), to(n);
    std::vector<std::array<std::uint32_t, Buckets>> counts(Digits);
    for (auto& c : counts)
        c.fill(0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = Key(values[i].value);
        from[i] = {key, values[i].place};
        for (int d = 0; d < Digits; ++d)
            ++counts[std::size_t(d)][(key >> (DigitBits * d)) & (Buckets - 1)];
    }
    for (int d = 0; d < Digits; ++d) {
        auto& count = counts[std::size_t(d)];
        // A digit that every key shares moves nothing.
        if (std::find(count.begin(), count.end(), std::uint32_t(n)) != count.end())
            continue;
        // Counts become each bucket's first place: 3, 0, 2 turn into 0, 3, 3.
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        // Reading in order keeps ties as the lower digits left them, which later passes rely on.
        for (const Keyed& k : from)
            to[count[(k.key >> (DigitBits * d)) & (Buckets - 1)]++] = k;
        from.swap(to);
    }
    for (std::size_t i = 0; i < n; ++i)
        values[i] = {Value(from[i].key), from[i].place};
}

} // namespace vantrel
