#pragma once

#include "analysis/AnalysisTable.h"
#include "analysis/ParetoFront.h"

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

// An objective of the front ranks: a numeric column by name and whether more is better.
struct ParetoObjective {
    QString column;
    bool maximise = true;

    friend bool operator==(const ParetoObjective&, const ParetoObjective&) = default;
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
//
// The query also keeps the table's column "Фронт": the front ranks over its objectives of the
// rows that meet every condition on the OTHER columns. A condition on "Фронт" itself narrows
// those ranked rows and changes no rank ("Фронт ≤ 1" shows the front of what the other
// conditions keep), so the ranks are made afresh when the table, the objectives or a condition
// on another column change, and the rows follow them.
class RowQuery {
public:
    static constexpr int MaxSortKeys = 3;

    // The table must outlive the query or be replaced through SetTable. The query writes the
    // front ranks into it.
    void SetTable(AnalysisTable* table);
    // The objectives the front ranks would take over a table whose numeric columns are those
    // named: the passes can be sorted by them (FrontRanking) while the rest of the table is made.
    std::vector<ParetoObjective> ObjectivesAmong(const QStringList& numericColumns) const;
    // SetTable with the passes sorted beforehand by rankedBy; the ranking is taken when those
    // are the table's objectives, and made afresh otherwise.
    void SetTable(AnalysisTable* table, const std::vector<ParetoObjective>& rankedBy,
                  FrontRanking ranking);
    // The table's listed rows changed (AnalysisTable::SetListed): the front ranks, the order and
    // the rows shown follow, without sorting the passes by the objectives again.
    void ListedChanged();
    // The values of the columns [first, first + count) changed in place (the stability score):
    // the ranks, the order and the rows shown follow where they depend on them.
    void ValuesChanged(int first, int count);
    const AnalysisTable* Table() const { return table_; }

    // Two or three objectives, by column name. Objectives whose column is not a numeric column
    // of the table (or is "Фронт", or repeats one before it) are dropped; with fewer than two
    // left, or more than three given, the defaults hold.
    void SetObjectives(std::vector<ParetoObjective> objectives);
    const std::vector<ParetoObjective>& Objectives() const { return objectives_; }
    // "Прибыль" maximised, "Просадка %" minimised.
    static std::vector<ParetoObjective> DefaultObjectives();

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

    // Listed storage rows that pass every condition, in the order of the keys (numbers as
    // numbers, texts in natural order, empty cells last in both directions, ties in the table's
    // own order).
    const std::vector<int>& Shown() const { return shown_; }
    // Per storage row, whether it is listed and passes every condition (in storage order).
    std::vector<bool> KeepMask() const;

    // Statistics of every column over the rows shown (zero counts for text columns). A change
    // of conditions over many rows makes them already, beside the front ranks.
    std::vector<ColumnStatistics> Statistics() const;

    // The conditions in words: "TakeProfit 20…50, Сделок ≥ 100, Comment = a или b".
    QString Describe(QStringView decimalSeparator) const;

private:
    // From this many rows the statistics are made on several threads, and a change of
    // conditions ranks the front beside them.
    static constexpr int RowsForWorkers = 20'000;

    void resolve();
    // The conditions changed; rank: whether the front ranks follow (a condition on another
    // column than "Фронт" changed).
    void conditionsChanged(bool rank);
    void prepareRanking();
    void sortRows();
    void filterRows();
    // Ranks the rows meeting the conditions on other columns than "Фронт"; with sortAfter, sorts
    // again when the order depends on the ranks.
    void rankFront(bool sortAfter);
    std::vector<char> keepMask(bool frontConditions) const;
    bool onFront(const QString& column) const;
    // The statistics of those columns; the others' are empty.
    std::vector<ColumnStatistics> statisticsOf(const std::vector<int>& columns) const;

    AnalysisTable* table_ = nullptr;
    std::vector<ParetoObjective> wanted_ = DefaultObjectives(); // as last set
    std::vector<ParetoObjective> objectives_;                   // in force over this table
    // The passes sorted by the objectives once per table and objectives, so that a change of
    // conditions ranks without sorting.
    std::optional<FrontRanking> ranking_;
    std::vector<RangeCondition> ranges_;
    std::vector<OneOfCondition> oneOfs_;
    std::vector<SortKey> keys_;
    std::vector<int> order_; // every storage row in key order
    std::vector<int> shown_;
    // The statistics of the rows shown, when made with them; reset whenever the rows change.
    std::optional<std::vector<ColumnStatistics>> statistics_;
};

} // namespace vantrel
