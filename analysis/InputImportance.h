#pragma once

#include "analysis/ResultTable.h"

#include <QString>

#include <span>
#include <vector>

namespace vantrel {

class AnalysisTable;

// One input as the importance reads it, by storage row: a numeric column (NaN where empty) or a
// text column (ids into its distinct texts, -1 where empty, with each text's place in sorted
// order). The spans must outlive the computation.
struct ImportanceColumn {
    QString name;
    bool numeric = true;
    std::span<const double> numbers;
    std::span<const qint32> textIds;
    std::span<const QString> texts;
    std::span<const qint32> textRank;
};

// The input columns of the analysis table (varying and constant), in the table's order.
std::vector<ImportanceColumn> ImportanceColumnsOf(const AnalysisTable& table);

// The passes an input's values are grouped into for the share: each value (each text) a group,
// or for a numeric input with more than MaxDistinctValues values one of BinCount bins of nearly
// equal counts; the empty cells a group of their own, last.
struct ImportanceGroup {
    bool empty = false;
    double from = 0; // numeric: the smallest and largest value in the group
    double to = 0;
    qint32 text = -1; // text: the text's id and the text
    QString textValue;
    int passes = 0; // passes in the group
    int top = 0;    // of them among the top passes
};

// The importance of one input for the figure.
struct InputImportance {
    QString name;
    int column = -1; // index into the columns given
    bool numeric = true;
    // η² = Σ_g n_g (ȳ_g − ȳ)² / Σ (y − ȳ)² over the groups; 0 when Σ (y − ȳ)² is 0 or there is
    // one group.
    double share = 0;
    // Spearman's ρ (the Pearson correlation of average ranks) between the input's value and the
    // figure over the passes where both are numbers; NaN for a text input, with fewer than two
    // such passes, or where either side never varies.
    double rankCorrelation = 0;
    int distinct = 0; // distinct values (texts) among the passes counted, empty cells not counted
    int bins = 0;     // the bins formed when the values were binned; 0 when grouped by value
    // The range of the input among the top passes, empty cells left out (NaN / empty texts when
    // every such cell is empty): numbers by value, texts by their sorted order.
    double topFrom = 0;
    double topTo = 0;
    QString topFromText;
    QString topToText;
    std::vector<ImportanceGroup> groups; // by value (texts in sorted order), the empty cells last
};

// The interaction of two of the inputs with the largest shares: the η² of the cells of their
// two groupings minus the two single shares.
struct InputInteraction {
    QString first;
    QString second;
    double pairShare = 0;
    double interaction = 0;
};

struct ImportanceResult {
    int passes = 0;                             // N: the rows whose figure is a finite number
    int topPasses = 0;                          // the top passes, ties at the edge included
    double topFrom = 0;                         // the smallest figure among them (NaN when N = 0)
    std::vector<InputImportance> inputs;        // by share, largest first (ties in given order)
    std::vector<InputInteraction> interactions; // the pairs of the three largest shares
};

// A numeric input with more distinct values than this is binned.
inline constexpr int MaxDistinctValues = 20;
inline constexpr int BinCount = 10;

// The importance of every input for the figure over the given storage rows (the rows shown).
// Only the rows whose figure is a finite number count (N of them).
// - The top passes: the ⌈N / 10⌉ (at least one) with the largest figure, and every other pass
//   whose figure equals the smallest of those (ties at the edge are all in).
// - Binning: a value's bin is ⌊BinCount · b / m⌋, where b is the number of non-empty values
//   below it and m the number of non-empty values, so equal values share a bin and the bins hold
//   nearly equal counts.
ImportanceResult ComputeImportance(std::span<const ImportanceColumn> inputs,
                                   std::span<const double> figure, std::span<const int> rows);

// For display: one row per input in the result's order, columns "Вход", "Доля дисперсии",
// "Ранговая корреляция", "Значений", "Лучшие 10 %: от", "Лучшие 10 %: до" and "Интервалов"
// (the bins the values were grouped into, empty where each value is a group).
ResultTable ImportanceTable(const ImportanceResult& result);
// The interactions: "Вход 1", "Вход 2", "Доля дисперсии пары", "Взаимодействие".
ResultTable InteractionTable(const ImportanceResult& result);

} // namespace vantrel
