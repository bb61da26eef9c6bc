#pragma once

#include "analysis/ResultTable.h"

#include <vector>

namespace vantrel {

// The order of a result table's rows by one column, as a header click sorts it: numbers as
// numbers, texts as the locale orders them, numbers before texts, empty cells last whichever
// way; rows of equal cells keep their order. Returns the rows' indexes in that order.
std::vector<int> ResultRowOrder(const ResultTable& table, int column, bool ascending);

} // namespace vantrel
