#include "filter/FilterStep.h"

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"
#include "platform/Conversions.h"
#include "platform/ListView.h"

#include <optional>
#include <vector>

namespace vantrel {

namespace {

bool Stays(std::optional<double> value, std::optional<double> threshold, int comparison)
{
    if (!value || !threshold)
        return false;
    switch (comparison) {
    case FilterComparison::Greater:
        return !(*value < *threshold);
    case FilterComparison::Less:
        return !(*value > *threshold);
    default:
        return false;
    }
}

} // namespace

void FilterStep(ListView& list, FilterLevel& level, const QString& programFolder,
                const QString& decimalSeparator, int columnChoice, int comparison,
                const QString& thresholdText)
{
    const qint64 current = level.Level(decimalSeparator).value_or(0);
    const qint64 highest = RemoveSnapshotsAbove(programFolder, current);
    // A snapshot that cannot be written is simply missing: the step goes on.
    (void)WriteSnapshot(list, SnapshotPath(programFolder, highest + 1));
    level.SetLevel(current + 1, decimalSeparator);

    // The verdicts are taken before the removal starts, so the pass never reads a list in motion.
    const std::optional<double> threshold = LocaleNumber(thresholdText, decimalSeparator);
    const bool columnValid = columnChoice >= 0 && columnChoice < FilterColumnChoices;
    const int count = list.Count();
    std::vector<bool> fails(std::size_t(count) + 1, true);
    if (columnValid && threshold) {
        for (int i = 1; i <= count; ++i) {
            list.Model().LetEventsRunIfDue();
            const std::optional<double> value =
                list.Number(i, columnChoice + 2, decimalSeparator);
            fails[std::size_t(i)] = !Stays(value, threshold, comparison);
        }
    }
    list.RemoveIf([&fails](int index) { return fails[std::size_t(index)]; });
}

} // namespace vantrel
