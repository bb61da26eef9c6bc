#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace vantrel {

class FilterLevel;
class ListView;

// The figure a filter compares: the Combo1 index, 0 to 5, is the sub-item number less one
// (profit, total trades, profit factor, expected payoff, drawdown, drawdown per cent).
inline constexpr int FilterColumnChoices = 6;

// The comparison of a filter: the Combo2 index.
namespace FilterComparison {
inline constexpr int Greater = 0; // "Больше": a row stays when its value >= the threshold
inline constexpr int Less = 1;    // "Меньше": a row stays when its value <= the threshold
} // namespace FilterComparison

// The threshold as typed, read as a number with the locale's decimal separator or, failing
// that, with "." or ",": a user types either mark whatever the locale. Nothing for an empty text
// or one that is no number; the filter dialog refuses such a threshold and takes no step.
std::optional<double> FilterThreshold(QStringView text, QStringView decimalSeparator);

// One filter step at level L, each part going on whatever the one before it did:
//  1. deletes the snapshots numbered above L (those of levels stepped back from);
//  2. writes the list as shown to the snapshot after the highest one left (so snapshot L + 1 when
//     every earlier step wrote its own);
//  3. raises the level to L + 1, which enables "<";
//  4. removes, in one pass, every row whose value fails the test against the threshold. The
//     value is read as a locale number, the threshold by FilterThreshold; a row whose value
//     cannot be read fails, and so does every row when the threshold cannot be read (the dialog
//     never hands such a threshold on). A value equal to the threshold stays under both
//     comparisons. A column choice or comparison out of range fails every row.
// The rows that stay keep their order, cells, sort keys and selection; nothing else changes.
// A snapshot that cannot be written is left out silently: the step back of that level then finds
// none.
void FilterStep(ListView& list, FilterLevel& level, const QString& programFolder,
                const QString& decimalSeparator, int columnChoice, int comparison,
                const QString& thresholdText);

// The same step with the verdict given per row: parts 1 to 3 as above, then every row (counted
// from 1) for which keep answers false is removed in one pass. keep is asked once per row, after
// the snapshot is written and before anything is removed, so it sees the list as it was shown.
// FilterStep is this step with the figure test as its keep.
void FilterStepKeeping(ListView& list, FilterLevel& level, const QString& programFolder,
                       const QString& decimalSeparator, const std::function<bool(int row)>& keep);

} // namespace vantrel
