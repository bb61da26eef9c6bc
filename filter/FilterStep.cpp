#include "filter/FilterStep.h"

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"
#include "platform/Conversions.h"
#include "platform/ListView.h"
#include "platform/WholeFileWriter.h"

#include <QScopeGuard>

#include <chrono>
#include <future>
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

void FilterStepKeeping(ListView& list, FilterLevel& level, const QString& programFolder,
                       const QString& decimalSeparator, const std::function<bool(int row)>& keep)
{
    // The snapshot is made of the list as it stands on threads of their own while the snapshots
    // of the levels above go and the verdicts are taken (both only read the list), then goes to
    // disk on a thread of its own while the rows are removed: writing it waits for the disk to
    // keep it (the whole-file writer syncs), and the removal does not need it. The step ends with
    // it written. A snapshot that cannot be written is simply missing: the step goes on.
    std::future<QByteArray> encoding = SnapshotBytesLater(list);
    std::future<std::optional<QString>> writing;
    const auto written = qScopeGuard([&encoding, &writing] {
        if (encoding.valid())
            encoding.wait();
        if (writing.valid())
            (void)writing.get();
    });
    const qint64 current = level.Level(decimalSeparator).value_or(0);
    const qint64 highest = RemoveSnapshotsAbove(programFolder, current);
    level.SetLevel(current + 1, decimalSeparator);

    // The verdicts are taken before the removal starts, so the pass never reads a list in motion.
    const int count = list.Count();
    std::vector<bool> fails(std::size_t(count) + 1, true);
    for (int i = 1; i <= count; ++i) {
        list.Model().LetEventsRunIfDue();
        fails[std::size_t(i)] = !keep(i);
    }
    constexpr std::size_t kWaitCountsAsRows = 1024;
    while (encoding.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        list.Model().LetEventsRunIfDue(kWaitCountsAsRows);
    writing = std::async(std::launch::async,
                         [path = SnapshotPath(programFolder, highest + 1), bytes = encoding.get()] {
                             return WriteWholeFile(path, bytes);
                         });
    list.RemoveIf([&fails](int index) { return fails[std::size_t(index)]; });
}

void FilterStep(ListView& list, FilterLevel& level, const QString& programFolder,
                const QString& decimalSeparator, int columnChoice, int comparison,
                const QString& thresholdText)
{
    const std::optional<double> threshold = LocaleNumber(thresholdText, decimalSeparator);
    const bool columnValid = columnChoice >= 0 && columnChoice < FilterColumnChoices;
    FilterStepKeeping(list, level, programFolder, decimalSeparator, [&](int i) {
        if (!columnValid || !threshold)
            return false;
        // The list reads a column's numbers once and keeps them.
        const std::optional<double> value = list.Number(i, columnChoice + 2, decimalSeparator);
        return Stays(value, threshold, comparison);
    });
}

} // namespace vantrel
