#pragma once

#include "passes/InputColumns.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace vantrel::test {

// Whether two builds of input columns made the same columns: names, kinds, texts and numbers,
// NaN equal to NaN. For the tests and the fuzzers that hold one parse to another.
inline bool SameInputColumns(const std::vector<InputColumn>& a, const std::vector<InputColumn>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.size(); ++c) {
        const InputColumn& x = a[c];
        const InputColumn& y = b[c];
        if (x.name != y.name || x.numeric != y.numeric || x.constant != y.constant ||
            x.textIds != y.textIds || x.texts != y.texts || x.numbers.size() != y.numbers.size())
            return false;
        for (std::size_t r = 0; r < x.numbers.size(); ++r) {
            if (!(x.numbers[r] == y.numbers[r] ||
                  (std::isnan(x.numbers[r]) && std::isnan(y.numbers[r]))))
                return false;
        }
    }
    return true;
}

} // namespace vantrel::test
