/*
 * Sorts row indexes rather than the rows, so the table stays as it is and the caller reads it
 * through the returned list. A column outside the table gives the rows in their stored order.
 */
#include "analysis/ResultTableOrder.h"

#include <algorithm>
#include <numeric>

namespace vantrel {

std::vector<int> ResultRowOrder(const ResultTable& table, int column, bool ascending)
{
    std::vector<int> order(table.rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (column < 0 || column >= int(table.columns.size()))
        return order;
    const auto cell = [&table, column](int row) -> const ResultCell* {
        const std::vector<ResultCell>& cells = table.rows[std::size_t(row)];
        return std::size_t(column) < cells.size() ? &cells[std::size_t(column)] : nullptr;
    };
    // -1, 0, 1 as a stands before, with or after b in ascending order; empty cells are apart.
    const auto compare = [](const ResultCell& a, const ResultCell& b) {
        if (a.isText != b.isText)
            return a.isText ? 1 : -1;
        if (a.isText)
            return QString::localeAwareCompare(a.text, b.text);
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const ResultCell* x = cell(a);
        const ResultCell* y = cell(b);
        const bool xEmpty = !x || x->IsEmpty();
        const bool yEmpty = !y || y->IsEmpty();
        // Empties are settled before the direction is applied, which keeps them last in a
        // descending sort too. Two empties give false both ways, so they count as equal, and NaN
        // never reaches compare.
        if (xEmpty || yEmpty)
            return !xEmpty && yEmpty;
        const int c = compare(*x, *y);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

} // namespace vantrel
