#pragma once

#include <cstdint>
#include <vector>

namespace vantrel {

// A value with the place it came from.
struct PlacedValue {
    double value;
    std::uint32_t place;
};

// Sorts by value, ascending, in linear time (a radix sort on the values' bits, so the analyses of
// a million passes do not spend most of their time sorting). The values must not be NaN; -0 comes
// just before +0, so equal values still stand together. Places of equal values keep no order.
void SortByValue(std::vector<PlacedValue>& values);

} // namespace vantrel
