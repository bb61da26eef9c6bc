#pragma once

#include "filter/Snapshots.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace vantrel {

class FilterLevel;
class PassList;

// The figure a filter compares: the Combo1 index, 0 to 5, is the sub-item number less one
// (profit, total trades, profit factor, expected payoff, drawdown, drawdown per cent).
inline constexpr int FilterColumnChoices = 6;
// The figures as the filter dialog offers them and the level descriptions name them. Item 3 reads
// "Матожидания" although its column is captioned "Матожидание".
QStringList FilterColumnNames();

// The comparison of a filter: the Combo2 index.
namespace FilterComparison {
inline constexpr int Greater = 0; // "Больше": a row stays when its value >= the threshold
inline constexpr int Less = 1;    // "Меньше": a row stays when its value <= the threshold
} // namespace FilterComparison

// What a filter step did, for the main window to act on and tell.
struct FilterStepOutcome {
    // Whether the step was taken: the level raised and the rows removed.
    bool taken = false;
    // Empty when all went well; else, in Russian for the user, why the step was not taken or
    // that it was taken without its snapshot (so "<" cannot go back to the list before it).
    QString problem;
    // The digest (SnapshotDigest) of the snapshot written, when one was.
    std::optional<quint64> snapshotDigest;
};

// The threshold as typed, read as a number with the locale's decimal separator or, failing
// that, with "." or ",": a user types either mark whatever the locale. Nothing for an empty text
// or one that is no number; the filter dialog refuses such a threshold and takes no step.
std::optional<double> FilterThreshold(QStringView text, QStringView decimalSeparator);

// One filter step at level L, each part going on whatever the one before it did:
//  1. deletes the snapshots numbered above L (those of levels stepped back from);
//  2. makes the snapshot of the list as shown. When it would not read back as the list (larger
//     than the bound, or a cell holding ";" or a CR LF, which the format cannot hold), the step
//     is refused before anything changes: no snapshot, the level and the rows as they were;
//  3. writes it as snapshot L + 1, the number of the level it keeps the list for, never through
//     a link (WriteSnapshot). A snapshot that cannot be written is told in the outcome, and the
//     step goes on without it: "<" then finds none at that level and says so;
//  4. raises the level to L + 1, which enables "<";
//  5. removes, in one pass, every row whose value fails the test against the threshold. The
//     value is read as a locale number, the threshold by FilterThreshold; a row whose value
//     cannot be read fails, and so does every row when the threshold cannot be read (the dialog
//     never hands such a threshold on). A value equal to the threshold stays under both
//     comparisons. A column choice or comparison out of range fails every row.
// The rows that stay keep their order, cells, sort keys and selection; nothing else changes.
FilterStepOutcome FilterStep(PassList& list, FilterLevel& level, const QString& programFolder,
                             const QString& decimalSeparator, int columnChoice, int comparison,
                             const QString& thresholdText);

// The same step with the verdict given per row: parts 1 to 4 as above, then every row (counted
// from 1) for which keep answers false is removed in one pass. keep is asked once per row,
// before anything is removed, so it sees the list as it was shown; its answers go unused when
// the step is refused. FilterStep is this step with the figure test as its keep. snapshotLimit
// is the bound of part 2 (the step back reads no larger snapshot); tests lower it.
FilterStepOutcome FilterStepKeeping(PassList& list, FilterLevel& level,
                                    const QString& programFolder, const QString& decimalSeparator,
                                    const std::function<bool(int row)>& keep,
                                    qint64 snapshotLimit = MaxSnapshotBytes);

} // namespace vantrel
