#pragma once

#include "analysis/AnalysisTable.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace vantrel {

// A range on a numeric column: a value stays when from <= value <= to; a missing bound does not
// limit. An empty cell fails any range; a range with from > to keeps nothing.
struct RangeCondition {
    QString column; // by name, so it outlives a rebuild of the table
    std::optional<double> from;
    std::optional<double> to;

    bool Keeps(double value) const;
    bool Limits() const { return from || to; }
};

// A bound as the user types it: blanks around it ignored, the decimal separator or "." as the
// decimal mark. The empty text is no bound (an empty optional inside); a text that is no number
// gives nothing at all.
std::optional<std::optional<double>> ParseBound(QStringView text, QStringView decimalSeparator);

// "Equals one of" on a text column: a cell stays when its text is one of the values.
struct OneOfCondition {
    QString column;
    QStringList values;
};

// One key of the table's order.
struct SortKey {
    QString column;
    bool descending = false;
};

// min, max, mean and median of a numeric column over the rows shown; empty cells left out.
// count is the number of values taken; with none the four figures are NaN.
struct ColumnStatistics {
    int count = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    double median = 0;
};

// Which rows of the table are shown and in what order: the conditions in force (all must hold)
// and up to three sort keys. Conditions and keys name their columns, so they come through a
// rebuild of the table; one whose column is gone (or changed kind) is dropped.
class RowQuery {
public:
    static constexpr int MaxSortKeys = 3;

    // The table must outlive the query or be replaced through SetTable.
    void SetTable(const AnalysisTable* table);
    const AnalysisTable* Table() const { return table_; }

    // Replaces the range of that column; a range without bounds removes it.
    void SetRange(const RangeCondition& range);
    // Replaces the values of that column; no values removes it.
    void SetOneOf(const OneOfCondition& oneOf);
    void ClearConditions();
    const std::vector<RangeCondition>& Ranges() const { return ranges_; }
    const std::vector<OneOfCondition>& OneOfs() const { return oneOfs_; }
    std::optional<RangeCondition> RangeOf(const QString& column) const;
    QStringList OneOfValues(const QString& column) const;
    bool HasConditions() const { return !ranges_.empty() || !oneOfs_.empty(); }

    // A header click. Without addKey: the column becomes the only key, ascending; a click on the
    // only key turns it round. With addKey (Shift): a column already among the keys turns round,
    // another is added as the next key (the third is replaced when there are three).
    void ClickSort(int column, bool addKey);
    void SetSortKeys(std::vector<SortKey> keys);
    const std::vector<SortKey>& SortKeys() const { return keys_; }
    // The place (1 to 3) of the column among the keys and its direction; 0 when it is none.
    int SortPlace(int column, bool* descending = nullptr) const;

    // Storage rows that pass every condition, in the order of the keys (numbers as numbers,
    // texts in natural order, empty cells last in both directions, ties in storage order).
    const std::vector<int>& Shown() const { return shown_; }
    // Per storage row, whether it passes every condition (in storage order).
    std::vector<bool> KeepMask() const;

    // Statistics of every column over the rows shown (zero counts for text columns).
    std::vector<ColumnStatistics> Statistics() const;

    // The conditions in words: "TakeProfit 20…50, Сделок ≥ 100, Comment = a или b".
    QString Describe(QStringView decimalSeparator) const;

private:
    void resolve();
    void sortRows();
    void filterRows();

    const AnalysisTable* table_ = nullptr;
    std::vector<RangeCondition> ranges_;
    std::vector<OneOfCondition> oneOfs_;
    std::vector<SortKey> keys_;
    std::vector<int> order_; // every storage row in key order
    std::vector<int> shown_;
};

} // namespace vantrel
